#pragma once
// What the PostScript driver's benchmarks share: a machine folder of their
// own standing for the 32-bit terminal server, the sample of Debian's real
// PPDs, drawn into the build tree as the driver's tests draw theirs, a
// printer of the driver on one of them, and a second process holding the
// driver's printer-data mutex.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Sync.h"
#include "platform/win32/SystemVersion.h"
#include "ui/HlvSpooler.h"

// A new machine folder below /tmp whose name begins with the prefix, set up
// as the x86 machine; the folder, or empty when it cannot be made.
inline std::string OwnX86Machine(const std::string& prefix)
{
    std::string folder = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return std::string();
    ::setenv("QUORVANE_MACHINE_DIR", (folder + "/machine").c_str(), 1);
    ::mkdir((folder + "/machine").c_str(), 0700);
    QvInitWindowsEnvironment(true);
    QvSetMachineEnvironment("Windows NT x86");
    return folder;
}

// The file names of a sample of the given size drawn by the sampling script
// into the folder, empty when the printer-driver packages are missing.
inline std::vector<std::string> PpdSample(const char* script, int count, const std::string& folder)
{
    const std::string command = std::string("/usr/bin/python3 ") + script + " " + std::to_string(count) + " " + folder;
    std::vector<std::string> names;
    if (std::system(command.c_str()) != 0)
        return names;
    std::ifstream manifest(folder + "/sample.txt");
    for (std::string line; std::getline(manifest, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            names.push_back(line.substr(tab + 1));
    return names;
}

// The printer "Hallvik P" of the 32-bit driver "Hallvik PS", installed with
// a copy of the PPD at that host path as its data file; null when the driver
// or the printer cannot be installed, with the reason in error.
inline HANDLE AddSamplePrinter(const std::string& ppdHostPath, std::string* error)
{
    static const char driver[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\Hallvik PS]
"Driver"="KQDRVUI.DLL"
"Configuration File"="KQDRVUI.DLL"
"Data File"="KQDRVP1.PPD"
)";
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char*>("Windows NT x86"), 1, (LPBYTE)folder, sizeof(folder),
                                    &needed)) {
        *error = "no driver directory";
        return nullptr;
    }
    if (!QvRegImport(driver, error))
        return nullptr;
    const std::string ppd = QvHostPath((std::string(folder) + "\\3\\KQDRVP1.PPD").c_str());
    std::error_code fault;
    std::filesystem::create_directories(std::filesystem::path(ppd).parent_path(), fault);
    if (!fault)
        std::filesystem::copy_file(ppdHostPath, ppd, std::filesystem::copy_options::overwrite_existing, fault);
    if (fault) {
        *error = "cannot copy " + ppdHostPath + ": " + fault.message();
        return nullptr;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik P");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>("Hallvik PS");
    HANDLE printer = AddPrinterA(nullptr, 2, (LPBYTE)&info);
    if (!printer)
        *error = "no printer, error " + std::to_string(GetLastError());
    return printer;
}

// The second process's part (the benchmark started again with "hold"):
// takes the printer-data mutex with the driver's descriptor, says so on its
// output and holds it until its input ends.
inline int HoldGetPrinterDataMutex()
{
    SECURITY_ATTRIBUTES attributes;
    HANDLE mutex = CreateSA(&attributes) ? CreateMutexA(&attributes, FALSE, "Global\\HlvGetPrinterDataMutex") : NULL;
    if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
        return 1;
    if (::write(1, "h", 1) != 1)
        return 1;
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

// The holder, once it holds the mutex; its input is the pipe to end it by.
struct THolder {
    pid_t pid = -1;
    int input = -1;
};

inline THolder StartHolder()
{
    THolder holder;
    int toHolder[2], fromHolder[2];
    if (::pipe2(toHolder, O_CLOEXEC) != 0 || ::pipe2(fromHolder, O_CLOEXEC) != 0)
        return holder;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toHolder[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromHolder[1], 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), const_cast<char*>("hold"), nullptr};
    if (posix_spawn(&holder.pid, self.c_str(), &actions, nullptr, argv, environ) != 0)
        holder.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toHolder[0]);
    ::close(fromHolder[1]);
    char held = 0;
    if (holder.pid <= 0 || ::read(fromHolder[0], &held, 1) != 1)
        holder.pid = -1;
    ::close(fromHolder[0]);
    holder.input = toHolder[1];
    return holder;
}

inline void EndHolder(const THolder& holder)
{
    ::close(holder.input);
    int status = 0;
    if (holder.pid > 0)
        ::waitpid(holder.pid, &status, 0);
}
