#pragma once
// The printer "Hallvik P" of the driver "Hallvik PS" on the 32-bit terminal
// server's machine, whose data file a case gives, as often as it likes:
// each text under a name of its own, so that neither the driver's PPD cache
// nor a binary PPD takes it for the one before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"
#include "ui/PpdCache.h"

// The text becomes the driver's data file, the serial choosing its name;
// the printer is added on the first call and kept. The data file's Windows
// path, empty (with the reason in error) when a step fails.
inline std::string UseHallvikDataFile(const std::string& text, int serial, HANDLE* printer, std::string* error)
{
    static const char kMarks[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string name = std::string("KQDRVP") + kMarks[serial % 36] + ".PPD";
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, "Windows NT x86", 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder),
                                    &needed)) {
        *error = "no driver directory";
        return std::string();
    }
    const std::string file = std::string(folder) + "\\3\\" + name;
    const std::string host = QvHostPath(file.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary | std::ios::trunc) << text;
    const std::string driver = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                               "Windows NT x86\\Drivers\\Version-3\\Hallvik PS]\n"
                               "\"Driver\"=\"KQDRVUI.DLL\"\n\"Configuration File\"=\"KQDRVUI.DLL\"\n"
                               "\"Data File\"=\"" + name + "\"\n";
    if (!QvRegImport(driver.c_str(), error))
        return std::string();
    if (!*printer) {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik P");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>("Hallvik PS");
        *printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (!*printer) {
            *error = "no printer";
            return std::string();
        }
    }
    return file;
}

struct TPpdDeleter {
    void operator()(PPDOBJ* ppd) const { PpdDelete(ppd); }
};
using TPpd = std::unique_ptr<PPDOBJ, TPpdDeleter>;

// The printer with the driver's shared PPD cache and the driver's parse of
// the data file used last.
class HallvikPpdPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        InitPpdCache(nullptr);
    }
    void TearDown() override
    {
        m_ppd.reset();
        if (m_printer)
            ClosePrinter(m_printer);
        FreePpdCache();
    }

    bool Use(const std::string& text)
    {
        std::string error;
        const std::string file = UseHallvikDataFile(text, m_files++, &m_printer, &error);
        if (file.empty())
            return false;
        m_ppd.reset(PpdCreate(QvUtf16(file.c_str()).c_str()));
        return m_ppd != nullptr;
    }

    HANDLE m_printer = nullptr;
    TPpd m_ppd;       // the data file as the driver parses it

private:
    int m_files = 0;
};
