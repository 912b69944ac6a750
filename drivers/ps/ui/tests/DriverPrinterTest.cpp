/*
 * Sets up, for each case, a machine with three drivers registered under one PPD and a first
 * printer opened, and reads back the install log. SetUp works in a fixed order: the environment is
 * set, the PPD copied, the registry text that names that PPD imported, the log library put into
 * System32, and then the printer added by its driver's name. Printers opened through
 * AddDriverPrinter gather in m_printers, which TearDown closes. TakeJournal turns the log's
 * sections into tab-separated lines and removes the log, so that a later call reports what was
 * written since.
 */
#include "DriverPrinterTest.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "PpdSample.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/MachineFolder.h"

namespace {

// The data file: the first sampled real PPD, else the PPD of this tree's own fixtures.
std::string InstallPpd()
{
    const std::string source = SamplePpds().empty() ? std::string(QV_PPD_DATA_DIR) + "/kwext.ppd"
                                                    : SamplePpds().front().path;
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    // Failure is told by an empty name, which SetUp asserts against before the name goes into the
    // registry text.
    if (!GetPrinterDriverDirectoryA(nullptr, "Windows NT x86", 1,
                                    reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        return std::string();
    const std::string name = std::filesystem::path(source).filename().string();
    // Subfolder 3 holds the files of version 3 drivers and so matches the Version-3 key that
    // DriverKey writes.
    const std::string host = QvHostPath((std::string(folder) + "\\3\\" + name).c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(source, host, std::filesystem::copy_options::overwrite_existing);
    return name;
}

// One key without the file's header line, ended by a blank line, so that SetUp can join several
// behind a single header.
std::string DriverKey(const char* driver, const std::string& ppd)
{
    return std::string("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                       "Windows NT x86\\Drivers\\Version-3\\")
           + driver + "]\n\"Driver\"=\"KQDRVUI.DLL\"\n\"Configuration File\"=\"KQDRVUI.DLL\"\n\"Data File\"=\"" + ppd
           + "\"\n\n";
}

// The install log library's file in the machine's System32.
std::string LogPath()
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof(system));
    return QvHostPath((std::string(system) + "\\HlvFiles.usr").c_str());
}

// The kind of item a section of the log holds, by the section's ending.
struct SectionKind {
    const char* ending;
    const char* kind;
};
const SectionKind kSectionKinds[] = {{"_Files", "file"}, {"_Reg", "registry"}};

} // namespace

void DriverPrinterTest::SetUp()
{
    MachineFolder::SetOwnEnvironment("Windows NT x86");
    const std::string ppd = InstallPpd();
    ASSERT_FALSE(ppd.empty());
    const std::string drivers =
        "Windows Registry Editor Version 5.00\n\n" + DriverKey("Hallvik PS", ppd) + DriverKey("HALLVIK Mono", ppd) + DriverKey("Lexi", ppd);
    std::string error;
    ASSERT_TRUE(QvRegImport(drivers.c_str(), &error)) << error;
    char system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
    std::filesystem::copy_file(QV_HLVLOG, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                               std::filesystem::copy_options::overwrite_existing);
    m_printer = AddDriverPrinter("Hallvik P", "Hallvik PS");
    ASSERT_NE(nullptr, m_printer) << GetLastError();
}

void DriverPrinterTest::TearDown()
{
    for (HANDLE printer : m_printers)
        ClosePrinter(printer);
}

HANDLE DriverPrinterTest::AddDriverPrinter(const char* name, const char* driver)
{
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(name);
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>(driver);
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    // A null handle is returned but not kept, so TearDown has no failed printer to close.
    if (printer)
        m_printers.push_back(printer);
    return printer;
}

std::vector<std::string> DriverPrinterTest::TakeJournal()
{
    std::vector<std::string> lines;
    std::ifstream log(LogPath());
    std::string component;
    const char* kind = nullptr;
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            const std::string section = line.substr(1, line.size() - 2);
            // Entries below a section of an unknown kind are skipped until the next known one.
            kind = nullptr;
            for (const SectionKind& row : kSectionKinds) {
                const size_t length = std::strlen(row.ending);
                // The component must not be empty: "[Port_Files]" gives component "Port" of kind
                // "file", while "[_Files]" matches nothing.
                if (section.size() > length && section.compare(section.size() - length, length, row.ending) == 0) {
                    component = section.substr(0, section.size() - length);
                    kind = row.kind;
                }
            }
        } else if (kind && line.find('=') != std::string::npos) {
            // The item is the text before the first "=", so "a.dll=1" under "[Port_Files]" gives
            // "file", "Port" and "a.dll".
            lines.push_back(std::string(kind) + "\t" + component + "\t" + line.substr(0, line.find('=')));
        }
    }
    log.close();
    std::filesystem::remove(LogPath());
    return lines;
}
