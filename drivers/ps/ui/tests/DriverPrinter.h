#pragma once
// A printer of the fixture driver "Hallvik PS" on the 32-bit terminal
// server's machine, whose data file is a given PPD, with the driver's load of
// that PPD; both closed at the end of the case.
#include "PpdSample.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"

class DriverPrinter
{
public:
    // The PPD's bytes become the driver's data file under that name.
    DriverPrinter(const std::string& fileName, const std::string& bytes)
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        const std::string windowsPath = "C:\\Drivers\\W32X86\\3\\" + fileName;
        m_ppdHost = QvHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(m_ppdHost).parent_path());
        std::ofstream(m_ppdHost, std::ios::binary) << bytes;
        const std::string driver = "Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                                   "Windows NT x86\\Drivers\\Version-3\\Hallvik PS]\n"
                                   "\"Driver\"=\"KQDRVUI.DLL\"\n"
                                   "\"Configuration File\"=\"KQDRVUI.DLL\"\n"
                                   "\"Data File\"=\"" + fileName + "\"\n";
        std::string error;
        if (!QvRegImport(driver.c_str(), &error))
            return;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik P");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>("Hallvik PS");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        m_ppd = PpdCreate(QvUtf16(windowsPath.c_str()).c_str());
    }
    ~DriverPrinter()
    {
        PpdDelete(m_ppd);
        if (m_printer)
            ClosePrinter(m_printer);
    }
    DriverPrinter(const DriverPrinter&) = delete;
    DriverPrinter& operator=(const DriverPrinter&) = delete;

    bool Ready() const { return m_printer && m_ppd; }
    HANDLE Printer() const { return m_printer; }
    PPDOBJ* Ppd() const { return m_ppd; }
    const std::string& PpdHost() const { return m_ppdHost; }

private:
    std::string m_ppdHost;
    HANDLE m_printer = nullptr;
    PPDOBJ* m_ppd = nullptr;
};

// The bytes of the sampled PPD whose file name ends in the given name (the
// sample numbers its files), empty when the sample has none.
inline std::string SampledPpd(const std::string& name)
{
    for (const TSamplePpd& sample : SamplePpds()) {
        const std::string& path = sample.path;
        if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
            path[path.size() - name.size() - 1] == '-') {
            std::ifstream file(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return std::string();
}
