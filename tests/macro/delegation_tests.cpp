// Handing the whole list to the VISA library's native macro function: the
// four conditions in their order, the call itself and its status.

#include <atomic>
#include <memory>
#include <thread>

#include "macro/driver_gate.h"
#include "tests/harness/registry_fixture.h"
#include "tests/macro/driver_file.h"
#include "tests/macro/gate_clock.h"
#include "tests/macro/macro_fixture.h"

namespace {

// The config key lies below this one, so storing a minimum creates this key too. GateRan therefore
// looks for a value in it, not for the key.
constexpr const char* kIdentityKey = "SOFTWARE\\Zantrel\\Tessaline";
constexpr const char* kConfigKey = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
// VISA statuses are signed: positive ones such as this are warnings and count as success, negative
// ones are errors. The two below have the top bit set and need the cast to become negative.
constexpr int32_t kWarning = 0x3FFF0077;
constexpr int32_t kError = static_cast<int32_t>(0xBFFF0011U);
constexpr int32_t kNotSupported = static_cast<int32_t>(0xBFFF001DU);

class DelegationTest : public MacroTest {
protected:
    // Starts without any product keys, since an identity left by an earlier test would make
    // GateRan true before the gate was asked. Binding is left to each test, because the tests use
    // different variants.
    void SetUp() override { ASSERT_TRUE(RemoveProductRegistryTrees().empty()); }
    void TearDown() override { RemoveProductRegistryTrees(); }

    // Binds as MacroTest::Bind does, then gives the DLL's gate a clock that
    // the test moves, past the reading that the binding call may have kept.
    void BindWithGateClock(const char* variant) {
        // Binding comes first: it sets macroext_, the module whose clock is replaced. That is also
        // why clock_ is a pointer and not a plain member.
        Bind(variant);
        ASSERT_NE(macroext_, nullptr);
        clock_.reset(new GateClock(macroext_));
        ASSERT_TRUE(clock_->installed());
    }
    std::unique_ptr<GateClock> clock_;

    // A list whose software run leaves a mark in register 0x40.
    std::vector<MacroOp> MarkingList() {
        // The poke and the peek make two register accesses in a software run and none in a
        // delegated one, which is how the tests tell the paths apart.
        auto list = NewList();
        Append(list, MACRO_OP_POKE16, 0x40, 0x1234);
        Append(list, MACRO_OP_PEEK16, 0x40, 0);
        return list;
    }
    std::vector<VisaDoubleCall> MacroCalls() const {
        // Gathers the calls of both native function names, so a test can count delegations
        // whichever name a variant exports. They are grouped by name, not in the order of calling.
        auto calls = visa_.Calls(VISADBL_ZT_MACRO);
        auto vl = visa_.Calls(VISADBL_VL_MACRO);
        calls.insert(calls.end(), vl.begin(), vl.end());
        return calls;
    }
    std::vector<VisaDoubleCall> VendorAttributeQueries() const {
        std::vector<VisaDoubleCall> queries;
        for (const VisaDoubleCall& call : visa_.Calls(VISADBL_GET_ATTRIBUTE)) {
            // Leaves out queries for other attributes, such as the timeout, which are no sign of
            // the delegation check.
            if (call.attribute == kVendorMacroAttr) {
                queries.push_back(call);
            }
        }
        return queries;
    }
    size_t RegisterAccesses() const {
        size_t count = 0;
        for (const VisaDoubleCall& call : visa_.Calls()) {
            // Adds 1 for each match. This relies on the double numbering its peek and poke
            // operations in one unbroken range.
            count += call.op >= VISADBL_PEEK8 && call.op <= VISADBL_POKE32;
        }
        return count;
    }
    // The gate resolves the suite identity on its first use in a process,
    // and stores it when none is stored: a sign that the gate ran.
    bool GateRan() const { return testreg::ValueExists(RegistryView::k64, kIdentityKey, "MfgName"); }
};

// ---- The conditions ---------------------------------------------------------

struct ConditionCase {
    const char* name;
    const char* variant;
    // What the attribute query returns; the value below counts only if this is not an error.
    int32_t attributeStatus;
    uint32_t attributeValue;
    // Places driver 5.1.2600.1106 and demands 9.0, which the gate must refuse.
    bool refusingGate;
    bool delegated;
    // Kept apart from delegated because a refusing gate has run as well. It is false where an
    // earlier condition already settled the matter, which fixes the order of the checks.
    bool gateRuns;
};

// DelegationTest already brings testing::Test, so only the parameter interface is added;
// TestWithParam would bring a second copy of that base.
class DelegationConditionTest : public DelegationTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(DelegationConditionTest, DelegatesOnlyWhenAllConditionsHold) {
    const ConditionCase& c = GetParam();
    BindWithGateClock(c.variant);
    visa_.SetAttribute(kVendorMacroAttr, c.attributeStatus, c.attributeValue);
    // With "missing" a driver file already in place is removed and none is installed; no minimum
    // is stored then either, and the gate lets the list through. The object has to live until the
    // end of the test, as its destructor removes the file.
    InstalledDriver driver(c.refusingGate ? "5.1.2600.1106" : "missing");
    if (c.refusingGate) {
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, "1394VersionCheck", "9.0"));
    }

    const int32_t status = Run(MarkingList());

    auto queries = VendorAttributeQueries();
    // Holds in all nine cases, even for the variant that has no native function to call.
    ASSERT_EQ(queries.size(), 1u) << "the attribute is asked for on every call, first";
    // The query goes to the session the client passed in, not to the one in the list's header.
    EXPECT_EQ(queries[0].session, kClientSession);
    EXPECT_EQ(visa_.Calls()[0].op, VISADBL_GET_ATTRIBUTE);
    EXPECT_EQ(MacroCalls().size(), c.delegated ? 1u : 0u);
    EXPECT_EQ(RegisterAccesses(), c.delegated ? 0u : 2u) << "exactly one of the two paths runs";
    // The double's native function answers 0 by default and the software path VI_SUCCESS_SYNC, so
    // the status names the path as well.
    EXPECT_EQ(status, c.delegated ? 0 : VI_SUCCESS_SYNC);
    EXPECT_EQ(GateRan(), c.gateRuns);
}

// Each refusing case fails one condition and leaves the others favourable: QueryFails, for
// instance, still offers the value 1. The value 0x80000000 shows that any non-zero value counts,
// not just bit 0 or a positive number.
INSTANTIATE_TEST_SUITE_P(
    Conditions, DelegationConditionTest,
    testing::Values(
        ConditionCase{"NoVendorFunction", "zt_nomacro", 0, 1, false, false, false},
        ConditionCase{"QueryFails", "zt_both", kNotSupported, 1, false, false, false},
        ConditionCase{"AttributeZero", "zt_both", 0, 0, false, false, false},
        ConditionCase{"AttributeSet", "zt_both", 0, 1, false, true, true},
        ConditionCase{"AttributeHighBitOnly", "zt_both", 0, 0x80000000, false, true, true},
        ConditionCase{"QueryWarningCountsAsSuccess", "zt_both", kWarning, 1, false, true, true},
        ConditionCase{"GateRefuses", "zt_both", 0, 1, true, false, true},
        ConditionCase{"VlMacroOnly", "zt_vlmacro", 0, 1, false, true, true},
        ConditionCase{"Visa32WithVlMacro", "visa32_vlmacro", 0, 1, false, true, true}),
    [](const testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

// ---- The delegated call -----------------------------------------------------

class DelegatedStatusTest : public DelegationTest, public testing::WithParamInterface<int32_t> {};

TEST_P(DelegatedStatusTest, PassesTheVendorStatusThroughUnchanged) {
    BindWithGateClock("zt_both");
    visa_.SetAttribute(kVendorMacroAttr, 0, 1);
    visa_.SetMacroStatus(GetParam());
    // Kept in a variable so that its address can be compared with the one the native function
    // received.
    auto list = MarkingList();
    EXPECT_EQ(Run(list), GetParam());
    auto calls = MacroCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, VISADBL_ZT_MACRO) << "viZTMacro is preferred";
    EXPECT_EQ(calls[0].session, kClientSession);
    EXPECT_EQ(calls[0].address, reinterpret_cast<uintptr_t>(list.data())) << "the client's own list";
    // For a macro call the double keeps the record count in its attribute field; the header is
    // included.
    EXPECT_EQ(calls[0].attribute, list.size());
    EXPECT_EQ(RegisterAccesses(), 0u) << "no record runs through the interpreter";
}

// The errors matter most here: a native function that fails must not make the list run a second
// time in software.
INSTANTIATE_TEST_SUITE_P(Statuses, DelegatedStatusTest,
                         testing::Values(0, VI_SUCCESS_SYNC, kWarning, kError, VI_ERROR_TMO));

TEST_F(DelegationTest, CountZeroIsStillDelegated) {
    BindWithGateClock("zt_both");
    visa_.SetAttribute(kVendorMacroAttr, 0, 1);
    visa_.SetMacroStatus(kWarning);
    // Calls the entry directly, since Run takes a list and this needs a null pointer with a count
    // of 0. The warning can only have come from the native function.
    EXPECT_EQ(entry_(kClientSession, nullptr, 0), kWarning);
    auto calls = MacroCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].attribute, 0u);
    EXPECT_EQ(calls[0].address, 0u);
}

// The native function takes the list as the client made it: an address
// above 32 bits, which a 32-bit process's software path refuses, reaches it
// whole in either architecture.
TEST_F(DelegationTest, WideAddressesReachTheNativeFunctionUnchanged) {
    BindWithGateClock("zt_both");
    visa_.SetAttribute(kVendorMacroAttr, 0, 1);
    // Cut to 32 bits this is 0x40, which is why the test also looks at that register.
    constexpr uint64_t kWide = 0x100000040ull;
    auto list = NewList();
    Append(list, MACRO_OP_POKE16, kWide, 0x1234);
    EXPECT_EQ(Run(list), 0);
    ASSERT_EQ(MacroCalls().size(), 1u);
    // The double's native function carries out the list itself, so the register changes although
    // no single access is logged.
    EXPECT_EQ(visa_.GetRegister(kWide), 0x1234u);
    EXPECT_EQ(visa_.GetRegister(0x40), 0u) << "the address was not cut";
    EXPECT_EQ(RegisterAccesses(), 0u);
}

// The attribute is asked for on every call; the gate decides by the inputs
// it keeps, so a new minimum acts once the kept time has passed.
TEST_F(DelegationTest, AsksOnEveryCallAndDecidesByTheKeptGate) {
    BindWithGateClock("zt_both");
    visa_.SetAttribute(kVendorMacroAttr, 0, 1);
    // Placed before the first run, because that run takes the reading which then decides until the
    // clock is moved.
    InstalledDriver driver("5.1.2600.1106");
    EXPECT_EQ(Run(MarkingList()), 0);
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, "1394VersionCheck", "9.0"));
    EXPECT_EQ(Run(MarkingList()), 0) << "the kept reading still decides";
    // Exactly the kept time is enough, as a reading of that age is no longer current.
    clock_->Advance(kDriverGateInputsKeptMilliseconds);
    EXPECT_EQ(Run(MarkingList()), VI_SUCCESS_SYNC) << "the new minimum acts once the kept time has passed";
    visa_.SetAttribute(kVendorMacroAttr, 0, 0);
    EXPECT_EQ(Run(MarkingList()), VI_SUCCESS_SYNC);
    // Four runs, four queries, but only the first two were delegated: the third was stopped by the
    // gate, the fourth by the attribute.
    EXPECT_EQ(VendorAttributeQueries().size(), 4u);
    EXPECT_EQ(MacroCalls().size(), 2u);
}

// ---- The first call stores the suite identity -------------------------------

TEST_F(DelegationTest, FirstDelegatingCallStoresTheIdentity) {
    BindWithGateClock("zt_both");
    visa_.SetAttribute(kVendorMacroAttr, 0, 1);
    // Checked after binding, so loading the DLL alone stores nothing; the first call does.
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kIdentityKey));
    EXPECT_EQ(Run(MarkingList()), 0);
    EXPECT_EQ(testreg::GetString(RegistryView::k64, kIdentityKey, "MfgName"), "Zantrel");
    EXPECT_EQ(testreg::GetString(RegistryView::k64, kIdentityKey, "KeyName"), "Tessaline");
}

TEST_F(DelegationTest, WithoutWriteRightsNothingIsStoredAndTheListIsDelegated) {
    // The key must exist before its rights are taken away. What is tested is then a value that
    // cannot be written, and that failure must not turn into a refusal by the gate.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kIdentityKey));
    ReadOnlyKey readOnly(RegistryView::k64, kIdentityKey);
    ASSERT_TRUE(readOnly.applied());
    BindWithGateClock("zt_both");
    visa_.SetAttribute(kVendorMacroAttr, 0, 1);
    EXPECT_EQ(Run(MarkingList()), 0);
    EXPECT_EQ(MacroCalls().size(), 1u);
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, kIdentityKey), 0);
}

// ---- The gate's clock is the gate's alone ------------------------------------

// The test moves only the gate's clock: a list that the gate sends to the
// interpreter and that waits for a pattern which never comes still ends at
// the session's time-out. Were the wait's clock the one the test holds
// still, the call would never return: the test gives it twenty seconds
// (the wait takes 50 ms) and then reports it rather than hanging.
TEST_F(DelegationTest, AWaitNeverMetEndsAtItsTimeOutWhileTheGateClockIsHeld) {
    BindWithGateClock("zt_both");
    visa_.SetAttribute(kVendorMacroAttr, 0, 1);
    visa_.SetAttribute(kTimeoutAttr, 0, 50);
    InstalledDriver driver("5.1.2600.1106");
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, "1394VersionCheck", "9.0"));
    // What the call uses outlives this test, should the call never return.
    struct Call {
        std::vector<MacroOp> list;
        std::atomic<bool> returned{false};
        std::atomic<int32_t> status{0};
    };
    auto shared = std::make_shared<Call>();
    shared->list = NewList();
    Append(shared->list, MACRO_OP_WAIT16, 0x50, 0x8000, 0x8000);
    const ViMacroExtFunction entry = entry_;
    std::thread call([shared, entry] {
        shared->status = entry(kClientSession, shared->list.data(), static_cast<uint32_t>(shared->list.size()));
        shared->returned = true;
    });
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (!shared->returned.load() && GetTickCount64() < deadline) {
        Sleep(10);
    }
    if (!shared->returned.load()) {
        call.detach();  // still polling; the end of the process ends it
        FAIL() << "the wait did not end: its clock stood still with the gate's";
    }
    call.join();
    EXPECT_EQ(shared->status.load(), VI_ERROR_TMO);
    EXPECT_TRUE(MacroCalls().empty()) << "the gate refused: the interpreter ran the list";
}

}  // namespace
