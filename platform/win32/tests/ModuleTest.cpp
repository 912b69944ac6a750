#include <gtest/gtest.h>

#include <dlfcn.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Utf16.h"

namespace {

std::string ExecutableFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::string ModuleName(HMODULE module)
{
    char buffer[4096];
    DWORD n = GetModuleFileNameA(module, buffer, sizeof(buffer));
    return std::string(buffer, n);
}

} // namespace

TEST(Modules, AMissingModuleIsNotFound)
{
    MachineFolder machine;
    for (const char* name : {"QvNoSuchModule.dll", "C:\\Windows\\QvNoSuchModule.dll"}) {
        SetLastError(0);
        EXPECT_EQ(nullptr, LoadLibraryA(name));
        EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
    }
    EXPECT_EQ(nullptr, GetModuleHandleA("QvNoSuchModule.dll"));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
}

TEST(Modules, ABareDllNameLoadsTheSharedObjectBesideTheProgram)
{
    HMODULE module = LoadLibraryA("QvTestModule.DLL");
    ASSERT_NE(nullptr, module) << GetLastError();
    auto answer = (int (*)())GetProcAddress(module, "QvTestModuleAnswer");
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    EXPECT_EQ(nullptr, GetProcAddress(module, "NoSuchExport"));
    EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError());

    EXPECT_EQ(module, GetModuleHandleA("qvtestmodule.dll"));
    EXPECT_EQ(module, GetModuleHandleA("QVTESTMODULE"));
    EXPECT_EQ(QvWindowsPath(ExecutableFolder() + "/qvtestmodule.so"), ModuleName(module));

    // Loads are counted: each one needs its own FreeLibrary.
    EXPECT_EQ(module, LoadLibraryExA("qvtestmodule.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(answer, (int (*)())GetProcAddress(module, "QvTestModuleAnswer"));
    EXPECT_TRUE(DisableThreadLibraryCalls(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(DisableThreadLibraryCalls(module));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST(Modules, TheEntryPointAttachesOnceTheModuleIsWholeAndDetachesAtTheLastFree)
{
    HMODULE module = LoadLibraryA("qvtestmodule.dll");
    ASSERT_NE(nullptr, module) << GetLastError();
    auto calls = reinterpret_cast<void (*)(int*, int*, bool*, HINSTANCE*)>(
        reinterpret_cast<void*>(GetProcAddress(module, "QvTestModuleEntryCalls")));
    ASSERT_NE(nullptr, calls);
    int attached = 0, detached = 0;
    bool lateMade = false;
    HINSTANCE instance = nullptr;
    int attachedBefore = 0, detachedBefore = 0;
    calls(&attachedBefore, &detachedBefore, &lateMade, &instance);
    EXPECT_EQ(detachedBefore + 1, attachedBefore) << "attached once per first load";
    EXPECT_TRUE(lateMade) << "every static object of the module was made before the attach";
    EXPECT_EQ(module, instance);
    // A second load is no second attach; the first free is no detach.
    ASSERT_EQ(module, LoadLibraryA("qvtestmodule.dll"));
    EXPECT_TRUE(FreeLibrary(module));
    calls(&attached, &detached, &lateMade, &instance);
    EXPECT_EQ(attachedBefore, attached);
    EXPECT_EQ(detachedBefore, detached);
    // The last free detaches before the module goes: keep it mapped to ask.
    void* pin = ::dlopen((ExecutableFolder() + "/qvtestmodule.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, pin);
    EXPECT_TRUE(FreeLibrary(module));
    calls(&attached, &detached, &lateMade, &instance);
    EXPECT_EQ(detachedBefore + 1, detached);
    // Loaded again while still mapped: attached again.
    ASSERT_EQ(module, LoadLibraryA("qvtestmodule.dll"));
    calls(&attached, &detached, &lateMade, &instance);
    EXPECT_EQ(attachedBefore + 1, attached);
    EXPECT_TRUE(FreeLibrary(module));
    ::dlclose(pin);
}

TEST(Modules, TheLibraryPathAndWindowsPathsAreSearchedWithoutRegardToCase)
{
    MachineFolder machine;
    std::string folder = machine.Dir() + "/libs";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(ExecutableFolder() + "/qvtestmodule.so", folder + "/Other.SO");
    ::setenv("QUORVANE_LIB_PATH", ("/qv/none:" + folder).c_str(), 1);

    HMODULE byName = LoadLibraryA("other.dll");
    ASSERT_NE(nullptr, byName);
    EXPECT_NE(nullptr, GetProcAddress(byName, "QvTestModuleAnswer"));
    std::string windowsPath = QvWindowsPath(folder + "/OTHER.dll");
    HMODULE byPath = LoadLibraryA(windowsPath.c_str());
    EXPECT_EQ(byName, byPath);
    FreeLibrary(byPath);
    FreeLibrary(byName);
    ::unsetenv("QUORVANE_LIB_PATH");

    // A file that is no shared object is of a bad format.
    std::ofstream(folder + "/bad.so") << "not a library";
    EXPECT_EQ(nullptr, LoadLibraryA(QvWindowsPath(folder + "/bad.so").c_str()));
    EXPECT_EQ(ERROR_BAD_EXE_FORMAT, GetLastError());
}

// A module named for the system folder alone is not taken from any other
// folder of the search, where a planted one would be found first.
TEST(Modules, TheSystemFolderSearchFindsNoModuleElsewhere)
{
    MachineFolder machine;
    std::string folder = machine.Dir() + "/libs";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(ExecutableFolder() + "/qvtestmodule.so", folder + "/Planted.so");
    ::setenv("QUORVANE_LIB_PATH", folder.c_str(), 1);
    struct TSearchCase {
        std::string name;
        DWORD flags;
        DWORD error;   // 0: it loads
    };
    const TSearchCase cases[] = {
        {"planted.dll", 0, 0},
        {"planted.dll", LOAD_LIBRARY_SEARCH_SYSTEM32, ERROR_MOD_NOT_FOUND},
        {"planted.dll", LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_AS_DATAFILE, ERROR_MOD_NOT_FOUND},
        {QvWindowsPath(folder + "/Planted.so"), LOAD_LIBRARY_SEARCH_SYSTEM32, 0},
        {"kernel32.dll", LOAD_LIBRARY_SEARCH_SYSTEM32, 0},
    };
    for (const TSearchCase& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.flags));
        SetLastError(0);
        HMODULE module = LoadLibraryExA(c.name.c_str(), nullptr, c.flags);
        EXPECT_EQ(c.error == 0, module != nullptr);
        if (module)
            FreeLibrary(module);
        else
            EXPECT_EQ(c.error, GetLastError());
    }
    ::unsetenv("QUORVANE_LIB_PATH");
}

TEST(Modules, TheProgramIsTheNullModule)
{
    EXPECT_NE(nullptr, GetModuleHandleA(nullptr));
    std::string program = QvWindowsPath(std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(program, ModuleName(nullptr));
    EXPECT_EQ(program, ModuleName(GetModuleHandleA(nullptr)));

    // Truncated to the buffer, terminated, with the buffer's size returned.
    char small[5];
    SetLastError(0);
    EXPECT_EQ(5u, GetModuleFileNameA(nullptr, small, sizeof(small)));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(program.substr(0, 4), std::string(small));
}

TEST(Modules, WininetIsBuiltInAndCountedLikeALoadedModule)
{
    HMODULE before = GetModuleHandleA("wininet.dll");
    HMODULE module = LoadLibraryA("WININET.DLL");
    ASSERT_NE(nullptr, module);
    EXPECT_TRUE(QvIsBuiltinModule(module, "wininet.dll"));
    EXPECT_TRUE(QvIsBuiltinModule(module, "WinInet"));
    EXPECT_FALSE(QvIsBuiltinModule(module, "kernel32.dll"));
    EXPECT_EQ(module, GetModuleHandleA("wininet"));
    EXPECT_EQ(module, LoadLibraryA("wininet.dll"));
    EXPECT_EQ(nullptr, GetProcAddress(module, "InternetOpenA"));
    EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError());
    EXPECT_EQ("C:\\Windows\\System32\\wininet.dll", ModuleName(module));

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(module, GetModuleHandleA("wininet.dll"));
    EXPECT_TRUE(FreeLibrary(module));
    // Back to how it was: unloaded, unless something else of the process holds it.
    EXPECT_EQ(before, GetModuleHandleA("wininet.dll"));
    EXPECT_EQ(before != nullptr, QvIsBuiltinModule(module, "wininet.dll"));
}

TEST(Modules, WinspoolIsBuiltInAndExportsTheExtendedOpen)
{
    HMODULE module = LoadLibraryA("WINSPOOL.DRV");
    ASSERT_NE(nullptr, module) << GetLastError();
    EXPECT_TRUE(QvIsBuiltinModule(module, "winspool.drv"));
    EXPECT_EQ(module, GetModuleHandleA("winspool.drv"));
    EXPECT_EQ("C:\\Windows\\System32\\winspool.drv", ModuleName(module));
    EXPECT_EQ((FARPROC)(void (*)())&OpenPrinter2W, GetProcAddress(module, "OpenPrinter2W"));
    // Only its own exports, not those of another built-in module.
    EXPECT_EQ(nullptr, GetProcAddress(module, "GetVersionExA"));
    EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError());
    // A system older than the call.
    ASSERT_TRUE(QvRemoveModuleExport("winspool.drv", "OpenPrinter2W"));
    EXPECT_EQ(nullptr, GetProcAddress(module, "OpenPrinter2W"));
    EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError());
    EXPECT_TRUE(FreeLibrary(module));
}

namespace {

std::string Journal(const std::string& path)
{
    std::ifstream in(path);
    std::string line, all;
    while (std::getline(in, line))
        all += (all.empty() ? "" : " ") + line;
    return all;
}

// The entry's answer and the load's flags: what the caller gets and what the
// module was told.
struct EntryCase {
    const char* label;
    DWORD flags;
    bool refuse;
    bool loaded;
    DWORD lastError;
    const char* entryCalls;        // while loaded
    const char* entryCallsAfter;   // after the last FreeLibrary, or the failed load
    bool exports;
};

std::ostream& operator<<(std::ostream& out, const EntryCase& c)
{
    return out << c.label;
}

class ModuleEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ModuleEntry, LoadsAttachesAndUnloadsAsTheEntryAndFlagsSay)
{
    const EntryCase& c = GetParam();
    MachineFolder machine;
    const std::string journal = machine.Dir() + "/entry-calls";
    ::setenv("QV_TEST_MODULE_JOURNAL", journal.c_str(), 1);
    if (c.refuse)
        ::setenv("QV_TEST_MODULE_REFUSE", "1", 1);
    const std::string file = ExecutableFolder() + "/qvtestmodule.so";

    SetLastError(0);
    HMODULE module = LoadLibraryExA("QvTestModule.dll", nullptr, c.flags);
    ::unsetenv("QV_TEST_MODULE_REFUSE");
    EXPECT_EQ(c.loaded, module != nullptr);
    if (!c.loaded) {
        EXPECT_EQ(c.lastError, GetLastError());
    }
    EXPECT_EQ(c.entryCalls, Journal(journal));
    if (module) {
        EXPECT_EQ(c.exports, GetProcAddress(module, "QvTestModuleAnswer") != nullptr);
        if (!c.exports) {
            EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
        }
        // Resources come from the text beside the file either way.
        char text[32] = "";
        EXPECT_EQ(13, LoadStringA(module, 22, text, sizeof text));
        EXPECT_STREQ("Module's quit", text);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_FALSE(FreeLibrary(module));
    }
    EXPECT_EQ(c.entryCallsAfter, Journal(journal));
    void* mapped = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(nullptr, mapped) << "nothing keeps the module mapped";
    if (mapped)
        ::dlclose(mapped);
    ::unsetenv("QV_TEST_MODULE_JOURNAL");
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleEntry, ::testing::Values(
    EntryCase{.label = "attach accepted", .flags = 0, .refuse = false, .loaded = true, .lastError = 0,
              .entryCalls = "attach", .entryCallsAfter = "attach detach", .exports = true},
    EntryCase{.label = "flags the loader ignores", .flags = LOAD_WITH_ALTERED_SEARCH_PATH, .refuse = false,
              .loaded = true, .lastError = 0, .entryCalls = "attach", .entryCallsAfter = "attach detach",
              .exports = true},
    EntryCase{.label = "attach refused", .flags = 0, .refuse = true, .loaded = false,
              .lastError = ERROR_DLL_INIT_FAILED, .entryCalls = "attach detach",
              .entryCallsAfter = "attach detach", .exports = false},
    EntryCase{.label = "data file of a refusing module", .flags = LOAD_LIBRARY_AS_DATAFILE, .refuse = true,
              .loaded = true, .lastError = 0, .entryCalls = "", .entryCallsAfter = "", .exports = false}));

// A resource-only module: an empty file with its resource text, found by the
// loader's rules, is data to read and no code to load.
TEST(Modules, AnEmptyResourceOnlyModuleLoadsOnlyAsADataFile)
{
    MachineFolder machine;
    const std::string folder = machine.Dir() + "/lang";
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/QvLang.so").flush();
    std::ofstream(folder + "/QvLang.rc.txt") << "STRING 7 \"Sprache\"\n";
    ::setenv("QUORVANE_LIB_PATH", folder.c_str(), 1);

    EXPECT_EQ(nullptr, LoadLibraryA("QvLang.dll"));
    EXPECT_EQ((DWORD)ERROR_BAD_EXE_FORMAT, GetLastError());
    for (std::string name : {std::string("qvlang.DLL"), QvWindowsPath(folder + "/QvLang.dll")}) {
        HMODULE module = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << name;
        char text[16] = "";
        EXPECT_EQ(7, LoadStringA(module, 7, text, sizeof text)) << name;
        EXPECT_STREQ("Sprache", text);
        char path[256];
        EXPECT_EQ(0u, GetModuleFileNameA(module, path, sizeof path));
        EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
        EXPECT_EQ(nullptr, GetModuleHandleA("QvLang.dll"));
        for (const char* seen : {"QvLang.dll", "QVLANG", "qvlang.so"})
            EXPECT_TRUE(QvIsDataFileLoaded(seen)) << name << " as " << seen;
        EXPECT_FALSE(QvIsDataFileLoaded("QvLang2.dll"));
        // A second load of the same file is the same handle, freed twice.
        EXPECT_EQ(module, LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_TRUE(QvIsDataFileLoaded("QvLang.dll")) << name;
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_FALSE(QvIsDataFileLoaded("QvLang.dll")) << name;
    }
    EXPECT_EQ(nullptr, LoadLibraryExA("QvNoLang.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
    ::unsetenv("QUORVANE_LIB_PATH");
}

// The W forms against the A ones, on a module whose folder's name is
// outside ASCII and outside the BMP: the same handles, the path in UTF-16
// characters, cut as the A form cuts it.
TEST(Modules, TheWideFormsFindTheSameModules)
{
    MachineFolder machine;
    const std::string folder = machine.Dir() + "/Dr\xC3\xBC" "cker\xF0\x9F\x96\xA8";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(ExecutableFolder() + "/qvtestmodule.so", folder + "/QvWide.so");
    const std::string path = QvWindowsPath(folder + "/QvWide.so");
    const std::u16string widePath = QvUtf16(path);

    HMODULE narrow = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, narrow) << GetLastError();
    EXPECT_EQ(narrow, LoadLibraryW(widePath.c_str()));
    EXPECT_EQ(narrow, LoadLibraryExW(widePath.c_str(), nullptr, 0));
    EXPECT_EQ(narrow, GetModuleHandleW(u"QVWIDE.dll"));
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleW(nullptr));

    const struct {
        DWORD size;
        DWORD result;
        DWORD lastError;
    } cases[] = {
        {512, (DWORD)widePath.size(), ERROR_SUCCESS},
        {(DWORD)widePath.size() + 1, (DWORD)widePath.size(), ERROR_SUCCESS},
        {(DWORD)widePath.size(), (DWORD)widePath.size(), ERROR_INSUFFICIENT_BUFFER},
        {5, 5, ERROR_INSUFFICIENT_BUFFER},
        {0, 0, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        char16_t buffer[520];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(77);
        EXPECT_EQ(c.result, GetModuleFileNameW(narrow, reinterpret_cast<LPWSTR>(buffer), c.size)) << c.size;
        EXPECT_EQ(c.lastError, GetLastError()) << c.size;
        if (c.size) {
            const size_t kept = std::min<size_t>(widePath.size(), c.size - 1);
            EXPECT_EQ(widePath.substr(0, kept), std::u16string(buffer)) << c.size;
        }
        EXPECT_EQ(u'#', buffer[c.size]) << "nothing past the buffer";
    }
    EXPECT_EQ(path, ModuleName(narrow));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FreeLibrary(narrow));
    EXPECT_EQ(nullptr, LoadLibraryW(u"QvNoSuchModule\U0001F5A8.dll"));
    EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
}

} // namespace
