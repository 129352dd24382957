// Stored names and preferred names that are not plain texts of a fitting
// length: values of other types, empty values, values without a terminator
// and names at and beyond the 1024-character buffers.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/config/suite_test_support.h"
#include "tests/harness/import_patch.h"

namespace {

// Feeds the identity operations with names an ordinary write would not produce and checks the
// returned names, the result, the guards behind the buffers and what the registry holds
// afterwards. One group stores values by type and raw bytes, one makes the read of MfgName fail
// halfway, and one passes a preferred name in through the output buffer. Each runs in both forms,
// because the same bytes can read differently as one-byte and as two-byte characters. In the first
// two groups a name that cannot be read counts as empty, and the default pair then replaces both
// names.
std::vector<BYTE> Raw(const std::string& bytes) {
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

// The bytes lie in memory order, lowest first: 0x00636261 becomes 61 62 63 00, which a narrow read
// takes for "abc" with its terminator.
std::vector<BYTE> Dword(DWORD value) {
    std::vector<BYTE> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

// Zeros inside the text are kept, since the length comes from the string object and not from the
// first zero; without the terminator the bytes end at the last character.
std::vector<BYTE> Text(const std::wstring& text, bool terminated = true) {
    return testreg::WideBytes(text, terminated);
}

std::wstring Repeat(size_t count, wchar_t c) {
    return std::wstring(count, c);
}

// How a stored value reads in one form; unreadable: it counts as empty.
struct Reading {
    // When false, the text beside it is not looked at: the test then expects the default pair.
    bool readable;
    std::wstring text;  // narrow readings hold one byte per character
};

struct StoredValueCase {
    const char* name;
    const char* value;  // "MfgName" or "KeyName"; the other one holds a plain name
    DWORD type;
    // Stored exactly as given, with no terminator added, and compared again afterwards when the
    // value was readable.
    std::vector<BYTE> bytes;
    Reading narrow;
    Reading wide;
};

void PrintTo(const StoredValueCase& c, std::ostream* os) {
    *os << c.name;
}

const Reading kUnreadable = {false, L""};

Reading As(const std::wstring& text) {
    return Reading{true, text};
}

// The same text in both forms.
StoredValueCase Plain(const char* name, const char* value, DWORD type, std::vector<BYTE> bytes,
                      const std::wstring& text) {
    // Fits the string types: for REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ the narrow registry read
    // converts the stored UTF-16, so both forms arrive at the same characters.
    return StoredValueCase{name, value, type, std::move(bytes), As(text), As(text)};
}

StoredValueCase Unreadable(const char* name, const char* value, DWORD type, std::vector<BYTE> bytes) {
    return StoredValueCase{name, value, type, std::move(bytes), kUnreadable, kUnreadable};
}

StoredValueCase Differently(const char* name, const char* value, DWORD type, std::vector<BYTE> bytes,
                            Reading narrow, Reading wide) {
    // For types that are not strings the registry converts nothing: both forms get the same bytes
    // and only divide them differently, which is why the two readings are given separately.
    return StoredValueCase{name, value, type, std::move(bytes), std::move(narrow), std::move(wide)};
}

// A wide reading uses whole characters only. The three bytes of BinaryOddLength give the single
// character 0x6261 and the third byte is dropped; the five bytes 41 42 00 43 44 give 0x4241 and
// 0x4300, while the narrow reading stops at the zero after "AB". At the limit one character is
// kept for the terminator: 2047 bytes are 1023 wide characters and a spare byte, which still fits,
// and 2048 bytes are 1024 characters, which does not.
std::vector<StoredValueCase> StoredValueCases() {
    // Texts with a zero inside are built with an explicit length, such as 7 for "Mk", the zero and
    // "Junk"; built from the literal alone they would end at the first zero and the case would
    // test nothing.
    return {
        // Empty values count as absent.
        Unreadable("EmptyString", "MfgName", REG_SZ, {}),
        Unreadable("OnlyTerminator", "MfgName", REG_SZ, Text(L"")),
        Unreadable("EmptyKeyName", "KeyName", REG_SZ, {}),
        Unreadable("EmptyBinary", "MfgName", REG_BINARY, {}),
        Unreadable("ZeroDword", "KeyName", REG_DWORD, Dword(0)),
        // Strings that are not terminated as they should be.
        Plain("NoTerminator", "MfgName", REG_SZ, Text(L"Maker", false), L"Maker"),
        Plain("KeyNameNoTerminator", "KeyName", REG_SZ, Text(L"Tools", false), L"Tools"),
        Plain("TextAfterTerminator", "MfgName", REG_SZ, Text(std::wstring(L"Mk\0Junk", 7)), L"Mk"),
        Plain("MultiString", "MfgName", REG_MULTI_SZ, Text(std::wstring(L"Maker\0Second\0", 13)), L"Maker"),
        Plain("ExpandStringIsNotExpanded", "MfgName", REG_EXPAND_SZ, Text(L"%SystemRoot%"), L"%SystemRoot%"),
        // Other types are read as they are stored: their bytes up to the
        // first zero character, terminated within the buffer.
        Differently("DwordWithZeroByte", "MfgName", REG_DWORD, Dword(0x00636261), As(L"abc"), As(L"\x6261\x0063")),
        Differently("DwordWithoutZeroByte", "KeyName", REG_DWORD, Dword(0x44434241), As(L"ABCD"),
                    As(L"\x4241\x4443")),
        Differently("BinaryOddLength", "MfgName", REG_BINARY, Raw("abc"), As(L"abc"), As(L"\x6261")),
        Differently("BinaryWithZeroByte", "MfgName", REG_BINARY, Raw(std::string("AB\0CD", 5)), As(L"AB"),
                    As(L"\x4241\x4300")),
        Differently("Qword", "MfgName", REG_QWORD, Raw("abcdefgh"), As(L"abcdefgh"),
                    As(L"\x6261\x6463\x6665\x6867")),
        Differently("NoneTypeHoldingText", "MfgName", REG_NONE, Text(L"Maker"), As(L"M"), As(L"Maker")),
        // Names at and beyond the 1024-character buffer.
        Plain("MfgName1023", "MfgName", REG_SZ, Text(Repeat(1023, L'm')), Repeat(1023, L'm')),
        Plain("MfgName1023NoTerminator", "MfgName", REG_SZ, Text(Repeat(1023, L'm'), false), Repeat(1023, L'm')),
        Plain("KeyName1023", "KeyName", REG_SZ, Text(Repeat(1023, L'k')), Repeat(1023, L'k')),
        Unreadable("MfgName1024", "MfgName", REG_SZ, Text(Repeat(1024, L'm'))),
        Unreadable("MfgName1024NoTerminator", "MfgName", REG_SZ, Text(Repeat(1024, L'm'), false)),
        Unreadable("MfgName1025", "MfgName", REG_SZ, Text(Repeat(1025, L'm'))),
        Unreadable("KeyName1024", "KeyName", REG_SZ, Text(Repeat(1024, L'k'))),
        Unreadable("KeyName1024NoTerminator", "KeyName", REG_SZ, Text(Repeat(1024, L'k'), false)),
        Unreadable("KeyName5000", "KeyName", REG_SZ, Text(Repeat(5000, L'k'))),
        // 1024 bytes fill the narrow buffer, and half the wide one.
        Differently("Binary1024", "MfgName", REG_BINARY, Raw(std::string(1024, 'b')), kUnreadable,
                    As(Repeat(512, L'\x6262'))),
        Differently("Binary1023", "MfgName", REG_BINARY, Raw(std::string(1023, 'b')), As(Repeat(1023, L'b')),
                    As(Repeat(511, L'\x6262'))),
        Unreadable("Binary2048", "MfgName", REG_BINARY, Raw(std::string(2048, 'b'))),
        Differently("Binary2047", "MfgName", REG_BINARY, Raw(std::string(2047, 'b')), kUnreadable,
                    As(Repeat(1023, L'\x6262'))),
    };
}

class StoredValueTest : public SuiteRegistryTest,
                        public testing::WithParamInterface<std::tuple<StoredValueCase, Form>> {};

// A value read as a name is used as it reads; one that reads as empty makes
// the identity incomplete, and the defaults replace it in the registry.
TEST_P(StoredValueTest, ReadsAsATerminatedNameOrAsEmpty) {
    const StoredValueCase& c = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    // Only one value of the pair is unusual. The other holds a plain name, so a fallback can be
    // seen to replace a readable name too.
    const bool isMfg = std::string(c.value) == "MfgName";
    ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kIdentityKey, c.value, c.type, c.bytes));
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, isMfg ? "KeyName" : "MfgName",
                                   isMfg ? "Tools" : "Maker"));

    std::wstring mfg;
    std::wstring key;
    LONG result;
    if (form == Form::kNarrow) {
        NameBuffer<char> mfgBuffer;
        NameBuffer<char> keyBuffer;
        result = GetSuiteIdentity(mfgBuffer.data(), keyBuffer.data());
        // Fatal, because Text below is meaningful only for a terminated buffer; the guards show
        // separately whether something was written beyond the capacity.
        ASSERT_TRUE(mfgBuffer.Terminated() && keyBuffer.Terminated());
        EXPECT_TRUE(mfgBuffer.GuardIntact() && keyBuffer.GuardIntact());
        // Compared as bytes: a narrow name read from other types need not be
        // text of the code page.
        std::string narrowMfg = mfgBuffer.Text();
        std::string narrowKey = keyBuffer.Text();
        // Each byte becomes one wide character without passing through a code page, the same way
        // the narrow readings in the table are written.
        mfg.assign(narrowMfg.begin(), narrowMfg.end());
        key.assign(narrowKey.begin(), narrowKey.end());
    } else {
        NameBuffer<wchar_t> mfgBuffer;
        NameBuffer<wchar_t> keyBuffer;
        result = GetSuiteIdentityW(mfgBuffer.data(), keyBuffer.data());
        ASSERT_TRUE(mfgBuffer.Terminated() && keyBuffer.Terminated());
        EXPECT_TRUE(mfgBuffer.GuardIntact() && keyBuffer.GuardIntact());
        mfg = mfgBuffer.Text();
        key = keyBuffer.Text();
    }

    // Falling back to the defaults is no failure to the caller: readable and unreadable rows both
    // give 0.
    EXPECT_EQ(result, 0);
    const Reading& reading = form == Form::kNarrow ? c.narrow : c.wide;
    if (reading.readable) {
        EXPECT_EQ(mfg, isMfg ? reading.text : L"Maker");
        EXPECT_EQ(key, isMfg ? L"Tools" : reading.text);
        testreg::StoredValue stored;
        ASSERT_TRUE(testreg::GetValue(RegistryView::k64, kIdentityKey, c.value, &stored));
        EXPECT_EQ(stored.type, c.type) << "a found identity is not written";
        // An unterminated value is not repaired either: "Maker" stored in 10 bytes still has 10
        // bytes after it was read.
        EXPECT_EQ(stored.bytes, c.bytes) << "a found identity is not written";
    } else {
        // Both names change even though one was readable: in EmptyKeyName the stored Maker gives
        // way to Zantrel.
        EXPECT_EQ(mfg, L"Zantrel");
        EXPECT_EQ(key, L"Tessaline");
        EXPECT_EQ(StoredMfg(), "Zantrel");
        EXPECT_EQ(StoredKey(), "Tessaline");
    }
}

INSTANTIATE_TEST_SUITE_P(
    StoredValues, StoredValueTest,
    testing::Combine(testing::ValuesIn(StoredValueCases()), testing::Values(Form::kNarrow, Form::kWide)),
    [](const testing::TestParamInfo<std::tuple<StoredValueCase, Form>>& info) {
        // The form keeps the two runs of a row apart, as test names have to be unique within their
        // suite.
        return std::string(std::get<0>(info.param).name) + FormName(std::get<1>(info.param));
    });

struct Names {
    // Starts at a value other than the expected 0, so a result that was not filled in cannot pass
    // for success.
    LONG result = -1;
    std::string mfg;
    std::string key;
};

// Returns the names as narrow text for both forms, so that a test can state its expectations once.
Names GetNames(Form form) {
    Names names;
    if (form == Form::kNarrow) {
        NameBuffer<char> mfg;
        NameBuffer<char> key;
        names.result = GetSuiteIdentity(mfg.data(), key.data());
        names.mfg = mfg.Text();
        names.key = key.Text();
    } else {
        NameBuffer<wchar_t> mfg;
        NameBuffer<wchar_t> key;
        names.result = GetSuiteIdentityW(mfg.data(), key.data());
        names.mfg = testreg::Narrow(mfg.Text());
        names.key = testreg::Narrow(key.Text());
    }
    return names;
}

// --- Reads that fail after writing part of the value -------------------------------

// Replaces the program's value reads of MfgName with one that puts a text
// into the buffer and then reports a failure, as a read may do.
class FailingNameRead {
public:
    // The null module handle stands for the program's own executable, so only calls through its
    // import table are replaced. The status and the original functions are stored in the body,
    // after the patches have been constructed; no value read may run in between.
    explicit FailingNameRead(LONG status)
        : narrow_(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExA", reinterpret_cast<void*>(&ReadA)),
          wide_(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExW", reinterpret_cast<void*>(&ReadW)) {
        status_ = status;
        originalA_ = reinterpret_cast<QueryA>(narrow_.original());
        originalW_ = reinterpret_cast<QueryW>(wide_.original());
    }
    // Both imports have to be replaced, since the form under test decides which of them is called.
    bool installed() const { return narrow_.installed() && wide_.installed(); }

private:
    using QueryA = LONG(WINAPI*)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    using QueryW = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

    static LONG WINAPI ReadA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
        // Other names, size queries without a buffer and buffers below 8 bytes go to the real
        // function. The size is looked at last, once the buffer is known to be there.
        if (name == nullptr || std::strcmp(name, "MfgName") != 0 || data == nullptr || *size < 8) {
            return originalA_(key, name, reserved, type, data, size);
        }
        // Eight bytes are the seven letters and their zero, so the buffer holds a complete,
        // believable name. The size reported next, 4096, is beyond a 1024-character buffer, so a
        // caller that used it to place a terminator would write outside.
        std::memcpy(data, "Partial", 8);
        *size = 4096;
        return status_;
    }
    static LONG WINAPI ReadW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
        if (name == nullptr || std::wcscmp(name, L"MfgName") != 0 || data == nullptr || *size < 16) {
            return originalW_(key, name, reserved, type, data, size);
        }
        // The same eight characters take 16 bytes here, which is why the check above asks for 16.
        // The reported 8192 bytes are again 4096 characters.
        std::memcpy(data, L"Partial", 16);
        *size = 8192;
        return status_;
    }

    // Static because the replacement functions have the plain signature of the registry call and
    // receive no object. The state is therefore shared, and only one FailingNameRead may exist at
    // a time.
    static LONG status_;
    static QueryA originalA_;
    static QueryW originalW_;
    ImportPatch narrow_;
    ImportPatch wide_;
};

LONG FailingNameRead::status_ = 0;
FailingNameRead::QueryA FailingNameRead::originalA_ = nullptr;
FailingNameRead::QueryW FailingNameRead::originalW_ = nullptr;

class FailedReadTest : public SuiteRegistryTest, public testing::WithParamInterface<std::tuple<LONG, Form>> {};

TEST_P(FailedReadTest, LeavesTheNameEmpty) {
    // A valid identity is stored, so the defaults expected below can only come from the failing
    // read.
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored("Maker", "Tools")));
    Names names;
    {
        // Lives for this one request only; the block ends before the stored names are read back.
        FailingNameRead failing(std::get<0>(GetParam()));
        ASSERT_TRUE(failing.installed());
        names = GetNames(std::get<1>(GetParam()));
    }
    EXPECT_EQ(names.result, 0);
    // "Partial" here would mean that a failed read was taken for a name, and Maker that the read
    // was not intercepted. An empty name makes the pair incomplete, so Tools is given up as well.
    EXPECT_EQ(names.mfg, "Zantrel");
    EXPECT_EQ(names.key, "Tessaline");
    EXPECT_EQ(StoredMfg(), "Zantrel");
    EXPECT_EQ(StoredKey(), "Tessaline");
}

INSTANTIATE_TEST_SUITE_P(StoredValues, FailedReadTest,
                         testing::Combine(testing::Values(ERROR_MORE_DATA, ERROR_ACCESS_DENIED),
                                          testing::Values(Form::kNarrow, Form::kWide)),
                         [](const testing::TestParamInfo<std::tuple<LONG, Form>>& info) {
                             // The number is the Windows error code, for example Status234 for
                             // ERROR_MORE_DATA and Status5 for ERROR_ACCESS_DENIED.
                             return "Status" + std::to_string(std::get<0>(info.param)) +
                                    FormName(std::get<1>(info.param));
                         });

// --- Preferred names at the buffer's limit -----------------------------------

struct PreferredCase {
    const char* name;
    bool storedIdentity;  // Maker/Tools stored, or nothing
    size_t length;        // of the preferred MfgName, made of 'p'
    // Checked against the real buffer before the call, so a row whose length and flag disagree
    // fails at once.
    bool terminated;      // false: the buffer is full with no terminator
    // 1 when a valid preferred name loses to a stored identity, as in the second row. A full
    // buffer expresses no preference, so the last row gives 0 although Maker is in force.
    LONG result;
    // The MfgName in force and stored afterwards ("*": the preferred name).
    const char* mfg;
};

void PrintTo(const PreferredCase& c, std::ostream* os) {
    *os << c.name;
}

// A preferred name without a terminator in its buffer is no preferred name.
const PreferredCase kPreferredCases[] = {
    {"Length1023NothingStored", false, 1023, true, 0, "*"},
    {"Length1023AgainstStored", true, 1023, true, 1, "Maker"},
    {"FullBufferNothingStored", false, 1024, false, 0, "Zantrel"},
    {"FullBufferAgainstStored", true, 1024, false, 0, "Maker"},
};

class PreferredNameTest : public SuiteRegistryTest,
                          public testing::WithParamInterface<std::tuple<PreferredCase, Form>> {};

TEST_P(PreferredNameTest, IsReadWithinItsBuffer) {
    const PreferredCase& c = std::get<0>(GetParam());
    // Otherwise nothing is arranged and the identity values are absent.
    if (c.storedIdentity) {
        ASSERT_NO_FATAL_FAILURE(Arrange(Stored("Maker", "Tools")));
    }
    const std::string preferred(c.length, 'p');
    std::string mfg;
    LONG result;
    if (std::get<1>(GetParam()) == Form::kNarrow) {
        // The buffer works in both directions: it carries the preferred name in and the name in
        // force out. With 1024 letters it is filled to its last character and the guard follows
        // directly.
        NameBuffer<char> mfgBuffer(preferred);
        NameBuffer<char> keyBuffer;
        ASSERT_EQ(mfgBuffer.Terminated(), c.terminated);
        result = ResolveSuiteIdentity(mfgBuffer.data(), keyBuffer.data());
        // Holds for the full buffers too: they go in without a terminator and must come back with
        // one.
        ASSERT_TRUE(mfgBuffer.Terminated());
        // The key buffer is there for its guard alone; the name it receives is not compared.
        EXPECT_TRUE(mfgBuffer.GuardIntact() && keyBuffer.GuardIntact());
        mfg = mfgBuffer.Text();
    } else {
        NameBuffer<wchar_t> mfgBuffer(testreg::Widen(preferred));
        NameBuffer<wchar_t> keyBuffer;
        ASSERT_EQ(mfgBuffer.Terminated(), c.terminated);
        result = ResolveSuiteIdentityW(mfgBuffer.data(), keyBuffer.data());
        ASSERT_TRUE(mfgBuffer.Terminated());
        EXPECT_TRUE(mfgBuffer.GuardIntact() && keyBuffer.GuardIntact());
        mfg = testreg::Narrow(mfgBuffer.Text());
    }
    // The marker spares the table a text of 1023 letters.
    const std::string expected = std::string(c.mfg) == "*" ? preferred : c.mfg;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(mfg, expected);
    // In all four rows the stored name equals the one returned, whether it was there before, was
    // written from the preferred name or came from the defaults.
    EXPECT_EQ(StoredMfg(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    PreferredNames, PreferredNameTest,
    testing::Combine(testing::ValuesIn(kPreferredCases), testing::Values(Form::kNarrow, Form::kWide)),
    [](const testing::TestParamInfo<std::tuple<PreferredCase, Form>>& info) {
        return std::string(std::get<0>(info.param).name) + FormName(std::get<1>(info.param));
    });

}  // namespace
