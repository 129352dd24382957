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
};

struct VisaDoubleCall {
    uint32_t op;         // VisaDoubleOp
    uint32_t session;
    uint64_t address;    // register address; for a macro call, the list pointer
    uint64_t value;      // poke: value written; peek: value read; attribute: value given
    uint64_t pointer;    // peek and attribute: destination pointer
    uint32_t attribute;  // attribute queried; for a macro call, the record count
    uint32_t thread;     // id of the calling thread
};

// The register file and call log hold this many entries.
constexpr uint32_t kVisaDoubleRegisters = 256;
constexpr uint32_t kVisaDoubleLogCapacity = 65536;

// Status the double returns for an attribute that was not set.
constexpr int32_t kVisaDoubleUnsetAttributeStatus = static_cast<int32_t>(0xBFFF001DU);
