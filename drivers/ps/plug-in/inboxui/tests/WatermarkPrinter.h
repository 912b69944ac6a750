#pragma once
// A printer of the package's PostScript driver on the file port, installed
// on the machine folder of the case: the core, its description, the
// rendering plug-in and, when asked, the user-interface plug-in in the
// driver directory. Documents on it go through the core and the rendering
// plug-in, which answers the private escapes the decorations send.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverDirectory.h"
#include "render/PlugInDevMode.h"
#include "render/PlugInEscapes.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/ui/MessageBox.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/WaitFor.h"

namespace {

constexpr char kSpooled[] = "C:\\job.ps";

inline std::string TestData(const std::string& name)
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/data/" + name;
}

// The plug-in's own strings, read as its resources are: the module mapped
// as a data file for the case, unmapped at its end.
class PlugInStrings
{
public:
    PlugInStrings()
    {
        const std::u16string path = QvUtf16(QV_KQUIPLUG_PATH);
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(nullptr, module);
    }
    ~PlugInStrings()
    {
        if (module)
            FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

class WatermarkPrinter
{
public:
    explicit WatermarkPrinter(bool withUserInterface = false)
    {
        const std::string directory = DriverDirectory();
        const std::string host = QvHostPath(directory.c_str());
        std::filesystem::create_directories(host);
        const auto copy = [&](const std::string& from, const std::string& name) {
            std::filesystem::copy_file(from, host + "/" + name, std::filesystem::copy_options::overwrite_existing);
        };
        const std::string render = QV_KQRENDER_PATH;
        copy(render, "KQRENDER.so");
        copy(render.substr(0, render.rfind('.')) + ".rc.txt", "KQRENDER.rc.txt");
        copy(QV_PSCORE_PATH, "pscore.so");
        copy(TestData("QVPLAIN.PPD"), "QVPLAIN.PPD");
        copy(TestData("KQRENDER.INI"), "KQRENDER.INI");
        std::string dependents = "\"KQRENDER.dll\",\"KQRENDER.rc.txt\",\"KQRENDER.INI\"";
        // Without the user-interface plug-in the driver's interface module
        // is not installed: the DC sends no document events, a case sends
        // them itself. With it the core's own interface side forwards them.
        if (withUserInterface) {
            const std::string module = QV_KQUIPLUG_PATH;
            copy(module, "KQUIPLUG.so");
            copy(module.substr(0, module.rfind('.')) + ".rc.txt", "KQUIPLUG.rc.txt");
            copy(TestData("KQUIPLUG.INI"), "KQUIPLUG.INI");
            dependents += ",\"KQUIPLUG.dll\",\"KQUIPLUG.rc.txt\",\"KQUIPLUG.INI\"";
        }
        const std::string fixture =
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
            "Version-3\\QV PostScript]\n"
            "\"Driver\"=\"pscore.dll\"\n"
            "\"Data File\"=\"QVPLAIN.PPD\"\n"
            "\"Configuration File\"=\"" + std::string(withUserInterface ? "pscore.dll" : "KQUIPLUG.dll") + "\"\n"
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
    ~WatermarkPrinter()
    {
        if (handle)
            ClosePrinter(handle);
    }

    HANDLE handle = nullptr;
};

inline void SetText(WCHAR* field, const char* text)
{
    const std::u16string wide = QvUtf16(text);
    std::memcpy(field, wide.data(), (wide.size() + 1) * sizeof(WCHAR));
}

// The job's part as the watermark pages leave it: two watermarks of 40
// points whose texts tell them apart, placed at the centre.
inline PlugInDevMode WatermarkPart(DWORD order, DWORD above)
{
    PlugInDevMode part;
    SetPlugInDevModeDefaults(&part);
    part.watermarksOn = 1;
    part.watermarkPageMode = order;
    part.watermarkAbove = above;
    SetText(part.watermark1.text, "PREMIER");
    SetText(part.watermark2.text, "SECOND");
    part.watermark1.fontSize = part.watermark2.fontSize = 40;
    return part;
}

// The document's part, handed to the rendering plug-in as the job's own.
inline void SetJobPart(HDC dc, const PlugInDevMode& part)
{
    EXPECT_EQ(int(sizeof(part)), ExtEscape(dc, int(EscSetPlugInDevMode), int(sizeof(part)),
                                           reinterpret_cast<LPCSTR>(&part), 0, nullptr));
}

inline HDC PrinterDC()
{
    HDC dc = CreateDCW(u"WINSPOOL", u"PS Printer", nullptr, nullptr);
    EXPECT_NE(nullptr, dc);
    return dc;
}

inline bool StartJob(HDC dc)
{
    const std::u16string output = QvUtf16(kSpooled);
    DOCINFOW doc = {sizeof(DOCINFOW), u"Report", output.c_str(), nullptr, 0};
    return StartDocW(dc, &doc) > 0;
}

inline bool QueueEmpty(HANDLE printer)
{
    DWORD needed = 0, count = 0;
    BYTE buffer[4096];
    return EnumJobsA(printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count) && count == 0;
}

// The printer's default DEVMODE as the driver gives it to a program, with
// the package's part changed as the watermark pages would.
inline std::vector<BYTE> DevModeWith(HANDLE printer, const PlugInDevMode& wanted)
{
    const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(u"PS Printer"), nullptr, nullptr, 0);
    EXPECT_GT(size, LONG(sizeof(DEVMODEW) + sizeof(PlugInDevMode)));
    if (size <= 0)
        return {};
    std::vector<BYTE> devMode(static_cast<size_t>(size));
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(u"PS Printer"),
                                        reinterpret_cast<DEVMODEW*>(devMode.data()), nullptr, DM_OUT_BUFFER));
    // The part opens with its published header among the private bytes.
    const OEM_DMEXTRAHEADER header{sizeof(PlugInDevMode), kPlugInSignature, kPlugInVersion};
    for (size_t at = sizeof(DEVMODEW); at + sizeof(PlugInDevMode) <= devMode.size(); at += 4)
        if (std::memcmp(devMode.data() + at, &header, sizeof(header)) == 0) {
            std::memcpy(devMode.data() + at, &wanted, sizeof(wanted));
            return devMode;
        }
    ADD_FAILURE() << "no part of the package in the DEVMODE";
    return {};
}

// The job the file port wrote, once the spooler is done with it.
inline std::string SpooledJob(HANDLE printer)
{
    EXPECT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(printer); }));
    std::ifstream in(QvHostPath(kSpooled), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}
