#pragma once
// A PostScript printer as the package installs one: the core named as the
// driver, its description, the rendering plug-in and its INI in the driver
// directory, and a printer of that driver on a file port.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"

namespace {

inline std::string TestData(const std::string& name)
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/data/" + name;
}

inline std::string DriverDirectory()
{
    char directory[MAX_PATH] = {};
    DWORD needed = 0;
    EXPECT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                           sizeof(directory), &needed));
    return std::string(directory) + "\\3";
}

struct TTestPrinter {
    const char* ppd = "QVTEST.PPD";
    const char* ini = "KQRENDER.INI";  // empty: a driver without a plug-in
    // The driver's user-interface module and the INI of its plug-in (empty:
    // none); the core is the module of a driver whose sheets it shows.
    const char* configFile = "KQUIPLUG.dll";
    const char* uiIni = "";
};

// Installs the driver and the printer "PS Printer" on the machine folder of
// the case; the printer's handle lives as long as the object.
class TestPrinter
{
public:
    explicit TestPrinter(const TTestPrinter& shape = TTestPrinter())
    {
        const std::string directory = DriverDirectory();
        const std::string host = QvHostPath(directory.c_str());
        std::filesystem::create_directories(host);
        const auto copy = [&](const std::string& from, const std::string& name) {
            std::filesystem::copy_file(from, host + "/" + name, std::filesystem::copy_options::overwrite_existing);
        };
        const std::string render = QV_KQRENDER_PATH;
        copy(render, "KQRENDER.so");
        // The plug-in's resources are a file of their own, installed with it.
        copy(render.substr(0, render.rfind('.')) + ".rc.txt", "KQRENDER.rc.txt");
        copy(QV_PSCORE_PATH, "pscore.so");
        copy(TestData(shape.ppd), shape.ppd);
        std::string dependents = "\"KQRENDER.dll\",\"KQRENDER.rc.txt\"";
        if (*shape.ini) {
            copy(TestData(shape.ini), shape.ini);
            dependents += std::string(",\"") + shape.ini + "\"";
        }
        if (*shape.uiIni) {
            copy(QV_RECORDING_UI_PATH, "QVRECUI.so");
            copy(std::filesystem::path(QV_RECORDING_UI_PATH).parent_path() / "QVRECUI.rc.txt", "QVRECUI.rc.txt");
            copy(TestData(shape.uiIni), shape.uiIni);
            dependents += std::string(",\"QVRECUI.dll\",\"") + shape.uiIni + "\"";
        }
        const std::string resources = std::filesystem::path(QV_PSCORE_PATH).parent_path() / "pscore.rc.txt";
        if (std::filesystem::exists(resources))
            copy(resources, "pscore.rc.txt");
        const std::string fixture =
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
            "Version-3\\QV PostScript]\n"
            "\"Driver\"=\"pscore.dll\"\n"
            "\"Data File\"=\"" + std::string(shape.ppd) + "\"\n"
            "\"Configuration File\"=\"" + std::string(shape.configFile) + "\"\n"
            "\"Dependent Files\"=multi:" + dependents + "\n";
        std::string error;
        EXPECT_TRUE(QvRegImport(fixture.c_str(), &error)) << error;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("PS Printer");
        info.pPortName = const_cast<char*>("FILE:");
        info.pDriverName = const_cast<char*>("QV PostScript");
        HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(nullptr, added);
        if (added)
            ClosePrinter(added);
        EXPECT_TRUE(OpenPrinterA(const_cast<char*>("PS Printer"), &handle, nullptr));
    }
    ~TestPrinter()
    {
        if (handle)
            ClosePrinter(handle);
    }

    HANDLE handle = nullptr;
};

}
