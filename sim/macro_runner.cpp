#include "sim/macro_runner.h"

#include "macro/record_interpreter.h"
#include "sim/sim_clock.h"

namespace {

// The simulator's own VISA functions as the interpreter's bus, so that a
// native macro is traced access by access as the software path is; the
// wait's clock is the performance counter, started with the list.
class SimulatorBus {
public:
    SimulatorBus() { clock_.Start(); }

    void Peek8(ViSession vi, ViAddr address, uint8_t* value) { viPeek8(vi, address, value); }
    void Peek16(ViSession vi, ViAddr address, uint16_t* value) { viPeek16(vi, address, value); }
    void Peek32(ViSession vi, ViAddr address, ViUInt32* value) { viPeek32(vi, address, value); }
    void Poke8(ViSession vi, ViAddr address, uint8_t value) { viPoke8(vi, address, value); }
    void Poke16(ViSession vi, ViAddr address, uint16_t value) { viPoke16(vi, address, value); }
    void Poke32(ViSession vi, ViAddr address, uint32_t value) { viPoke32(vi, address, value); }
    uint32_t TimeoutMs(ViSession vi) {
        uint32_t timeout = 0;
        return viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout) < 0 ? kDefaultTimeoutMs : timeout;
    }
    uint64_t Milliseconds() { return clock_.Since(1000); }

private:
    SimClock clock_;
};

}  // namespace

ViStatus RunMacroList(const MacroOp* ops, uint32_t count) {
    if (count <= 1) {
        return VI_SUCCESS_SYNC;
    }
    if (ops == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    SimulatorBus bus;
    return InterpretMacroRecords(bus, ops, count);
}
