#pragma once
// Steering interface of the GPIB-32 double: a stand-in for another vendor's
// GPIB-32 library whose answers a test sets and whose calls it reads back.
// Tests reach these functions through GetProcAddress on the loaded double
// (see gpib32_double_client.h); the double exports them with C linkage and
// the prefix "gpibdbl_", beside the library's own ibfindA, ibonl, ibask and
// CopyrightString where its variant has them.
//
// A double's state lives as long as the double is loaded: a test that wants
// to steer it or read its calls across a query keeps its own load.

#include <cstdint>

enum Gpib32DoubleOp : uint32_t {
    GPIBDBL_IBFIND = 1,
    GPIBDBL_IBONL,
    GPIBDBL_IBASK,
};

struct Gpib32DoubleCall {
    uint32_t op;         // Gpib32DoubleOp
    int32_t descriptor;  // ibfindA: the descriptor returned; the others: the one given
    int32_t option;      // ibask: the option code; ibonl: the value given
    int32_t value;       // ibask: the value written (0 when nothing was written)
    int32_t wrote;       // ibask: 1 when the result was written
    uint32_t thread;     // id of the calling thread
    char name[64];       // ibfindA: the name given, cut to 63 characters
};

// The call log holds this many entries; CopyrightString this many bytes.
constexpr uint32_t kGpib32DoubleLogCapacity = 4096;
constexpr uint32_t kGpib32DoubleCopyrightBytes = 8192;

// Answers after loading and after gpibdbl_Reset: ibfindA gives this
// descriptor for every name, ibask writes 0 and returns status 0.
constexpr int32_t kGpib32DoubleDefaultDescriptor = 5;
