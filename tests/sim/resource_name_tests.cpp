// Resource names as a table: what each one parses into, and the ones refused.

#include <gtest/gtest.h>

#include "sim/resource_name.h"

namespace {

// Feeds resource names to ParseResourceName and checks the parts and the canonical text it
// produces. Accepted names come in mixed case and shortened forms, and their canonical form must
// parse back into itself. Refused texts must make the call return false and leave the canonical
// name empty.
struct NameCase {
    const char* text;
    uint16_t interfaceType;
    uint16_t interfaceNumber;
    const char* resourceClass;
    const char* canonical;
    int logicalAddress;
};

// The canonical form fills in what was left out: "VXI::24" gets interface number 0 and class
// INSTR, and "024" loses its leading zero. Letters become upper case, except that a TCPIP host and
// device keep theirs. A logical address is reported only for INSTR names on VXI and GPIB-VXI;
// other rows expect -1, even "VXI0::2::BACKPLANE", whose 2 is no logical address.
const NameCase kNames[] = {
    {"VXI0::24::INSTR", kInterfaceVxi, 0, "INSTR", "VXI0::24::INSTR", 24},
    {"vxi0::24::instr", kInterfaceVxi, 0, "INSTR", "VXI0::24::INSTR", 24},
    {"VXI::24", kInterfaceVxi, 0, "INSTR", "VXI0::24::INSTR", 24},
    {"Vxi2::024::Instr", kInterfaceVxi, 2, "INSTR", "VXI2::24::INSTR", 24},
    {"VXI0::0::INSTR", kInterfaceVxi, 0, "INSTR", "VXI0::0::INSTR", 0},
    {"VXI0::255::INSTR", kInterfaceVxi, 0, "INSTR", "VXI0::255::INSTR", 255},
    {"vxi1::memacc", kInterfaceVxi, 1, "MEMACC", "VXI1::MEMACC", -1},
    {"VXI0::BACKPLANE", kInterfaceVxi, 0, "BACKPLANE", "VXI0::BACKPLANE", -1},
    {"VXI0::2::BACKPLANE", kInterfaceVxi, 0, "BACKPLANE", "VXI0::2::BACKPLANE", -1},
    {"VXI0::SERVANT", kInterfaceVxi, 0, "SERVANT", "VXI0::SERVANT", -1},
    {"gpib-vxi1::8", kInterfaceGpibVxi, 1, "INSTR", "GPIB-VXI1::8::INSTR", 8},
    {"GPIB-VXI0::MEMACC", kInterfaceGpibVxi, 0, "MEMACC", "GPIB-VXI0::MEMACC", -1},
    {"GPIB0::5::INSTR", kInterfaceGpib, 0, "INSTR", "GPIB0::5::INSTR", -1},
    {"gpib::5::3", kInterfaceGpib, 0, "INSTR", "GPIB0::5::3::INSTR", -1},
    {"GPIB1::INTFC", kInterfaceGpib, 1, "INTFC", "GPIB1::INTFC", -1},
    {"PXI0::14::INSTR", kInterfacePxi, 0, "INSTR", "PXI0::14::INSTR", -1},
    {"pxi0::2-14.3::instr", kInterfacePxi, 0, "INSTR", "PXI0::2-14.3::INSTR", -1},
    {"PXI0::2-14", kInterfacePxi, 0, "INSTR", "PXI0::2-14::INSTR", -1},
    {"PXI1::14::2", kInterfacePxi, 1, "INSTR", "PXI1::14::2::INSTR", -1},
    {"PXI0::MEMACC", kInterfacePxi, 0, "MEMACC", "PXI0::MEMACC", -1},
    {"ASRL1::INSTR", kInterfaceAsrl, 1, "INSTR", "ASRL1::INSTR", -1},
    {"asrl3", kInterfaceAsrl, 3, "INSTR", "ASRL3::INSTR", -1},
    {"tcpip::dmm.lab.example", kInterfaceTcpip, 0, "INSTR", "TCPIP0::dmm.lab.example::inst0::INSTR", -1},
    {"TCPIP0::10.0.0.5::gpib0,2::INSTR", kInterfaceTcpip, 0, "INSTR", "TCPIP0::10.0.0.5::gpib0,2::INSTR", -1},
    {"TCPIP0::Host::5025::SOCKET", kInterfaceTcpip, 0, "SOCKET", "TCPIP0::Host::5025::SOCKET", -1},
    {"usb::0x0957::0x1755::MY123::INSTR", kInterfaceUsb, 0, "INSTR", "USB0::0X0957::0X1755::MY123::INSTR", -1},
    {"USB0::2391::6::MY123::0::RAW", kInterfaceUsb, 0, "RAW", "USB0::2391::6::MY123::0::RAW", -1},
};

TEST(ResourceNameTest, NamesParseIntoTheirPartsAndCanonicalForm) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.text);
        ResourceName name;
        // Must succeed before the fields are compared; a failure here ends the test for the
        // remaining rows too.
        ASSERT_TRUE(ParseResourceName(c.text, name));
        EXPECT_EQ(name.interfaceType, c.interfaceType);
        EXPECT_EQ(name.interfaceNumber, c.interfaceNumber);
        EXPECT_EQ(name.resourceClass, c.resourceClass);
        EXPECT_EQ(name.canonical, c.canonical);
        EXPECT_EQ(name.logicalAddress, c.logicalAddress);
        // The canonical form parses into itself.
        ResourceName again;
        ASSERT_TRUE(ParseResourceName(name.canonical, again));
        // If a second pass changed the text again, one resource could have two canonical names,
        // and comparing them as strings would fail.
        EXPECT_EQ(again.canonical, name.canonical);
    }
}

// Several rows sit one step past a limit: 256 for a logical address, 65536 for an interface number
// or a port, 31 for a GPIB address, 32 for a PXI device, 8 for a PXI function and 0x10000 for a
// USB identifier. Others have a field too many or too few, or a class that the interface doesn't
// offer, such as SERVANT on GPIB-VXI.
const char* const kRefused[] = {
    "",
    "R",
    "DMM",
    "scope-1",
    "VXI",               // no address
    "VXI0::",            // an empty field
    "VXI0::::INSTR",
    "VXI0::256::INSTR",  // logical addresses end at 255
    "VXI0::-1::INSTR",
    "VXI0::1a::INSTR",
    "VXI0::1::2::INSTR",
    "VXI0::1::INTFC",
    "VXIA::1::INSTR",
    "VXI65536::1::INSTR",
    "VXI0::1::INSTR::",
    "VXI0:1:INSTR",
    "GPIB-VXI0::SERVANT",
    "GPIB0::31::INSTR",
    "GPIB0::1::2::3::INSTR",
    "GPIB0::INSTR",
    "PXI0::32::INSTR",
    "PXI0::1-2.8::INSTR",
    "PXI0::1.2-3::INSTR",
    "ASRL1::2::INSTR",
    "TCPIP0::INSTR",
    "TCPIP0::host::SOCKET",
    "TCPIP0::host::65536::SOCKET",
    "TCPIP0::my host::INSTR",
    "USB0::0x0957::INSTR",
    "USB0::0x10000::1::S::INSTR",
    "USB0::1::1::S::INTFC",
};

TEST(ResourceNameTest, OtherTextsAreNoResourceNames) {
    for (const char* text : kRefused) {
        SCOPED_TRACE(text);
        ResourceName name;
        EXPECT_FALSE(ParseResourceName(text, name));
        // The name starts empty, so this checks that a refused text leaves no partly built
        // canonical form behind for a caller who ignores the result.
        EXPECT_TRUE(name.canonical.empty());
    }
}

}  // namespace
