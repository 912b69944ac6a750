// The shell, COM and code-page stand-ins: what the shell link class relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/MachineFolder.h"
#include "platform/shell/Com.h"
#include "platform/registry/WinReg.h"
#include "platform/shell/Shell.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Machine.h"

namespace {

// COM for the lifetime of a test, in the apartment model.
class ShellComThread : public ::testing::Test
{
protected:
    // S_OK and not S_FALSE: this must be the thread's first initialization, so a test that leaves
    // its count unbalanced makes the next one fail here.
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)); }
    void TearDown() override { CoUninitialize(); }

    // Hands over one reference, which the caller must Release. ASSERT cannot be used in a function
    // that returns a value, so a failure comes back as null and callers check for it.
    IShellLinkA* NewLink()
    {
        IShellLinkA* link = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                         reinterpret_cast<LPVOID*>(&link)));
        return link;
    }

    MachineFolder m_machine;
};

TEST(ShellComInit, CountsPerThreadAndRefusesTheOtherModel)
{
    // A non-null start value shows that a failed creation sets the output to null and does not
    // just leave it alone.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
    // S_FALSE still counts as an initialization and needs its own CoUninitialize, whereas the
    // refused change of model below does not count. Hence two calls to CoUninitialize, not three.
    EXPECT_EQ(S_FALSE, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
    EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(NULL, COINIT_MULTITHREADED));
    CoUninitialize();
    CoUninitialize();
    // The other model is accepted only because the count is back at zero.
    EXPECT_EQ(S_OK, CoInitializeEx(NULL, COINIT_MULTITHREADED));
    CoUninitialize();
}

TEST_F(ShellComThread, CreatesOnlyTheLinkClassInProcess)
{
    void* object = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(IID_IPersistFile, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    // The class is right here, but the context lacks the in-process bit, and the answer is the
    // same as for an unknown class.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_ShellLink, NULL, 0x4, IID_IShellLinkA, &object));
    IShellLinkA* outer = NewLink();
    ASSERT_NE(nullptr, outer);
    // A non-null outer object asks for aggregation, which the link class refuses.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_ShellLink, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IMalloc, &object));
    EXPECT_EQ(nullptr, object);

    // Both interfaces are one object: a property set through one is saved through the other.
    IPersistFile* file = nullptr;
    ASSERT_EQ(S_OK, outer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    IUnknown* viaFile = nullptr;
    IUnknown* viaLink = nullptr;
    // COM identity: asking any interface of one object for IUnknown must give the same pointer, so
    // equal pointers prove that there is a single object behind both.
    ASSERT_EQ(S_OK, file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaFile)));
    ASSERT_EQ(S_OK, outer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaLink)));
    EXPECT_EQ(viaLink, viaFile);
    viaFile->Release();
    viaLink->Release();
    file->Release();
    // Release returns the count that remains. The three interfaces obtained above are already
    // given back, so dropping the reference from NewLink must reach 0.
    EXPECT_EQ(0u, outer->Release());
}

TEST_F(ShellComThread, LinkTextsAreCutToTheBufferAndAnEmptyTargetIsSFalse)
{
    IShellLinkA* link = NewLink();
    ASSERT_NE(nullptr, link);
    // Room for seven characters and the zero. The "x" shows that GetPath empties the buffer even
    // when it has no path to give.
    char buffer[8] = "x";
    EXPECT_EQ(S_FALSE, link->GetPath(buffer, sizeof buffer, NULL, SLGP_UNCPRIORITY));
    EXPECT_STREQ("", buffer);
    ASSERT_EQ(S_OK, link->SetArguments("-printpdf -quiet"));
    EXPECT_EQ(S_OK, link->GetArguments(buffer, sizeof buffer));
    // The first seven of the sixteen characters, still ended by a zero, and the cut text is
    // reported as S_OK.
    EXPECT_STREQ("-printp", buffer);
    // The path is normalized when set, so Apps\.. disappears. The test creates no run.exe, yet the
    // path is accepted and the find data gets its file name.
    ASSERT_EQ(S_OK, link->SetPath("C:\\Apps\\..\\Tools\\run.exe"));
    char path[MAX_PATH];
    WIN32_FIND_DATAA found;
    EXPECT_EQ(S_OK, link->GetPath(path, MAX_PATH, &found, 0));
    EXPECT_STREQ("C:\\Tools\\run.exe", path);
    EXPECT_STREQ("run.exe", found.cFileName);
    int show = 0;
    EXPECT_EQ(S_OK, link->GetShowCmd(&show));
    EXPECT_EQ(SW_SHOWNORMAL, show);
    link->Release();
}

TEST_F(ShellComThread, PersistFileReportsWhereItCannotWrite)
{
    IShellLinkA* link = NewLink();
    ASSERT_NE(nullptr, link);
    IPersistFile* file = nullptr;
    ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    EXPECT_EQ(E_INVALIDARG, file->Save(NULL, TRUE));   // nothing remembered yet
    // A missing folder is reported as PATH_NOT_FOUND, unlike the missing file in an existing
    // folder below, which is FILE_NOT_FOUND.
    HRESULT missing = file->Save(u"C:\\no\\such\\dir\\x.lnk", TRUE);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), missing);
    EXPECT_EQ(S_OK, file->Save(u"C:\\x.lnk", TRUE));
    // Works without a name because the Save before it passed TRUE and so made C:\x.lnk the
    // remembered file; before that the same null name was refused.
    EXPECT_EQ(S_OK, file->Save(NULL, FALSE));
    EXPECT_EQ(S_OK, file->Load(u"C:\\x.lnk", STGM_READ));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), file->Load(u"C:\\y.lnk", STGM_READ));
    file->Release();
    link->Release();
}

// Folder number against the environment variable it lies under and the path below it.
struct ShellFolderCase { int csidl; const char* variable; const char* below; };

class ShellSpecialFolder : public ::testing::TestWithParam<ShellFolderCase>
{
protected:
    MachineFolder m_machine;
};

std::string FolderPath(int csidl, HRESULT* result)
{
    LPITEMIDLIST list = nullptr;
    *result = SHGetSpecialFolderLocation(NULL, csidl, &list);
    if (FAILED(*result)) {
        EXPECT_EQ(nullptr, list);
        return "<none>";
    }
    // Filled with "x" so that the check for an empty text proves the failed conversion cleared the
    // buffer.
    char path[MAX_PATH] = "x";
    BOOL ok = SHGetPathFromIDListA(list, path);
    LPMALLOC allocator = nullptr;
    EXPECT_EQ(S_OK, SHGetMalloc(&allocator));
    // The list belongs to the caller and goes back through the shell's allocator, which therefore
    // has to be released after it.
    allocator->Free(list);
    allocator->Release();
    if (!ok) {
        EXPECT_STREQ("", path);
        return "<virtual>";
    }
    return path;
}

TEST_P(ShellSpecialFolder, LiesUnderItsVariable)
{
    const auto& c = GetParam();
    char base[MAX_PATH];
    // A return of 0 means that the variable is not set, and the comparison would then have no
    // base.
    ASSERT_GT(GetEnvironmentVariableA(c.variable, base, MAX_PATH), 0u);
    // The backslash is added only when something lies below: CSIDL_SYSTEM gives SystemRoot, a
    // backslash and System32, while CSIDL_WINDOWS is SystemRoot itself with no trailing backslash.
    std::string expected = std::string(base) + (c.below[0] ? "\\" : "") + c.below;
    HRESULT result = E_FAIL;
    EXPECT_EQ(expected, FolderPath(c.csidl, &result));
    EXPECT_EQ(S_OK, result);
}

// CSIDL_DESKTOP is the root of the shell's namespace, yet it must give the same path as
// CSIDL_DESKTOPDIRECTORY.
INSTANTIATE_TEST_SUITE_P(
    Folders, ShellSpecialFolder,
    ::testing::Values(ShellFolderCase{CSIDL_DESKTOP, "USERPROFILE", "Desktop"},
                      ShellFolderCase{CSIDL_DESKTOPDIRECTORY, "USERPROFILE", "Desktop"},
                      ShellFolderCase{CSIDL_PERSONAL, "USERPROFILE", "Documents"},
                      ShellFolderCase{CSIDL_PROFILE, "USERPROFILE", ""},
                      ShellFolderCase{CSIDL_APPDATA, "APPDATA", ""},
                      ShellFolderCase{CSIDL_SENDTO, "APPDATA", "Microsoft\\Windows\\SendTo"},
                      ShellFolderCase{CSIDL_PROGRAMS, "APPDATA", "Microsoft\\Windows\\Start Menu\\Programs"},
                      ShellFolderCase{CSIDL_STARTUP, "APPDATA", "Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
                      ShellFolderCase{CSIDL_LOCAL_APPDATA, "LOCALAPPDATA", ""},
                      ShellFolderCase{CSIDL_COMMON_APPDATA, "ProgramData", ""},
                      ShellFolderCase{CSIDL_COMMON_PROGRAMS, "ProgramData", "Microsoft\\Windows\\Start Menu\\Programs"},
                      ShellFolderCase{CSIDL_COMMON_DESKTOPDIRECTORY, "PUBLIC", "Desktop"},
                      ShellFolderCase{CSIDL_WINDOWS, "SystemRoot", ""},
                      ShellFolderCase{CSIDL_SYSTEM, "SystemRoot", "System32"},
                      ShellFolderCase{CSIDL_PROGRAM_FILES, "ProgramFiles", ""}));

// A fresh profile has the folders programs save into by default.
TEST(ShellSpecialFolderOther, DesktopAndDocumentsExistOnAFreshMachine)
{
    MachineFolder machine;
    for (int csidl : {CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL}) {
        HRESULT result = E_FAIL;
        const std::string path = FolderPath(csidl, &result);
        ASSERT_EQ(S_OK, result) << csidl;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be
        // ruled out before that bit is tested.
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << path;
    }
}

TEST(ShellSpecialFolderOther, UnknownVirtualAndUnsetFolders)
{
    MachineFolder machine;
    HRESULT result = S_OK;
    // A number the shell does not know fails outright, while a known virtual folder succeeds and
    // merely has no path.
    EXPECT_EQ("<none>", FolderPath(0x7777, &result));
    EXPECT_EQ(E_INVALIDARG, result);
    EXPECT_EQ("<virtual>", FolderPath(CSIDL_PRINTERS, &result));
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("<virtual>", FolderPath(CSIDL_DRIVES, &result));
    // SendTo lies under APPDATA, so without that variable the shell has nothing to build the path
    // from and gives E_FAIL, not the E_INVALIDARG of an unknown number.
    ASSERT_TRUE(SetEnvironmentVariableA("APPDATA", NULL));
    EXPECT_EQ("<none>", FolderPath(CSIDL_SENDTO, &result));
    EXPECT_EQ(E_FAIL, result);
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(SHGetPathFromIDListA(NULL, path));
    EXPECT_STREQ("", path);
}

// A folder that the environment, the shell and the registry each give: the
// three agree, for the process's own account and for another one.
struct AgreeingFolderCase {
    const char* name;
    int csidl;              // -1: none
    const char* variable;   // the environment variable that is the folder itself, or NULL
    HKEY root;
    const char* key;
    const char* value;
};

const char kNtVersionKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const char kVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// Used below both roots: the machine's half holds the common folders, such as "Common Desktop",
// and the user's half the account's own, such as "Desktop".
const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const AgreeingFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class AgreeingFolder : public ::testing::TestWithParam<AgreeingFolderCase>
{
protected:
    // The test body leaves the account set to alice. The variable has to go before the environment
    // is built again, or later tests would inherit her folders.
    void TearDown() override
    {
        ::unsetenv("QUORVANE_USER");
        QvInitWindowsEnvironment(true);
    }
    MachineFolder m_machine;
};

std::string RegistryText(HKEY root, const char* key, const char* value)
{
    char text[MAX_PATH] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return "<no key>";
    const LONG result = RegQueryValueExA(opened, value, nullptr, &type, (LPBYTE)text, &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return "<no text>";
    return text;
}

// Takes the registry's text as the reference and holds the shell's and the environment's answers
// against it, once for each account. The own account must come first, because nothing in the loop
// unsets the variable again.
TEST_P(AgreeingFolder, IsTheSameInTheEnvironmentTheShellAndTheRegistry)
{
    const auto& c = GetParam();
    for (const char* account : {"", "alice"}) {
        SCOPED_TRACE(*account ? account : "own account");
        if (*account)
            ::setenv("QUORVANE_USER", account, 1);
        // Has to follow the change of account, since the folders are compared as they stand after
        // this call.
        QvInitWindowsEnvironment(true);
        const std::string stored = RegistryText(c.root, c.key, c.value);
        EXPECT_EQ(0u, stored.find("C:\\")) << stored;
        // Only the user's half depends on the account: the path must contain the current account's
        // name as a whole folder name below Users, closed by a backslash. The machine's folders
        // carry no such part.
        if (c.root == HKEY_CURRENT_USER) {
            EXPECT_NE(std::string::npos, stored.find("\\Users\\" + QvAccountName() + "\\")) << stored;
        }
        if (c.csidl >= 0) {
            HRESULT result = E_FAIL;
            EXPECT_EQ(stored, FolderPath(c.csidl, &result));
        }
        if (c.variable) {
            char value[MAX_PATH] = {};
            ASSERT_GT(GetEnvironmentVariableA(c.variable, value, MAX_PATH), 0u);
            EXPECT_EQ(stored, value);
        }
    }
}

// Each case gives at least two sources to compare. CommonFiles has no folder number, so the
// environment is set against the registry; the cases without a variable set the shell against it.
INSTANTIATE_TEST_SUITE_P(Folders, AgreeingFolder, ::testing::Values(
    AgreeingFolderCase{.name = "Windows", .csidl = CSIDL_WINDOWS, .variable = "SystemRoot",
                       .root = HKEY_LOCAL_MACHINE, .key = kNtVersionKey, .value = "SystemRoot"},
    AgreeingFolderCase{.name = "ProgramFiles", .csidl = CSIDL_PROGRAM_FILES, .variable = "ProgramFiles",
                       .root = HKEY_LOCAL_MACHINE, .key = kVersionKey, .value = "ProgramFilesDir"},
    AgreeingFolderCase{.name = "CommonFiles", .csidl = -1, .variable = "CommonProgramFiles",
                       .root = HKEY_LOCAL_MACHINE, .key = kVersionKey, .value = "CommonFilesDir"},
    AgreeingFolderCase{.name = "CommonDesktop", .csidl = CSIDL_COMMON_DESKTOPDIRECTORY, .variable = nullptr,
                       .root = HKEY_LOCAL_MACHINE, .key = kShellFoldersKey, .value = "Common Desktop"},
    AgreeingFolderCase{.name = "CommonPrograms", .csidl = CSIDL_COMMON_PROGRAMS, .variable = nullptr,
                       .root = HKEY_LOCAL_MACHINE, .key = kShellFoldersKey, .value = "Common Programs"},
    AgreeingFolderCase{.name = "Desktop", .csidl = CSIDL_DESKTOPDIRECTORY, .variable = nullptr,
                       .root = HKEY_CURRENT_USER, .key = kShellFoldersKey, .value = "Desktop"},
    AgreeingFolderCase{.name = "Programs", .csidl = CSIDL_PROGRAMS, .variable = nullptr,
                       .root = HKEY_CURRENT_USER, .key = kShellFoldersKey, .value = "Programs"},
    AgreeingFolderCase{.name = "SendTo", .csidl = CSIDL_SENDTO, .variable = nullptr,
                       .root = HKEY_CURRENT_USER, .key = kShellFoldersKey, .value = "SendTo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellCodePage, RoundTripsUtf8ThroughUtf16)
{
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xA8";   // a, e acute, euro sign, printer emoji
    WCHAR wide[16];
    // Six UTF-16 units: one each for the letter a, the accented e and the euro sign, two for the
    // emoji as a surrogate pair, and the terminating zero, which a length of -1 includes.
    ASSERT_EQ(6, MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 16));
    EXPECT_EQ(std::u16string(u"a\u00E9\u20AC\U0001F5A8"), std::u16string(wide));
    // A size of 0 only asks for the length needed and writes nothing.
    EXPECT_EQ(6, MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0));
    char back[16];
    // Eleven bytes: 1 + 2 + 3 + 4 for the characters and 1 for the zero.
    ASSERT_EQ(11, WideCharToMultiByte(CP_ACP, 0, wide, -1, back, sizeof back, NULL, NULL));
    EXPECT_STREQ(text, back);

    SetLastError(0);
    // Five units are one too few for the six needed, so the call returns 0 and does not report a
    // shortened text as success.
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 5));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(437, 0, text, -1, wide, 16));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    // Broken sequences, an overlong form and a lone surrogate become U+FFFD.
    ASSERT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "\xC3x\xC0\xAF", 4, wide, 16));
    // C3 lacks its second byte and becomes one U+FFFD, the x is kept, and C0 and AF become one
    // each, which makes 4. The input length of 4 covers no zero, so nothing ends the output and
    // the string must be built with its length.
    EXPECT_EQ(std::u16string(u"\uFFFDx\uFFFD\uFFFD"), std::u16string(wide, 4));
    const WCHAR lone[] = {0xD800, u'b', 0};
    // U+FFFD takes three bytes, the b one and the zero one, hence 5.
    ASSERT_EQ(5, WideCharToMultiByte(CP_ACP, 0, lone, -1, back, sizeof back, NULL, NULL));
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape \xBD.
    EXPECT_STREQ("\xEF\xBF\xBD" "b", back);
}


// The desktop folder parses the paths of this machine into item lists.
struct ParseCase {
    const char16_t* name;
    HRESULT result;
    const char* path;    // of the list given back
};

TEST(ShellDesktopFolder, ParsesExistingPathsOnly)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Ghostscript", NULL));
    // Three characters of drive root and MAX_PATH more, so the name is over the limit whatever
    // exists on the disk. It is a named variable because the case keeps only a pointer into it.
    const std::u16string tooLong = u"C:\\" + std::u16string(MAX_PATH, u'x');
    const ParseCase cases[] = {
        {u"C:\\Ghostscript", S_OK, "C:\\Ghostscript"},
        {u"C:\\", S_OK, "C:\\"},
        {u"C:\\NotThere", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
        {u"", E_INVALIDARG, ""},
        {tooLong.c_str(), E_INVALIDARG, ""},
    };
    IShellFolder* desktop = NULL;
    ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop));
    ASSERT_NE(nullptr, desktop);
    void* asked = NULL;
    EXPECT_EQ(S_OK, desktop->QueryInterface(IID_IShellFolder, &asked));
    // The object hands back its own pointer when asked for the interface it already has.
    EXPECT_EQ(static_cast<void*>(desktop), asked);
    IMalloc* allocator = NULL;
    ASSERT_EQ(S_OK, SHGetMalloc(&allocator));
    for (const ParseCase& c : cases) {
        // ParseDisplayName takes a writable buffer, so each name is copied out of the constant
        // table.
        std::u16string name(c.name);
        // Both outputs start with values no correct answer has: a failure must turn the list into
        // null, and the attributes must be 0 after success and failure alike.
        LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(1);
        ULONG eaten = 0, attributes = 0xFFFFFFFF;
        EXPECT_EQ(c.result, desktop->ParseDisplayName(NULL, NULL, name.data(), &eaten, &list, &attributes))
            << c.path;
        char path[MAX_PATH] = "";
        if (c.result == S_OK) {
            EXPECT_TRUE(SHGetPathFromIDListA(list, path));
            // The whole name has to be consumed: for C:\Ghostscript that is 3 + 11 = 14
            // characters.
            EXPECT_EQ(ULONG(name.size()), eaten);
            allocator->Free(list);
        } else {
            EXPECT_EQ(nullptr, list);
        }
        // On failure no conversion ran, so path is still empty and matches the empty text of the
        // case.
        EXPECT_STREQ(c.path, path);
        EXPECT_EQ(0u, attributes);
    }
    desktop->Release();
}

}
