// The plug-in's pages on the road an application takes: DocumentPropertiesW
// with a prompt reaches the core driver as the printer's user-interface
// module, which opens its sheet through compstui with the plug-in's pages
// behind its own. A second thread of the case looks at the sheet through the
// window model and closes it; at the case's end every module of the road is
// unloaded again.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/WaitFor.h"
#include "UiPlugInSupport.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/UiTest.h"

namespace {

// Finds the data beside this source file by its compiled-in path, so the tests need the source
// tree where it was when they were built.
std::string TestData(const std::string& name)
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/data/" + name;
}

// Swaps the file name behind the last slash: "/out/pscore.so" with "pscore.rc.txt" gives
// "/out/pscore.rc.txt". A path without a slash gives the name alone, because npos + 1 is 0.
std::string Beside(const char* module, const char* name)
{
    const std::string path = module;
    return path.substr(0, path.rfind('/') + 1) + name;
}

// The package's driver as it is installed: the core as its driver and
// user-interface module, both plug-ins with their resources and INIs.
TTestDriver PackageDriver(const char* ppd)
{
    TTestDriver driver;
    // The printer description is part of the name, so the packages of the two cases are separate
    // drivers in the registry.
    driver.name = std::string("QV Package ") + ppd;
    driver.dataFile = ppd;
    driver.configFile = "pscore.dll";
    // The modules lie in the directory as .so files, while the registry and the checks call them
    // .dll. Every text begins with "@", so all of these are copied from the host.
    driver.files = {
        {"pscore.so", std::string("@") + QV_PSCORE_PATH},
        {"pscore.rc.txt", "@" + Beside(QV_PSCORE_PATH, "pscore.rc.txt")},
        {"KQRENDER.so", std::string("@") + QV_KQRENDER_PATH},
        {"KQRENDER.rc.txt", "@" + Beside(QV_KQRENDER_PATH, "KQRENDER.rc.txt")},
        {"KQUIPLUG.so", std::string("@") + QV_KQUIPLUG_PATH},
        {"KQUIPLUG.rc.txt", "@" + Beside(QV_KQUIPLUG_PATH, "KQUIPLUG.rc.txt")},
        {"KQRENDER.INI", "@" + TestData("KQRENDER.INI")},
        {"KQUIPLUG.INI", "@" + TestData("KQUIPLUG.INI")},
        {ppd, "@" + TestData(ppd)},
    };
    // The about page lists the files in this order, and the expected rows below depend on it.
    driver.dependents = {"KQRENDER.dll", "KQRENDER.rc.txt", "KQRENDER.INI",
                         "KQUIPLUG.dll", "KQUIPLUG.rc.txt", "KQUIPLUG.INI"};
    return driver;
}

// What the second thread saw of the sheet: its pages' titles, and the
// about page's file list.
struct TSeen {
    std::vector<std::string> pages;
    std::vector<std::string> files;
};

// Asks by message, so each call waits until the thread that owns the sheet has answered. Titles
// longer than 127 characters would be cut.
std::vector<std::string> TabTitles(HWND tabs)
{
    std::vector<std::string> titles;
    const LRESULT count = SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[128] = "";
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(tabs, TCM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        titles.push_back(text);
    }
    return titles;
}

std::vector<std::string> FileRows(HWND list)
{
    std::vector<std::string> rows;
    const LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        std::string line;
        for (int column = 0; column < 2; ++column) {
            char text[128] = "";
            LVITEMA item = {};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
            line += (column ? " " : "") + std::string(text);
        }
        rows.push_back(line);
    }
    return rows;
}

// Waits for the sheet, reads its pages, shows the about page, reads its
// files and presses the button with this id.
void LookAndClose(TSeen* seen, int button)
{
    HWND tabs = nullptr;
    // The sheet is opened by another thread at a time not known here, so its tab control is polled
    // for. If it never appears, the results stay empty and the case fails on the number of pages.
    if (!qvtest::WaitFor([&] { return (tabs = QvUiFind(nullptr, AFX_IDC_TAB_CONTROL, nullptr, nullptr)) != nullptr; }))
        return;
    HWND sheet = GetParent(tabs);
    seen->pages = TabTitles(tabs);
    // The about page is the last one, so with five pages its index is 4. Its list is waited for
    // because a page's controls exist only once the page has been created.
    SendMessageA(sheet, PSM_SETCURSEL, WPARAM(seen->pages.size() - 1), 0);
    HWND list = nullptr;
    qvtest::WaitFor([&] { return (list = QvUiFind(sheet, 1081, nullptr, nullptr)) != nullptr; });
    if (list)
        seen->files = FileRows(list);
    // Posted and not sent, so this thread does not wait inside a click that takes the sheet apart.
    PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

// Asks with the full path, since these modules are loaded from the driver directory and a module
// of the same name elsewhere must not count.
bool Loaded(const std::string& module)
{
    return GetModuleHandleA((DriverDirectory() + "\\" + module).c_str()) != nullptr;
}

TEST(SheetRoad, DocumentPropertiesShowsThePlugInsPagesBehindTheCoresPage)
{
    const struct {
        const char* ppd;
        int button;
        LONG answer;
        std::vector<std::string> pluginPages;
    } cases[] = {
        {"QVPLAIN.PPD", IDCANCEL, IDCANCEL, {"Filigranes", "Qualité", "Profils personnels", "A propos de"}},
        {"QVSHEET.PPD", IDOK, IDOK,
         {"Options de sortie", "Filigranes", "Couleur", "Profils personnels", "A propos de"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ppd);
        {
            // The inner block closes the printer before the modules are checked; a handle still
            // open could keep the driver loaded.
            TestDriverPrinter printer(PackageDriver(c.ppd), (std::string("Road ") + c.ppd).c_str());
            // Without buffers and with no mode the call only returns the size of the DEVMODE,
            // which the second call needs for its output.
            const LONG size = DocumentPropertiesW(nullptr, printer.handle, nullptr, nullptr, nullptr, 0);
            ASSERT_GT(size, 0);
            std::vector<BYTE> out(size_t(size), 0);
            TSeen seen;
            // Has to start first, because the prompting call below does not return until someone
            // closes the sheet.
            std::thread looker(LookAndClose, &seen, c.button);
            const LONG answer =
                DocumentPropertiesW(nullptr, printer.handle, nullptr, reinterpret_cast<PDEVMODEW>(out.data()), nullptr,
                                    DM_IN_PROMPT | DM_OUT_BUFFER);
            // After this the results are complete and safe to read from this thread.
            looker.join();
            EXPECT_EQ(c.answer, answer);
            // Stops the case when the number is wrong, since the next line skips the first page
            // and would go past the end of an empty list.
            ASSERT_EQ(c.pluginPages.size() + 1, seen.pages.size()) << "the core's page, then the plug-in's";
            EXPECT_EQ(c.pluginPages, std::vector<std::string>(seen.pages.begin() + 1, seen.pages.end()));
            // pscore.dll comes twice because the package names it both as the driver and as the
            // configuration file; the dependent files follow.
            const std::vector<std::string> files = {"pscore.dll S/O",          "pscore.dll S/O",
                                                    "KQRENDER.dll 1.0.0.0",    "KQRENDER.rc.txt S/O",
                                                    "KQRENDER.INI S/O",        "KQUIPLUG.dll 1.0.0.0",
                                                    "KQUIPLUG.rc.txt S/O",     "KQUIPLUG.INI S/O"};
            EXPECT_EQ(files, seen.files);
        }
        // Checked after the printer has gone. A module still loaded would mean that someone on the
        // road kept a reference, and it would also carry its state into the next case.
        for (const char* module : {"KQUIPLUG.dll", "KQRENDER.dll", "pscore.dll"})
            EXPECT_FALSE(Loaded(module)) << module;
        EXPECT_EQ(nullptr, GetModuleHandleA("compstui.dll"));
    }
}

// The device sheet of the core shows the printer's installable options on
// its page, but never the four the plug-in hides, and the plug-in's about
// page behind it.
TEST(SheetRoad, DeviceSheetHidesTheFourInstallableOptions)
{
    {
        TestDriverPrinter printer(PackageDriver("QVSHEET.PPD"), "Road device");
        // This case calls the core's export itself, so it holds a reference of its own, which it
        // must give back before the modules are checked.
        HMODULE core = LoadLibraryA((DriverDirectory() + "\\pscore.dll").c_str());
        ASSERT_NE(nullptr, core);
        auto sheets = reinterpret_cast<PFNPROPSHEETUI>(
            reinterpret_cast<void*>(GetProcAddress(core, "DrvDevicePropertySheets")));
        ASSERT_NE(nullptr, sheets);
        std::u16string name = u"Road device";
        // The sheet function reads the printer's handle and name from this header, so both must
        // outlive the call below.
        DEVICEPROPERTYHEADER header = {sizeof(DEVICEPROPERTYHEADER), 0, printer.handle, name.data()};
        std::vector<std::string> pages, lines;
        std::thread looker([&] {
            HWND tabs = nullptr;
            if (!qvtest::WaitFor([&] { return (tabs = QvUiFind(nullptr, AFX_IDC_TAB_CONTROL, nullptr, nullptr)); }))
                return;
            HWND sheet = GetParent(tabs);
            pages = TabTitles(tabs);
            HWND list = nullptr;
            // The list is looked for by its class as well as its number, so another control with
            // the same number is not taken for it.
            qvtest::WaitFor([&] { return (list = QvUiFind(sheet, 1001, "ListBox", nullptr)) != nullptr; });
            // Without a list the count is 0 and nothing is read, but the sheet is still closed, so
            // the main thread is not left waiting.
            const LRESULT count = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
            for (LRESULT i = 0; i < count; ++i) {
                char line[256] = "";
                SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
                lines.push_back(line);
            }
            PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        DWORD result = 0;
        // Cancelling is not an error here; only a negative result means that the sheet could not
        // be shown.
        EXPECT_GE(CommonPropertySheetUIW(nullptr, sheets, reinterpret_cast<LPARAM>(&header), &result), 0);
        // The thread fills pages and lines by reference, so it must have ended before they are
        // read. The core is freed after that, when no sheet needs its code.
        looker.join();
        FreeLibrary(core);
        ASSERT_EQ(2u, pages.size());
        EXPECT_EQ("A propos de", pages[1]);
        // Looks for the text anywhere in a line, so a line may show more than the option's name.
        const auto listed = [&](const char* text) {
            for (const std::string& line : lines)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        };
        // This check gives the next two their worth: had the list not been read at all, both
        // missing names would pass.
        EXPECT_TRUE(listed("Fax Card")) << "an installable option the plug-in leaves";
        EXPECT_FALSE(listed("Manual Duplex"));
        EXPECT_FALSE(listed("Manual Colour"));
    }
    // Printer and core are both given back by now, so nothing in the case itself keeps these
    // modules loaded.
    for (const char* module : {"KQUIPLUG.dll", "KQRENDER.dll", "pscore.dll"})
        EXPECT_FALSE(Loaded(module)) << module;
    EXPECT_EQ(nullptr, GetModuleHandleA("compstui.dll"));
}

}
