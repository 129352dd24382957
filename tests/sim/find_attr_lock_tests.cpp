// Finding, parsing and opening resources, session attributes and locks
// through the simulator DLLs' VISA functions, as a lab's program calls them.
// Each case is its own process, so the file is read anew in each.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"

namespace {

const char kInstruments[] = R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::1::INSTR", "alias": "DMM", "manfId": "0x0F1A", "modelCode": "0x0101",
   "manfName": "Tessaline Instruments", "modelName": "DM-6 multimeter", "slot": 0,
   "registers": [{"name": "ID", "address": "0x00", "width": 16, "reset": "0x0F1A"},
                 {"name": "DATA", "address": "0x10", "width": 32}]},
  {"resource": "vxi0::16::instr", "alias": "DIGITIZER", "manfId": "0x0F1A", "modelCode": "0x0216",
   "manfName": "Tessaline Instruments", "modelName": "DZ-16 digitizer", "slot": 4, "space": "A24",
   "registers": [{"name": "ID", "address": "0x00", "width": 16}]},
  {"resource": "GPIB-VXI0::24::INSTR", "manfId": "0x0FFB", "slot": 7},
  {"resource": "VXI1::3::INSTR"}
]})";

struct FindLibrary {
    decltype(&viFindRsrc) findRsrc = nullptr;
    decltype(&viFindNext) findNext = nullptr;
    decltype(&viParseRsrc) parseRsrc = nullptr;
    decltype(&viParseRsrcEx) parseRsrcEx = nullptr;
    decltype(&viLock) lock = nullptr;
    decltype(&viUnlock) unlock = nullptr;
    decltype(&viOut16) out16 = nullptr;
};

template <typename F>
void Resolve(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(function, nullptr) << name;
}

class FindAttrLock : public ::testing::Test {
protected:
    void SetUp() override {
        tracePath_ = TestFilePath("trace.jsonl");
        DeleteFileA(tracePath_.c_str());
        UseInstrumentText(kInstruments, tracePath_);
        Load("visa32.dll");
    }
    void TearDown() override {
        if (sim_.module != nullptr) {
            FreeLibrary(sim_.module);
        }
        DeleteFileA(tracePath_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
    }

    void Load(const char* file) {
        if (sim_.module != nullptr) {
            FreeLibrary(sim_.module);
        }
        sim_ = LoadSimLibrary(file);
        ASSERT_NE(sim_.module, nullptr);
        Resolve(sim_.module, "viFindRsrc", vi_.findRsrc);
        Resolve(sim_.module, "viFindNext", vi_.findNext);
        Resolve(sim_.module, "viParseRsrc", vi_.parseRsrc);
        Resolve(sim_.module, "viParseRsrcEx", vi_.parseRsrcEx);
        Resolve(sim_.module, "viLock", vi_.lock);
        Resolve(sim_.module, "viUnlock", vi_.unlock);
        Resolve(sim_.module, "viOut16", vi_.out16);
        ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
    }

    ViSession Open(const char* name) {
        ViSession session = 0;
        EXPECT_EQ(sim_.open(manager_, name, VI_NULL, VI_NULL, &session), VI_SUCCESS) << name;
        return session;
    }

    // Every name a find hands out, the first from viFindRsrc and the rest from viFindNext.
    std::vector<std::string> FindAll(const char* expression, ViStatus expected = VI_SUCCESS) {
        ViFindList list = 0xDEAD;
        ViUInt32 count = 99;
        char desc[VI_FIND_BUFLEN] = "junk";
        EXPECT_EQ(vi_.findRsrc(manager_, expression, &list, &count, desc), expected) << expression;
        std::vector<std::string> names;
        if (expected != VI_SUCCESS) {
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(list, static_cast<ViFindList>(VI_NULL));
            EXPECT_STREQ(desc, "");
            return names;
        }
        names.push_back(desc);
        for (ViUInt32 i = 1; i < count; ++i) {
            EXPECT_EQ(vi_.findNext(list, desc), VI_SUCCESS);
            names.push_back(desc);
        }
        EXPECT_EQ(vi_.findNext(list, desc), VI_ERROR_RSRC_NFOUND);  // past the end
        EXPECT_EQ(sim_.close(list), VI_SUCCESS);
        EXPECT_EQ(vi_.findNext(list, desc), VI_ERROR_INV_OBJECT);  // closed
        return names;
    }

    std::vector<std::string> TraceLines() { return Lines(ReadTraceText(tracePath_)); }

    SimLibrary sim_;
    FindLibrary vi_;
    ViSession manager_ = 0;
    std::string tracePath_;
};

using Names = std::vector<std::string>;

TEST_F(FindAttrLock, FindsByPatternAndAttributesInTheFilesOrder) {
    EXPECT_EQ(FindAll("?*INSTR"),
              (Names{"VXI0::1::INSTR", "VXI0::16::INSTR", "GPIB-VXI0::24::INSTR", "VXI1::3::INSTR"}));
    EXPECT_EQ(FindAll("vxi?*"), (Names{"VXI0::1::INSTR", "VXI0::16::INSTR", "VXI1::3::INSTR"}));
    EXPECT_EQ(FindAll("VXI0::[0-9]+::INSTR"), (Names{"VXI0::1::INSTR", "VXI0::16::INSTR"}));
    EXPECT_EQ(FindAll("(VXI|GPIB-VXI)0::?*{VI_ATTR_MANF_ID==0x0F1A && VI_ATTR_SLOT!=0}"),
              (Names{"VXI0::16::INSTR"}));
    EXPECT_EQ(FindAll("?*{VI_ATTR_MODEL_NAME==\"dz-16 digitizer\" || VI_ATTR_SLOT==7}"),
              (Names{"VXI0::16::INSTR", "GPIB-VXI0::24::INSTR"}));
    EXPECT_EQ(FindAll("?*{!(VI_ATTR_INTF_TYPE==2)}"), (Names{"GPIB-VXI0::24::INSTR"}));
    EXPECT_EQ(FindAll("?*{VI_ATTR_VXI_LA==24}"), (Names{"GPIB-VXI0::24::INSTR"}));
}

TEST_F(FindAttrLock, AFindIsTracedWithItsExpressionAndCount) {
    FindAll("VXI0?*");
    FindAll("ASRL?*", VI_ERROR_RSRC_NFOUND);
    FindAll("\"(", VI_ERROR_INV_EXPR);
    const std::vector<std::string> lines = TraceLines();
    const char* const expected[] = {
        "\"resource\": null, \"op\": \"viFindRsrc\", \"expression\": \"VXI0?*\", \"count\": 2}",
        "\"resource\": null, \"op\": \"viFindRsrc\", \"expression\": \"ASRL?*\", \"count\": 0}",
        "\"resource\": null, \"op\": \"viFindRsrc\", \"expression\": \"\\\"(\", \"count\": 0, "
        "\"error\": \"malformed expression\"}",
    };
    ASSERT_EQ(lines.size(), 3u) << ReadTraceText(tracePath_);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t after = lines[i].find(", \"resource\"");
        ASSERT_NE(after, std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(after + 2), expected[i]);
    }
}

TEST_F(FindAttrLock, AParseIsTracedWithTheNameAndWhatItExpandedTo) {
    ViUInt16 type = 0;
    ViUInt16 number = 0;
    char resourceClass[VI_FIND_BUFLEN];
    char expanded[VI_FIND_BUFLEN];
    char alias[VI_FIND_BUFLEN];
    ASSERT_EQ(vi_.parseRsrc(manager_, "vxi0::16::instr", &type, &number), VI_SUCCESS);
    ASSERT_EQ(vi_.parseRsrcEx(manager_, "DMM", &type, &number, resourceClass, expanded, alias), VI_SUCCESS);
    ASSERT_EQ(vi_.parseRsrc(manager_, "SCOPE", &type, &number), VI_ERROR_RSRC_NFOUND);
    const std::vector<std::string> lines = TraceLines();
    const std::string expected[] = {
        "\"resource\": null, \"op\": \"viParseRsrc\", \"name\": \"vxi0::16::instr\", \"expanded\": "
        "\"VXI0::16::INSTR\"}",
        "\"resource\": null, \"op\": \"viParseRsrcEx\", \"name\": \"DMM\", \"expanded\": \"" +
            std::string(expanded) + "\"}",
        "\"resource\": null, \"op\": \"viParseRsrc\", \"name\": \"SCOPE\", \"status\": \"0xBFFF0011\"}",
    };
    ASSERT_EQ(lines.size(), 3u) << ReadTraceText(tracePath_);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t after = lines[i].find(", \"resource\"");
        ASSERT_NE(after, std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(after + 2), expected[i]);
    }
}

TEST_F(FindAttrLock, FindRefusesWhatItCannotMatch) {
    FindAll("ASRL?*", VI_ERROR_RSRC_NFOUND);
    FindAll("?*{VI_ATTR_MANF_ID==0x1234}", VI_ERROR_RSRC_NFOUND);
    FindAll("(VXI", VI_ERROR_INV_EXPR);
    FindAll("*INSTR", VI_ERROR_INV_EXPR);
    FindAll("?*{VI_ATTR_NO_SUCH_THING==1}", VI_ERROR_INV_EXPR);
    FindAll("?*{VI_ATTR_SLOT=1}", VI_ERROR_INV_EXPR);
    ViUInt32 count = 7;
    char desc[VI_FIND_BUFLEN];
    EXPECT_EQ(vi_.findRsrc(manager_, nullptr, nullptr, &count, desc), VI_ERROR_INV_EXPR);
    // Only a resource manager finds.
    const ViSession session = Open("DMM");
    ViFindList list = 0;
    EXPECT_EQ(vi_.findRsrc(session, "?*", &list, &count, desc), VI_ERROR_INV_OBJECT);
}

TEST_F(FindAttrLock, AFindWithoutAListGivesTheFirstNameAndTheCount) {
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN] = "";
    ASSERT_EQ(vi_.findRsrc(manager_, "VXI0?*", nullptr, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc, "VXI0::1::INSTR");
}

TEST_F(FindAttrLock, ClosingTheManagerClosesItsFindLists) {
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    ASSERT_EQ(vi_.findRsrc(manager_, "?*", &list, &count, desc), VI_SUCCESS);
    ASSERT_EQ(sim_.close(manager_), VI_SUCCESS);
    EXPECT_EQ(vi_.findNext(list, desc), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(sim_.close(list), VI_ERROR_INV_OBJECT);
}

TEST_F(FindAttrLock, ParsingGivesTheCanonicalNameClassAndAlias) {
    struct Case {
        const char* name;
        ViUInt16 type;
        ViUInt16 number;
        const char* expanded;
        const char* alias;
    };
    const Case cases[] = {
        {"vxi0::16::instr", VI_INTF_VXI, 0, "VXI0::16::INSTR", "DIGITIZER"},
        {"VXI::16", VI_INTF_VXI, 0, "VXI0::16::INSTR", "DIGITIZER"},
        {"digitizer", VI_INTF_VXI, 0, "VXI0::16::INSTR", "DIGITIZER"},
        {"gpib-vxi0::24", VI_INTF_GPIB_VXI, 0, "GPIB-VXI0::24::INSTR", ""},
        {"VXI1::3", VI_INTF_VXI, 1, "VXI1::3::INSTR", ""},
        {"GPIB0::5::INSTR", VI_INTF_GPIB, 0, "GPIB0::5::INSTR", ""},  // a name, though no instrument's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViUInt16 type = 0;
        ViUInt16 number = 99;
        char resourceClass[256];
        char expanded[256];
        char alias[256];
        std::memset(alias, 'x', sizeof alias);
        ASSERT_EQ(vi_.parseRsrcEx(manager_, c.name, &type, &number, resourceClass, expanded, alias), VI_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(number, c.number);
        EXPECT_STREQ(resourceClass, "INSTR");
        EXPECT_STREQ(expanded, c.expanded);
        EXPECT_STREQ(alias, c.alias);
        type = 0;
        ASSERT_EQ(vi_.parseRsrc(manager_, c.name, &type, &number), VI_SUCCESS);
        EXPECT_EQ(type, c.type);
    }
    ViUInt16 type = 0;
    ViUInt16 number = 0;
    EXPECT_EQ(vi_.parseRsrc(manager_, "SCOPE", &type, &number), VI_ERROR_RSRC_NFOUND);  // no such alias
    EXPECT_EQ(vi_.parseRsrc(manager_, "VXI0::999::INSTR", &type, &number), VI_ERROR_INV_RSRC_NAME);
    EXPECT_EQ(vi_.parseRsrc(manager_, nullptr, &type, &number), VI_ERROR_INV_RSRC_NAME);
    EXPECT_EQ(vi_.parseRsrc(Open("DMM"), "DMM", &type, &number), VI_ERROR_INV_OBJECT);
}

TEST_F(FindAttrLock, OpensByAliasAndByTheNameInAnyForm) {
    const char* const names[] = {"DIGITIZER", "digitizer", "VXI0::16::INSTR", "vxi::16", "VXI0::016::instr"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const ViSession session = Open(name);
        char text[256] = "";
        ASSERT_EQ(sim_.getAttribute(session, VI_ATTR_RSRC_NAME, text), VI_SUCCESS);
        EXPECT_STREQ(text, "VXI0::16::INSTR");
        EXPECT_EQ(sim_.close(session), VI_SUCCESS);
    }
    ViSession session = 0;
    EXPECT_EQ(sim_.open(manager_, "DIGITIZER2", VI_NULL, VI_NULL, &session), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(sim_.open(manager_, "VXI0::17::INSTR", VI_NULL, VI_NULL, &session), VI_ERROR_RSRC_NFOUND);
}

// A buffer of guard bytes, to see how many an attribute wrote.
struct Guarded {
    unsigned char bytes[300];
    Guarded() { std::memset(bytes, 0xA5, sizeof bytes); }
    size_t Touched() const {
        size_t last = 0;
        for (size_t i = 0; i < sizeof bytes; ++i) {
            last = bytes[i] != 0xA5 ? i + 1 : last;
        }
        return last;
    }
    uint64_t Number() const {
        uint64_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

TEST_F(FindAttrLock, AttributesComeInTheWidthOfTheirType) {
    const ViSession session = Open("DIGITIZER");
    struct Case {
        ViAttr id;
        size_t width;
        uint64_t expected;
    };
    const Case cases[] = {
        {VI_ATTR_MANF_ID, 2, 0x0F1A},       {VI_ATTR_MODEL_CODE, 2, 0x0216},
        {VI_ATTR_SLOT, 2, 4},               {VI_ATTR_VXI_LA, 2, 16},
        {VI_ATTR_INTF_TYPE, 2, VI_INTF_VXI}, {VI_ATTR_INTF_NUM, 2, 0},
        {VI_ATTR_MEM_SPACE, 2, VI_A24_SPACE}, {VI_ATTR_WIN_ACCESS, 2, VI_NMAPPED},
        {VI_ATTR_RSRC_LOCK_STATE, 4, VI_NO_LOCK}, {VI_ATTR_RM_SESSION, 4, manager_},
        {VI_ATTR_TMO_VALUE, 4, 2000},       {VI_ATTR_MAX_QUEUE_LENGTH, 4, 50},
        {VI_ATTR_SRC_INCREMENT, 4, 1},      {VI_ATTR_DEST_BYTE_ORDER, 2, VI_BIG_ENDIAN},
        {VI_ATTR_RSRC_SPEC_VERSION, 4, 0x00500800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id));
        Guarded out;
        ASSERT_EQ(sim_.getAttribute(session, c.id, out.bytes), VI_SUCCESS);
        EXPECT_LE(out.Touched(), c.width);
        uint64_t value = 0;
        std::memcpy(&value, out.bytes, c.width);
        EXPECT_EQ(value, c.expected);
    }
    const struct {
        ViAttr id;
        const char* expected;
    } texts[] = {{VI_ATTR_RSRC_CLASS, "INSTR"},
                 {VI_ATTR_RSRC_NAME, "VXI0::16::INSTR"},
                 {VI_ATTR_RSRC_MANF_NAME, "Zantrel visasim"},
                 {VI_ATTR_MANF_NAME, "Tessaline Instruments"},
                 {VI_ATTR_MODEL_NAME, "DZ-16 digitizer"}};
    for (const auto& t : texts) {
        Guarded out;
        ASSERT_EQ(sim_.getAttribute(session, t.id, out.bytes), VI_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<const char*>(out.bytes), t.expected);
        EXPECT_EQ(out.Touched(), std::strlen(t.expected) + 1);
    }
}

TEST_F(FindAttrLock, SettingAttributesKeepsAllowedValuesOnly) {
    const ViSession session = Open("DMM");
    const ViSession other = Open("DMM");
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_TMO_VALUE, 125), VI_SUCCESS);
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_SRC_INCREMENT, 0), VI_SUCCESS);
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_WIN_BYTE_ORDER, VI_LITTLE_ENDIAN), VI_SUCCESS);
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_DEST_INCREMENT, 2), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_SRC_ACCESS_PRIV, 99), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_MANF_ID, 1), VI_ERROR_ATTR_READONLY);
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_TERMCHAR, 10), VI_ERROR_NSUP_ATTR);
    Guarded out;
    ASSERT_EQ(sim_.getAttribute(session, VI_ATTR_TMO_VALUE, out.bytes), VI_SUCCESS);
    EXPECT_EQ(out.Number() & 0xFFFFFFFF, 125u);
    ViInt32 increment = 9;
    ASSERT_EQ(sim_.getAttribute(session, VI_ATTR_SRC_INCREMENT, &increment), VI_SUCCESS);
    EXPECT_EQ(increment, 0);
    // Each session has its own.
    ASSERT_EQ(sim_.getAttribute(other, VI_ATTR_SRC_INCREMENT, &increment), VI_SUCCESS);
    EXPECT_EQ(increment, 1);
    EXPECT_EQ(sim_.getAttribute(session, 0x3FFF0FFF, out.bytes), VI_ERROR_NSUP_ATTR);
    sim_.close(session);
    EXPECT_EQ(sim_.getAttribute(session, VI_ATTR_TMO_VALUE, out.bytes), VI_ERROR_INV_OBJECT);
}

TEST_F(FindAttrLock, TheManagerAnswersItsOwnAttributes) {
    char text[256] = "";
    ASSERT_EQ(sim_.getAttribute(manager_, VI_ATTR_RSRC_MANF_NAME, text), VI_SUCCESS);
    EXPECT_STREQ(text, "Zantrel visasim");
    ASSERT_EQ(sim_.getAttribute(manager_, VI_ATTR_RSRC_CLASS, text), VI_SUCCESS);
    EXPECT_STREQ(text, "RM");
    ViUInt32 version = 0;
    ASSERT_EQ(sim_.getAttribute(manager_, VI_ATTR_RSRC_IMPL_VERSION, &version), VI_SUCCESS);
    EXPECT_NE(version, 0u);
    Guarded out;
    EXPECT_EQ(sim_.getAttribute(manager_, VI_ATTR_MANF_ID, out.bytes), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(out.Touched(), 0u);
    EXPECT_EQ(sim_.setAttribute(manager_, VI_ATTR_RSRC_CLASS, 0), VI_ERROR_ATTR_READONLY);
}

TEST_F(FindAttrLock, TheMakersAttributeIsInTheMakersLibraryOnly) {
    ViUInt32 value = 7;
    EXPECT_EQ(sim_.getAttribute(Open("DMM"), VENDOR_MACRO_ATTR, &value), VI_ERROR_NSUP_ATTR);
    Load("ztvisa32.dll");
    ASSERT_EQ(sim_.getAttribute(Open("DMM"), VENDOR_MACRO_ATTR, &value), VI_SUCCESS);
    EXPECT_EQ(value, 0u);
}

TEST_F(FindAttrLock, AnExclusiveLockKeepsOtherSessionsOut) {
    const ViSession holder = Open("DMM");
    const ViSession other = Open("VXI0::1::INSTR");
    ASSERT_EQ(vi_.lock(holder, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE, VI_NULL, VI_NULL), VI_SUCCESS);
    ViUInt16 value = 0;
    EXPECT_EQ(sim_.in16(holder, VI_A16_SPACE, 0x00, &value), VI_SUCCESS);
    EXPECT_EQ(value, 0x0F1A);
    EXPECT_EQ(sim_.in16(other, VI_A16_SPACE, 0x00, &value), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(vi_.out16(other, VI_A16_SPACE, 0x00, 1), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(sim_.setAttribute(other, VI_ATTR_TMO_VALUE, 5), VI_ERROR_RSRC_LOCKED);
    ViAddr address = nullptr;
    EXPECT_EQ(sim_.mapAddress(other, VI_A16_SPACE, 0, 0x20, VI_FALSE, VI_NULL, &address), VI_ERROR_RSRC_LOCKED);
    // Reading attributes is never kept out; the lock shows in both sessions.
    ViUInt32 state = 0;
    ASSERT_EQ(sim_.getAttribute(other, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    EXPECT_EQ(state, static_cast<ViUInt32>(VI_EXCLUSIVE_LOCK));
    // Another instrument is not locked.
    const ViSession digitizer = Open("DIGITIZER");
    EXPECT_EQ(sim_.in16(digitizer, VI_A24_SPACE, 0x00, &value), VI_SUCCESS);
    EXPECT_EQ(vi_.lock(other, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE, VI_NULL, VI_NULL), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(vi_.lock(other, VI_SHARED_LOCK, 50, "k", nullptr), VI_ERROR_TMO);
    ASSERT_EQ(vi_.unlock(holder), VI_SUCCESS);
    EXPECT_EQ(sim_.in16(other, VI_A16_SPACE, 0x00, &value), VI_SUCCESS);
    ASSERT_EQ(sim_.getAttribute(other, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    EXPECT_EQ(state, static_cast<ViUInt32>(VI_NO_LOCK));
    EXPECT_EQ(vi_.unlock(holder), VI_ERROR_SESN_NLOCKED);
}

TEST_F(FindAttrLock, AnOpenMayLockTheInstrument) {
    ViSession holder = 0;
    ASSERT_EQ(sim_.open(manager_, "DMM", VI_EXCLUSIVE_LOCK, 0, &holder), VI_SUCCESS);
    const ViSession other = Open("DMM");
    ViUInt16 value = 0;
    EXPECT_EQ(sim_.in16(other, VI_A16_SPACE, 0x00, &value), VI_ERROR_RSRC_LOCKED);
    ViSession refused = 0xDEAD;
    EXPECT_EQ(sim_.open(manager_, "DMM", VI_EXCLUSIVE_LOCK, 0, &refused), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(refused, static_cast<ViSession>(VI_NULL));
    EXPECT_EQ(sim_.open(manager_, "DMM", VI_SHARED_LOCK, 50, &refused), VI_ERROR_TMO);
    EXPECT_EQ(vi_.unlock(holder), VI_SUCCESS);
    EXPECT_EQ(sim_.in16(other, VI_A16_SPACE, 0x00, &value), VI_SUCCESS);
}

TEST_F(FindAttrLock, LocksNestAndEachUnlockTakesOneBack) {
    const ViSession session = Open("DMM");
    EXPECT_EQ(vi_.lock(session, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(vi_.lock(session, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL), VI_SUCCESS_NESTED_EXCLUSIVE);
    char key[256] = "";
    EXPECT_EQ(vi_.lock(session, VI_SHARED_LOCK, 0, "bench", key), VI_SUCCESS);
    EXPECT_STREQ(key, "bench");
    EXPECT_EQ(vi_.lock(session, VI_SHARED_LOCK, 0, VI_NULL, key), VI_SUCCESS_NESTED_SHARED);
    EXPECT_STREQ(key, "bench");
    EXPECT_EQ(vi_.unlock(session), VI_SUCCESS_NESTED_EXCLUSIVE);
    EXPECT_EQ(vi_.unlock(session), VI_SUCCESS_NESTED_SHARED);
    EXPECT_EQ(vi_.unlock(session), VI_SUCCESS_NESTED_SHARED);
    EXPECT_EQ(vi_.unlock(session), VI_SUCCESS);
    EXPECT_EQ(vi_.unlock(session), VI_ERROR_SESN_NLOCKED);
    EXPECT_EQ(vi_.lock(session, 3, 0, VI_NULL, VI_NULL), VI_ERROR_INV_LOCK_TYPE);
    EXPECT_EQ(vi_.lock(manager_, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL), VI_ERROR_NSUP_OPER);
    const std::string longKey(256, 'k');
    EXPECT_EQ(vi_.lock(session, VI_SHARED_LOCK, 0, longKey.c_str(), key), VI_ERROR_INV_ACCESS_KEY);
}

TEST_F(FindAttrLock, ASharedLockAdmitsTheSessionsWithItsKey) {
    const ViSession first = Open("DMM");
    const ViSession second = Open("DMM");
    const ViSession outsider = Open("DMM");
    char key[256] = "";
    ASSERT_EQ(vi_.lock(first, VI_SHARED_LOCK, 0, VI_NULL, key), VI_SUCCESS);
    ASSERT_NE(key[0], '\0');  // a key made for it
    char joined[256] = "";
    EXPECT_EQ(vi_.lock(second, VI_SHARED_LOCK, 0, "not the key", joined), VI_ERROR_RSRC_LOCKED);
    ASSERT_EQ(vi_.lock(second, VI_SHARED_LOCK, 0, key, joined), VI_SUCCESS);
    EXPECT_STREQ(joined, key);
    ViUInt16 value = 0;
    EXPECT_EQ(sim_.in16(first, VI_A16_SPACE, 0x00, &value), VI_SUCCESS);
    EXPECT_EQ(sim_.in16(second, VI_A16_SPACE, 0x00, &value), VI_SUCCESS);
    EXPECT_EQ(sim_.in16(outsider, VI_A16_SPACE, 0x00, &value), VI_ERROR_RSRC_LOCKED);
    ViUInt32 state = 0;
    ASSERT_EQ(sim_.getAttribute(outsider, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    EXPECT_EQ(state, static_cast<ViUInt32>(VI_SHARED_LOCK));
}

TEST_F(FindAttrLock, AWaitingLockIsGrantedWhenTheHolderCloses) {
    const ViSession holder = Open("DMM");
    const ViSession waiter = Open("DMM");
    ASSERT_EQ(vi_.lock(holder, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL), VI_SUCCESS);
    ViStatus waited = VI_ERROR_SYSTEM_ERROR;
    std::thread thread([&] { waited = vi_.lock(waiter, VI_EXCLUSIVE_LOCK, 10000, VI_NULL, VI_NULL); });
    Sleep(100);
    EXPECT_EQ(sim_.close(holder), VI_SUCCESS);
    thread.join();
    EXPECT_EQ(waited, VI_SUCCESS);
    ViUInt16 value = 0;
    EXPECT_EQ(sim_.in16(waiter, VI_A16_SPACE, 0x00, &value), VI_SUCCESS);
}

TEST_F(FindAttrLock, ClosingTheManagerReleasesItsSessionsLocks) {
    ViSession otherManager = 0;
    ASSERT_EQ(sim_.openDefaultRM(&otherManager), VI_SUCCESS);
    ViSession outsider = 0;
    ASSERT_EQ(sim_.open(otherManager, "DMM", VI_NULL, VI_NULL, &outsider), VI_SUCCESS);
    ASSERT_EQ(vi_.lock(Open("DMM"), VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL), VI_SUCCESS);
    ViUInt16 value = 0;
    EXPECT_EQ(sim_.in16(outsider, VI_A16_SPACE, 0x00, &value), VI_ERROR_RSRC_LOCKED);
    ASSERT_EQ(sim_.close(manager_), VI_SUCCESS);
    EXPECT_EQ(sim_.in16(outsider, VI_A16_SPACE, 0x00, &value), VI_SUCCESS);
}

TEST_F(FindAttrLock, LocksUnlocksAndRefusalsAreTraced) {
    const ViSession holder = Open("DMM");
    const ViSession other = Open("DMM");
    ASSERT_EQ(vi_.lock(holder, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL), VI_SUCCESS);
    ViUInt16 value = 0;
    EXPECT_EQ(sim_.in16(other, VI_A16_SPACE, 0x00, &value), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(vi_.lock(other, VI_SHARED_LOCK, 0, "k", nullptr), VI_ERROR_RSRC_LOCKED);
    ASSERT_EQ(vi_.unlock(holder), VI_SUCCESS);
    const std::vector<std::string> lines = TraceLines();
    char holderText[16];
    char otherText[16];
    std::snprintf(holderText, sizeof holderText, "0x%X", static_cast<unsigned>(holder));
    std::snprintf(otherText, sizeof otherText, "0x%X", static_cast<unsigned>(other));
    const std::string resource = "\"resource\": \"VXI0::1::INSTR\"";
    const std::vector<std::string> expected = {
        resource + ", \"op\": \"viLock\", \"session\": \"" + holderText + "\", \"lock\": \"exclusive\", \"result\": \"granted\"}",
        resource + ", \"op\": \"in16\", \"error\": \"locked by another session\"}",
        resource + ", \"op\": \"viLock\", \"session\": \"" + otherText +
            "\", \"lock\": \"shared\", \"result\": \"refused: locked\"}",
        resource + ", \"op\": \"viUnlock\", \"session\": \"" + holderText + "\", \"result\": \"released\"}",
    };
    ASSERT_EQ(lines.size(), expected.size()) << ReadTraceText(tracePath_);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t after = lines[i].find(", \"resource\"");
        ASSERT_NE(after, std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(after + 2), expected[i]);
    }
}

}  // namespace
