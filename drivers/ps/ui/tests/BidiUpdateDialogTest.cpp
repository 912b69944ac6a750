// The bidirectional update dialog over the bidirectional module's scripted
// printer: the report's list section by section, its state and title, the
// names and options it stores, the animation on the test clock, the
// cursors, the help, and the printer opened for administering or the
// sheet's handle where the account may not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Account.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Security.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/BidiUpdate.h"
#include "ui/DevModeServices.h"
#include "ui/DeviceOptionsPage.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"

namespace {

// A printer with every installable option the report names, its output
// bins and media types numbered as the printer reports them.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Bidi"
*LanguageLevel: "3"
*LanguageEncoding: ISOLatin1
*OpenGroup: InstallableOptions
*OpenUI *VMOption/Memory: PickOne
*DefaultVMOption: 32MB
*VMOption 32MB/32 MB: "2000000"
*VMOption 64MB/64 MB: "5000000"
*CloseUI: *VMOption
*OpenUI *Flash/Flash Memory: Boolean
*DefaultFlash: False
*Flash True/Installed: ""
*Flash False/Not Installed: ""
*CloseUI: *Flash
*OpenUI *HardDisk/Hard Disk: Boolean
*DefaultHardDisk: False
*HardDisk True/Installed: ""
*HardDisk False/Not Installed: ""
*CloseUI: *HardDisk
*OpenUI *FaxCard/Fax Card: Boolean
*DefaultFaxCard: False
*FaxCard True/Installed: ""
*FaxCard False/Not Installed: ""
*CloseUI: *FaxCard
*OpenUI *Duplexer/Duplex Unit: Boolean
*DefaultDuplexer: False
*Duplexer True/Installed: ""
*Duplexer False/Not Installed: ""
*CloseUI: *Duplexer
*OpenUI *LowerTray/Lower Tray: PickOne
*DefaultLowerTray: False
*LowerTray 250/250 Sheets: ""
*LowerTray 500/500 Sheets: ""
*LowerTray False/Not Installed: ""
*CloseUI: *LowerTray
*OpenUI *Tray3/Tray 3: PickOne
*DefaultTray3: False
*Tray3 2500/2500 Sheets: ""
*Tray3 False/Not Installed: ""
*CloseUI: *Tray3
*OpenUI *Tray4/Tray 4: PickOne
*DefaultTray4: False
*Tray4 250/250 Sheets: ""
*Tray4 False/Not Installed: ""
*CloseUI: *Tray4
*OpenUI *Tray5/Tray 5: PickOne
*DefaultTray5: False
*Tray5 500/500 Sheets: ""
*Tray5 False/Not Installed: ""
*CloseUI: *Tray5
*OpenUI *Feeder/Envelope Feeder: Boolean
*DefaultFeeder: False
*Feeder True/Installed: ""
*Feeder False/Not Installed: ""
*CloseUI: *Feeder
*OpenUI *Feeder2/Second Feeder: Boolean
*DefaultFeeder2: False
*Feeder2 True/Installed: ""
*Feeder2 False/Not Installed: ""
*CloseUI: *Feeder2
*OpenUI *MPFeeder/Multi-Purpose Feeder: Boolean
*DefaultMPFeeder: False
*MPFeeder True/Installed: ""
*MPFeeder False/Not Installed: ""
*CloseUI: *MPFeeder
*OpenUI *Finisher/Finisher: Boolean
*DefaultFinisher: False
*Finisher True/Installed: ""
*Finisher False/Not Installed: ""
*CloseUI: *Finisher
*OpenUI *OutputBins/Output Bins: PickOne
*DefaultOutputBins: 1
*OutputBins 1/One Bin: ""
*OutputBins 2/Two Bins: ""
*OutputBins 3/Three Bins: ""
*CloseUI: *OutputBins
*OpenUI *LeftCartridge/Left Cartridge: PickOne
*DefaultLeftCartridge: 0
*LeftCartridge 0/None: ""
*LeftCartridge 2/Black: ""
*LeftCartridge 3/Photo: ""
*CloseUI: *LeftCartridge
*OpenUI *RightCartridge/Right Cartridge: PickOne
*DefaultRightCartridge: 0
*RightCartridge 0/None: ""
*RightCartridge 2/Black: ""
*RightCartridge 3/Photo: ""
*CloseUI: *RightCartridge
*CloseGroup: InstallableOptions
*OpenUI *KWOutputBin/Output Bin: PickOne
*DefaultKWOutputBin: 1
*KWOutputBin 1/Upper Bin: ""
*KWOutputBin 2/Lower Bin: ""
*KWOutputBin 3/Side Bin: ""
*CloseUI: *KWOutputBin
*OpenUI *KWMediaType/Media Type: PickOne
*DefaultKWMediaType: 1
*KWMediaType 1/Plain: ""
*KWMediaType 2/Glossy: ""
*CloseUI: *KWMediaType
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

// The printer answers everything; its texts are in code page 850, the
// printer's encoding under the system's 1252 (\x82 is an e acute there).
const char kProfile[] = "info\t1\tHallvik P-40\n"
                        "info\t2\tV2.10\n"
                        "info\t3\tCaf\\x82 12\n"
                        "level\t9\n"
                        "duplex\t1\n"
                        "memory\t64\n"
                        "flash\t2048000\t4096\n"
                        "disk\t10240000\t77\n"
                        "tray\t7104\t500\t1\n"
                        "tray\t7105\t2500\t1\n"
                        "tray\t7106\t250\t80\t2\n"
                        "tray\t7109\t100\t1\n"
                        "tray\t7112\t100\t1\n"
                        "bin\t7204\n"
                        "bin\t7211\tA\tReports\n"
                        "bin\t7212\tB\n"
                        "media\t2\tCaf\\x82 paper\n"
                        "cartridges\t2\t3\n"
                        "fax-card\t1\n"
                        "note-cursor\n";

// The name the fixture adds the printer under. It comes back in the dialog's title and in the
// journal of calls, so all three have to agree.
const char kPrinterName[] = "Hallvik Bidi";
const char kTitle[] = "Update from the printer: Hallvik Bidi on LPT1:";

// One pair for each row: the text of the first column, then that of the second.
typedef std::vector<std::pair<std::string, std::string>> TRows;

// The report as the printer above fills it.
const TRows kReport = {
    {"Printer", ""},
    {"Model", "Hallvik P-40"},
    {"Firmware", "V2.10"},
    {"Serial number", "Caf\xE9 12"},
    {"", ""},
    {"Installable options", ""},
    {"Memory", "64 MB"},
    {"Flash Memory", "2 MB, 4 KB free"},
    {"Hard Disk", "10000 KB (77)"},
    {"Fax Card", "Installed"},
    {"Duplex Unit", "Installed"},
    {"Lower Tray", "Installed, 500 sheets"},
    {"Tray 3", "Installed, high capacity"},
    {"Tray 4", "Installed, special media"},
    {"Tray 5", "Not installed"},
    {"Envelope Feeder", "Installed"},
    {"Second Feeder", "Not installed"},
    {"Multi-Purpose Feeder", "Installed"},
    {"Finisher", "Installed"},
    {"Output Bins", "2 output bins"},
    {"Left Cartridge", "Black"},
    {"Right Cartridge", "Photo"},
    {"", ""},
    {"Output bins", ""},
    {"Upper Bin", "Reports"},
    {"Lower Bin", "(No name)"},
    {"Side Bin", "(No name)"},
    {"", ""},
    {"Media types", ""},
    {"Plain", "(No name)"},
    {"Glossy", "Caf\xE9 paper"},
    {"", ""},
};

// Reads the rows in list order. Blank separator rows come back as pairs of empty strings, so an
// expected report has to list them too.
TRows ListRows(HWND list)
{
    TRows rows;
    const int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
        char name[128] = {};
        char value[128] = {};
        ListView_GetItemText(list, i, 0, name, sizeof(name));
        ListView_GetItemText(list, i, 1, value, sizeof(value));
        rows.emplace_back(name, value);
    }
    return rows;
}

std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

std::string WindowText(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// LoadIcon gives the same shared handle whenever the same resource is loaded again, so the
// animation test can compare handles instead of pictures.
HICON LanguageIcon(WORD id)
{
    return LoadIconA(GetLangResModule(), MAKEINTRESOURCEA(id));
}

// A printer data value as text, "" when it is not stored.
std::u16string StoredName(HANDLE printer, const std::string& valueName)
{
    char16_t text[256] = {};
    DWORD type = 0;
    DWORD needed = 0;
    // The size passed is one character short of the zeroed buffer, so the text stays terminated
    // even if the stored data is not. An empty stored name and a missing one both come back as "".
    if (GetPrinterDataW(printer, QvUtf16(valueName).c_str(), &type, reinterpret_cast<LPBYTE>(text),
                        sizeof(text) - sizeof(char16_t), &needed) != ERROR_SUCCESS)
        return std::u16string();
    return text;
}

// The index of an installable feature's selection byte.
int InstallableIndex(const UiData* uiData, const char* keyword)
{
    // Walks the features through their common LISTOBJ head. Only groups with printerFeature set
    // count, and classIndex is the place in PRINTERDATA's features array. The result is -1 if the
    // keyword is not found, so callers check it before indexing.
    for (const LISTOBJ* node = reinterpret_cast<const LISTOBJ*>(uiData->ppd->features); node; node = node->next) {
        const auto* group = reinterpret_cast<const UIGROUP*>(node);
        if (group->printerFeature && node->name && std::strcmp(node->name, keyword) == 0)
            return group->classIndex;
    }
    return -1;
}

// Makes the calls in its scope run as the given account, through an environment variable of the
// whole process. The destructor removes the variable instead of restoring an earlier value, so two
// of these must not be nested.
class CAsAccount
{
public:
    explicit CAsAccount(const char* account) { ::setenv("QUORVANE_USER", account, 1); }
    ~CAsAccount() { ::unsetenv("QUORVANE_USER"); }
    CAsAccount(const CAsAccount&) = delete;
    CAsAccount& operator=(const CAsAccount&) = delete;
};

// The command a modal dialog gets once it is up, and what it showed then.
UINT g_closeMessage = 0;
// These are globals because the dialog's creation parameter already carries the UiData, which
// leaves no way to hand CloseOnceUp anything else.
WPARAM g_closeCommand = 0;
// Copied while the dialog is up, because its controls are gone by the time DialogBoxParam returns.
std::string g_status;
TRows g_rows;
// Runs the real procedure first, so that WM_INITDIALOG has already asked the printer and filled
// the list when the state is captured. The closing message is posted and so arrives once the modal
// loop runs, not in the middle of the initialization.
INT_PTR CALLBACK CloseOnceUp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR handled = fnBidiUpdateDlg(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        g_status = ItemText(dialog, 211);
        g_rows = ListRows(GetDlgItem(dialog, 213));
        PostMessageA(dialog, g_closeMessage, g_closeCommand, 0);
    }
    return handled;
}

// Takes the journal without its FreeDrvNPAData lines, leaving the questions and the cursor notes.
// Taking empties it, so each call returns only what was written since the one before.
std::vector<std::string> TakeBidiCalls()
{
    std::vector<std::string> calls;
    for (const std::string& line : DriverPackage::TakeBidiJournal())
        if (line.rfind("FreeDrvNPAData", 0) != 0)
            calls.push_back(line);
    return calls;
}

// The package with a printer of its driver, the printer's own modules in
// the system directory and the printer's sheet data.
class BidiUpdateDialog : public ::testing::Test
{
protected:
    // The order matters: the printer needs the package's driver, and FillUiData needs the
    // printer's handle. The recorders are emptied last, so whatever the setup itself caused is not
    // counted in a test.
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        ASSERT_TRUE(m_package.PlacePrinterModules());
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        QvTakeHelpRequests();
        DriverPackage::TakeBidiJournal();
    }
    void TearDown() override
    {
        // Ends the test clock even when a test stopped at a failed assertion, so it does not reach
        // into the next test.
        QvSetTestTicks(nullptr);
        // The sheet data goes first, while the printer it was filled from is still open and the
        // module still attached.
        if (m_uiData)
            FreeUiData(m_uiData);
        m_attached.Release();
    }

    // Modeless, so a test can look at the controls without a modal loop; the caller destroys the
    // window.
    HWND Open()
    {
        return CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(210), nullptr, fnBidiUpdateDlg,
                                  reinterpret_cast<LPARAM>(m_uiData));
    }

    // Modal, with the given message posted once the dialog is up. It returns the dialog's own
    // result and leaves what was shown in g_status and g_rows.
    INT_PTR RunClosedBy(UINT message, WPARAM command)
    {
        g_closeMessage = message;
        g_closeCommand = command;
        return DialogBoxParamA(GetLangResModule(), MAKEINTRESOURCEA(210), nullptr, CloseOnceUp,
                               reinterpret_cast<LPARAM>(m_uiData));
    }

    // Declared before m_attached and therefore destroyed after it: AttachedPackage keeps a pointer
    // to the package and unloads the module through it.
    DriverPackage m_package{"KQDRVPU.PPD", kPpd};
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
};

TEST_F(BidiUpdateDialog, ReportsWhatThePrinterAnsweredAndStoresItsNamesAndOptions)
{
    DriverPackage::SetPrinterProfile(kProfile);
    const int duplexer = InstallableIndex(m_uiData, "Duplexer");
    ASSERT_LE(0, duplexer);
    // A selection byte is the option's position in the PPD. *Duplexer lists True and then False,
    // so 1 means not installed and 0 installed.
    EXPECT_EQ(1, m_uiData->printerData.features[duplexer]) << "not installed before";
    // Opening the dialog already changes the options, so the state before the picture is kept and
    // put back after it.
    const PRINTERDATA before = m_uiData->printerData;
    {
        // The gallery's picture of the report, in the machine's own code page.
        ASSERT_TRUE(DriverPackage::PlaceUpdateIcons());
        HWND shown = Open();
        ASSERT_NE(nullptr, shown);
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        std::string error;
        QvUiPumpUntilIdle();
        EXPECT_TRUE(QvSnapshotWindow(shown, (folder / "bidi-update.png").string(), error)) << error;
        DestroyWindow(shown);
        // Drops the calls made for the picture; otherwise the check further down would find two
        // questions instead of one.
        TakeBidiCalls();
        m_uiData->printerData = before;
    }
    QvLocaleProfile western;
    // Fixes the ANSI code page the expected texts are written in. The serial number's byte \x82 in
    // code page 850 has to appear as \xE9 in 1252.
    western.ansiCodePage = 1252;
    ASSERT_TRUE(QvSetLocaleProfile(western));
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, 213);

    // Compares all rows at once, so order, separators and section headings count as much as the
    // values.
    EXPECT_EQ(kReport, ListRows(list));
    EXPECT_EQ("The printer reported its configuration; the installable options now match it.",
              ItemText(dialog, 211));
    EXPECT_EQ(kTitle, WindowText(dialog));
    EXPECT_EQ(UINT(LVIS_FOCUSED), ListView_GetItemState(list, 0, LVIS_FOCUSED));
    // Two columns of one width that fill the list but for its scroll bar.
    const int first = int(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    RECT client = {};
    GetClientRect(list, &client);
    EXPECT_EQ(first, int(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0)));
    // Whole-number division: a client width of 301 and a scroll bar of 17 give two columns of 142.
    EXPECT_EQ((client.right - GetSystemMetrics(SM_CXVSCROLL)) / 2, first);

    // Asked once for everything, under the wait cursor; the arrow after.
    EXPECT_EQ((std::vector<std::string>{"GetDrvNPAData\tHallvik Bidi\tLPT1:\t1022\t2", "cursor\twait"}),
              TakeBidiCalls());
    // Standard cursors are shared, so loading the arrow again gives the handle to compare with.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), GetCursor());

    // The names under the options' keywords, in the ANSI code page.
    HANDLE printer = m_attached.Printer();
    // The value's name ends in the option's keyword, not its text: Upper Bin is *KWOutputBin 1, so
    // its name is stored as UserMailboxName_1.
    EXPECT_EQ(u"Reports", StoredName(printer, "UserMailboxName_1"));
    // The list shows this bin as "(No name)", but that text is only for display and must not be
    // stored as a name.
    EXPECT_EQ(u"", StoredName(printer, "UserMailboxName_2"));
    // The name arrived in code page 850 and is read back as UTF-16, so the accent has to survive
    // both conversions.
    EXPECT_EQ(u"Caf\u00e9 paper", StoredName(printer, "UserMediaName_2"));
    // The profile's duplex line moved the selection from 1, False, to 0, True.
    EXPECT_EQ(0, m_uiData->printerData.features[duplexer]) << "installed";

    // Help on the list and the state.
    HELPINFO help = {};
    help.cbSize = sizeof(help);
    // WM_HELP names the control in the structure, while WM_CONTEXTMENU passes its window as
    // wParam; both have to reach the same table.
    help.hItemHandle = list;
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    SendMessageA(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 211)), 0);
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(2u, requests.size());
    // The list and the state text share topic 6301; the pair of zeros ends the table.
    const DWORD pairs[] = {213, 6301, 211, 6301, 0, 0};
    const UINT commands[] = {HELP_WM_HELP, HELP_CONTEXTMENU};
    const HWND windows[] = {list, GetDlgItem(dialog, 211)};
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i], requests[i].window);
        EXPECT_EQ(commands[i], requests[i].command);
        EXPECT_EQ(0, std::memcmp(pairs, reinterpret_cast<const DWORD*>(requests[i].data), sizeof(pairs)));
    }
    DestroyWindow(dialog);

    // The fax card of model 54 is not the printer's to report.
    LPSTR family = m_uiData->ppd->prtFamilyId;
    // Only the pointer is exchanged, and the record's own is put back at the end, so that the
    // literal is not left in data TearDown frees.
    m_uiData->ppd->prtFamilyId = const_cast<LPSTR>("54");
    dialog = Open();
    ASSERT_NE(nullptr, dialog);
    TRows withoutFax = kReport;
    // Row 9 counted from zero is "Fax Card": four rows on the printer, a blank one, the section
    // heading, then memory, flash memory and hard disk. A row added above it in kReport moves this
    // index.
    withoutFax.erase(withoutFax.begin() + 9);
    EXPECT_EQ(withoutFax, ListRows(GetDlgItem(dialog, 213)));
    DestroyWindow(dialog);
    m_uiData->ppd->prtFamilyId = family;
}

// Each way out ends with the result of the question: 1 when the printer
// answered, 0 when it did not, and then nothing is stored or changed.
TEST_F(BidiUpdateDialog, EndsWithWhetherThePrinterAnsweredAndASilentOneChangesNothing)
{
    // One way of closing the dialog and the result expected from it. The message and command are
    // what CloseOnceUp posts.
    struct TCloseCase {
        const char* label;
        const char* profile;   // null: no profile, the call fails
        UINT message;
        WPARAM command;
        INT_PTR result;
    };
    // The silent printer's profile still holds a bin name and a duplex unit, so a dialog that used
    // the data without looking at whether the printer answered would store "Reports" and change
    // the options.
    const TCloseCase cases[] = {
        {"OK after an answer", kProfile, WM_COMMAND, IDOK, 1},
        {"Cancel after an answer", kProfile, WM_COMMAND, IDCANCEL, 1},
        {"closed after an answer", kProfile, WM_CLOSE, 0, 1},
        {"a printer that does not answer", "answered\t0\nbin\t7211\tA\tReports\nduplex\t1\n", WM_COMMAND, IDOK, 0},
        {"a module that fails the call", nullptr, WM_CLOSE, 0, 0},
    };
    HANDLE printer = m_attached.Printer();
    const PRINTERDATA before = m_uiData->printerData;
    for (const TCloseCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The profile is a file that lasts from case to case; the case with a null profile depends
        // on its being gone.
        std::filesystem::remove(QvMachineDir() + "/kqdrvbj-profile.txt");
        if (c.profile)
            DriverPackage::SetPrinterProfile(c.profile);
        // An earlier case has stored this name, and the check for a silent printer only means
        // something if it is missing beforehand. In the first case there may be nothing to delete,
        // so the result is not looked at.
        DeletePrinterDataA(printer, const_cast<LPSTR>("UserMailboxName_1"));
        // Undoes the options an answering case has switched, so that each case starts from the
        // same data.
        m_uiData->printerData = before;
        EXPECT_EQ(c.result, RunClosedBy(c.message, c.command));
        // The answering cases are here for their result only; what they store is checked in the
        // test above.
        if (c.result)
            continue;
        EXPECT_EQ("The printer did not answer. Nothing was changed.", g_status);
        EXPECT_EQ(TRows{}, g_rows);
        EXPECT_EQ(u"", StoredName(printer, "UserMailboxName_1"));
        // Compares the whole PRINTERDATA, so not one selection may have moved.
        EXPECT_EQ(0, std::memcmp(&before, &m_uiData->printerData, sizeof(before)));
    }
}

// The icon cycles every 200 ms through the frames of the driver's maker
// and of the question's outcome, starting from the first.
TEST_F(BidiUpdateDialog, AnimatesTheIconsOfTheMakerAndTheOutcomeOnTheClock)
{
    // The icons of a case are consecutive resources: first is the id of the frame shown at the
    // start, frames the number in the cycle.
    struct TAnimationCase {
        const char* label;
        const char16_t* driver;   // null: the package's own
        bool answered;
        WORD first;
        WORD frames;
    };
    const TAnimationCase cases[] = {
        {"the maker's printer answering", nullptr, true, 1010, 7},
        {"the maker's printer silent", nullptr, false, 1020, 3},
        {"another maker's printer answering", u"Lexi PS", true, 1050, 7},
        {"another maker's printer silent", u"Lexi PS", false, 1070, 3},
    };
    // The name is replaced by a literal in some cases, so the record's own pointer is kept and put
    // back after the loop.
    LPWSTR ownDriver = m_uiData->driverName;
    QvUiAdvanceClock(0);
    for (const TAnimationCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(QvMachineDir() + "/kqdrvbj-profile.txt");
        if (c.answered)
            DriverPackage::SetPrinterProfile(kProfile);
        // The driver's name alone decides the maker here: the same printer and profile show icons
        // from 1010 under its own name and from 1050 under the other.
        m_uiData->driverName = c.driver ? const_cast<LPWSTR>(c.driver) : ownDriver;
        HWND dialog = Open();
        ASSERT_NE(nullptr, dialog);
        HWND icon = GetDlgItem(dialog, 212);
        EXPECT_EQ(LanguageIcon(c.first), HICON(SendMessageA(icon, STM_GETICON, 0, 0)));
        // One millisecond short of the period, so the first icon must still be there. The loop's
        // first step adds the missing millisecond, and later steps add a full 200.
        QvUiAdvanceClock(199);
        QvUiPumpUntilIdle();
        EXPECT_EQ(LanguageIcon(c.first), HICON(SendMessageA(icon, STM_GETICON, 0, 0))) << "not yet";
        for (WORD step = 1; step <= c.frames; ++step) {
            SCOPED_TRACE(step);
            QvUiAdvanceClock(step == 1 ? 1 : 200);
            QvUiPumpUntilIdle();
            // The remainder wraps the cycle: with 7 frames from 1010, step 6 shows 1016 and step 7
            // shows 1010 again.
            EXPECT_EQ(LanguageIcon(WORD(c.first + step % c.frames)), HICON(SendMessageA(icon, STM_GETICON, 0, 0)));
        }
        // Closing stops the animation.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        // The window is still there after OK, so its icon can be read. The 400 ms that follow are
        // two periods, and two steps cannot bring a cycle of 3 or 7 frames back to the same icon,
        // so a running animation would show.
        const HICON last = HICON(SendMessageA(icon, STM_GETICON, 0, 0));
        QvUiAdvanceClock(400);
        QvUiPumpUntilIdle();
        EXPECT_EQ(last, HICON(SendMessageA(icon, STM_GETICON, 0, 0)));
        DestroyWindow(dialog);
    }
    m_uiData->driverName = ownDriver;
}

// The printer's access list: administrators manage it, the account may
// administer and print but has none of the standard rights, so that the
// printer opens for administering and not for all access.
std::vector<BYTE> AdministeredBy(const char* account)
{
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidLength = sizeof(sid);
    char domain[256] = {};
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    {
        CAsAccount as(account);
        // Looked up while running as that account; the extra scope ends this before the rest of
        // the list is built.
        EXPECT_TRUE(LookupAccountNameA(nullptr, account, sid, &sidLength, domain, &domainLength, &use));
    }
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                         0, &admins));
    BYTE aclBuffer[512];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION);
    AddAccessAllowedAce(acl, ACL_REVISION, PRINTER_ALL_ACCESS, admins);
    // Administer and use, but none of the standard rights that PRINTER_ALL_ACCESS includes, so a
    // request for all access is refused while one for administering succeeds.
    AddAccessAllowedAce(acl, ACL_REVISION, PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE, sid);
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
    DWORD length = 0;
    // The first call only asks for the size and is expected to fail, so its result is not checked;
    // the second fills the buffer.
    MakeSelfRelativeSD(&absolute, nullptr, &length);
    std::vector<BYTE> descriptor(length);
    EXPECT_TRUE(MakeSelfRelativeSD(&absolute, descriptor.data(), &length));
    // The access list holds its own copy of the SID, and the self-relative descriptor holds copies
    // of everything, so nothing returned points into this function's locals.
    FreeSid(admins);
    return descriptor;
}

// The update opens the printer for administering, which storing the names
// needs; an account the printer refuses that stores them through the
// sheet's own handle, and one that may administer but has not all access
// through the handle it opened, its sheet's handle being for printing only.
TEST_F(BidiUpdateDialog, OpensThePrinterForAdministeringElseUsesTheSheetsHandle)
{
    DriverPackage::SetPrinterProfile(kProfile);
    struct TRightsCase {
        const char* label;
        bool administers;
    };
    // Opened by the fixture before any change of account. It sets up and checks both cases, and in
    // the refused case it is also the sheet's handle the names go through.
    HANDLE own = m_attached.Printer();
    // The refused case has to come first, because the access list set for the second one stays on
    // the printer.
    for (const TRightsCase& c : {TRightsCase{"refused: the sheet's handle", false},
                                 TRightsCase{"administering without all access", true}}) {
        SCOPED_TRACE(c.label);
        // Removes the name an earlier round stored, so that finding it at the end proves this
        // round wrote it.
        DeletePrinterDataA(own, const_cast<LPSTR>("UserMailboxName_1"));
        if (c.administers) {
            std::vector<BYTE> descriptor = AdministeredBy("alice");
            PRINTER_INFO_3 security = {descriptor.data()};
            // Done before the change of account, as alice may not yet administer the printer.
            ASSERT_TRUE(SetPrinterA(own, 3, reinterpret_cast<LPBYTE>(&security), 0)) << GetLastError();
        }
        {
            CAsAccount alice("alice");
            PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
            HANDLE refused = nullptr;
            // Checks the ground both cases stand on: alice never gets all access. In the second
            // case a dialog asking for that much would be refused, so only asking for
            // administering can work.
            ASSERT_FALSE(OpenPrinterA(const_cast<LPSTR>(kPrinterName), &refused, &all));
            HANDLE sheet = nullptr;
            PRINTER_DEFAULTSA use = {nullptr, nullptr, PRINTER_ACCESS_USE};
            if (c.administers) {
                ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrinterName), &sheet, &use)) << GetLastError();
                // This handle has the right to print only, so the name can be stored only if the
                // dialog opens a handle of its own.
                m_uiData->printer = sheet;
            }
            EXPECT_EQ(1, RunClosedBy(WM_COMMAND, IDOK));
            // The fixture's handle goes back into the record before the sheet's is closed, so that
            // the record does not keep a closed handle.
            m_uiData->printer = own;
            if (sheet)
                ClosePrinter(sheet);
        }
        EXPECT_EQ(u"Reports", StoredName(own, "UserMailboxName_1"));
    }
}

// Stands in for the property sheet's window: what the page sends its parent gets the default
// answer.
LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The device options page's update now runs the dialog on the sheet's
// data; what it stores is what the sheet applies to the printer.
TEST_F(BidiUpdateDialog, TheDevicePagesUpdateNowChangesTheOptionsTheSheetApplies)
{
    DriverPackage::SetPrinterProfile(kProfile);
    m_uiData->mayChange = 1;
    WNDCLASSA sheetClass = {};
    sheetClass.lpszClassName = "QvBidiSheet";
    sheetClass.lpfnWndProc = SheetProcedure;
    ASSERT_TRUE(RegisterClassA(&sheetClass));
    HWND sheet = CreateWindowExA(0, "QvBidiSheet", "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, sheet);
    PROPSHEETPAGEW sheetPage = {};
    sheetPage.dwSize = sizeof(sheetPage);
    // A page gets its PROPSHEETPAGE when it is initialized and finds the sheet data in lParam, so
    // the data is wrapped the way a real sheet hands it over.
    sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
    HWND page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_DEVICE_OPTIONS), sheet, fnOptionsDlg,
                                   reinterpret_cast<LPARAM>(&sheetPage));
    ASSERT_NE(nullptr, page);
    // Activates the page as the sheet would before the button is tried. With mayChange set, Update
    // now has to be enabled.
    PSHNOTIFY activate = {{sheet, 0, UINT(PSN_SETACTIVE)}, 0};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate));
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_DEVICE_UPDATE_NOW)));
    // Drops what opening the page may have written, so that the check after the click sees only
    // the update's own calls.
    TakeBidiCalls();

    // The update dialog ended with OK once it is up, from inside its modal loop.
    CModalAnswer press;
    press.Arm([](HWND dialog) {
        // The dialog is recognized by its list, and the command goes to the list's parent. If
        // there is no such list, nothing is posted.
        if (HWND list = QvUiFind(dialog, 213, "SysListView32", nullptr))
            PostMessageA(GetParent(list), WM_COMMAND, IDOK, 0);
    });
    // Returns only once the update dialog has closed, so the answer has to be armed before it.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_UPDATE_NOW, BN_CLICKED), 0);
    EXPECT_EQ((std::vector<std::string>{"GetDrvNPAData\tHallvik Bidi\tLPT1:\t1022\t2", "cursor\twait"}),
              TakeBidiCalls());
    PSHNOTIFY apply = {{sheet, 0, UINT(PSN_APPLY)}, 1};
    // PSN_APPLY with lParam 1 is what a sheet sends for OK; the page has to record the change in
    // saved.
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    DestroyWindow(sheet);
    UnregisterClassA("QvBidiSheet", nullptr);
    // The printer's sheet stores its printer data once applied.
    ASSERT_EQ(1u, m_uiData->saved);
    // The test does the sheet's part of storing here, and the flag limits it to the printer data.
    ASSERT_TRUE(SaveEnvironment(m_attached.Printer(), nullptr, &m_uiData->devMode, &m_uiData->printerData,
                                m_uiData->ppd, ENV_PRINTERDATA_CHANGED));

    // Read back from the printer into a second record, because m_uiData would show the new options
    // even if nothing had been stored. This record is freed separately.
    UiData* stored = FillUiData(m_attached.Printer(), nullptr);
    ASSERT_NE(nullptr, stored);
    struct TStoredCase {
        const char* feature;
        int option;
    };
    // Positions in the PPD again: *LowerTray lists 250, 500 and False, so 500 sheets is 1.
    // *OutputBins 2 and *LeftCartridge 2 are each second in their lists. Tray5, which the printer
    // does not report, stays at False, also 1.
    for (const TStoredCase& c : {TStoredCase{"Duplexer", 0}, TStoredCase{"LowerTray", 1}, TStoredCase{"Tray5", 1},
                                 TStoredCase{"OutputBins", 1}, TStoredCase{"LeftCartridge", 1}}) {
        SCOPED_TRACE(c.feature);
        const int index = InstallableIndex(stored, c.feature);
        ASSERT_LE(0, index);
        EXPECT_EQ(c.option, stored->printerData.features[index]);
    }
    FreeUiData(stored);
}

} // namespace
