// An application that opens the document settings of a printer of the
// package's PostScript driver, for a person to look at: on the machine folder
// it is given it installs the driver (the core, both plug-ins with their
// resources, a printer description with a fax card and manual colour) and a
// printer of it, shows the sheet of DocumentPropertiesW, paints each of its
// pages to <folder>/driver-sheet-<n>.png and cancels it.
//
//   qvdocprops <folder of the pictures>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

namespace {

const char kDriver[] = "Quorvane PostScript";
const char kPrinter[] = "Quorvane Sheet Printer";

std::string Beside(const std::string& module, const char* name)
{
    return module.substr(0, module.rfind('/') + 1) + name;
}

bool InstallDriver()
{
    char directory[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof(directory),
                                    &needed))
        return false;
    const std::string folder = std::string(directory) + "\\3";
    const std::string host = QvHostPath(folder.c_str());
    std::filesystem::create_directories(host);
    const std::vector<std::pair<std::string, std::string>> files = {
        {QV_PSCORE_PATH, "pscore.so"},
        {Beside(QV_PSCORE_PATH, "pscore.rc.txt"), "pscore.rc.txt"},
        {QV_KQRENDER_PATH, "KQRENDER.so"},
        {Beside(QV_KQRENDER_PATH, "KQRENDER.rc.txt"), "KQRENDER.rc.txt"},
        {QV_KQUIPLUG_PATH, "KQUIPLUG.so"},
        {Beside(QV_KQUIPLUG_PATH, "KQUIPLUG.rc.txt"), "KQUIPLUG.rc.txt"},
        {QV_PACKAGE_DATA "/KQRENDER.INI", "KQRENDER.INI"},
        {QV_PACKAGE_DATA "/KQUIPLUG.INI", "KQUIPLUG.INI"},
        {QV_PACKAGE_DATA "/QVSHEET.PPD", "QVSHEET.PPD"},
    };
    std::error_code error;
    for (const auto& [from, name] : files)
        if (!std::filesystem::copy_file(from, host + "/" + name, std::filesystem::copy_options::overwrite_existing,
                                        error)) {
            std::fprintf(stderr, "qvdocprops: %s: %s\n", from.c_str(), error.message().c_str());
            return false;
        }
    const std::string fixture =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
        "Version-3\\" + std::string(kDriver) + "]\n"
        "\"Driver\"=\"pscore.dll\"\n"
        "\"Data File\"=\"QVSHEET.PPD\"\n"
        "\"Configuration File\"=\"pscore.dll\"\n"
        "\"Dependent Files\"=multi:\"KQRENDER.dll\",\"KQRENDER.rc.txt\",\"KQRENDER.INI\",\"KQUIPLUG.dll\","
        "\"KQUIPLUG.rc.txt\",\"KQUIPLUG.INI\"\n";
    std::string reason;
    if (!QvRegImport(fixture.c_str(), &reason)) {
        std::fprintf(stderr, "qvdocprops: %s\n", reason.c_str());
        return false;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = const_cast<char*>(kDriver);
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!added)
        return false;
    ClosePrinter(added);
    return true;
}

// Asks the program's own window server, which runs each command on the
// sheet's thread between two of its messages.
bool Ask(const std::string& line, std::string* answer = nullptr)
{
    std::string reply;
    const bool ok = QvUiRequest(GetCurrentProcessId(), line, reply);
    if (answer)
        *answer = reply;
    return ok;
}

// Waits (at most 20 seconds) for the sheet, then paints each page and
// cancels the sheet.
void PaintPages(const std::string& folder, int* painted)
{
    HWND tabs = nullptr;
    for (int tries = 0; tries < 2000 && !tabs; ++tries) {
        tabs = QvUiFind(nullptr, AFX_IDC_TAB_CONTROL, nullptr, nullptr);
        if (!tabs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!tabs)
        return;
    HWND sheet = GetParent(tabs);
    const LRESULT pages = SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
    const std::string target = "@" + std::to_string(reinterpret_cast<ULONG_PTR>(sheet));
    for (LRESULT page = 0; page < pages; ++page) {
        Ask("post " + target + " " + std::to_string(PSM_SETCURSEL) + " " + std::to_string(page) + " 0");
        const std::string png = folder + "/driver-sheet-" + std::to_string(page + 1) + ".png";
        std::string answer;
        if (Ask("snapshot " + target + " " + png, &answer)) {
            std::printf("  page %ld: %s\n", long(page + 1), png.c_str());
            ++*painted;
        } else {
            std::fprintf(stderr, "qvdocprops: page %ld: %s\n", long(page + 1), answer.c_str());
        }
    }
    PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvdocprops <folder of the pictures>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    std::string error;
    if (!InstallDriver() || !QvUiServe(error)) {
        std::fprintf(stderr, "qvdocprops: the driver or the window server could not be set up %s\n", error.c_str());
        return 1;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(kPrinter), &printer, nullptr))
        return 1;
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> settings(size > 0 ? size_t(size) : 0);
    int painted = 0;
    std::thread painter(PaintPages, folder, &painted);
    const LONG answer = size > 0 ? DocumentPropertiesW(nullptr, printer, nullptr,
                                                       reinterpret_cast<PDEVMODEW>(settings.data()), nullptr,
                                                       DM_IN_PROMPT | DM_OUT_BUFFER)
                                 : -1;
    painter.join();
    ClosePrinter(printer);
    return answer == IDCANCEL && painted > 0 ? 0 : 1;
}
