#pragma once
// VISA resource names: "VXI0::24::INSTR", "gpib-vxi1::8", "GPIB0::5::3::INSTR",
// "PXI0::2-14.0::INSTR", "TCPIP0::host::inst0::INSTR", "ASRL1::INSTR", ...
// Parsing checks the name's form, fills in what it may leave out (board 0,
// class INSTR) and gives the name in its canonical form: interface and
// class in capitals, numbers in decimal, the rest as written.
//
// The interface numbers are the standard's VI_INTF_* values; the model
// itself knows nothing else of VISA.

#include <cstdint>
#include <string>

enum ResourceInterface : uint16_t {
    kInterfaceGpib = 1,
    kInterfaceVxi = 2,
    kInterfaceGpibVxi = 3,
    kInterfaceAsrl = 4,
    kInterfacePxi = 5,
    kInterfaceTcpip = 6,
    kInterfaceUsb = 7,
};

struct ResourceName {
    uint16_t interfaceType = 0;
    uint16_t interfaceNumber = 0;
    std::string resourceClass;  // "INSTR", "MEMACC", "BACKPLANE", ...
    std::string canonical;      // "VXI0::24::INSTR"
    int logicalAddress = -1;    // VXI and GPIB-VXI INSTR: the device's logical address; -1 otherwise
};

// False when `text` is not a resource name of one of these interfaces.
bool ParseResourceName(const std::string& text, ResourceName& name);
