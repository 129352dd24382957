#pragma once
// Steering interface of the VISA double: a simulated instrument with a small
// register file that records every VISA call made to it. Tests reach these
// functions through GetProcAddress on the loaded double (see
// visa_double_client.h); the double itself exports them with C linkage.

#include <cstdint>

enum VisaDoubleOp : uint32_t {
    VISADBL_PEEK8 = 1,
    VISADBL_PEEK16,
    VISADBL_PEEK32,
    VISADBL_POKE8,
    VISADBL_POKE16,
    VISADBL_POKE32,
    VISADBL_GET_ATTRIBUTE,
    VISADBL_ZT_MACRO,
    VISADBL_VL_MACRO,
    VISADBL_OPEN_DEFAULT_RM,
    VISADBL_OPEN,
    VISADBL_CLOSE,
    VISADBL_STATUS_DESC,
};

struct VisaDoubleCall {
    uint32_t op;         // VisaDoubleOp
    uint32_t session;
    uint64_t address;    // register address; for a macro call, the list pointer; for an open, the manager
    uint64_t value;      // poke: value written; peek: value read; attribute: value given;
                         // open and close: the status returned; status text: the status asked for
    uint64_t pointer;    // peek and attribute: destination pointer
    uint32_t attribute;  // attribute queried; for a macro call, the record count
    uint32_t thread;     // id of the calling thread
};

// The register file and call log hold this many entries.
constexpr uint32_t kVisaDoubleRegisters = 256;
constexpr uint32_t kVisaDoubleLogCapacity = 65536;

// Status the double returns for an attribute that was not set.
constexpr int32_t kVisaDoubleUnsetAttributeStatus = static_cast<int32_t>(0xBFFF001DU);

// Resources that the double's viOpen knows. Opening one puts its registers in
// place: identification 0x5A17 at 0x00, control 0x00C3 at 0x04, status at
// 0x06. The ready instrument's status shows 0x8042 (bit 15: ready) from its
// fourth read on, and its time-out is 2000 ms; the stuck one's status stays 0
// and its time-out is 100 ms.
constexpr const char* kVisaDoubleReadyInstrument = "VXI0::1::INSTR";
constexpr const char* kVisaDoubleStuckInstrument = "VXI0::2::INSTR";
