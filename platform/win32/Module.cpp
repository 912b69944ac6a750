// Stands in for the module functions of the Windows API over dlopen. A module
// handle is a record of this table, never a raw dlopen handle, so a handle of
// no module fails instead of reaching the dynamic loader. Load flags other
// than LOAD_LIBRARY_AS_DATAFILE are ignored; a library that fails to load
// gives ERROR_MOD_NOT_FOUND when a library it needs is missing,
// ERROR_PROC_NOT_FOUND when a symbol is, and
// ERROR_BAD_EXE_FORMAT when the file is no shared object. The built-in
// "kernel32.dll" is always loaded and exports the functions callers look up
// by name to learn whether the system has them; the stand-ins above add the
// exports of their own built-in modules ("winspool.drv", "spoolss.dll"). The machine folder's
// "removed-exports" lists the modules ("stem") and functions ("stem!name")
// that this machine lacks.
#include "platform/win32/Module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/internal/FileDescriptor.h"

namespace {

struct ModuleRecord {
    void* library = nullptr;     // the dlopen handle; null for a built-in module and a data file
    std::string hostPath;
    bool dataFile = false;       // loaded with LOAD_LIBRARY_AS_DATAFILE: resources only
    std::string builtinName;     // "wininet" for the built-in module
    std::string builtinFile;     // its file name in the system folder, "wininet.dll"
    int loads = 0;               // LoadLibrary calls not yet freed
    QvDllEntry entry = nullptr;  // the module's entry point, while its static objects live
    LPVOID entryContext = nullptr;
    bool attached = false;
    int imageHold = -1;          // the file held as an image while loaded (QvHoldImage)
};

void HoldImage(ModuleRecord& record)
{
    if (record.imageHold < 0 && record.library && !record.hostPath.empty())
        record.imageHold = QvHoldImage(record.hostPath);
}

void ReleaseImage(ModuleRecord& record)
{
    if (record.imageHold >= 0)
        ::close(record.imageHold);
    record.imageHold = -1;
}

struct DllEntry {
    QvDllEntry entry;
    LPVOID context;
};

// Entries registered by modules whose load has not attached them yet: a
// module's static objects are made on the thread that loads it.
thread_local std::vector<DllEntry> t_pending;

struct ModuleTable {
    std::mutex lock;
    // Records live as long as the process: a handle stays a valid pointer
    // even after its library is unloaded.
    std::vector<std::unique_ptr<ModuleRecord>> records;
    ModuleRecord* program = nullptr;
};

// The system's modules that exist without a file, by stem: those always
// loaded count one load from the start.
const struct {
    const char* stem;
    const char* file;
    bool alwaysLoaded;
} kBuiltinModules[] = {
    {"wininet", "wininet.dll", false},
    {"kernel32", "kernel32.dll", true},
    {"winspool", "winspool.drv", false},
    {"spoolss", "spoolss.dll", false},
};

ModuleTable& Table()
{
    static ModuleTable* table = [] {
        auto* t = new ModuleTable;
        for (const auto& builtin : kBuiltinModules) {
            auto record = std::make_unique<ModuleRecord>();
            record->builtinName = builtin.stem;
            record->builtinFile = builtin.file;
            record->loads = builtin.alwaysLoaded ? 1 : 0;
            t->records.push_back(std::move(record));
        }
        return t;
    }();
    return *table;
}

ModuleRecord* Builtin(ModuleTable& table, const std::string& stem)
{
    for (auto& record : table.records)
        if (!record->builtinName.empty() && record->builtinName == stem)
            return record.get();
    return nullptr;
}

// The record behind a handle, or null; the caller holds the table lock.
ModuleRecord* Find(ModuleTable& table, HMODULE module)
{
    for (auto& record : table.records)
        if ((HMODULE)record.get() == module)
            return record.get();
    return nullptr;
}

// A data file's record, one per file, so each load of it gives one handle.
ModuleRecord* FindOrAddDataFile(ModuleTable& table, const std::string& hostPath)
{
    for (auto& record : table.records)
        if (record->dataFile && record->hostPath == hostPath)
            return record.get();
    auto record = std::make_unique<ModuleRecord>();
    record->dataFile = true;
    record->hostPath = hostPath;
    table.records.push_back(std::move(record));
    return table.records.back().get();
}

ModuleRecord* FindOrAdd(ModuleTable& table, void* library, const std::string& hostPath)
{
    for (auto& record : table.records) {
        if (record->library == library) {
            // The loader may hand out a freed handle's value again.
            record->hostPath = hostPath;
            return record.get();
        }
    }
    auto record = std::make_unique<ModuleRecord>();
    record->library = library;
    record->hostPath = hostPath;
    table.records.push_back(std::move(record));
    return table.records.back().get();
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && ::strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string BaseName(const std::string& path)
{
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The name that identifies a module whatever its spelling: base name in
// lower case, without ".dll", ".drv", ".so" or ".exe".
std::string Stem(const std::string& name)
{
    std::string stem = BaseName(name);
    for (const char* suffix : {".dll", ".drv", ".so", ".exe"}) {
        if (EndsWithNoCase(stem, suffix)) {
            stem.resize(stem.size() - std::strlen(suffix));
            break;
        }
    }
    for (char& c : stem)
        c = (char)std::tolower((unsigned char)c);
    return stem;
}

struct BuiltinExport {
    const char* module;
    const char* name;
    FARPROC address;
};

const BuiltinExport kBuiltinExports[] = {
    {"kernel32", "GetVersionExA", (FARPROC)(void (*)())&GetVersionExA},
    {"kernel32", "GetNativeSystemInfo", (FARPROC)(void (*)())&GetNativeSystemInfo},
    {"kernel32", "IsWow64Process", (FARPROC)(void (*)())&IsWow64Process},
};

// The exports the stand-ins above this one add at start-up.
struct AddedExports {
    std::mutex lock;
    std::vector<BuiltinExport> exports;
};

AddedExports& Added()
{
    static AddedExports* added = new AddedExports;
    return *added;
}

FARPROC BuiltinExport(const std::string& module, const char* name)
{
    for (const auto& e : kBuiltinExports)
        if (module == e.module && std::strcmp(name, e.name) == 0)
            return e.address;
    AddedExports& added = Added();
    std::lock_guard<std::mutex> guard(added.lock);
    for (const auto& e : added.exports)
        if (module == e.module && std::strcmp(name, e.name) == 0)
            return e.address;
    return nullptr;
}

bool IsBareName(const char* name)
{
    return !std::strpbrk(name, "\\/:");
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), (size_t)n) : std::string();
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file of the folder with that name, the exact spelling first.
std::string FindInFolder(const std::string& folder, const std::string& name)
{
    std::string exact = folder + "/" + name;
    if (IsFile(exact))
        return exact;
    std::string found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            if (::strcasecmp(e->d_name, name.c_str()) == 0 && IsFile(folder + "/" + e->d_name)) {
                found = folder + "/" + e->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

// The host shared object a module name stands for: "X.dll" is "X.so".
std::string HostFileName(const std::string& name)
{
    if (EndsWithNoCase(name, ".dll"))
        return name.substr(0, name.size() - 4) + ".so";
    if (BaseName(name).find('.') == std::string::npos)
        return name + ".so";
    return name;
}

// The system's own modules ("WTSAPI32.DLL") are built beside the platform
// library, whose folder thus stands for the system folder.
std::string SystemFolder()
{
    static const std::string folder = [] {
        Dl_info info = {};
        if (::dladdr((void*)&SystemFolder, &info) == 0 || !info.dli_fname)
            return std::string();
        std::string path = info.dli_fname;
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }();
    return folder;
}

std::string Locate(const char* fileName)
{
    if (!IsBareName(fileName)) {
        std::string hostPath = QvHostPath(fileName);
        if (IsFile(hostPath))
            return hostPath;
        size_t slash = hostPath.rfind('/');
        std::string folder = slash == std::string::npos ? "." : hostPath.substr(0, slash);
        return FindInFolder(folder, HostFileName(BaseName(hostPath)));
    }
    std::string wanted = HostFileName(fileName);
    std::string exe = ExecutablePath();
    std::vector<std::string> folders{exe.substr(0, exe.rfind('/')), SystemFolder()};
    if (const char* path = std::getenv("QUORVANE_LIB_PATH")) {
        std::string list = path;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const std::string& folder : folders) {
        std::string found = folder.empty() ? std::string() : FindInFolder(folder, wanted);
        if (!found.empty())
            return found;
    }
    return std::string();
}

DWORD LoadError(const char* message)
{
    std::string text = message ? message : "";
    if (text.find("undefined symbol") != std::string::npos)
        return ERROR_PROC_NOT_FOUND;
    if (text.find("invalid ELF header") != std::string::npos || text.find("file too short") != std::string::npos
        || text.find("wrong ELF class") != std::string::npos)
        return ERROR_BAD_EXE_FORMAT;
    return ERROR_MOD_NOT_FOUND;
}

std::string LoadedPath(void* library)
{
    struct link_map* map = nullptr;
    if (::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return map->l_name;
    return ExecutablePath();
}

ModuleRecord* Program(ModuleTable& table)
{
    if (!table.program)
        table.program = FindOrAdd(table, ::dlopen(nullptr, RTLD_NOW), ExecutablePath());
    return table.program;
}

struct LoadedSearch {
    std::string stem;
    std::string path;
};

int MatchLoaded(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = (LoadedSearch*)data;
    if (info->dlpi_name && *info->dlpi_name && Stem(info->dlpi_name) == search->stem) {
        search->path = info->dlpi_name;
        return 1;
    }
    return 0;
}

std::string RemovedListPath()
{
    return QvMachineDir() + "/removed-exports";
}

std::vector<std::string> RemovedList()
{
    std::vector<std::string> entries;
    std::ifstream in(RemovedListPath());
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            entries.push_back(line);
    return entries;
}

bool IsRemoved(const std::string& stem, const char* function)
{
    std::string wanted = function ? stem + "!" + function : stem;
    for (const std::string& entry : RemovedList())
        if (entry == wanted)
            return true;
    return false;
}

} // namespace

bool QvRemoveModuleExport(const char* module, const char* function)
{
    if (!module || !*module || (function && !*function)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string stem = Stem(module);
    if (IsRemoved(stem, function))
        return true;
    return QvWritePrivateFile(RemovedListPath(), (function ? stem + "!" + function : stem) + "\n", true);
}

bool QvRestoreModuleExports()
{
    if (::unlink(RemovedListPath().c_str()) != 0 && errno != ENOENT) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Detaches the modules still attached when the process ends.
static void DetachAtExit()
{
    std::vector<std::pair<ModuleRecord*, DllEntry>> attached;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        for (auto& record : table.records) {
            if (record->entry && record->attached) {
                attached.push_back({record.get(), {record->entry, record->entryContext}});
                record->attached = false;
            }
        }
    }
    for (auto& [record, entry] : attached)
        entry.entry((HINSTANCE)record, DLL_PROCESS_DETACH, entry.context);
}

namespace {

// Where a module name leads: the whole search, or with systemOnly the system
// folder alone, as LOAD_LIBRARY_SEARCH_SYSTEM32 asks for a bare name.
std::string Find(const char* fileName, bool systemOnly)
{
    if (systemOnly && IsBareName(fileName))
        return FindInFolder(SystemFolder(), HostFileName(fileName));
    return Locate(fileName);
}

HMODULE Load(LPCSTR fileName, bool systemOnly)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (IsRemoved(Stem(fileName), nullptr)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Table();
    if (IsBareName(fileName)) {
        std::lock_guard<std::mutex> guard(table.lock);
        if (ModuleRecord* builtin = Builtin(table, Stem(fileName))) {
            ++builtin->loads;
            return (HMODULE)builtin;
        }
    }
    std::string hostPath = Find(fileName, systemOnly);
    if (hostPath.empty() && (systemOnly || !IsBareName(fileName))) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The table lock is not held here: the library's constructors may call
    // back into these functions.
    const size_t pendingBefore = t_pending.size();
    void* library = ::dlopen(hostPath.empty() ? fileName : hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(hostPath.empty() ? ERROR_MOD_NOT_FOUND : LoadError(::dlerror()));
        return nullptr;
    }
    std::vector<DllEntry> registered(t_pending.begin() + (std::ptrdiff_t)std::min(pendingBefore, t_pending.size()),
                                     t_pending.end());
    t_pending.resize(std::min(pendingBefore, t_pending.size()));
    std::string loadedPath = LoadedPath(library);
    ModuleRecord* record = nullptr;
    DllEntry attach = {nullptr, nullptr};
    {
        std::lock_guard<std::mutex> guard(table.lock);
        record = FindOrAdd(table, library, loadedPath);
        ++record->loads;
        HoldImage(*record);
        if (!registered.empty()) {
            record->entry = registered.back().entry;
            record->entryContext = registered.back().context;
        }
        // A module still mapped from before (another holder kept it) is
        // attached again at its next first load, as a fresh one is.
        if (record->entry && !record->attached) {
            record->attached = true;
            attach = {record->entry, record->entryContext};
        }
    }
    if (attach.entry) {
        if (!attach.entry((HINSTANCE)record, DLL_PROCESS_ATTACH, attach.context)) {
            // A refusing module is told to undo what its attach did, then unloaded.
            attach.entry((HINSTANCE)record, DLL_PROCESS_DETACH, attach.context);
            {
                std::lock_guard<std::mutex> guard(table.lock);
                record->attached = false;
                if (--record->loads == 0)
                    ReleaseImage(*record);
            }
            ::dlclose(library);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
        // Registered after what the attach made, so it runs before that is destroyed.
        std::atexit(DetachAtExit);
    }
    return (HMODULE)record;
}

} // namespace

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR fileName)
{
    return Load(fileName, false);
}

extern "C" HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags)
{
    const bool systemOnly = (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
    if (!(flags & LOAD_LIBRARY_AS_DATAFILE))
        return Load(fileName, systemOnly);
    if (!fileName || !*fileName || file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Found as a module is, but never mapped: a resource-only module may be
    // an empty file, and its code, if any, never runs.
    std::string hostPath = Find(fileName, systemOnly);
    if (hostPath.empty() || IsRemoved(Stem(fileName), nullptr)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    ModuleRecord* record = FindOrAddDataFile(table, hostPath);
    ++record->loads;
    return (HMODULE)record;
}

bool QvIsDataFileLoaded(const char* moduleName)
{
    if (!moduleName || !*moduleName)
        return false;
    const std::string stem = Stem(moduleName);
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto& record : table.records)
        if (record->dataFile && record->loads > 0 && Stem(record->hostPath) == stem)
            return true;
    return false;
}

namespace {

struct UnloadHooks {
    std::mutex lock;
    std::vector<QvModuleUnloadHook> hooks;
};

UnloadHooks& Hooks()
{
    static UnloadHooks* hooks = new UnloadHooks;
    return *hooks;
}

} // namespace

void QvAddBuiltinExport(const char* module, const char* name, FARPROC address)
{
    AddedExports& added = Added();
    std::lock_guard<std::mutex> guard(added.lock);
    added.exports.push_back({module, name, address});
}

void QvAddModuleUnloadHook(QvModuleUnloadHook hook)
{
    UnloadHooks& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    hooks.hooks.push_back(hook);
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE module)
{
    ModuleTable& table = Table();
    void* library = nullptr;
    bool last = false;
    DllEntry detach = {nullptr, nullptr};
    {
        std::lock_guard<std::mutex> guard(table.lock);
        ModuleRecord* record = Find(table, module);
        if (!record || record->loads == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        --record->loads;
        library = record->library;
        last = record->loads == 0;
        if (last)
            ReleaseImage(*record);
        if (record->loads == 0 && record->entry && record->attached) {
            detach = {record->entry, record->entryContext};
            record->attached = false;
        }
    }
    if (detach.entry)
        detach.entry(module, DLL_PROCESS_DETACH, detach.context);
    if (library)
        ::dlclose(library);
    if (last) {
        std::vector<QvModuleUnloadHook> hooks;
        {
            UnloadHooks& all = Hooks();
            std::lock_guard<std::mutex> guard(all.lock);
            hooks = all.hooks;
        }
        for (QvModuleUnloadHook hook : hooks)
            hook(module);
    }
    return TRUE;
}

extern "C" BOOL WINAPI DisableThreadLibraryCalls(HMODULE module)
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    ModuleRecord* record = Find(table, module);
    if (!record || record->loads == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void QvRegisterDllEntry(QvDllEntry entry, LPVOID context)
{
    t_pending.push_back({entry, context});
}

void QvUnregisterDllEntry(LPVOID context)
{
    for (auto it = t_pending.begin(); it != t_pending.end();)
        it = it->context == context ? t_pending.erase(it) : it + 1;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto& record : table.records) {
        if (record->entry && record->entryContext == context) {
            record->entry = nullptr;
            record->attached = false;
        }
    }
}

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    ModuleTable& table = Table();
    if (!moduleName) {
        std::lock_guard<std::mutex> guard(table.lock);
        return (HMODULE)Program(table);
    }
    std::string stem = Stem(moduleName);
    {
        std::lock_guard<std::mutex> guard(table.lock);
        if (ModuleRecord* builtin = Builtin(table, stem)) {
            if (builtin->loads > 0)
                return (HMODULE)builtin;
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        if (Stem(ExecutablePath()) == stem)
            return (HMODULE)Program(table);
    }
    LoadedSearch search{stem, {}};
    ::dl_iterate_phdr(MatchLoaded, &search);
    void* library = search.path.empty() ? nullptr : ::dlopen(search.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // GetModuleHandle takes no reference; the handle's value stays valid
    // while the library remains loaded.
    ::dlclose(library);
    std::lock_guard<std::mutex> guard(table.lock);
    return (HMODULE)FindOrAdd(table, library, search.path);
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName)
{
    ModuleTable& table = Table();
    void* library = nullptr;
    std::string builtinName;
    std::string stem;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        ModuleRecord* record = Find(table, module);
        if (!record || record->dataFile) {
            SetLastError(record ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_HANDLE);
            return nullptr;
        }
        library = record->library;
        builtinName = record->builtinName;
        stem = library ? Stem(record->hostPath) : builtinName;
    }
    // Exports are found by name only.
    bool byName = (uintptr_t)procName > 0xFFFF;
    if (byName && IsRemoved(stem, procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (byName && !library)
        if (FARPROC address = BuiltinExport(builtinName, procName))
            return address;
    void* symbol = (library && byName) ? ::dlsym(library, procName) : nullptr;
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return (FARPROC)symbol;
}

namespace {

// The Windows path of a module's file; false for a handle of no module.
bool ModulePath(HMODULE module, bool dataFiles, std::string* path)
{
    if (!module) {
        *path = QvWindowsPath(ExecutablePath());
        return true;
    }
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    ModuleRecord* record = Find(table, module);
    if (!record || (record->dataFile && !dataFiles))
        return false;
    *path = !record->builtinName.empty() ? "C:\\Windows\\System32\\" + record->builtinFile
                                         : QvWindowsPath(record->hostPath);
    return true;
}

} // namespace

std::string QvModuleFile(HMODULE module)
{
    std::string path;
    return ModulePath(module, true, &path) ? path : std::string();
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    std::string path;
    // A data file is no module the process runs, so it has no module name.
    if (!ModulePath(module, false, &path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        // Truncated and terminated, as Windows since Vista does.
        std::memcpy(fileName, path.c_str(), size - 1);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)path.size();
}

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    std::string path;
    if (!ModulePath(module, false, &path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string wide = QvUtf16(path);
    const DWORD copied = (DWORD)QvCopyWide(wide, fileName, (int)std::min<DWORD>(size, 0x7FFFFFFF));
    if (copied < wide.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return copied;
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName)
{
    return GetModuleHandleA(moduleName ? QvUtf8(moduleName).c_str() : nullptr);
}

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR fileName)
{
    return LoadLibraryA(fileName ? QvUtf8(fileName).c_str() : nullptr);
}

extern "C" HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags)
{
    return LoadLibraryExA(fileName ? QvUtf8(fileName).c_str() : nullptr, file, flags);
}

bool QvIsBuiltinModule(HMODULE module, const char* name)
{
    if (!module || !name)
        return false;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    ModuleRecord* record = Builtin(table, Stem(name));
    return record && (HMODULE)record == module && record->loads > 0;
}
