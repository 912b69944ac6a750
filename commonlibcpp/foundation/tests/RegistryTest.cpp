/*
 * Checks CRegistry from two sides: calls go through the object, and their results are compared
 * with the type and bytes that ReadStored finds afterwards, or with the lines its logger traced.
 * Tables of cases drive the suites for reads, writes, computer names and secrets, while tests on a
 * common fixture follow a key through opening, copying, enumeration and deletion. Each test has a
 * MachineFolder in place before it touches the registry. The logger is reached through the static
 * ResetLogger, not through one object, so the tests that alter it directly reset it again before
 * they end.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RegistryTestSupport.h"
#include "foundation/ErrorText.h"
#include "foundation/Registry.h"
#include "logging/LogFactory.h"
#include "platform/registry/RegImport.h"
#include "platform/testing/MachineFolder.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace registry_test;

namespace {

// Several expected log lines and imported texts below spell this path out, so they have to change
// along with it.
const char kPath[] = "Software\\Quorvane\\Test";

// Stores a value through the plain registry API, so the read tests do not depend on the setters of
// CRegistry. A failed ASSERT leaves just this helper; the calling test runs on.
void StoreRaw(const char* name, DWORD type, const std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    // Opens the key if it already exists, so a second call adds its value beside the first one.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, data.data(), (DWORD)data.size()));
    RegCloseKey(key);
}

// Merges keys and values written as registry text; a test may call it while it holds the key open.
// On failure the parser's message is shown, and the calling test still continues.
void Import(const char* text)
{
    std::string error;
    ASSERT_TRUE(QvRegImport(text, &error)) << error;
}

// Turns a null pointer into an empty string, because a std::string must not be built from null.
std::string Text(LPCTSTR text)
{
    return text ? text : "";
}

// Gives lower-case digits without leading zeros, so 0x0102030405060708 becomes "102030405060708".
// A 64-bit value needs at most 16 digits and the NUL, well within the 32 characters.
std::string Hex(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llx", value);
    return text;
}

} // namespace

// Each read against the stored bytes: the type is never looked at, too many
// bytes fail with 234 and a missing value with 2, both leaving the output as
// it was, and fewer bytes fill only the start of the variable.
namespace {

// Selects the QueryValue overload. Buffer4 and Buffer5 share one overload and differ in the size
// passed: it keeps a byte for a terminator, so "abc" with its NUL, four bytes, fails with size 4
// and fits with size 5.
enum class ReadForm { Text, Buffer4, Buffer5, Dword, Int, Long, Word, Byte, Double, Qword };

struct ReadCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* label;
    DWORD type;
    std::vector<BYTE> data;  // empty: the value is missing
    ReadForm form;
    BOOL ok;
    // Compared with the error kept by the key object; 0 goes with a successful read.
    DWORD lastError;
    // The variable as text after the read. For a failed read this is the start value set in Read,
    // so the two must be changed together.
    std::string out;
};

// Read brings the differently typed outputs into one string form, which lets a single table and a
// single test body serve every overload.
class RegistryRead : public ::testing::TestWithParam<ReadCase>
{
protected:
    // The output after the read; each form starts from a known value.
    std::string Read(CRegistry& key, ReadForm form, BOOL& ok)
    {
        switch (form) {
        case ReadForm::Text: {
            CString value("before");
            ok = key.QueryValue("V", value);
            return value.GetString();
        }
        case ReadForm::Buffer4:
        case ReadForm::Buffer5: {
            // Larger than the size passed to the call, so "before" fits whole and can be compared
            // after a failed read.
            char buffer[8] = "before";
            ok = key.QueryValue("V", buffer, form == ReadForm::Buffer4 ? 4 : 5);
            return buffer;
        }
        case ReadForm::Dword: {
            // Four different bytes show which ones a short read replaces: the stored bytes 34 12
            // fill the low half and give aabb1234.
            DWORD value = 0xAABBCCDD;
            ok = key.QueryValue("V", value);
            return Hex(value);
        }
        case ReadForm::Int: {
            int value = 7;
            ok = key.QueryValue("V", value);
            return std::to_string(value);
        }
        case ReadForm::Long: {
            // Needs a 64-bit long. The stored bytes FE FF FF FF must give -2, so the upper half is
            // replaced by the sign; in the Qword form a four-byte value leaves the upper half
            // 11223344 in place.
            long value = 0x1122334455667788L;
            ok = key.QueryValue("V", value);
            return std::to_string(value);
        }
        case ReadForm::Word: {
            // Up to four stored bytes are accepted although the variable has two: 78 56 34 12
            // gives 5678, while the single byte 12 leaves the upper byte and gives aa12.
            WORD value = 0xAABB;
            ok = key.QueryValue("V", value);
            return Hex(value);
        }
        case ReadForm::Byte: {
            BYTE value = 0xAA;
            ok = key.QueryValue("V", value);
            return Hex(value);
        }
        case ReadForm::Double: {
            // The low four bytes of 9.25 are already zero, so DoubleFromDword, which stores four
            // zero bytes, expects 9.25 again.
            double value = 9.25;
            ok = key.QueryValue("V", value);
            return std::to_string(value);
        }
        case ReadForm::Qword: {
            DWORD64 value = 0x1122334455667788ULL;
            ok = key.QueryValue("V", value);
            return Hex(value);
        }
        }
        // The listed forms return inside the switch; this gives the function a result on the
        // remaining path.
        return "";
    }
};

} // namespace

TEST_P(RegistryRead, GivesResultErrorAndOutput)
{
    MachineFolder machine;
    const auto& c = GetParam();
    // Creates the key even when "V" is to be missing. Without it Open(FALSE) would fail, and the
    // expected error 2 could not come from the read.
    StoreRaw("Other", REG_SZ, Sz("x"));
    if (!c.data.empty())
        StoreRaw("V", c.type, c.data);
    CRegistry key(HKEY_LOCAL_MACHINE, kPath, NULL, KEY_READ);
    ASSERT_TRUE(key.Open(FALSE));
    // Starts as the opposite of the expected result, so a call that never set it would fail the
    // test.
    BOOL ok = !c.ok;
    const std::string out = Read(key, c.form, ok);
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.lastError, key.GetLastError());
    EXPECT_EQ(c.out, out);
}

namespace {

// Takes the bytes in the machine's own order, which is how the value lies in memory when it is
// stored or read.
std::vector<BYTE> DoubleBytes(double value)
{
    std::vector<BYTE> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

} // namespace

// Sz adds the closing NUL, which counts towards the limits: 3998 characters make 3999 bytes and
// are read as text, one more makes 4000 and fails with 234. DwordAsText reads 65 0 0 0 as "A",
// because the text ends at the first zero byte whatever the type says.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryRead, ::testing::Values(
    ReadCase{"DwordAsText", REG_DWORD, {65, 0, 0, 0}, ReadForm::Text, TRUE, 0, "A"},
    ReadCase{"TextCutAtFirstNul", REG_BINARY, {'a', 'b', 0, 'c', 'd', 0}, ReadForm::Text, TRUE, 0, "ab"},
    ReadCase{"Text3999Bytes", REG_SZ, Sz(std::string(3998, 'x')), ReadForm::Text, TRUE, 0, std::string(3998, 'x')},
    ReadCase{"Text4000Bytes", REG_SZ, Sz(std::string(3999, 'x')), ReadForm::Text, FALSE, 234, "before"},
    ReadCase{"TextMissing", REG_SZ, {}, ReadForm::Text, FALSE, 2, "before"},
    ReadCase{"BufferOneShort", REG_SZ, Sz("abc"), ReadForm::Buffer4, FALSE, 234, "before"},
    ReadCase{"BufferFits", REG_SZ, Sz("abc"), ReadForm::Buffer5, TRUE, 0, "abc"},
    ReadCase{"BufferGetsNul", REG_BINARY, {'a', 'b', 'c', 'd'}, ReadForm::Buffer5, TRUE, 0, "abcd"},
    ReadCase{"SzOf8BytesAsDword", REG_SZ, Sz("1234567"), ReadForm::Dword, FALSE, 234, "aabbccdd"},
    ReadCase{"DwordMissing", REG_DWORD, {}, ReadForm::Dword, FALSE, 2, "aabbccdd"},
    ReadCase{"DwordFromTwoBytes", REG_BINARY, {0x34, 0x12}, ReadForm::Dword, TRUE, 0, "aabb1234"},
    ReadCase{"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, ReadForm::Dword, TRUE, 0, "12345678"},
    ReadCase{"IntNegative", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, ReadForm::Int, TRUE, 0, "-1"},
    ReadCase{"LongSignExtended", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}, ReadForm::Long, TRUE, 0, "-2"},
    ReadCase{"LongOf8Bytes", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, ReadForm::Long, FALSE, 234,
             std::to_string(0x1122334455667788L)},
    ReadCase{"WordLowBits", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, ReadForm::Word, TRUE, 0, "5678"},
    ReadCase{"WordFromOneByte", REG_BINARY, {0x12}, ReadForm::Word, TRUE, 0, "aa12"},
    ReadCase{"ByteLowBits", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, ReadForm::Byte, TRUE, 0, "78"},
    ReadCase{"ByteMissing", REG_DWORD, {}, ReadForm::Byte, FALSE, 2, "aa"},
    ReadCase{"Double", REG_BINARY, DoubleBytes(1.5), ReadForm::Double, TRUE, 0, std::to_string(1.5)},
    ReadCase{"DoubleFromDword", REG_DWORD, {0, 0, 0, 0}, ReadForm::Double, TRUE, 0, std::to_string(9.25)},
    ReadCase{"QwordFromDword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, ReadForm::Qword, TRUE, 0, "1122334412345678"},
    ReadCase{"Qword", REG_QWORD, {8, 7, 6, 5, 4, 3, 2, 1}, ReadForm::Qword, TRUE, 0, "102030405060708"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

namespace {

// Each write against the stored type and bytes.
struct WriteCase {
    const char* label;
    // Receives the open key and has to write to "V", the name the test reads back.
    std::function<BOOL(CRegistry&)> write;
    DWORD type;
    std::vector<BYTE> data;
};

// Holds no state of its own; the test body creates the folder and the key.
class RegistryWrite : public ::testing::TestWithParam<WriteCase> {};

} // namespace

// Reads back through ReadStored instead of QueryValue, so a mistake shared by the setter and the
// getter cannot hide itself.
TEST_P(RegistryWrite, StoresTypeAndBytes)
{
    MachineFolder machine;
    const auto& c = GetParam();
    CRegistry key(HKEY_LOCAL_MACHINE, kPath, NULL, KEY_ALL_ACCESS);
    ASSERT_TRUE(key.Open(TRUE));
    EXPECT_TRUE(c.write(key));
    EXPECT_EQ(0u, key.GetLastError());
    const auto stored = ReadStored(HKEY_LOCAL_MACHINE, kPath, "V");
    // Stops before the value is dereferenced. It also separates a value stored with zero bytes, as
    // in EmptyBinary, from one that was not stored at all.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(c.type, stored->type);
    EXPECT_EQ(c.data, stored->data);
}

// Has static storage, so the lambdas in the table can use it without capturing it.
const BYTE kBytes[] = {1, 2, 3};

// Integers of up to four bytes, and also long, are stored as REG_DWORD: -2L keeps its low bytes FE
// FF FF FF, and the WORD 0xBEEF is widened with zeros to EF BE 00 00. The sizes given for the
// expandable and multi-string cases include the NULs: "a\0b\0" counts 5 because the literal brings
// its own final one. In WithType the cast to DWORD makes the second argument the type.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryWrite, ::testing::Values(
    WriteCase{"TextWithNul", [](CRegistry& k) { return k.SetValue("V", "abc"); }, REG_SZ, Sz("abc")},
    WriteCase{"EmptyText", [](CRegistry& k) { return k.SetValue("V", ""); }, REG_SZ, {0}},
    WriteCase{"CString", [](CRegistry& k) { return k.SetValue("V", CString("abc")); }, REG_SZ, Sz("abc")},
    WriteCase{"Dword", [](CRegistry& k) { return k.SetValue("V", (DWORD)0x12345678); }, REG_DWORD,
              {0x78, 0x56, 0x34, 0x12}},
    WriteCase{"Int", [](CRegistry& k) { return k.SetValue("V", -1); }, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
    WriteCase{"Long", [](CRegistry& k) { return k.SetValue("V", -2L); }, REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
    WriteCase{"WordZeroExtended", [](CRegistry& k) { return k.SetValue("V", (WORD)0xBEEF); }, REG_DWORD,
              {0xEF, 0xBE, 0, 0}},
    WriteCase{"ByteZeroExtended", [](CRegistry& k) { return k.SetValue("V", (BYTE)0xFE); }, REG_DWORD,
              {0xFE, 0, 0, 0}},
    WriteCase{"Double", [](CRegistry& k) { return k.SetValue("V", 1.5); }, REG_BINARY, DoubleBytes(1.5)},
    WriteCase{"Qword", [](CRegistry& k) { return k.SetValue("V", (DWORD64)0x0102030405060708ULL); }, REG_QWORD,
              {8, 7, 6, 5, 4, 3, 2, 1}},
    WriteCase{"Binary", [](CRegistry& k) { return k.SetValue("V", kBytes, 3); }, REG_BINARY, {1, 2, 3}},
    WriteCase{"EmptyBinary", [](CRegistry& k) { return k.SetValue("V", kBytes, 0); }, REG_BINARY, {}},
    WriteCase{"ExpandSz", [](CRegistry& k) { return k.SetValueExpandSZ("V", "%TEMP%", 7); }, REG_EXPAND_SZ,
              Sz("%TEMP%")},
    WriteCase{"MultiSz", [](CRegistry& k) { return k.SetValueMultiSZ("V", "a\0b\0", 5); }, REG_MULTI_SZ,
              {'a', 0, 'b', 0, 0}},
    WriteCase{"WithType", [](CRegistry& k) { return k.SetValue("V", (DWORD)REG_DWORD_BIG_ENDIAN, kBytes, 3); },
              REG_DWORD_BIG_ENDIAN, {1, 2, 3}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.label); });

namespace {

// Gives each test its own folder and a log capture that starts with the test, so log expectations
// do not see lines of earlier tests.
class RegistryKey : public ::testing::Test
{
protected:
    // Declared first, so it exists before the log capture is built and until after that is
    // destroyed.
    MachineFolder m_machine;
    RegistryLogCapture m_log;
};

} // namespace

// Follows one object from a failed open to a successful one: the failure leaves a null handle and
// error 2, and the later success sets the error back to 0.
TEST_F(RegistryKey, OpenWithoutCreateFailsOnMissingKeyAndCreateMakesIt)
{
    CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Missing", NULL, KEY_READ);
    EXPECT_FALSE(key.Open(FALSE));
    EXPECT_EQ(2u, key.GetLastError());
    EXPECT_EQ(Text(GetSystemErrorText(2)), key.GetLastErrorText().GetString());
    const std::string error = GetSystemErrorText(2);
    EXPECT_TRUE(m_log->Has("CRegistry::Open (subkey=Software\\Missing)"));
    EXPECT_TRUE(m_log->Has("CRegistry::Open error (" + error + ")"));
    EXPECT_TRUE(m_log->Has("CRegistry::Open RegOpenKeyEx (" + error + ")(Software\\Missing)"));
    EXPECT_EQ(nullptr, key.GetKey());
    EXPECT_FALSE(CRegistry::KeyExists(HKEY_LOCAL_MACHINE, "Software\\Missing"));

    // Drops the lines of the failed open, so the next expectations match the new call alone.
    m_log->Clear();
    EXPECT_TRUE(key.Open(TRUE));
    EXPECT_EQ(0u, key.GetLastError());
    EXPECT_TRUE(m_log->Has("CRegistry::Open Ok (Key created)!!!"));
    EXPECT_TRUE(CRegistry::KeyExists(HKEY_LOCAL_MACHINE, "Software\\Missing"));
    m_log->Clear();
    // Spelled in another case on purpose, since key names are matched without regard to case. An
    // existing key is logged without the "(Key created)" part.
    CRegistry again(HKEY_LOCAL_MACHINE, "software\\MISSING", NULL, KEY_READ);
    EXPECT_TRUE(again.Open(FALSE));
    EXPECT_TRUE(m_log->Has("CRegistry::Open Ok!!!"));
}

// The mask given to the constructor limits a key that Open(FALSE) opened. A key that Open(TRUE)
// had to create accepts writes even though KEY_READ was asked for.
TEST_F(RegistryKey, AccessMaskHoldsForOpenedKeysButNotForCreatedOnes)
{
    {
        // The inner block destroys this object before the same key is opened again with the mask
        // in force.
        CRegistry created(HKEY_LOCAL_MACHINE, kPath, NULL, KEY_READ);
        ASSERT_TRUE(created.Open(TRUE));
        EXPECT_TRUE(created.SetValue("V", "x"));
    }
    CRegistry opened(HKEY_LOCAL_MACHINE, kPath, NULL, KEY_READ);
    ASSERT_TRUE(opened.Open(FALSE));
    EXPECT_FALSE(opened.SetValue("V", "y"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, opened.GetLastError());
    EXPECT_TRUE(m_log->Has("CRegistry::SetValue ('V', TCHAR *) RegSetValueEx (" +
                           Text(GetSystemErrorText(ERROR_ACCESS_DENIED)) + ")"));
    // The refused write must leave the earlier data in place.
    EXPECT_EQ(Sz("x"), ReadStored(HKEY_LOCAL_MACHINE, kPath, "V")->data);
}

// Closing without a handle counts as success, so a caller may close without first asking whether
// the key was opened.
TEST_F(RegistryKey, CloseOfNeverOpenedKeySucceeds)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    EXPECT_TRUE(key.Close());
    EXPECT_TRUE(m_log->Has("CRegistry::Close Software\\Quorvane\\Test (not opened)"));
}

TEST_F(RegistryKey, FailedCloseKeepsHandleRecorded)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(TRUE));
    // Closed behind the object's back: its own close must fail.
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key.GetKey()));
    EXPECT_FALSE(key.Close());
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, key.GetLastError());
    // The handle stays recorded after a failed close, so a non-null GetKey does not prove that the
    // handle still works.
    EXPECT_NE(nullptr, key.GetKey());
    EXPECT_TRUE(m_log->Has("CRegistry::Close RegCloseKey Software\\Quorvane\\Test (" +
                           Text(GetSystemErrorText(ERROR_INVALID_HANDLE)) + ")"));
}

// A copy takes over the description of the key but neither the handle nor the last error. It has
// to be opened itself and then works through its own handle.
TEST_F(RegistryKey, CopyStartsClosedAndReachesTheSameKey)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(TRUE));
    ASSERT_TRUE(key.SetValue("V", (DWORD)5));
    DWORD missing = 0;
    // Puts error 2 into the source object; without that, the 0 expected from the copy would prove
    // nothing.
    key.QueryValue("Missing", missing);
    ASSERT_EQ(2u, key.GetLastError());

    CRegistry copy(key);
    EXPECT_TRUE(m_log->Has("CRegistry::CRegistry (CRegistry&)"));
    EXPECT_EQ(nullptr, copy.GetKey());
    EXPECT_EQ(0u, copy.GetLastError());
    ASSERT_TRUE(copy.Open(FALSE));
    DWORD value = 0;
    EXPECT_TRUE(copy.QueryValue("V", value));
    EXPECT_EQ(5u, value);
}

TEST_F(RegistryKey, SetKeyClosesAndDescribesAnotherKey)
{
    // Both keys hold "V" but with different data, so reading "b" later proves that root and path
    // were both replaced.
    Import("[HKLM\\Software\\A]\n\"V\"=\"a\"\n[HKCU\\Software\\B]\n\"V\"=\"b\"\n");
    CRegistry key(HKEY_LOCAL_MACHINE, "Software\\A", NULL, KEY_READ);
    ASSERT_TRUE(key.Open(FALSE));
    // Kept to show that SetKey really closed the handle: closing it once more must fail with
    // ERROR_INVALID_HANDLE.
    HKEY first = key.GetKey();
    key.SetKey(HKEY_CURRENT_USER, "Software\\B", NULL, KEY_READ);
    EXPECT_EQ(nullptr, key.GetKey());
    EXPECT_EQ((LONG)ERROR_INVALID_HANDLE, RegCloseKey(first));
    ASSERT_TRUE(key.Open(FALSE));
    CString value;
    EXPECT_TRUE(key.QueryValue("V", value));
    EXPECT_STREQ("b", value);
}

// The path is relative to the open key, and both missing levels are created in one call. The
// caller owns the returned object, which needs no Open of its own.
TEST_F(RegistryKey, SubKeyOfOpenKeyIsCreatedAndOpen)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(TRUE));
    std::unique_ptr<CRegistry> child = key.GetSubKey("Child\\Grandchild");
    ASSERT_NE(nullptr, child->GetKey());
    EXPECT_TRUE(child->SetValue("V", "x"));
    EXPECT_EQ(Sz("x"), ReadStored(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Test\\Child\\Grandchild", "V")->data);
}

// Makes one call of each kind first and then looks for the lines, so the expectations do not
// depend on their order.
TEST_F(RegistryKey, ReadsAndWritesTraceTheirSteps)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(TRUE));
    EXPECT_TRUE(m_log->Has("CRegistry::CRegistry (HKEY, TCHAR * Software\\Quorvane\\Test)"));
    key.SetValue("Name", "abc");
    key.SetValue("Count", (DWORD)42);
    key.SetValue("Small", (WORD)7);
    key.SetValue("Blob", kBytes, 3);
    key.SetValue("One", kBytes, 1);
    CString text;
    key.QueryValue("Name", text);
    DWORD missing = 0;
    key.QueryValue("Missing", missing);
    EXPECT_TRUE(m_log->Has("CRegistry::SetValue (TCHAR *)(Name 'abc' (3))"));
    EXPECT_TRUE(m_log->Has("CRegistry::SetValue (DWORD)(Count 42)"));
    EXPECT_TRUE(m_log->Has("CRegistry::SetValue (WORD)(Small)"));
    // The WORD setter leaves two lines, its own without the number and that of the DWORD setter
    // with it.
    EXPECT_TRUE(m_log->Has("CRegistry::SetValue (DWORD)(Small 7)"));
    // Binary data is traced with its length and at most two leading bytes; the dots stand for the
    // rest, and a single byte is shown without them.
    EXPECT_TRUE(m_log->Has("CRegistry::SetValue (void *)(Blob 3 01 02 ...)"));
    EXPECT_TRUE(m_log->Has("CRegistry::SetValue (void *)(One 1 01)"));
    EXPECT_TRUE(m_log->Has("CRegistry::QueryValue (CString)(Name)"));
    // Four is the stored size of "abc" in bytes, NUL included.
    EXPECT_TRUE(m_log->Has("CRegistry::QueryValue (CString) - ValVar:4"));
    EXPECT_TRUE(m_log->Has("CRegistry::QueryValue ('Missing', DWORD) RegQueryValueEx (" + Text(GetSystemErrorText(2)) +
                           ")"));
}

// With the priority at info, neither successful calls nor the failed read of a missing value may
// leave a line, so even errors are traced below that level.
TEST(RegistryLogger, NoLinesBelowDebug)
{
    MachineFolder machine;
    CaptureAppender quiet;
    CLogger& logger = CRegistry::ResetLogger();
    logger.SetPriority(LogLevelInfo);
    logger.AddAppender(&quiet);
    {
        // The inner block ends the object before the lines are checked, because its destructor
        // traces as well.
        CRegistry key(HKEY_LOCAL_MACHINE, kPath);
        key.Open(TRUE);
        key.SetValue("V", "x");
        DWORD missing = 0;
        key.QueryValue("Missing", missing);
    }
    // The logger was given the address of a local appender, so it is reset before that appender
    // goes out of scope.
    CRegistry::ResetLogger();
    EXPECT_TRUE(quiet.Lines().empty());
}

// Existence does not depend on the data: a value with empty text is found, and under a differently
// cased name too. Once it is gone, asking for it and deleting it both fail with error 2.
TEST_F(RegistryKey, ExistValueAndDeleteValue)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(TRUE));
    ASSERT_TRUE(key.SetValue("V", ""));
    EXPECT_TRUE(key.ExistValue("v"));
    EXPECT_TRUE(key.DeleteValue("V"));
    EXPECT_FALSE(key.ExistValue("V"));
    EXPECT_EQ(2u, key.GetLastError());
    EXPECT_FALSE(key.DeleteValue("V"));
    EXPECT_EQ(2u, key.GetLastError());
}

TEST_F(RegistryKey, CountsOfEmptyAndFilledKeys)
{
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(TRUE));
    EXPECT_EQ(0u, key.GetValueCount());
    // An empty key gives the count 0 and still leaves this error behind, so the error alone does
    // not mean that counting failed.
    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, key.GetLastError());
    EXPECT_EQ(0u, key.GetSubKeyCount());
    Import("[HKLM\\Software\\Quorvane\\Test]\n\"A\"=\"1\"\n\"B\"=dword:2\n\"C\"=hex:03\n"
           "[HKLM\\Software\\Quorvane\\Test\\X]\n[HKLM\\Software\\Quorvane\\Test\\Y\\Z]\n");
    // The key stayed open during the import, so the counts are taken afresh at each call.
    EXPECT_EQ(3u, key.GetValueCount());
    // Direct subkeys alone are counted: X and Y make 2, and Z below Y is left out.
    EXPECT_EQ(2u, key.GetSubKeyCount());
}

TEST_F(RegistryKey, DeleteAllValuesGoesOnPastValuesThatStay)
{
    Import("[HKLM\\Software\\Quorvane\\Test]\n\"A\"=\"1\"\n\"B\"=dword:2\n\"C\"=hex:03\n");
    {
        // A key opened for reading only: no value can go, yet the walk ends.
        CRegistry key(HKEY_LOCAL_MACHINE, kPath, NULL, KEY_READ);
        ASSERT_TRUE(key.Open(FALSE));
        // TRUE says that the walk reached its end, not that the values are gone. A caller who
        // needs an empty key has to check the count as well.
        EXPECT_TRUE(key.DeleteAllValues());
        EXPECT_EQ(3u, key.GetValueCount());
        EXPECT_TRUE(m_log->Has("CRegistry::DeleteValue RegDeleteValue (" +
                               Text(GetSystemErrorText(ERROR_ACCESS_DENIED)) + ")"));
    }
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(FALSE));
    // Deleting a value during a walk can move the later ones to a lower index; the count of 0
    // shows that none of the three was skipped.
    EXPECT_TRUE(key.DeleteAllValues());
    EXPECT_EQ(0u, key.GetValueCount());
    EXPECT_TRUE(m_log->Has("CRegistry::DeleteValue (LPCTSTR)(C)"));
}

// Deletion is not recursive. Children have to go first, and a key that still has one is refused
// with ERROR_ACCESS_DENIED and left as it was.
TEST_F(RegistryKey, DeleteKeyRefusesKeyWithSubkeys)
{
    Import("[HKLM\\Software\\Quorvane\\Test\\Parent\\Child]\n\"V\"=\"x\"\n");
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_FALSE(key.DeleteKey("Parent"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, key.GetLastError());
    EXPECT_TRUE(m_log->Has("CRegistry::DeleteKey(LPCTSTR)(Parent)"));
    EXPECT_TRUE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Test\\Parent\\Child"));
    EXPECT_TRUE(key.DeleteKey("Parent\\Child"));
    EXPECT_TRUE(key.DeleteKey("Parent"));
    EXPECT_FALSE(StoredKeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Test\\Parent"));
    // Deleting a key that is already gone is a failure with error 2, not a silent success.
    EXPECT_FALSE(key.DeleteKey("Parent"));
    EXPECT_EQ(2u, key.GetLastError());
}

TEST_F(RegistryKey, EnumValueAndEnumKey)
{
    Import("[HKLM\\Software\\Quorvane\\Test]\n\"First\"=dword:7\n[HKLM\\Software\\Quorvane\\Test\\Sub]\n");
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(FALSE));
    char name[261];
    DWORD type = 0;
    BYTE data[8];
    // Goes in as the size of the buffer, 8, and comes back as the size of the data, 4 for a DWORD.
    DWORD dataSize = sizeof(data);
    // Starts at a value that is neither success nor an expected error, so the 0 checked below must
    // have been written by the call.
    LONG error = -1;
    EXPECT_TRUE(key.EnumValue(0, name, sizeof(name), &type, data, &dataSize, &error));
    EXPECT_STREQ("First", name);
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ(4u, dataSize);
    EXPECT_EQ(0, error);
    // Type, data and size may be null when just the name is wanted. Index 1 is past the single
    // value, which ends an enumeration.
    EXPECT_FALSE(key.EnumValue(1, name, sizeof(name), NULL, NULL, NULL, &error));
    EXPECT_EQ((LONG)ERROR_NO_MORE_ITEMS, error);
    // A name buffer too small fails rather than cutting the name.
    EXPECT_FALSE(key.EnumValue(0, name, 5, NULL, NULL, NULL, &error));
    // "First" needs six bytes with its NUL, one more than the 5 passed.
    EXPECT_EQ((LONG)ERROR_MORE_DATA, error);

    // Unlike EnumValue, this has no error parameter; the reason for a failure is read from the key
    // object.
    EXPECT_TRUE(key.EnumKey(0, name, sizeof(name)));
    EXPECT_STREQ("Sub", name);
    EXPECT_FALSE(key.EnumKey(1, name, sizeof(name)));
    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, key.GetLastError());
    EXPECT_TRUE(m_log->Has("CRegistry::EnumKey RegEnumKey Index:1 (" + Text(GetSystemErrorText(ERROR_NO_MORE_ITEMS)) +
                           ")"));
}

// The position of the walk lives in the key object between calls, so two walks over one object
// would disturb each other. Text and DWORD values are passed over, and ResetEnum starts again from
// the first value.
TEST_F(RegistryKey, EnumNextBinaryValueWalksTheBinaryValuesOnly)
{
    Import("[HKLM\\Software\\Quorvane\\Test]\n\"S\"=\"x\"\n\"B1\"=hex:01\n\"D\"=dword:1\n\"B2\"=hex:02,03\n");
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(FALSE));
    char name[64];
    ASSERT_TRUE(key.EnumNextBinaryValue(name, sizeof(name)));
    EXPECT_STREQ("B1", name);
    ASSERT_TRUE(key.EnumNextBinaryValue(name, sizeof(name)));
    EXPECT_STREQ("B2", name);
    EXPECT_FALSE(key.EnumNextBinaryValue(name, sizeof(name)));
    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, key.GetLastError());
    key.ResetEnum();
    ASSERT_TRUE(key.EnumNextBinaryValue(name, sizeof(name)));
    EXPECT_STREQ("B1", name);
}

// The search compares names without regard to case but hands back the stored spelling. The output
// pointer may be left out, and a failed search does not touch it.
TEST_F(RegistryKey, FindSubKeyIgnoresCaseAndGivesNameAsStored)
{
    Import("[HKLM\\Software\\Quorvane\\Test\\Alpha]\n[HKLM\\Software\\Quorvane\\Test\\SOFTWARE]\n");
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(FALSE));
    CString found;
    EXPECT_TRUE(key.FindSubKey("software", &found));
    EXPECT_STREQ("SOFTWARE", found);
    EXPECT_TRUE(key.FindSubKey("ALPHA"));
    found = "unchanged";
    EXPECT_FALSE(key.FindSubKey("Beta", &found));
    EXPECT_STREQ("unchanged", found);
    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, key.GetLastError());
    // The two subkeys have the indexes 0 and 1, so a search without a match ends at index 2.
    EXPECT_TRUE(m_log->Has("CRegistry::EnumKey RegEnumKey Index:2 (" + Text(GetSystemErrorText(ERROR_NO_MORE_ITEMS)) +
                           ")"));
}

TEST_F(RegistryKey, ValueContainsIgnoresCase)
{
    Import("[HKLM\\Software\\Quorvane\\Test]\n\"V\"=\"xxabcxx\"\n");
    CRegistry key(HKEY_LOCAL_MACHINE, kPath, NULL, KEY_READ);
    ASSERT_TRUE(key.Open(FALSE));
    EXPECT_TRUE(key.ValueContains("V", "ABC"));
    EXPECT_FALSE(key.ValueContains("V", "abd"));
    // A missing value contains nothing, not even the empty text.
    EXPECT_FALSE(key.ValueContains("Missing", ""));
    // The static form needs no open object. "Xa" is found in "xxabcxx" from the second character
    // on, and a missing key gives FALSE.
    EXPECT_TRUE(CRegistry::ValueContains(HKEY_LOCAL_MACHINE, kPath, "V", "Xa"));
    EXPECT_FALSE(CRegistry::ValueContains(HKEY_LOCAL_MACHINE, "Software\\Missing", "V", "x"));
}

TEST_F(RegistryKey, RootKeyNames)
{
    EXPECT_EQ(HKEY_LOCAL_MACHINE, CRegistry::GetRootKeyFromName("hkey_local_machine"));
    EXPECT_EQ(HKEY_CLASSES_ROOT, CRegistry::GetRootKeyFromName("HKEY_CLASSES_ROOT"));
    EXPECT_EQ(HKEY_CURRENT_USER, CRegistry::GetRootKeyFromName("Hkey_Current_User"));
    EXPECT_EQ(HKEY_USERS, CRegistry::GetRootKeyFromName("HKEY_USERS"));
    // Full names are accepted in any case, but the short form that the imported texts use is not;
    // it gives null, as a null name does.
    EXPECT_EQ(nullptr, CRegistry::GetRootKeyFromName("HKLM"));
    EXPECT_EQ(nullptr, CRegistry::GetRootKeyFromName(NULL));
    EXPECT_STREQ("HKEY_USERS", CRegistry::GetRootKeyName(HKEY_USERS));
    EXPECT_STREQ("HKEY_CURRENT_USER", CRegistry::GetRootKeyName(HKEY_CURRENT_USER));
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    ASSERT_TRUE(key.Open(TRUE));
    // The handle of an opened key is not a root, and the answer is a fixed text instead of null.
    EXPECT_STREQ("Unknown HKEYRoot", CRegistry::GetRootKeyName(key.GetKey()));
}

// The handle of an open key can take the place of a root. The parent has to stay open while the
// child is opened below it; reading from HKEY_CURRENT_USER then confirms the combined path.
TEST_F(RegistryKey, OpenKeyOfAnotherObjectServesAsRoot)
{
    CRegistry parent(HKEY_CURRENT_USER, "Software\\Quorvane");
    ASSERT_TRUE(parent.Open(TRUE));
    CRegistry child(parent.GetKey(), "Settings");
    ASSERT_TRUE(child.Open(TRUE));
    ASSERT_TRUE(child.SetValue("V", (DWORD)3));
    const auto stored = ReadStored(HKEY_CURRENT_USER, "Software\\Quorvane\\Settings", "V");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((DWORD)REG_DWORD, stored->type);
}

namespace {

// The name of the local computer loops back; any other is unreachable.
class RegistryRemote : public ::testing::TestWithParam<std::string>
{
protected:
    MachineFolder m_machine;
};

} // namespace

TEST_P(RegistryRemote, LocalComputerNameLoopsBack)
{
    // The parameter is a prefix, so the computer is named once plainly and once with two leading
    // backslashes.
    const std::string computer = GetParam() + QvComputerName();
    {
        CRegistry key(HKEY_LOCAL_MACHINE, kPath, computer.c_str(), KEY_ALL_ACCESS);
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_NE(nullptr, key.GetConnection());
        EXPECT_EQ(0u, key.GetConnection()->GetLastError());
        EXPECT_TRUE(key.SetValue("V", "remote"));
        // Opening again keeps the connection made by the first open.
        const RegistryConnect* connection = key.GetConnection();
        ASSERT_TRUE(key.Open(FALSE));
        EXPECT_EQ(connection, key.GetConnection());
        // The copy does not share the connection of its source but makes its own when it is
        // opened.
        CRegistry copy(key);
        ASSERT_TRUE(copy.Open(FALSE));
        EXPECT_NE(connection, copy.GetConnection());
        CString value;
        EXPECT_TRUE(copy.QueryValue("V", value));
        EXPECT_STREQ("remote", value);
    }
    // The value written through the connection is found in the local registry, which proves the
    // loop back.
    EXPECT_EQ(Sz("remote"), ReadStored(HKEY_LOCAL_MACHINE, kPath, "V")->data);
}

INSTANTIATE_TEST_SUITE_P(Forms, RegistryRemote, ::testing::Values("", "\\\\"));

TEST(RegistryRemoteFailure, OtherComputerFailsWithBadNetPath)
{
    MachineFolder machine;
    RegistryLogCapture log;
    CRegistry key(HKEY_LOCAL_MACHINE, "Software", "FARAWAY-HOST", KEY_READ);
    EXPECT_FALSE(key.Open(FALSE));
    // The connection object remains after the failed attempt, because it holds the error that the
    // caller needs.
    ASSERT_NE(nullptr, key.GetConnection());
    EXPECT_EQ((DWORD)ERROR_BAD_NETPATH, key.GetConnection()->GetLastError());
    EXPECT_EQ(Text(GetSystemErrorText(ERROR_BAD_NETPATH)), key.GetConnection()->GetLastErrorText().GetString());
    // The text carries the code in decimal and in eight hexadecimal digits: 53 is 35h.
    EXPECT_THAT(key.GetConnection()->GetLastErrorText().GetString(), HasSubstr("(53/00000035h)"));
    // The error stays in the connection.
    EXPECT_EQ(0u, key.GetLastError());
    EXPECT_EQ(nullptr, key.GetKey());
    EXPECT_TRUE(log->Has("CRegistry::Open RegConnect..."));
    EXPECT_FALSE(log->Mentions("CRegistry::Open error"));
    // SetKey drops the failed connection.
    key.SetKey(HKEY_LOCAL_MACHINE, "Software", NULL, KEY_READ);
    EXPECT_EQ(nullptr, key.GetConnection());
    // Without a computer name the same object works on the local registry again.
    EXPECT_TRUE(key.Open(TRUE));
}

namespace {

// Values whose names mark a secret, and every value of an object told that
// its values are secrets, keep their data out of the trace.
struct SecretCase { const char* name; bool secret; bool marked = false; };

// In a case, "marked" is what the object is told, and "secret" is whether the data is expected to
// be hidden.
class RegistrySecretTrace : public ::testing::TestWithParam<SecretCase>
{
protected:
    MachineFolder m_machine;
    RegistryLogCapture m_log;
};

} // namespace

TEST_P(RegistrySecretTrace, ShowsNameAndLengthOnlyForSecrets)
{
    const auto& c = GetParam();
    const std::string name = c.name;
    CRegistry key(HKEY_LOCAL_MACHINE, kPath);
    // Comes before the first write, since the setters trace while they store.
    key.SetSecretValues(c.marked);
    ASSERT_TRUE(key.Open(TRUE));
    // The trace shows two leading bytes of binary data, which is why "AB CD" is searched for below
    // and the third byte is not.
    const BYTE bytes[] = {0xAB, 0xCD, 0xEF};
    ASSERT_TRUE(key.SetValue(c.name, "Tr0ub4dor"));
    ASSERT_TRUE(key.SetValue(c.name, (DWORD)9182736));
    ASSERT_TRUE(key.SetValue(c.name, 5551212));
    ASSERT_TRUE(key.SetValue(c.name, (DWORD64)77665544332211ULL));
    ASSERT_TRUE(key.SetValue(c.name, 271.828));
    ASSERT_TRUE(key.SetValue(c.name, bytes, 3));
    ASSERT_TRUE(key.SetValueExpandSZ(c.name, bytes, 3));
    // Gives UpdateListValue a known list of one entry to add to.
    ASSERT_TRUE(key.SetValue(c.name, "zzz"));
    ASSERT_TRUE(key.UpdateListValue(FALSE, c.name, "Pl4inT3xt", ";"));

    // Checks both directions: secret data must not turn up in the log at all, while ordinary data
    // must, so a trace that hid everything would fail too.
    for (const char* data : {"Tr0ub4dor", "9182736", "5551212", "77665544332211", "271.8", "AB CD", "Pl4inT3xt"})
        EXPECT_EQ(!c.secret, m_log->Mentions(data)) << data;
    if (c.secret) {
        // The length stays visible next to the hidden mark: 9 for the first text, and 13 for the
        // updated list, made of 3 characters, the separator and 9 more.
        EXPECT_TRUE(m_log->Has("CRegistry::SetValue (TCHAR *)(" + name + " [hidden] (9))"));
        EXPECT_TRUE(m_log->Has("CRegistry::SetValue (void *)(" + name + " 3 [hidden])"));
        EXPECT_TRUE(m_log->Has("CRegistry::SetValue (TCHAR *)(" + name + " [hidden] (13))"));
    }
    // The data itself is stored as given.
    EXPECT_EQ(Sz("zzz;Pl4inT3xt"), ReadStored(HKEY_LOCAL_MACHINE, kPath, c.name)->data);
}

// Markers count in any case and also inside a name, as in ClientSecretValue. "Key" hides
// LicenseKey and apikey but not Keys or KeyboardLayout, and Passage shows that "Pass" alone is not
// enough. PortName appears twice: its name is harmless, so the mark on the object decides.
INSTANTIATE_TEST_SUITE_P(Names, RegistrySecretTrace, ::testing::Values(
    SecretCase{"Password", true}, SecretCase{"SmtpPASSWORD", true}, SecretCase{"ProxyPassPhrase", true},
    SecretCase{"Pass Phrase", true}, SecretCase{"ClientSecretValue", true}, SecretCase{"LicenseKey", true},
    SecretCase{"apikey", true}, SecretCase{"QuorvaneArchiveDBPwd", true}, SecretCase{"SmtpPasswd", true},
    SecretCase{"ProxyPWD", true}, SecretCase{"MailCredentials", true}, SecretCase{"AccessToken", true},
    SecretCase{"PortName", true, true}, SecretCase{"KeyboardLayout", false}, SecretCase{"Keys", false},
    SecretCase{"PortName", false}, SecretCase{"Passage", false}));

// The logger taken before the logging configuration keeps the state of that
// moment; ResetLogger brings in the configured one.
TEST(RegistryLogger, ResetLoggerTakesTheConfiguredLoggerAfterConfiguration)
{
    MachineFolder machine;
    // Takes the logger before the configuration is loaded, so that the old state is the one in use
    // when the key is opened.
    CRegistry::ResetLogger();
    // Lives for the process: the configured logger keeps pointing at it.
    static CaptureAppender* configured = new CaptureAppender("RegistryConfigured");
    CLogFactory& factory = CLogFactory::Get();
    factory.AddAppender(configured, FALSE);
    {
        CRegistry before(HKEY_LOCAL_MACHINE, kPath);
        const char* xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                          "<logger:configuration replace=\"false\">\n"
                          "  <category name=\"qorlog.common\">\n"
                          "    <priority value=\"debug\"/>\n"
                          "    <appender-ref ref=\"RegistryConfigured\"/>\n"
                          "  </category>\n"
                          "  <root>\n"
                          "    <priority value=\"info\"/>\n"
                          "  </root>\n"
                          "</logger:configuration>\n";
        CString error;
        ASSERT_TRUE(factory.LoadConfigurationXml("RegistryTest", xml, error, NULL)) << error.GetString();
        // Traced through the logger taken earlier, so the configured appender must not see it.
        before.Open(TRUE);
        EXPECT_FALSE(configured->Mentions("CRegistry::Open"));

        CLogger& logger = CRegistry::ResetLogger();
        EXPECT_EQ(LogLevelDebug, logger.GetPriority());
        // The configuration names "qorlog.common"; this logger lies below it in the dotted
        // hierarchy and so works with its debug priority and appender.
        EXPECT_EQ(&logger, factory.FindLogger("qorlog.common.registry"));
        // The object was built before the reset, yet its close reaches the configured appender, so
        // objects do not hold on to the logger they started with.
        before.Close();
        EXPECT_TRUE(configured->Has("CRegistry::Close Software\\Quorvane\\Test Ok !!!"));
    }
    // Checked after the block, because the line comes from the destructor.
    EXPECT_TRUE(configured->Has("CRegistry::~CRegistry"));
    // The appender lives on after this test, so the priority is raised to keep the trace of later
    // objects from piling up in it.
    CRegistry::ResetLogger().SetPriority(LogLevelInfo);
    configured->Clear();
}
