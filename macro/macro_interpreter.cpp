/*
 * Runs a macro by lending the bound VISA functions to InterpretMacroRecords, which drives the list
 * through this adapter. The statuses of peeks and pokes are dropped here, so the interpreter
 * learns nothing of a failed access.
 */
#include "macro/macro_interpreter.h"

#include <windows.h>

#include "macro/record_interpreter.h"
#include "macro/visa_binding.h"

namespace {

// The bound VISA library as the interpreter's bus; the wait's clock is the
// tick count.
class BoundVisaBus {
public:
    explicit BoundVisaBus(const VisaBinding& visa) : visa_(visa) {}

    void Peek8(ViSession vi, ViAddr address, uint8_t* value) { visa_.viPeek8(vi, address, value); }
    void Peek16(ViSession vi, ViAddr address, uint16_t* value) { visa_.viPeek16(vi, address, value); }
    void Peek32(ViSession vi, ViAddr address, ViUInt32* value) { visa_.viPeek32(vi, address, value); }
    void Poke8(ViSession vi, ViAddr address, uint8_t value) { visa_.viPoke8(vi, address, value); }
    void Poke16(ViSession vi, ViAddr address, uint16_t value) { visa_.viPoke16(vi, address, value); }
    void Poke32(ViSession vi, ViAddr address, uint32_t value) { visa_.viPoke32(vi, address, value); }
    // A negative VISA status is an error and selects the default of 2000 ms; zero and positive
    // statuses keep the session's value.
    uint32_t TimeoutMs(ViSession vi) {
        uint32_t timeout = 0;
        return visa_.viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout) < 0 ? kDefaultTimeoutMs : timeout;
    }
    // The 64-bit count does not wrap in practice, so waits can compare times directly.
    uint64_t Milliseconds() { return GetTickCount64(); }

private:
    const VisaBinding& visa_;
};

}  // namespace

ViStatus ExecuteMacroList(const MacroOp* ops, uint32_t count) {
    BoundVisaBus bus(GetVisaBinding());
    return InterpretMacroRecords(bus, ops, count);
}
