// The installer's registry access as the engine's scripts use it: roots by
// text, typed values both ways, keys made, walked and removed, each case on
// the fresh machine folder's registry, with what the debug log says.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/DebugLog.h"
#include "base/OpenedKey.h"
#include "base/Registry.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

// Write, Walk and the tree check after each case use this key below HKLM. What a case does
// elsewhere shows in its answer, not in the tree.
constexpr char kBase[] = "Software\\QvTest";

// Binary mode keeps the "\r\n" that the expected logs spell out. A file that cannot be opened
// gives "", so a case that expects no log text passes whether or not the log file was made.
std::string Slurp(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// RegCreateKeyExA also makes missing parents and opens a key that already exists, so a case may
// name a deep path at once. The function returns nothing because GoogleTest's ASSERT macros need a
// void function; a failure leaves this function alone, not its caller.
void MakeKey(HKEY root, const std::string& path)
{
    OpenedKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             nullptr))
        << path;
}

// Stores the bytes as given, without the Registry class, so a case can start from data such as a
// one-byte DWORD or text without its closing zero. The size is that of the string: bytes with
// zeros inside need the length argument of std::string, since a plain literal ends at its first
// zero.
void SetRaw(HKEY root, const std::string& path, const char* name, DWORD type, const std::string& bytes)
{
    MakeKey(root, path);
    OpenedKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, (const BYTE*)bytes.data(), (DWORD)bytes.size()));
}

std::string Hex(const BYTE* data, size_t size)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        // Two digits and the closing zero fill the three characters exactly; a byte of 7 gives
        // "07".
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        text += pair;
    }
    return text;
}

// Every key below the path with its values, "name=type:hex", in the
// registry's own order.
std::string Tree(HKEY root, const std::string& path, const std::string& shown = "")
{
    OpenedKey key;
    // A missing key gives the same "" as a key with nothing in it, so an expected empty tree does
    // not tell the two apart.
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    std::string text;
    char name[256];
    BYTE data[256];
    for (DWORD i = 0;; ++i) {
        // Both sizes go in as room and come back as the length found, so they are set again on
        // each turn. Otherwise a short value would leave too little room for the next one.
        DWORD nameLength = sizeof name, size = sizeof data, type = 0;
        // Any result but success ends the loop, so the names and data of a case have to fit the
        // 256-byte buffers.
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        text += "[" + std::string(name) + "=" + std::to_string(type) + ":" + Hex(data, size) + "]";
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The full path is for opening, this one for showing: it starts below the key first asked
        // for. With A and A\B present, the first call adds " A" and the call for A adds " A\B",
        // which gives " A A\B".
        const std::string child = shown.empty() ? name : shown + "\\" + name;
        text += " " + child + Tree(root, path + "\\" + name, child);
    }
    return text;
}

std::string Said(bool answer) { return answer ? "true" : "false"; }

// Gives "true kind 1 7" for a number, "true kind 2 abc" for text and "true kind 5 <one> <two>" for
// a list. List items are shown whatever the kind, so stray ones would make a case fail.
std::string Shown(bool ok, const RegistryValue& value)
{
    std::string text = std::string(ok ? "true" : "false") + " kind " + std::to_string(value.kind);
    if (value.kind == RegistryValue::KindDword)
        text += " " + std::to_string(value.number);
    if (value.kind == RegistryValue::KindString || value.kind == RegistryValue::KindExpandString)
        text += " " + value.text;
    for (const CStdStr& item : value.list)
        text += " <" + item + ">";
    return text;
}

std::string Read(Registry& registry, const char* root, const char* path, const char* name)
{
    // A new value for each read, so nothing from an earlier one can show. A failed read is
    // expected to leave the kind at 0.
    RegistryValue value;
    const bool ok = registry.ReadValue(root, path, name, value);
    return Shown(ok, value);
}

// Text and number are both filled in, whatever the kind, and WriteValue has to pick the one that
// fits. The kind is a plain int so that a case can pass one without a constant, such as 9.
std::string Write(Registry& registry, const char* root, const char* name, int kind, const char* text,
                  DWORD number = 0)
{
    RegistryValue value;
    value.kind = kind;
    value.text = text;
    value.number = number;
    return registry.WriteValue(root, kBase, name, value) ? "true" : "false";
}

// Records the names it is given, deleting each or stopping at one.
class Visitor : public RegistryEnumerator
{
public:
    // The pointer is kept, not the text, so it must outlive the visitor; the cases pass literals.
    // An empty stopAt matches no key name and lets the walk run to its end.
    Visitor(bool deleteEach, const char* stopAt) : m_deleteEach(deleteEach), m_stopAt(stopAt) {}
    // Has to be called before the first OnSubKey of a deleting visitor, which works through this
    // pointer.
    void SetRegistry(Registry* registry) override { m_registry = registry; }
    void SetKey(const CStdStr& root, const CStdStr& path) override
    {
        m_root = root;
        m_path = path;
        // Recorded apart from the names, so that the walk of a missing key still shows "key
        // HKLM\Software\QvTest:" with nothing after it.
        m_seen += "key " + root + "\\" + path + ":";
    }
    bool OnSubKey(const CStdStr& name) override
    {
        // Recorded before the answer is worked out, so the name that stops the walk is part of the
        // text too.
        m_seen += " " + name;
        // This changes the very list that is being walked. It works because Enumerate goes from
        // the last subkey to the first: removing one leaves the positions of those still to come
        // as they were.
        if (m_deleteEach)
            m_registry->DeleteKeyTree(m_root, m_path + "\\" + name);
        return name.CompareNoCase(m_stopAt) != 0;
    }
    const std::string& Seen() const { return m_seen; }

private:
    bool m_deleteEach;
    const char* m_stopAt;
    Registry* m_registry = nullptr;
    CStdStr m_root, m_path;
    std::string m_seen;
};

std::string Walk(Registry& registry, bool deleteEach, const char* stopAt)
{
    Visitor visitor(deleteEach, stopAt);
    registry.Enumerate("HKLM", kBase, visitor);
    return visitor.Seen();
}

// A DACL that only the registry's own description of a machine key lacks.
void SetOwnDacl(HKEY key)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    // One subauthority of 0 below the world authority is the Everyone SID, S-1-1-0. It is
    // allocated here and has to be given back with FreeSid.
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
    BYTE buffer[128];
    PACL acl = (PACL)buffer;
    InitializeAcl(acl, sizeof buffer, ACL_REVISION);
    AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor only points to the list in buffer, so both must stay in scope until
    // RegSetKeySecurity has taken them.
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    // EXPECT and not ASSERT, so that a failure still reaches FreeSid.
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor));
    FreeSid(everyone);
}

// The DACL as hex text, so that two keys can be compared by their bytes. The words given for a key
// that cannot be opened or read are not hex and cannot match a real list.
std::string DaclHex(HKEY root, const std::string& path)
{
    OpenedKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "no key";
    DWORD size = 0;
    // Called without a buffer to learn the length: it fails, but puts the number of bytes needed
    // into size for the second call.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> descriptor(size);
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
        return "unreadable";
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted);
    // acl points into the descriptor vector, so the text is made before that goes out of scope.
    // AclSize covers the header and all entries.
    return acl ? Hex((const BYTE*)acl, acl->AclSize) : "null";
}

// prepare and act are plain function pointers, so the lambdas given for them cannot capture
// anything. Designated initializers must follow the order of the fields. A case without prepare
// starts from the registry as it is, and a case without log demands that nothing was logged.
struct RegistryCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Makes what the case starts from, through the registry calls themselves.
    void (*prepare)() = nullptr;
    // What the operation answers, as text.
    std::string (*act)(Registry&);
    std::string answer;
    // The keys and values below HKLM\Software\QvTest afterwards.
    std::string tree;
    std::string log = "";
};

class RegistryAccess : public ::testing::TestWithParam<RegistryCase>
{
protected:
    void SetUp() override
    {
        // CreateDirectoryA fails when the directory exists, so each case needs a drive without
        // C:\t. The directory comes first because the log file is to lie in it.
        ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
        GetDebugLog().SetFileName("C:\\t\\debug.log");
    }
};

TEST_P(RegistryAccess, AnswersLeavesAndLogs)
{
    const RegistryCase& c = GetParam();
    // The starting state is made before the Registry object exists, and the operation runs before
    // the tree and the log are looked at.
    if (c.prepare)
        c.prepare();
    Registry registry;
    EXPECT_EQ(c.answer, c.act(registry));
    // Read through the Windows calls and not through the Registry object, so a mistake in its
    // reading cannot hide one in its writing.
    EXPECT_EQ(c.tree, Tree(HKEY_LOCAL_MACHINE, kBase));
    // The file is read back through a stream of its own, so text still held in the log's buffer
    // would be missed.
    GetDebugLog().flush();
    EXPECT_EQ(c.log, Slurp("C:\\t\\debug.log"));
}

// Six bytes, the five letters and the closing zero, which the tree shows as 76616c756500.
void OneString() { SetRaw(HKEY_LOCAL_MACHINE, kBase, "Text", REG_SZ, std::string("value\0", 6)); }

INSTANTIATE_TEST_SUITE_P(Cases, RegistryAccess, ::testing::Values(
    RegistryCase{.name = "RootTextInAnyCase", .prepare = OneString,
        .act = [](Registry& r) {
            const std::string first = Read(r, "hklm", kBase, "Text");
            return first + " / " + Read(r, "HkLm", kBase, "Text");
        },
        .answer = "true kind 2 value / true kind 2 value", .tree = "[Text=1:76616c756500]"},
    RegistryCase{.name = "UnknownRootIsLogged", .prepare = OneString,
        .act = [](Registry& r) { return Read(r, "HKXY", kBase, "Text"); },
        .answer = "false kind 0", .tree = "[Text=1:76616c756500]",
        .log = "Registry::getRootKey: invalid root key HKXY\r\n"},
    RegistryCase{.name = "RemoteCurrentUserFailsQuietly",
        .act = [](Registry& r) {
            // With a machine set, neither HKCU nor HKCC can be used. Both calls answer false, and
            // the case expects no log text.
            r.SetMachine("\\\\ELSEWHERE");
            const std::string first = r.KeyExists("HKCU", "Software") ? "true " : "false ";
            return first + (r.CreateKey("HKCC", "Qv", false) ? "true" : "false");
        },
        .answer = "false false", .tree = ""},
    RegistryCase{.name = "RemoteMachineThatCannotBeReachedIsLogged",
        .act = [](Registry& r) {
            // Unlike HKCU and HKCC, a failure for HKLM on another machine is logged, with the
            // machine's name and the error code.
            r.SetMachine("\\\\ELSEWHERE");
            return Said(r.KeyExists("HKLM", "Software"));
        },
        .answer = "false", .tree = "",
        .log = "Registry::getRemoteKey: could not access computer \\\\ELSEWHERE (error 53)\r\n"},
    RegistryCase{.name = "ClassesRootLiesBelowTheMachine",
        .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\.qv"); },
        .act = [](Registry& r) {
            // Written through HKCR and read back through HKLM, so the case passes when both lead
            // to the same key. The empty name is the key's unnamed value.
            RegistryValue value;
            value.kind = RegistryValue::KindString;
            value.text = "QvFile";
            const std::string written = r.WriteValue("HKCR", ".qv", "", value) ? "true " : "false ";
            return written + std::string(r.ReadStringValue("HKLM", "Software\\Classes\\.qv", ""));
        },
        .answer = "true QvFile", .tree = ""},
    RegistryCase{.name = "CurrentConfigIsItsProfileKeyBelowTheMachine",
        .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Hardware Profiles\\Current"); },
        .act = [](Registry& r) {
            // Made through HKCC and then looked for by its full path below HKLM, which shows where
            // that root leads.
            const bool made = r.CreateKey("HKCC", "Software\\Qv", false);
            const bool below =
                r.KeyExists("HKLM", "System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Qv");
            return Said(made) + " " + Said(below);
        },
        .answer = "true true", .tree = ""},
    RegistryCase{.name = "CurrentUserAndUsers",
        .act = [](Registry& r) {
            const bool user = r.CreateKey("HKCU", "Software\\QvUser", false) && r.KeyExists("HKCU", "Software\\QvUser");
            const bool users = r.CreateKey("HKU", "QvUsers\\A", false) && r.KeyExists("hku", "QvUsers\\A");
            return std::string(user ? "true " : "false ") + (users ? "true" : "false");
        },
        .answer = "true true", .tree = ""},
    RegistryCase{.name = "DwordOfAllOnesReadsMinusOne",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, kBase, "All", REG_DWORD, "\xff\xff\xff\xff"); },
        .act = [](Registry& r) { return std::string(r.ReadStringValue("HKLM", kBase, "All")); },
        .answer = "-1", .tree = "[All=4:ffffffff]"},
    RegistryCase{.name = "ShortDwordIsZeroExtended",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, kBase, "Short", REG_DWORD, "\x07"); },
        .act = [](Registry& r) { return Read(r, "HKLM", kBase, "Short"); },
        .answer = "true kind 1 7", .tree = "[Short=4:07]"},
    RegistryCase{.name = "ExpandableTextIsNotExpanded",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, kBase, "Path", REG_EXPAND_SZ, std::string("%WINDIR%\\x\0", 11)); },
        .act = [](Registry& r) {
            // Both ways of reading give the text as stored; kind 3 is what tells a caller that
            // %WINDIR% still has to be expanded.
            const std::string first = Read(r, "HKLM", kBase, "Path");
            return first + " / " + std::string(r.ReadStringValue("HKLM", kBase, "Path"));
        },
        .answer = "true kind 3 %WINDIR%\\x / %WINDIR%\\x", .tree = "[Path=2:2557494e444952255c7800]"},
    RegistryCase{.name = "TextWithoutItsZeroEndsWithTheData",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, kBase, "Bare", REG_SZ, "abc"); },
        .act = [](Registry& r) { return Read(r, "HKLM", kBase, "Bare"); },
        .answer = "true kind 2 abc", .tree = "[Bare=1:616263]"},
    RegistryCase{.name = "MultiStringEndsAtItsFirstEmptyString",
        .prepare = [] {
            // Seventeen bytes: "one" and "two" with their zeros, an empty string that ends the
            // list, "three", two zeros and the literal's own closing zero. The tree shows "three"
            // stored, but it lies behind the end of the list and is not read.
            SetRaw(HKEY_LOCAL_MACHINE, kBase, "List", REG_MULTI_SZ, std::string("one\0two\0\0three\0\0", 17));
        },
        .act = [](Registry& r) { return Read(r, "HKLM", kBase, "List"); },
        .answer = "true kind 5 <one> <two>", .tree = "[List=7:6f6e650074776f00007468726565000000]"},
    RegistryCase{.name = "MultiStringWithoutItsEndIsReadToTheDataEnd",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, kBase, "List", REG_MULTI_SZ, std::string("one\0two", 7)); },
        .act = [](Registry& r) {
            // Seven bytes with no zero after "two", which therefore ends with the data. The answer
            // has nothing after the slash because ReadStringValue gives no text for a list.
            const std::string first = Read(r, "HKLM", kBase, "List");
            return first + " / " + std::string(r.ReadStringValue("HKLM", kBase, "List"));
        },
        .answer = "true kind 5 <one> <two> / ", .tree = "[List=7:6f6e650074776f]"},
    RegistryCase{.name = "BinaryCannotBeRead",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, kBase, "Bin", REG_BINARY, "\x01\x02"); },
        .act = [](Registry& r) { return Read(r, "HKLM", kBase, "Bin"); },
        .answer = "false kind 0", .tree = "[Bin=3:0102]",
        .log = "Registry::ReadValue: registry entry Bin had unsupported data type 3\r\n"},
    RegistryCase{.name = "MissingOrEmptyValueIsFalseQuietly",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, kBase, "Empty", REG_SZ, ""); },
        .act = [](Registry& r) {
            // The value with no bytes is in the registry, as the tree shows, yet it counts as
            // absent, just like a missing value or a missing key. None of these is logged.
            std::string answer = r.ValueExists("HKLM", kBase, "Empty") ? "true " : "false ";
            answer += r.ValueExists("HKLM", kBase, "None") ? "true " : "false ";
            answer += Read(r, "HKLM", kBase, "Empty") + " ";
            return answer + Read(r, "HKLM", "Software\\QvNone", "x");
        },
        .answer = "false false false kind 0 false kind 0", .tree = "[Empty=1:]"},
    RegistryCase{.name = "WritesEachKind", .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, kBase); },
        .act = [](Registry& r) {
            // The number is stored low byte first, so 0x12345678 shows as 78563412. Both kinds of
            // text get their closing zero, "ab" becoming 616200, and hex digits are taken in
            // either case.
            std::string answer = Write(r, "HKLM", "D", RegistryValue::KindDword, "", 0x12345678);
            answer += Write(r, "HKLM", "S", RegistryValue::KindString, "ab");
            answer += Write(r, "HKLM", "E", RegistryValue::KindExpandString, "%x%");
            return answer + Write(r, "HKLM", "B", RegistryValue::KindBinary, "00fFa5");
        },
        .answer = "truetruetruetrue", .tree = "[D=4:78563412][S=1:616200][E=2:25782500][B=3:00ffa5]"},
    RegistryCase{.name = "OddHexTextEndsWithAHalfByte", .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, kBase); },
        .act = [](Registry& r) {
            // A digit left over at the end is the high half of its byte: "abc" gives ab c0 and "7"
            // gives 70. Empty text is no error and writes a value without bytes.
            std::string answer = Write(r, "HKLM", "B", RegistryValue::KindBinary, "abc");
            answer += Write(r, "HKLM", "One", RegistryValue::KindBinary, "7");
            return answer + Write(r, "HKLM", "None", RegistryValue::KindBinary, "");
        },
        .answer = "truetruetrue", .tree = "[B=3:abc0][One=3:70][None=3:]"},
    RegistryCase{.name = "HexTextWithAnotherCharacterIsRefused", .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, kBase); },
        .act = [](Registry& r) {
            // Nothing is written, not even the digits before the bad character. The blank and the
            // minus sign matter because number parsers such as strtoul would accept them.
            std::string answer = Write(r, "HKLM", "B", RegistryValue::KindBinary, "0g");
            answer += Write(r, "HKLM", "C", RegistryValue::KindBinary, "12 4");
            return answer + Write(r, "HKLM", "D", RegistryValue::KindBinary, "-1");
        },
        .answer = "falsefalsefalse", .tree = "",
        .log = "Registry::WriteValue: invalid hexadecimal text 0g\r\n"
               "Registry::WriteValue: invalid hexadecimal text 12 4\r\n"
               "Registry::WriteValue: invalid hexadecimal text -1\r\n"},
    RegistryCase{.name = "MultiStringAndUnknownKindsAreNotWritten",
        .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, kBase); },
        .act = [](Registry& r) {
            // A list can be read but not written. The log gives its type by name, and the kinds 9
            // and 0 by number.
            std::string answer = Write(r, "HKLM", "M", RegistryValue::KindMultiString, "x");
            answer += Write(r, "HKLM", "U", 9, "x");
            return answer + Write(r, "HKLM", "N", RegistryValue::KindNone, "x");
        },
        .answer = "falsefalsefalse", .tree = "",
        .log = "Registry::WriteValue: unsupported registry type Reg_Multi_String\r\n"
               "Registry::WriteValue: unsupported registry type 9\r\n"
               "Registry::WriteValue: unsupported registry type 0\r\n"},
    RegistryCase{.name = "WriteNeedsTheKey",
        .act = [](Registry& r) { return Write(r, "HKLM", "D", RegistryValue::KindDword, "", 1); },
        .answer = "false", .tree = ""},
    RegistryCase{.name = "DeleteValue",
        .prepare = [] {
            SetRaw(HKEY_LOCAL_MACHINE, kBase, "Gone", REG_SZ, "x");
            SetRaw(HKEY_LOCAL_MACHINE, kBase, "Kept", REG_SZ, "y");
        },
        .act = [](Registry& r) {
            // The second call finds the value gone and fails with 2, ERROR_FILE_NOT_FOUND. This is
            // logged, whereas reading a missing value is not.
            const std::string first = r.DeleteValue("HKLM", kBase, "Gone") ? "true " : "false ";
            return first + (r.DeleteValue("HKLM", kBase, "Gone") ? "true" : "false");
        },
        .answer = "true false", .tree = "[Kept=1:79]",
        .log = "Registry::DeleteValue: RegDeleteValue returned error code2\r\n"},
    RegistryCase{.name = "CreateKeyWithATrailingBackslash",
        .act = [](Registry& r) { return Said(r.CreateKey("HKLM", "Software\\QvTest\\A\\B\\", false)); },
        .answer = "true", .tree = " A A\\B"},
    RegistryCase{.name = "CreateKeyStopsAtAnEmptyPart",
        .act = [](Registry& r) { return Said(r.CreateKey("HKLM", "Software\\QvTest\\A\\\\B", false)); },
        .answer = "true", .tree = " A"},
    RegistryCase{.name = "CreateKeyGoesOnBelowAnExistingKey",
        .prepare = [] { SetRaw(HKEY_LOCAL_MACHINE, "Software\\QvTest\\A", "v", REG_SZ, "x"); },
        .act = [](Registry& r) { return Said(r.CreateKey("HKLM", "Software\\QvTest\\A\\B\\C", false)); },
        .answer = "true", .tree = " A[v=1:78] A\\B A\\B\\C"},
    RegistryCase{.name = "CreateKeyCopiesTheParentsDacl",
        .prepare = [] {
            MakeKey(HKEY_LOCAL_MACHINE, kBase);
            OpenedKey key;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBase, 0, KEY_ALL_ACCESS, &key));
            // Gives the parent a DACL that a new key would not get by itself; otherwise "same"
            // would prove nothing.
            SetOwnDacl(key);
        },
        .act = [](Registry& r) {
            // The last argument asks for the parent's DACL. Plain is made without it and has to
            // differ, which shows that the match of Copied comes from the copying.
            const bool made = r.CreateKey("HKLM", "Software\\QvTest\\Copied", true) &&
                              r.CreateKey("HKLM", "Software\\QvTest\\Plain", false);
            const std::string parent = DaclHex(HKEY_LOCAL_MACHINE, kBase);
            return std::string(made ? "true " : "false ") +
                   (DaclHex(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Copied") == parent ? "same " : "other ") +
                   (DaclHex(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Plain") == parent ? "same" : "other");
        },
        .answer = "true same other", .tree = " Copied Plain"},
    RegistryCase{.name = "CloneKeyAccess",
        .prepare = [] {
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\From");
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\To");
            OpenedKey key;
            ASSERT_EQ(ERROR_SUCCESS,
                      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\QvTest\\From", 0, KEY_ALL_ACCESS, &key));
            SetOwnDacl(key);
        },
        .act = [](Registry& r) {
            OpenedKey from, to;
            // Reading the security of a key needs READ_CONTROL, which KEY_READ includes. Changing
            // its DACL needs WRITE_DAC, hence KEY_ALL_ACCESS for the target.
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\QvTest\\From", 0, KEY_READ, &from);
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\QvTest\\To", 0, KEY_ALL_ACCESS, &to);
            const LONG result = r.cloneKeyAccess(from, to);
            return std::to_string(result) + " " +
                   (DaclHex(HKEY_LOCAL_MACHINE, "Software\\QvTest\\To") ==
                    DaclHex(HKEY_LOCAL_MACHINE, "Software\\QvTest\\From") ? "same" : "other");
        },
        .answer = "0 same", .tree = " From To"},
    RegistryCase{.name = "CloneKeyAccessWithoutTheRightToReadIsLogged",
        .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\From"); },
        .act = [](Registry& r) {
            OpenedKey from, to;
            // KEY_SET_VALUE does not include READ_CONTROL, so the DACL cannot be read and the
            // result is 5, ERROR_ACCESS_DENIED. One key can serve as source and target, since the
            // copying fails at the source.
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\QvTest\\From", 0, KEY_SET_VALUE, &from);
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\QvTest\\From", 0, KEY_ALL_ACCESS, &to);
            return std::to_string(r.cloneKeyAccess(from, to));
        },
        .answer = "5", .tree = " From",
        .log = "Registry::cloneKeyAccess: ruh roh, something went wrong; error 5\r\n"},
    RegistryCase{.name = "KeyIsEmptyWithOnlyItsUnnamedValue",
        .prepare = [] {
            SetRaw(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Default", "", REG_SZ, "x");
            SetRaw(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Named", "n", REG_SZ, "x");
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Parent\\Child");
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Bare");
        },
        .act = [](Registry& r) {
            std::string answer;
            // One digit for each name in this order, giving "10010". Default counts as empty
            // despite its unnamed value, and so does Bare. A named value or a subkey makes a key
            // not empty, and a missing key is not empty either.
            for (const char* name : {"Default", "Named", "Parent", "Bare", "Missing"})
                answer += r.IsKeyEmpty("HKLM", CStdStr(kBase) + "\\" + name) ? "1" : "0";
            return answer;
        },
        .answer = "10010", .tree = " Bare Default[=1:78] Named[n=1:78] Parent Parent\\Child"},
    RegistryCase{.name = "DeleteEmptyKeyClimbsToTheFirstKeyWithContent",
        .prepare = [] {
            // This value stops the climb: C, B and A go one after the other as each is left empty,
            // but QvTest still holds something.
            SetRaw(HKEY_LOCAL_MACHINE, kBase, "Kept", REG_SZ, "x");
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\A\\B\\C");
        },
        .act = [](Registry& r) { return Said(r.DeleteEmptyKey("HKLM", "Software\\QvTest\\A\\B\\C", true)); },
        .answer = "true", .tree = "[Kept=1:78]"},
    RegistryCase{.name = "DeleteEmptyKeyWithoutClimbingTakesOneKey",
        .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\A\\B\\C"); },
        .act = [](Registry& r) {
            // Takes C and leaves B, although B is now empty. The second call is refused without a
            // log line because QvTest still has the subkey A.
            const std::string first = r.DeleteEmptyKey("HKLM", "Software\\QvTest\\A\\B\\C", false) ? "true " : "false ";
            return first + (r.DeleteEmptyKey("HKLM", "Software\\QvTest", true) ? "true" : "false");
        },
        .answer = "true false", .tree = " A A\\B"},
    RegistryCase{.name = "DeleteKeyTree",
        .prepare = [] {
            SetRaw(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Tree\\A\\B", "v", REG_SZ, "x");
            SetRaw(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Tree\\C", "w", REG_DWORD, "1234");
            // A neighbour of the deleted tree, there to show that nothing beside the named key is
            // touched.
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Other");
        },
        .act = [](Registry& r) {
            r.DeleteKeyTree("HKLM", "Software\\QvTest\\Tree");
            // Deleting a key that is not there passes without a log line.
            r.DeleteKeyTree("HKLM", "Software\\QvTest\\Missing");
            return Said(r.KeyExists("HKLM", "Software\\QvTest\\Tree"));
        },
        .answer = "false", .tree = " Other"},
    RegistryCase{.name = "DeleteKeyTreeOfARootIsRefused",
        .prepare = [] { MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Kept"); },
        .act = [](Registry& r) {
            // An empty path would mean the whole of HKLM. The call is refused and logged, and
            // Software is still there afterwards.
            r.DeleteKeyTree("HKLM", "");
            return Said(r.KeyExists("HKLM", "Software"));
        },
        .answer = "true", .tree = " Kept", .log = "Registry::cleanHelper: no key below HKLM given\r\n"},
    RegistryCase{.name = "DeleteEmptyKeysTakesOnlyTheEmptyOnes",
        .prepare = [] {
            SetRaw(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Full\\Deep", "v", REG_SZ, "x");
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Full\\Empty\\Emptier");
            MakeKey(HKEY_LOCAL_MACHINE, "Software\\QvTest\\Bare");
        },
        .act = [](Registry& r) {
            // Empty can go only after Emptier, so the work has to run from the bottom up. Deep has
            // a value and stays, and so does Full above it.
            r.DeleteEmptyKeys("HKLM", kBase);
            return std::string("done");
        },
        .answer = "done", .tree = " Full Full\\Deep[v=1:78]"},
    RegistryCase{.name = "EnumerateFromTheLastWhileTheVisitorDeletes",
        .prepare = [] {
            // Made out of order on purpose: the registry lists them as Alpha, Beta, Delta, Gamma,
            // and the walk gives the reverse. Inner is not visited, being a level deeper, but goes
            // when the visitor deletes Beta as a tree.
            for (const char* name : {"Alpha", "Beta\\Inner", "Gamma", "Delta"})
                MakeKey(HKEY_LOCAL_MACHINE, std::string(kBase) + "\\" + name);
        },
        .act = [](Registry& r) { return Walk(r, true, ""); },
        .answer = "key HKLM\\Software\\QvTest: Gamma Delta Beta Alpha", .tree = ""},
    RegistryCase{.name = "EnumerateStopsWhenTheVisitorSays",
        .prepare = [] {
            // Walking from the end, Gamma comes first and Beta stops the walk, so Alpha is not
            // visited.
            for (const char* name : {"Alpha", "Beta", "Gamma"})
                MakeKey(HKEY_LOCAL_MACHINE, std::string(kBase) + "\\" + name);
        },
        .act = [](Registry& r) { return Walk(r, false, "Beta"); },
        .answer = "key HKLM\\Software\\QvTest: Gamma Beta", .tree = " Alpha Beta Gamma"},
    RegistryCase{.name = "EnumerateOfAMissingKeyStillNamesIt",
        .act = [](Registry& r) { return Walk(r, false, ""); },
        .answer = "key HKLM\\Software\\QvTest:", .tree = ""}),
    [](const ::testing::TestParamInfo<RegistryCase>& info) { return std::string(info.param.name); });

} // namespace
