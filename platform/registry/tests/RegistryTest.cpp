/*
 * Checks the registry calls against the results, sizes and buffer contents that Windows callers
 * rely on. Most tests create keys under a fresh MachineFolder, act through one handle and look at
 * the outcome through another or by enumeration. Key owns the handles, and Create, Set, SubKeys
 * and ValueNames shorten the calls. Tables of cases drive the tests for reading, paths, access
 * masks and remote connection. The MachineFolder and, for HKEY_CURRENT_USER, the QUORVANE_USER
 * variable decide which data a root reaches, so both must be in place before a root is used.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

namespace {

// Text without a terminating NUL: "abc" gives 3 bytes, where Sz gives 4.
std::vector<BYTE> Bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Text with its terminating NUL, as callers store REG_SZ.
std::vector<BYTE> Sz(const char* text)
{
    // The added 1 takes in the NUL, so even an empty text gives one byte.
    return std::vector<BYTE>(text, text + std::strlen(text) + 1);
}

// An open key, closed at the end of the test.
class Key
{
public:
    Key() = default;
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // For a Key that holds nothing yet: a handle already held would be overwritten and never
    // closed.
    HKEY* Out() { return &m_key; }
    operator HKEY() const { return m_key; }
    // Hands the handle to the caller, who must close it. The destructor then finds null and does
    // nothing, which lets a test check the result of RegCloseKey itself.
    HKEY Release()
    {
        HKEY key = m_key;
        m_key = nullptr;
        return key;
    }

private:
    HKEY m_key = nullptr;
};

// Returns the error code unchecked, so a test can expect a failure as well as a success. The new
// handle goes into key, and disposition may be null when the caller does not care whether the key
// was new.
LONG Create(HKEY root, const char* path, Key& key, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr)
{
    return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.Out(), disposition);
}

// The size passed is exactly that of the vector, so a NUL is stored only if the caller put one in.
LONG Set(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data)
{
    return RegSetValueExA(key, name, 0, type, data.data(), (DWORD)data.size());
}

// Asks for index 0, 1, 2 and so on until the call fails. Any failure other than the normal end is
// recorded against the test but still stops the loop. The handle needs the right to enumerate
// subkeys.
std::vector<std::string> SubKeys(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD index = 0;; ++index) {
        // Set anew each time round, because the call replaces the capacity with the length of the
        // name it gave.
        DWORD cch = sizeof(name);
        LONG result = RegEnumKeyExA(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) {
            EXPECT_EQ(ERROR_NO_MORE_ITEMS, result);
            break;
        }
        // On success the length leaves out the NUL.
        EXPECT_EQ(std::strlen(name), cch);
        names.push_back(name);
    }
    return names;
}

// Works as SubKeys does, but for values, whose order is that of creation and not of name. The
// default value appears as an empty string.
std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD cch = sizeof(name);
        LONG result = RegEnumValueA(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) {
            EXPECT_EQ(ERROR_NO_MORE_ITEMS, result);
            break;
        }
        names.push_back(name);
    }
    return names;
}

class Registry : public ::testing::Test
{
protected:
    MachineFolder m_machine;
};

} // namespace

// Stored type and bytes against each way the callers read a value.
enum class ReadForm { Exact, DwordBuffer, LargeBuffer, OneShort, SizeOnly, Missing };

// One stored value, one way of reading it and what must come back. The label becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct ReadCase {
    const char* label;
    DWORD type;
    std::vector<BYTE> stored;
    ReadForm form;
    LONG result;
    DWORD size;              // *cbData afterwards
    std::vector<BYTE> out;   // the buffer afterwards; 0xCC where untouched
};

class RegistryRead : public ::testing::TestWithParam<ReadCase> {};

// Stores the value, prepares a buffer as the form says, then compares result, size and each byte
// of the buffer. The markers put in beforehand show what the call left alone.
TEST_P(RegistryRead, GivesResultSizeAndBuffer)
{
    MachineFolder machine;
    const ReadCase& c = GetParam();
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Read", key));
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "Value", c.type, c.stored));

    DWORD capacity = 0;
    switch (c.form) {
    case ReadForm::Exact: capacity = (DWORD)c.stored.size(); break;
    case ReadForm::DwordBuffer: capacity = sizeof(DWORD); break;
    // Twice the size of a DWORD, so that a 4-byte value leaves four bytes that must remain 0xCC.
    case ReadForm::LargeBuffer: capacity = 8; break;
    // Needs a stored value of at least one byte, as the subtraction is unsigned. "abc" with its
    // NUL is 4 bytes and gets a buffer of 3.
    case ReadForm::OneShort: capacity = (DWORD)c.stored.size() - 1; break;
    case ReadForm::SizeOnly:
    case ReadForm::Missing: capacity = 0; break;
    }
    std::vector<BYTE> buffer(capacity, 0xCC);
    // 77 is a marker: when the value is missing, the size must come back as it went in.
    DWORD size = c.form == ReadForm::Missing ? 77 : capacity;
    DWORD type = 99;
    BYTE* data = c.form == ReadForm::SizeOnly ? nullptr : buffer.data();
    // The value is stored as "Value", so each successful read also shows that names match without
    // regard to case.
    const char* name = c.form == ReadForm::Missing ? "Other" : "VALUE";
    // A buffer of no bytes still has an address, as a caller's array has.
    BYTE none = 0xCC;
    if (data && capacity == 0)
        data = &none;

    LONG result = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    EXPECT_EQ(c.result, result);
    // When the buffer is too small this is the size needed: "12345678" with its NUL reports 9
    // against a buffer of 4.
    EXPECT_EQ(c.size, size);
    EXPECT_EQ(c.out, buffer);
    // For a missing value the type is left unchecked, as there is no stored type to compare.
    if (c.result != ERROR_FILE_NOT_FOUND) {
        EXPECT_EQ(c.type, type);
    }
}

// A short buffer is expected to stay wholly untouched, not filled in part. Text comes back just as
// it was stored: "abc" set without a NUL reads as 3 bytes with none added. The stored type does
// not restrict the read, so four REG_NONE bytes fit a DWORD buffer.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryRead, ::testing::Values(
    ReadCase{"DwordIntoDword", REG_DWORD, {0x2a, 0, 0, 0}, ReadForm::DwordBuffer, ERROR_SUCCESS, 4, {0x2a, 0, 0, 0}},
    ReadCase{"DwordIntoLargerBuffer", REG_DWORD, {1, 2, 3, 4}, ReadForm::LargeBuffer, ERROR_SUCCESS, 4,
             {1, 2, 3, 4, 0xCC, 0xCC, 0xCC, 0xCC}},
    ReadCase{"SzIntoDwordBuffer", REG_SZ, Sz("12345678"), ReadForm::DwordBuffer, ERROR_MORE_DATA, 9,
             {0xCC, 0xCC, 0xCC, 0xCC}},
    ReadCase{"SzWithNul", REG_SZ, Sz("abc"), ReadForm::Exact, ERROR_SUCCESS, 4, Sz("abc")},
    ReadCase{"SzAsPassedWithoutNul", REG_SZ, Bytes("abc"), ReadForm::Exact, ERROR_SUCCESS, 3, Bytes("abc")},
    ReadCase{"SzOneShort", REG_SZ, Sz("abc"), ReadForm::OneShort, ERROR_MORE_DATA, 4, {0xCC, 0xCC, 0xCC}},
    ReadCase{"SzSizeOnly", REG_EXPAND_SZ, Sz("%TEMP%"), ReadForm::SizeOnly, ERROR_SUCCESS, 7, {}},
    ReadCase{"Binary", REG_BINARY, {0, 0xFF, 7}, ReadForm::Exact, ERROR_SUCCESS, 3, {0, 0xFF, 7}},
    ReadCase{"BinaryOneShort", REG_BINARY, {0, 0xFF, 7}, ReadForm::OneShort, ERROR_MORE_DATA, 3, {0xCC, 0xCC}},
    ReadCase{"EmptyBinary", REG_BINARY, {}, ReadForm::Exact, ERROR_SUCCESS, 0, {}},
    ReadCase{"QwordIntoDword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, ReadForm::DwordBuffer, ERROR_MORE_DATA, 8,
             {0xCC, 0xCC, 0xCC, 0xCC}},
    ReadCase{"MultiSz", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}, ReadForm::Exact, ERROR_SUCCESS, 5, {'a', 0, 'b', 0, 0}},
    ReadCase{"TypeNotChecked", REG_NONE, {9, 8, 7, 6}, ReadForm::DwordBuffer, ERROR_SUCCESS, 4, {9, 8, 7, 6}},
    ReadCase{"MissingValue", REG_DWORD, {1, 0, 0, 0}, ReadForm::Missing, ERROR_FILE_NOT_FOUND, 77, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Registry, LastErrorIsLeftAlone)
{
    // The registry calls report errors by their return value. The marker must survive a failing
    // call, the one most likely to disturb it.
    SetLastError(12345);
    Key key;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nowhere", 0, KEY_READ, key.Out()));
    EXPECT_EQ(12345u, GetLastError());
}

TEST_F(Registry, NamesAreCaseBlindAndKeepTheirStoredCase)
{
    Key created;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\MixedCase", created));
    Key again;
    DWORD disposition = 0;
    // The same path in other case must find the key made above, and disposition tells that nothing
    // new was created.
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\quorvane\\MIXEDCASE", again, KEY_ALL_ACCESS,
                                    &disposition));
    EXPECT_EQ((DWORD)REG_OPENED_EXISTING_KEY, disposition);
    Key parent;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\QUORVANE", 0, KEY_READ, parent.Out()));
    // The parent lists one child, spelled as it was first created.
    EXPECT_EQ(std::vector<std::string>{"MixedCase"}, SubKeys(parent));

    ASSERT_EQ(ERROR_SUCCESS, Set(created, "ValueName", REG_DWORD, {1, 0, 0, 0}));
    // Written through the second handle under another spelling, then read through the first: a
    // value of 2 shows that both handles reach one value.
    ASSERT_EQ(ERROR_SUCCESS, Set(again, "VALUENAME", REG_DWORD, {2, 0, 0, 0}));
    DWORD value = 0;
    DWORD size = sizeof(value);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(created, "valuename", nullptr, nullptr, (LPBYTE)&value, &size));
    EXPECT_EQ(2u, value);
    // The rewrite replaced the data but neither added a value nor changed the spelling of its
    // name.
    EXPECT_EQ(std::vector<std::string>{"ValueName"}, ValueNames(created));
}

// A path relative to the open key Software\Quorvane, and the result of opening it.
struct PathCase { const char* label; const char* path; LONG result; };

class RegistryPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RegistryPath, OpensAsWindowsDoes)
{
    MachineFolder machine;
    Key created;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Quorvane", created));
    // The mark lets the test recognise the key later: whatever handle finds it has reached this
    // same key.
    ASSERT_EQ(ERROR_SUCCESS, Set(created, "Mark", REG_DWORD, {7, 0, 0, 0}));
    Key opened;
    ASSERT_EQ(GetParam().result, RegOpenKeyExA(created, GetParam().path, 0, KEY_READ, opened.Out()));
    if (GetParam().result != ERROR_SUCCESS) {
        // A failed open must leave no handle behind, or Key would try to close it.
        EXPECT_EQ(nullptr, (HKEY)opened);
        return;
    }
    // Reopening gives a handle of its own, so each of the two is closed separately.
    EXPECT_NE((HKEY)created, (HKEY)opened);
    DWORD size = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(opened, "Mark", nullptr, nullptr, nullptr, &size));
}

// The last path is a, two backslashes, b. The empty name between them makes an open report "not
// found", while creating such a path gives ERROR_BAD_PATHNAME.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryPath, ::testing::Values(
    PathCase{"EmptyReopens", "", ERROR_SUCCESS},
    PathCase{"NullReopens", nullptr, ERROR_SUCCESS},
    PathCase{"LoneBackslash", "\\", ERROR_SUCCESS},
    PathCase{"Missing", "Missing", ERROR_FILE_NOT_FOUND},
    PathCase{"EmptyNameInside", "a\\\\b", ERROR_FILE_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Registry, LeadingAndTrailingBackslashesAreTolerated)
{
    Key created;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "\\Software\\Quorvane\\Tolerant\\", created));
    for (const char* path : {"Software\\Quorvane\\Tolerant", "\\Software\\Quorvane\\Tolerant",
                             "Software\\Quorvane\\Tolerant\\"}) {
        Key opened;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, opened.Out())) << path;
    }
    Key parent;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane", 0, KEY_READ, parent.Out()));
    // A single child shows that the trailing backslash in the created path did not make a further
    // key with an empty name.
    EXPECT_EQ(std::vector<std::string>{"Tolerant"}, SubKeys(parent));
}

TEST_F(Registry, CreatesMissingParentsAndTellsWhatItDid)
{
    Key created;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\A\\B\\C", created, KEY_ALL_ACCESS, &disposition));
    // The disposition speaks of the last key in the path, here C.
    EXPECT_EQ((DWORD)REG_CREATED_NEW_KEY, disposition);
    Key middle;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, middle.Out()));
    EXPECT_EQ(std::vector<std::string>{"B"}, SubKeys(middle));
    Key bad;
    EXPECT_EQ(ERROR_BAD_PATHNAME, Create(HKEY_LOCAL_MACHINE, "Software\\A\\\\D", bad));
    // The bad path was refused before any part of it was created: the handle opened earlier still
    // lists B alone.
    EXPECT_EQ(std::vector<std::string>{"B"}, SubKeys(middle));
}

// The children are created out of order, so the expected list can come only from sorting. Plain
// byte order would give A, C, _x, b, since "b" is 0x62.
TEST_F(Registry, EnumeratesSubkeysInUpperCasedNameOrder)
{
    Key parent;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Order", parent));
    for (const char* name : {"b", "_x", "C", "A"}) {
        Key child;
        ASSERT_EQ(ERROR_SUCCESS, Create(parent, name, child));
    }
    // Upper-cased, "_" (0x5F) sorts after the letters.
    EXPECT_EQ((std::vector<std::string>{"A", "b", "C", "_x"}), SubKeys(parent));

    char name[8];
    std::memset(name, 'Z', sizeof(name));
    // Index 3 is "_x", which needs 3 bytes with its NUL. On failure the count includes that NUL,
    // unlike the length given on success, and the buffer keeps its Z.
    DWORD cch = 1;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(parent, 3, name, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(3u, cch);
    EXPECT_EQ('Z', name[0]);
    cch = sizeof(name);
    // Four children have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(parent, 4, name, &cch, nullptr, nullptr, nullptr, nullptr));
}

// Follows one list of values through rewriting, deletion and creation anew, then uses its final
// order, First, Third, Second, for the checks on buffer sizes.
TEST_F(Registry, EnumeratesValuesInCreationOrder)
{
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Values", key));
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "Second", REG_SZ, Sz("2")));
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "First", REG_SZ, Sz("1")));
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "Third", REG_SZ, Sz("3")));
    // A rewrite, even of another type, keeps the value's place.
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "first", REG_DWORD, {1, 0, 0, 0}));
    // Setting "first" changed the type and data of "First" but neither its place nor its spelling.
    EXPECT_EQ((std::vector<std::string>{"Second", "First", "Third"}), ValueNames(key));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "SECOND"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key, "Second"));
    EXPECT_EQ((std::vector<std::string>{"First", "Third"}), ValueNames(key));
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "Second", REG_SZ, Sz("2")));
    // A deleted value loses its place: set again, it goes to the end.
    EXPECT_EQ((std::vector<std::string>{"First", "Third", "Second"}), ValueNames(key));

    char name[16];
    BYTE data[4];
    DWORD type = 0;
    DWORD cch = 0;
    DWORD cb = 0;
    // Data too small: neither buffer is written, both sizes are told.
    std::memset(name, 'Z', sizeof(name));
    std::memset(data, 0xCC, sizeof(data));
    cch = sizeof(name);
    // Index 1 is "Third", whose data "3" takes 2 bytes with its NUL, so a capacity of 1 is one too
    // few.
    cb = 1;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key, 1, name, &cch, nullptr, &type, data, &cb));
    EXPECT_EQ(2u, cb);
    EXPECT_EQ((DWORD)REG_SZ, type);
    EXPECT_EQ('Z', name[0]);
    EXPECT_EQ(0xCC, data[0]);
    // Name too small.
    cch = 5;
    // The data now has room enough, so the name alone causes the failure: "Third" needs 6 bytes
    // with its NUL and is offered 5.
    cb = sizeof(data);
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key, 1, name, &cch, nullptr, &type, data, &cb));
    EXPECT_EQ(6u, cch);
    EXPECT_EQ('Z', name[0]);
    EXPECT_EQ(0xCC, data[0]);
    // Size only, then the whole.
    cch = sizeof(name);
    cb = 0;
    // With a null data pointer a capacity of 0 is no error: the call gives the size, 4 for the
    // DWORD, and still writes the name.
    EXPECT_EQ(ERROR_SUCCESS, RegEnumValueA(key, 0, name, &cch, nullptr, &type, nullptr, &cb));
    EXPECT_STREQ("First", name);
    EXPECT_EQ(5u, cch);
    EXPECT_EQ(4u, cb);
    // The last call left 5 here, too small for "First" with its NUL. The data size needs no reset,
    // as the 4 just reported is what the buffer holds.
    cch = sizeof(name);
    EXPECT_EQ(ERROR_SUCCESS, RegEnumValueA(key, 0, name, &cch, nullptr, &type, data, &cb));
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ(1, data[0]);
    cch = sizeof(name);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(key, 3, name, &cch, nullptr, nullptr, nullptr, nullptr));
}

// A null name and an empty one must reach the same value. Each spelling is used once to write and
// once to read, crosswise.
TEST_F(Registry, DefaultValueHasTheEmptyName)
{
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Default", key));
    ASSERT_EQ(ERROR_SUCCESS, Set(key, nullptr, REG_SZ, Sz("default")));
    char text[16] = {};
    DWORD size = sizeof(text);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "", nullptr, nullptr, (LPBYTE)text, &size));
    EXPECT_STREQ("default", text);
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "", REG_SZ, Sz("again")));
    // The first read replaced the capacity with 8, the size of "default" and its NUL.
    size = sizeof(text);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, nullptr, nullptr, nullptr, (LPBYTE)text, &size));
    EXPECT_STREQ("again", text);
    // One entry shows that the second write replaced the first and did not add a value.
    EXPECT_EQ(std::vector<std::string>{""}, ValueNames(key));
}

TEST_F(Registry, QueryInfoKeyGivesCountsAndLongest)
{
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Info", key));
    for (const char* name : {"a", "Longest", "mid"}) {
        Key child;
        ASSERT_EQ(ERROR_SUCCESS, Create(key, name, child));
    }
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "x", REG_BINARY, std::vector<BYTE>(10, 1)));
    ASSERT_EQ(ERROR_SUCCESS, Set(key, "LongName", REG_DWORD, {1, 0, 0, 0}));
    // The longest data belongs to the default value, whose name is the shortest, so the two
    // maximums must be found independently.
    ASSERT_EQ(ERROR_SUCCESS, Set(key, nullptr, REG_BINARY, std::vector<BYTE>(20, 2)));

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    FILETIME written {};
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                                              &maxValueName, &maxValue, nullptr, &written));
    EXPECT_EQ(3u, subKeys);
    // Name lengths leave out the NUL: "Longest" is 7 and "LongName" below is 8.
    EXPECT_EQ(7u, maxSubKey);
    EXPECT_EQ(3u, values);
    EXPECT_EQ(8u, maxValueName);
    EXPECT_EQ(20u, maxValue);
    // A FILETIME counts steps of 100 nanoseconds from 1601, so the high half is nonzero for any
    // present-day time.
    EXPECT_NE(0u, written.dwHighDateTime);

    Key empty;
    ASSERT_EQ(ERROR_SUCCESS, Create(key, "a", empty));
    // Filled with 9 so that the zeros expected below must have been written by the call.
    values = 9;
    maxValue = 9;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(empty, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                              nullptr, &maxValue, nullptr, nullptr));
    EXPECT_EQ(0u, subKeys);
    EXPECT_EQ(0u, values);
    EXPECT_EQ(0u, maxValue);
}

// A key can be deleted only from the leaves upward. The order matters: the parent is refused
// first, then goes once its child is gone.
TEST_F(Registry, DeleteKeyRefusesAKeyWithSubkeys)
{
    Key leaf;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Parent\\Child", leaf));
    Key parent;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Parent", 0, KEY_ALL_ACCESS, parent.Out()));
    ASSERT_EQ(ERROR_SUCCESS, Set(parent, "Stale", REG_DWORD, {1, 0, 0, 0}));

    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Parent"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Parent\\Nobody"));
    // The path is relative to the given handle and matches without regard to case.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(parent, "child"));
    // The handle still open on the parent does not prevent its deletion.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Parent"));
    Key gone;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Parent", 0, KEY_READ, gone.Out()));

    // The values went with the key.
    Key again;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Parent", again));
    // Had the old key merely been hidden, "Stale" would show up again here.
    EXPECT_EQ(std::vector<std::string>{}, ValueNames(again));

    // The roots stay, whatever is asked.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""));
}

TEST_F(Registry, HandleToADeletedKeyGivesKeyDeleted)
{
    Key doomed;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Doomed", doomed));
    ASSERT_EQ(ERROR_SUCCESS, Set(doomed, "V", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Doomed"));

    // Tries reading, writing, creating, enumerating and reopening through the old handle. It runs
    // twice, before and after a new key takes the same path.
    auto expectDeleted = [&] {
        DWORD size = 0;
        EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(doomed, "V", nullptr, nullptr, nullptr, &size));
        EXPECT_EQ(ERROR_KEY_DELETED, Set(doomed, "V", REG_DWORD, {2, 0, 0, 0}));
        Key child;
        EXPECT_EQ(ERROR_KEY_DELETED, Create(doomed, "Child", child));
        char name[16];
        DWORD cch = sizeof(name);
        EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyExA(doomed, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
        Key reopened;
        EXPECT_EQ(ERROR_KEY_DELETED, RegOpenKeyExA(doomed, "", 0, KEY_READ, reopened.Out()));
    };
    expectDeleted();
    // A new key at the same place is another key.
    Key successor;
    // The handle belongs to the key it was opened on and not to the path. Found by path, the old
    // handle would now read and write the successor.
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Doomed", successor));
    expectDeleted();
    // The handle of a deleted key still has to be closed, and closing it succeeds. Release keeps
    // the destructor from closing it again.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(doomed.Release()));
}

TEST_F(Registry, DeleteKeyOfItsOwnHandleTakesDeleteAccess)
{
    Key created;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Self", created));
    Key reader;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Self", 0, KEY_READ, reader.Out()));
    // KEY_READ does not include the right to delete, while the KEY_ALL_ACCESS of the other handle
    // does. The refusal is tried first, while the key still exists.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(reader, ""));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(created, ""));
    DWORD size = 0;
    // Deletion through one handle shows at once through the other.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(reader, "x", nullptr, nullptr, nullptr, &size));
}

// What a handle's access mask allows.
enum class Operation { SetValue, DeleteValue, CreateSubKey, QueryValue, EnumKeys, EnumValues, QueryInfo };

// The rights a handle is opened with, one operation tried through it and the result expected.
struct AccessCase { const char* label; REGSAM access; Operation operation; LONG result; };

class RegistryAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(RegistryAccess, HandleAllowsOnlyItsMask)
{
    MachineFolder machine;
    Key full;
    // One call makes both Access and its child Sub, so that enumerating keys has something to find
    // at index 0.
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Access\\Sub", full));
    Key parent;
    // This handle keeps full rights, so it can prepare the value and check it afterwards whatever
    // the tested mask forbids.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Access", 0, KEY_ALL_ACCESS, parent.Out()));
    ASSERT_EQ(ERROR_SUCCESS, Set(parent, "V", REG_DWORD, {1, 0, 0, 0}));

    Key key;
    // Opening must succeed even with a mask of 0: the rights are tested when the handle is used.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Access", 0, GetParam().access, key.Out()));
    char name[16];
    DWORD cch = sizeof(name);
    DWORD size = 4;
    DWORD number = 0;
    Key child;
    LONG result = 0;
    switch (GetParam().operation) {
    case Operation::SetValue: result = Set(key, "V", REG_DWORD, {2, 0, 0, 0}); break;
    case Operation::DeleteValue: result = RegDeleteValueA(key, "V"); break;
    // The child is asked for with full access, so a refusal can come only from the mask of the
    // parent handle.
    case Operation::CreateSubKey: result = Create(key, "New", child); break;
    case Operation::QueryValue: result = RegQueryValueExA(key, "V", nullptr, nullptr, (LPBYTE)&number, &size); break;
    case Operation::EnumKeys: result = RegEnumKeyExA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr); break;
    case Operation::EnumValues: result = RegEnumValueA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr); break;
    case Operation::QueryInfo:
        result = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &number, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
        break;
    }
    EXPECT_EQ(GetParam().result, result);

    // A refused write changed nothing.
    if (result == ERROR_ACCESS_DENIED) {
        // Cleared so that the 1 expected below must come from the registry.
        number = 0;
        size = sizeof(number);
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(parent, "V", nullptr, nullptr, (LPBYTE)&number, &size));
        EXPECT_EQ(1u, number);
        // Had the refused creation gone through, "New" would be listed beside "Sub".
        EXPECT_EQ(std::vector<std::string>{"Sub"}, SubKeys(parent));
    }
}

// KEY_WRITE covers setting values and creating subkeys. KEY_QUERY_VALUE does not cover enumerating
// subkeys, a right that KEY_READ adds. GENERIC_READ must act as KEY_READ does: it allows the query
// and refuses the write.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryAccess, ::testing::Values(
    AccessCase{"ReadSet", KEY_READ, Operation::SetValue, ERROR_ACCESS_DENIED},
    AccessCase{"ReadDelete", KEY_READ, Operation::DeleteValue, ERROR_ACCESS_DENIED},
    AccessCase{"ReadCreate", KEY_READ, Operation::CreateSubKey, ERROR_ACCESS_DENIED},
    AccessCase{"ReadQuery", KEY_READ, Operation::QueryValue, ERROR_SUCCESS},
    AccessCase{"ReadEnumKeys", KEY_READ, Operation::EnumKeys, ERROR_SUCCESS},
    AccessCase{"SetValueOnlyQuery", KEY_SET_VALUE, Operation::QueryValue, ERROR_ACCESS_DENIED},
    AccessCase{"SetValueOnlyEnumValues", KEY_SET_VALUE, Operation::EnumValues, ERROR_ACCESS_DENIED},
    AccessCase{"SetValueOnlyEnumKeys", KEY_SET_VALUE, Operation::EnumKeys, ERROR_ACCESS_DENIED},
    AccessCase{"SetValueOnlyInfo", KEY_SET_VALUE, Operation::QueryInfo, ERROR_ACCESS_DENIED},
    AccessCase{"SetValueOnlySet", KEY_SET_VALUE, Operation::SetValue, ERROR_SUCCESS},
    AccessCase{"QueryOnlyEnumKeys", KEY_QUERY_VALUE, Operation::EnumKeys, ERROR_ACCESS_DENIED},
    AccessCase{"WriteCreate", KEY_WRITE, Operation::CreateSubKey, ERROR_SUCCESS},
    AccessCase{"WriteDelete", KEY_WRITE, Operation::DeleteValue, ERROR_SUCCESS},
    AccessCase{"GenericReadQuery", GENERIC_READ, Operation::QueryValue, ERROR_SUCCESS},
    AccessCase{"GenericReadSet", GENERIC_READ, Operation::SetValue, ERROR_ACCESS_DENIED},
    AccessCase{"NothingQuery", 0, Operation::QueryValue, ERROR_ACCESS_DENIED}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Registry, CloseKeyKnowsItsHandles)
{
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT})
        EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(root));
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Close", key));
    // Taken out of Key, because the test closes it by hand and then uses the stale handle on
    // purpose.
    HKEY handle = key.Release();
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(handle));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(handle));
    DWORD size = 0;
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(handle, "x", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));
    // A number made up by the caller must give an error, as null does.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey((HKEY)(ULONG_PTR)0x1235));
    // The roots keep working after being closed.
    Key again;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Close", 0, KEY_READ, again.Out()));
}

// The ways to spell the computer's name. The string itself is built in the test, since the local
// name is known only at run time.
enum class MachineName { Null, Empty, Local, LocalLowerCase, LocalWithSlashes, Other, OtherWithSlashes };

struct ConnectCase { const char* label; MachineName name; HKEY root; LONG result; };

class RegistryConnect : public ::testing::TestWithParam<ConnectCase> {};

// Puts a key under the root, connects to that root by name and looks for the key through the new
// handle. Finding it shows that the connection reached the local registry.
TEST_P(RegistryConnect, LoopsBackToTheLocalMachineOnly)
{
    MachineFolder machine;
    std::string local = QvComputerName();
    std::string lower = local;
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char may hold.
    for (char& c : lower)
        c = (char)std::tolower((unsigned char)c);
    std::string name;
    switch (GetParam().name) {
    case MachineName::Null:
    case MachineName::Empty: break;
    case MachineName::Local: name = local; break;
    case MachineName::LocalLowerCase: name = lower; break;
    case MachineName::LocalWithSlashes: name = "\\\\" + local; break;
    // Ends in the local name, so a comparison of the ending alone would wrongly accept it.
    case MachineName::Other: name = "OTHER" + local; break;
    case MachineName::OtherWithSlashes: name = "\\\\OTHER"; break;
    }
    Key written;
    // HKEY_USERS gets its own key because two cases connect to it. The cases with
    // HKEY_CURRENT_USER and HKEY_CLASSES_ROOT expect a refusal and never look for the key.
    ASSERT_EQ(ERROR_SUCCESS, Create(GetParam().root == HKEY_USERS ? HKEY_USERS : HKEY_LOCAL_MACHINE,
                                    "Connected", written));

    Key remote;
    // Null and Empty both leave name empty; only this choice makes the first a null pointer.
    ASSERT_EQ(GetParam().result, RegConnectRegistryA(GetParam().name == MachineName::Null ? nullptr : name.c_str(),
                                                     GetParam().root, remote.Out()));
    if (GetParam().result != ERROR_SUCCESS) {
        EXPECT_EQ(nullptr, (HKEY)remote);
        return;
    }
    Key opened;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(remote, "connected", 0, KEY_READ, opened.Out()));
    // Closed by hand to check that a connected root gives a handle that can be closed.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(remote.Release()));
}

// The last two cases use names that succeed elsewhere in the table, so the refusal comes from the
// root asked for.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryConnect, ::testing::Values(
    ConnectCase{"Null", MachineName::Null, HKEY_LOCAL_MACHINE, ERROR_SUCCESS},
    ConnectCase{"Empty", MachineName::Empty, HKEY_USERS, ERROR_SUCCESS},
    ConnectCase{"Local", MachineName::Local, HKEY_LOCAL_MACHINE, ERROR_SUCCESS},
    ConnectCase{"LocalLowerCase", MachineName::LocalLowerCase, HKEY_USERS, ERROR_SUCCESS},
    ConnectCase{"LocalWithSlashes", MachineName::LocalWithSlashes, HKEY_LOCAL_MACHINE, ERROR_SUCCESS},
    ConnectCase{"Other", MachineName::Other, HKEY_LOCAL_MACHINE, ERROR_BAD_NETPATH},
    ConnectCase{"OtherWithSlashes", MachineName::OtherWithSlashes, HKEY_LOCAL_MACHINE, ERROR_BAD_NETPATH},
    ConnectCase{"CurrentUser", MachineName::Null, HKEY_CURRENT_USER, ERROR_INVALID_HANDLE},
    ConnectCase{"ClassesRoot", MachineName::Local, HKEY_CLASSES_ROOT, ERROR_INVALID_HANDLE}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Registry, CurrentUserFollowsTheAccount)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    Key alice;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CURRENT_USER, "Software\\Quorvane", alice));
    ASSERT_EQ(ERROR_SUCCESS, Set(alice, "Owner", REG_SZ, Sz("alice")));
    // Writes to the root itself, without opening a subkey, so the predefined handle must follow
    // the account as well.
    ASSERT_EQ(ERROR_SUCCESS, Set(HKEY_CURRENT_USER, "Direct", REG_SZ, Sz("alice")));

    // The account's hive also appears under HKEY_USERS by its SID, so this path must lead to the
    // key just created.
    std::string path = QvAccountSid("alice") + "\\Software\\Quorvane";
    Key underUsers;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_USERS, path.c_str(), 0, KEY_READ, underUsers.Out()));

    ::setenv("QUORVANE_USER", "bob", 1);
    Key bob;
    // With bob as the account the same root and path lead to another hive, where neither alice's
    // key nor her direct value exists.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorvane", 0, KEY_READ, bob.Out()));
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(HKEY_CURRENT_USER, "Direct", nullptr, nullptr, nullptr, &size));
    // A handle keeps the key it was opened on.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(alice, "Owner", nullptr, nullptr, nullptr, &size));
    ::unsetenv("QUORVANE_USER");
}

TEST_F(Registry, ClassesRootIsTheMachineClasses)
{
    Key created;
    // Made through one root and found through the other in different case: HKEY_CLASSES_ROOT is
    // another way into Software\Classes of HKEY_LOCAL_MACHINE.
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CLASSES_ROOT, ".qvj", created));
    Key opened;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.QVJ", 0, KEY_READ, opened.Out()));
}

TEST_F(Registry, FollowsTheMachineFolder)
{
    Key here;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\Here", here));
    {
        // While this second folder lives, the predefined roots lead to its database. At the end of
        // the block they must lead back to the first.
        MachineFolder other;
        Key missing;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Here", 0, KEY_READ,
                                                      missing.Out()));
        // The handle's key is in the other machine's database, whatever
        // keys this one holds.
        Key there;
        ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "Software\\There", there));
        // The handle is refused as if its key were deleted, and the empty list below shows that
        // the write did not land in this machine's new key instead.
        EXPECT_EQ(ERROR_KEY_DELETED, Set(here, "V", REG_DWORD, {1, 0, 0, 0}));
        EXPECT_EQ(std::vector<std::string>{}, ValueNames(there));
    }
    Key back;
    // The key was only out of reach, not lost: with the first folder current again it opens as
    // before.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Here", 0, KEY_READ, back.Out()));
    EXPECT_EQ(ERROR_SUCCESS, RegFlushKey(back));
}
