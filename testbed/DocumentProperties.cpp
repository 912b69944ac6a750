// An application that opens the document settings of a printer of the
// package's PostScript driver, for a person to look at: on the machine folder
// it is given it installs the driver (the core, both plug-ins with their
// resources, a printer description with a fax card and manual colour) and a
// printer of it, shows the sheet of DocumentPropertiesW, paints each of its
// pages to <folder>/driver-sheet-<n>.png and the plug-in's dialogs to
// <folder>/driver-dialog-<name>.png, and cancels it.
//
//   qvdocprops <folder of the pictures>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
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

std::string Handle(HWND window)
{
    std::string target = "@";
    return target.append(std::to_string(reinterpret_cast<ULONG_PTR>(window)));
}

// The handle of the top-level dialog of that caption, waited for at most
// 5 seconds, or empty. Only the window server is asked: while a page's
// dialog is up, its page is busy in its handler, and looking at the windows
// from this thread would wait for the dialog to end.
std::string AwaitDialog(const std::string& caption)
{
    const std::string tail = " \"#32770\"";
    const std::string text = "text=\"" + caption + "\"";
    for (int tries = 0; tries < 500; ++tries) {
        std::string dump;
        if (Ask("dump", &dump)) {
            std::istringstream lines(dump);
            for (std::string line; std::getline(lines, line);) {
                const size_t space = line.find(' ');
                if (space != std::string::npos && space > 0 && std::isdigit((unsigned char)line[0])
                    && line.compare(space, tail.size(), tail) == 0 && line.find(text) != std::string::npos)
                    return std::string("@").append(line, 0, space);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string();
}

void PostCommand(const std::string& target, int id)
{
    Ask("post " + target + " " + std::to_string(WM_COMMAND) + " " + std::to_string(MAKEWPARAM(id, BN_CLICKED)) + " 0");
}

// The dialogs the plug-in's pages open, each by a button of a page or of
// the dialog before it (named by its caption), painted and then cancelled,
// or left open for the next.
struct TDialogShot {
    int button;
    const char* ownerCaption;  // null: the button is a page's
    const char* caption;
    const char* name;
    bool keepOpen;
};
constexpr TDialogShot kDialogShots[] = {
    {1153, nullptr, "Ajouter un filigrane", "watermark-add", true},
    {1218, "Ajouter un filigrane", "Position du filigrane", "watermark-position", false},
    {1003, "Ajouter un filigrane", "Filigranes dynamiques", "watermark-variables", false},
    {IDCANCEL, "Ajouter un filigrane", nullptr, nullptr, false},
    {1167, nullptr, "Modifier un filigrane", "watermark-change", false},
    {1163, nullptr, "Supprimer un filigrane", "watermark-delete", false},
    {1054, nullptr, "Enregistrer un profil personnel", "profile-name", false},
    {1140, nullptr, "Configuration de la page de garde", "cover-page", false},
    {1228, nullptr, "Paramètres de correction manuelle des couleurs", "colour-correction", false},
    {1231, nullptr, "Équilibre des couleurs", "colour-balance", false},
    {1253, nullptr, "Qualité couleur", "colour-quality", false},
};

void PaintDialogs(const std::string& folder, int* painted)
{
    // The pages are found while no dialog is up.
    std::map<int, std::string> pageOf;
    for (const TDialogShot& shot : kDialogShots)
        if (!shot.ownerCaption)
            if (HWND button = QvUiFind(nullptr, shot.button, nullptr, nullptr))
                pageOf[shot.button] = Handle(GetParent(button));
    for (const TDialogShot& shot : kDialogShots) {
        const std::string owner = shot.ownerCaption ? AwaitDialog(shot.ownerCaption) : pageOf[shot.button];
        if (owner.empty())
            continue;
        PostCommand(owner, shot.button);
        if (!shot.caption)
            continue;
        const std::string dialog = AwaitDialog(shot.caption);
        if (dialog.empty()) {
            std::fprintf(stderr, "qvdocprops: no dialog '%s' came up\n", shot.caption);
            continue;
        }
        const std::string png = folder + "/driver-dialog-" + shot.name + ".png";
        std::string answer;
        if (Ask("snapshot " + dialog + " " + png, &answer)) {
            std::printf("  %s: %s\n", shot.name, png.c_str());
            ++*painted;
        } else {
            std::fprintf(stderr, "qvdocprops: %s: %s\n", shot.name, answer.c_str());
        }
        if (!shot.keepOpen)
            PostCommand(dialog, IDCANCEL);
    }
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
    const std::string target = Handle(sheet);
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
    PaintDialogs(folder, painted);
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
