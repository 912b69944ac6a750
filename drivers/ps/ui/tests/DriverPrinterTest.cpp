#include "DriverPrinterTest.h"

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
    if (!GetPrinterDriverDirectoryA(nullptr, "Windows NT x86", 1,
                                    reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        return std::string();
    const std::string name = std::filesystem::path(source).filename().string();
    const std::string host = QvHostPath((std::string(folder) + "\\3\\" + name).c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(source, host, std::filesystem::copy_options::overwrite_existing);
    return name;
}

std::string DriverKey(const char* driver, const std::string& ppd)
{
    return std::string("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                       "Windows NT x86\\Drivers\\Version-3\\")
           + driver + "]\n\"Driver\"=\"KQDRVUI.DLL\"\n\"Configuration File\"=\"KQDRVUI.DLL\"\n\"Data File\"=\"" + ppd
           + "\"\n\n";
}

std::string JournalPath()
{
    return QvMachineDir() + "/hlvlog-journal.txt";
}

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
    std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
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
    if (printer)
        m_printers.push_back(printer);
    return printer;
}

std::vector<std::string> DriverPrinterTest::TakeJournal()
{
    std::vector<std::string> lines;
    std::ifstream journal(JournalPath());
    for (std::string line; std::getline(journal, line);)
        lines.push_back(line);
    journal.close();
    std::filesystem::remove(JournalPath());
    return lines;
}
