// The personal profiles page as its sheet drives it: a recording parent
// stands for the sheet, on the package's template, a printer of the
// package's driver and the profile utility's stand-in in the driver
// directory's version folder. The page is made again within a case where a
// row needs the utility found or the settings recognised afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"
#include "testing/DriverPackage.h"
#include "ui/DevModeServices.h"
#include "ui/InstalledConfig.h"
#include "ui/JobAccessors.h"
#include "ui/ModuleInit.h"
#include "ui/ProfileRequests.h"
#include "ui/ProfilesPage.h"
#include "ui/PropSheetServices.h"
#include "ui/PsDevMode.h"
#include "ui/UiData.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*ColorDevice: False
*NickName: "Hallvik Profiles"
*LanguageLevel: "3"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize [612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true /Tumble false>>setpagedevice"
*CloseUI: *Duplex
)";

const char kPrinterName[] = "Hallvik Profiles";
const char kUnknown[] = "Unknown profile";
const char kFactory[] = "Factory settings";
const char kInstalled[] = "Installed settings";
const char kInvalidName[] =
    "A profile name may not be empty, hold a double quote, begin or end with a space, or be Unknown profile.";
const char kOutOfStep[] =
    "The selected profile Office is not the one the current settings come from. Stay on this page to load it?";

std::vector<std::string> g_heard;

LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_CHANGED)
        g_heard.push_back("changed");
    else if (message == PSM_UNCHANGED)
        g_heard.push_back("unchanged");
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<std::string> TakeBoxTexts()
{
    std::vector<std::string> texts;
    for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
        texts.push_back(box.text);
    return texts;
}

std::string DriverDirectory()
{
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        return std::string();
    return folder;
}

class CAsAccount
{
public:
    explicit CAsAccount(const char* account) { ::setenv("QUORVANE_USER", account, 1); }
    ~CAsAccount() { ::unsetenv("QUORVANE_USER"); }
    CAsAccount(const CAsAccount&) = delete;
    CAsAccount& operator=(const CAsAccount&) = delete;
};

// The next name dialog a call opens, answered from inside its modal loop:
// each name typed and OK pressed when it can be, the last one taken; kCancel
// as the last presses Cancel instead.
const char kCancel[] = "(cancel)";
class CNameAnswer
{
public:
    // With a picture's name, the dialog goes to the gallery once the last
    // name is typed.
    void Arm(std::vector<std::string> names, std::string picture = std::string())
    {
        m_names = std::move(names);
        m_picture = std::move(picture);
        m_seen.clear();
        m_modal.Arm([this](HWND dialog) { Answer(dialog); });
    }
    // What the dialog showed: its caption, the edit's first text, and per
    // name whether OK could be pressed.
    std::vector<std::string> Take()
    {
        QvUiPumpUntilIdle();
        std::vector<std::string> seen;
        seen.swap(m_seen);
        return seen;
    }

private:
    static std::string Text(HWND window)
    {
        char text[300] = {};
        GetWindowTextA(window, text, sizeof(text));
        return text;
    }

    void Answer(HWND dialog)
    {
        HWND edit = GetDlgItem(dialog, IDC_PROFILES_CREATE_NAME);
        if (!edit)
            edit = GetDlgItem(dialog, IDC_PROFILES_RENAME_NAME);
        m_seen.push_back(Text(dialog) + ": " + Text(edit));
        for (const std::string& name : m_names) {
            if (name == kCancel) {
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                break;
            }
            QvUiType(edit, name, TRUE);
            if (!m_picture.empty() && &name == &m_names.back())
                Snapshot(dialog);
            const bool enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
            m_seen.push_back(name + (enabled ? " ok" : " no ok"));
            if (enabled)
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }

    void Snapshot(HWND dialog)
    {
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        std::string error;
        EXPECT_TRUE(QvSnapshotWindow(dialog, (folder / m_picture).string(), error)) << error;
    }

    std::string m_picture;
    std::vector<std::string> m_names;
    std::vector<std::string> m_seen;
    CModalAnswer m_modal;
};

// The profiles page of a printer of the driver, made from its template
// with the printer's UiData under a recording sheet.
class CProfilesPage
{
public:
    CProfilesPage() : m_package("KQDRVPR.PPD", kPpd) {}
    ~CProfilesPage() { Close(); }

    // The printer, its UiData and the sheet; the utility in the version
    // folder given ("" for none).
    void Open(const char* utilityFolder = "3")
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        m_uiData->mayChange = 1;
        WNDCLASSA sheetClass = {};
        sheetClass.lpszClassName = "QvProfilesSheet";
        sheetClass.lpfnWndProc = SheetProcedure;
        ASSERT_TRUE(RegisterClassA(&sheetClass));
        m_registered = true;
        m_sheet = CreateWindowExA(0, "QvProfilesSheet", "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(nullptr, m_sheet);
        if (*utilityFolder) {
            ASSERT_TRUE(PlaceUtility(utilityFolder));
        }
        ASSERT_NO_FATAL_FAILURE(Remake());
    }

    static bool PlaceUtility(const std::string& folder)
    {
        return DriverPackage::PlaceConfigUtility(DriverDirectory() + "\\" + folder);
    }
    static void RemoveUtility(const std::string& folder)
    {
        const std::string path = DriverDirectory() + "\\" + folder + "\\KQDRVPU.DLL";
        std::error_code error;
        std::filesystem::remove(QvHostPath(path.c_str()), error);
    }

    // The page made again, as the sheet makes it when it opens.
    void Remake()
    {
        if (m_page)
            DestroyWindow(m_page);
        PROPSHEETPAGEW sheetPage = {};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
        m_page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_PROFILES), m_sheet, fnDrvProfilesDlg,
                                    reinterpret_cast<LPARAM>(&sheetPage));
        ASSERT_NE(nullptr, m_page);
        g_heard.clear();
        QvTakeMessageBoxes();
    }

    void Close()
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_registered)
            UnregisterClassA("QvProfilesSheet", nullptr);
        if (m_uiData)
            FreeUiData(m_uiData);
        if (m_attached.Printer())
            DeletePrinter(m_attached.Printer());
        m_attached.Release();
        m_sheet = m_page = nullptr;
        m_registered = false;
        m_uiData = nullptr;
        QvTakeMessageBoxes();
    }

    LONG_PTR Notify(UINT code, LPARAM lParam = 0)
    {
        SetWindowLongPtrA(m_page, DWLP_MSGRESULT, -7);
        PSHNOTIFY notify = {{m_sheet, 0, code}, lParam};
        SendMessageW(m_page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        return GetWindowLongPtrA(m_page, DWLP_MSGRESULT);
    }
    void Click(int id) { SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(Item(id))); }
    void Select(const std::string& name)
    {
        const auto names = Names();
        int index = -1;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                index = int(i);
        ASSERT_GE(index, 0) << name;
        SendMessageW(Item(IDC_PROFILES_LIST), LB_SETCURSEL, WPARAM(index), 0);
        SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(IDC_PROFILES_LIST, LBN_SELCHANGE), LPARAM(Item(IDC_PROFILES_LIST)));
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        HWND list = Item(IDC_PROFILES_LIST);
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[300] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        return names;
    }
    std::string SelectedName() const
    {
        const LRESULT index = SendMessageA(Item(IDC_PROFILES_LIST), LB_GETCURSEL, 0, 0);
        return index < 0 ? std::string("(none)") : Names()[size_t(index)];
    }
    std::string Loaded() const
    {
        char text[300] = {};
        GetWindowTextA(Item(IDC_PROFILES_LOADED), text, sizeof(text));
        return text;
    }
    // The five buttons enabled, as L S C R D or '-', and the default's letter.
    std::string Buttons() const
    {
        std::string state;
        const struct {
            int id;
            char letter;
        } buttons[] = {{IDC_PROFILES_LOAD, 'L'},
                       {IDC_PROFILES_SAVE, 'S'},
                       {IDC_PROFILES_CHANGE, 'C'},
                       {IDC_PROFILES_RENAME, 'R'},
                       {IDC_PROFILES_DELETE, 'D'}};
        for (const auto& button : buttons)
            state += IsWindowEnabled(Item(button.id)) ? button.letter : '-';
        const WORD defaultId = LOWORD(SendMessageA(m_page, DM_GETDEFID, 0, 0));
        return state + (defaultId == IDC_PROFILES_LOAD ? "/L" : defaultId == IDC_PROFILES_SAVE ? "/S" : "/?");
    }
    std::vector<std::string> TakeHeard()
    {
        std::vector<std::string> heard;
        heard.swap(g_heard);
        return heard;
    }
    // The utility's journal lines of one export.
    static std::vector<std::string> Calls(const std::string& exportName)
    {
        std::vector<std::string> calls;
        for (const std::string& line : DriverPackage::TakeConfigUtilityJournal())
            if (line.rfind(exportName + "\t", 0) == 0)
                calls.push_back(line);
        return calls;
    }

    // A profile saved through the page: the dialog answered with the name,
    // the maximum question answered by the utility.
    void SaveAs(const std::string& name)
    {
        CNameAnswer answer;
        answer.Arm({name});
        Click(IDC_PROFILES_SAVE);
        answer.Take();
    }

    HWND Item(int id) const { return GetDlgItem(m_page, id); }
    PSDEVMODE& DevMode() { return m_uiData->devMode; }

    DriverPackage m_package;
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    HWND m_page = nullptr;
    bool m_registered = false;
};

} // namespace

// Each state's buttons and default, and states outside 10 to 20 leaving
// the buttons as they were.
TEST(ProfilesPage, ButtonStatesTenToTwenty)
{
    CProfilesPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open());
    const struct {
        int state;
        const char* buttons;
    } states[] = {
        {9, "LSCRD/L"},   {10, "-S---/S"}, {11, "LS---/L"}, {12, "LSCRD/L"}, {13, "LS---/L"},
        {14, "LSCRD/L"},  {15, "-S---/S"}, {16, "-S-RD/S"}, {17, "-S---/S"}, {18, "-S-RD/S"},
        {19, "-----/S"},  {20, "L----/L"}, {21, "LSCRD/L"},
    };
    for (const auto& c : states) {
        EnableDisablePPButtons(page.m_page, 12);
        EnableDisablePPButtons(page.m_page, c.state);
        EXPECT_EQ(c.buttons, page.Buttons()) << c.state;
    }
}

// The utility only from the driver directory's folder of the system's
// version ("3" above version 4, "2" else), a newer system's "2" after it,
// never by a search; without it the built-in entries alone, with Load.
TEST(ProfilesPage, WithoutTheUtilityOnlyBuiltInEntriesAndLoad)
{
    CProfilesPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open());
    page.Notify(PSN_SETACTIVE);
    page.SaveAs("Office");
    ASSERT_EQ((std::vector<std::string>{kFactory, "Office"}), page.Names());
    CProfilesPage::RemoveUtility("3");
    const std::string searched = QvMachineDir() + "/search-path";
    std::filesystem::create_directories(searched);
    ::setenv("QUORVANE_LIB_PATH", searched.c_str(), 1);
    const struct {
        DWORD major;
        const char* folder; // of the driver directory; none: the search path
        bool found;
    } placements[] = {{10, "3", true}, {10, "2", true},  {10, "4", false}, {10, "", false},
                      {10, nullptr, false}, {5, "3", true}, {4, "2", true},  {4, "3", false}};
    for (const auto& c : placements) {
        const std::string folder = !c.folder ? QvWindowsPath(searched)
                                   : *c.folder ? DriverDirectory() + "\\" + c.folder
                                               : DriverDirectory();
        const char* file = c.folder ? "KQDRVPU.DLL" : "KQDRVPU.so";
        SCOPED_TRACE(std::to_string(c.major) + " " + folder);
        ASSERT_TRUE(QvSetSystemMajorVersion(c.major));
        ASSERT_TRUE(DriverPackage::PlaceConfigUtility(folder, file));
        page.DevMode().dm.dmCopies = 2;
        page.DevMode().profileKind = 0;
        ASSERT_NO_FATAL_FAILURE(page.Remake());
        page.Notify(PSN_SETACTIVE);
        page.Select(kFactory);
        if (c.found) {
            EXPECT_EQ((std::vector<std::string>{kFactory, "Office"}), page.Names());
            EXPECT_EQ("LS---/L", page.Buttons());
        } else {
            EXPECT_EQ(std::vector<std::string>{kFactory}, page.Names());
            EXPECT_EQ("L----/L", page.Buttons());
            EXPECT_FALSE(IsWindowEnabled(page.Item(IDC_PROFILES_WIZARD)));
            page.Click(IDC_PROFILES_LOAD);
            EXPECT_EQ(kFactory, page.Loaded());
            EXPECT_EQ("-----/S", page.Buttons()) << "the loaded built-in entry";
        }
        DestroyWindow(page.m_page);
        page.m_page = nullptr;
        EXPECT_FALSE(DriverPackage::ConfigUtilityLoaded()) << "freed with the page";
        std::error_code error;
        std::filesystem::remove(QvHostPath((folder + "\\" + file).c_str()), error);
    }
    ::unsetenv("QUORVANE_LIB_PATH");
    QvSetSystemMajorVersion(10);
}

// The settings the page opens on, recognised as a built-in entry by all
// their bytes, and not when the switches or a setting differ.
TEST(ProfilesPage, RecognisesTheBuiltInSettings)
{
    CProfilesPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open(""));
    PSDEVMODE defaults = {};
    ASSERT_TRUE(SetDefaultDevMode(&defaults, page.m_uiData->printerName, page.m_uiData->ppd, IsMetricCountry(TRUE)));
    defaults.userKey = page.DevMode().userKey;
    const struct {
        const char* name;
        std::function<void(CProfilesPage&)> setup;
        DWORD mayChange;
        const char* loaded;
    } cases[] = {
        {"the driver's defaults", nullptr, 1, kFactory},
        {"no selection stands for the first option",
         [](CProfilesPage& p) { p.DevMode().features[1] = 0xFF; }, 1, kFactory},
        {"the summary switched on", [](CProfilesPage& p) { setJobSummary(p.m_uiData, 1); }, 1, kUnknown},
        {"the summary switched on, for a user who may not change them",
         [](CProfilesPage& p) { setJobSummary(p.m_uiData, 1); }, 0, kFactory},
        {"another number of copies", [](CProfilesPage& p) { p.DevMode().dm.dmCopies = 4; }, 1, kUnknown},
        {"the installed defaults",
         [](CProfilesPage& p) {
             p.DevMode().dm.dmCopies = 3;
             WriteDocSettingDCDForPerProf(p.m_attached.Printer(), &p.DevMode(), &p.m_uiData->printerData);
         },
         1, kInstalled},
    };
    for (const auto& c : cases) {
        setJobSummary(page.m_uiData, 0);
        page.DevMode() = defaults;
        if (c.setup)
            c.setup(page);
        page.m_uiData->mayChange = c.mayChange;
        ASSERT_NO_FATAL_FAILURE(page.Remake());
        page.Notify(PSN_SETACTIVE);
        EXPECT_EQ(c.loaded, page.Loaded()) << c.name;
        EXPECT_EQ(c.loaded == std::string(kUnknown) ? "(none)" : c.loaded, page.SelectedName()) << c.name;
        DeletePrinterDataA(page.m_attached.Printer(), const_cast<LPSTR>("DCD_InstalledDocDefaults"));
    }
}

// One user's session: saving with the names refused and the name taken,
// the maximum, another page's change, the out-of-step question, change,
// rename, load and delete, the wizard, and the page for a person.
TEST(ProfilesPage, SheetSessionKeepsTheUsersProfiles)
{
    CProfilesPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open());
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    EXPECT_EQ(std::vector<std::string>{kFactory}, page.Names());
    EXPECT_EQ(kFactory, page.Loaded());
    EXPECT_EQ("-S---/S", page.Buttons()) << "the loaded built-in entry";

    // The names refused, then one taken; OK waits for a name.
    CNameAnswer answer;
    answer.Arm({"", "Say \"hi\"", " Office", "Office ", "unknown PROFILE", "Office"}, "profiles-save.png");
    page.Click(IDC_PROFILES_SAVE);
    EXPECT_EQ((std::vector<std::string>{"Save profile: ", " no ok", "Say \"hi\" ok", " Office ok", "Office  ok",
                                        "unknown PROFILE ok", "Office ok"}),
              answer.Take());
    EXPECT_EQ((std::vector<std::string>(4, kInvalidName)), TakeBoxTexts());
    EXPECT_EQ((std::vector<std::string>{kFactory, "Office"}), page.Names());
    EXPECT_EQ("Office", page.Loaded());
    EXPECT_EQ("Office", page.SelectedName());
    EXPECT_EQ("-S-RD/S", page.Buttons()) << "an administrator's loaded profile";
    const auto writes = CProfilesPage::Calls("WritePerProfile");
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ("WritePerProfile\tHallvik Profiles\tHallvik PS\tOffice\t9\t380\t1.0",
              writes[0].substr(0, writes[0].rfind('\t')));
    EXPECT_EQ((std::vector<std::string>{"changed"}), page.TakeHeard());
    EXPECT_EQ(9u, page.DevMode().profileKind);

    // A name of another case is the same name.
    answer.Arm({"OFFICE", kCancel});
    page.Click(IDC_PROFILES_SAVE);
    answer.Take();
    EXPECT_EQ(std::vector<std::string>{"A profile named OFFICE exists already."}, TakeBoxTexts());

    // The maximum refuses before the dialog.
    DriverPackage::SetConfigUtilitySwitches("max-profiles 1\n");
    answer.Arm({"Second", kCancel});
    page.Click(IDC_PROFILES_SAVE);
    EXPECT_TRUE(answer.Take().empty()) << "no dialog";
    EXPECT_EQ(std::vector<std::string>{"No further shared profile can be created for this printer."},
              TakeBoxTexts());
    EXPECT_EQ((std::vector<std::string>{kFactory, "Office"}), page.Names());
    DriverPackage::SetConfigUtilitySwitches("");

    // A setting changed on another page: the page shows no profile.
    page.DevMode().dm.dmCopies = 5;
    HlvPropSheet_Changed(page.m_page, page.m_uiData);
    page.Notify(PSN_SETACTIVE);
    EXPECT_EQ(kUnknown, page.Loaded());
    EXPECT_EQ("(none)", page.SelectedName());
    EXPECT_EQ("-S---/S", page.Buttons());

    // The selected profile is not the loaded one: No once, and the question
    // is not asked again while the page stays active; Yes keeps the page.
    page.Select("Office");
    EXPECT_EQ("LSCRD/L", page.Buttons());
    QvScriptMessageBox(IDNO);
    EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
    EXPECT_EQ(std::vector<std::string>{kOutOfStep}, TakeBoxTexts());
    EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
    EXPECT_TRUE(TakeBoxTexts().empty());
    page.Notify(PSN_SETACTIVE);
    page.Select("Office");
    QvScriptMessageBox(IDYES);
    EXPECT_EQ(TRUE, page.Notify(PSN_KILLACTIVE));
    QvScriptMessageBox(IDYES);
    EXPECT_EQ(PSNRET_INVALID_NOCHANGEPAGE, page.Notify(PSN_APPLY, 1));
    TakeBoxTexts();

    // The profile changed to the current settings, then loaded after the
    // driver's defaults.
    QvScriptMessageBox(IDYES);
    page.Click(IDC_PROFILES_CHANGE);
    EXPECT_EQ(std::vector<std::string>{"Replace the settings of the profile Office with the current settings?"},
              TakeBoxTexts());
    EXPECT_EQ("Office", page.Loaded());
    setJobSummary(page.m_uiData, 1);
    page.Select(kFactory);
    page.Click(IDC_PROFILES_LOAD);
    EXPECT_EQ(1, page.DevMode().dm.dmCopies);
    EXPECT_EQ(kFactory, page.Loaded());
    EXPECT_EQ(0, getJobSummary(page.m_uiData)) << "the driver's default";
    // The sheet's Cancel writes the driver's defaults of the switches again.
    setJobSummary(page.m_uiData, 1);
    page.Notify(PSN_RESET);
    EXPECT_EQ(0, getJobSummary(page.m_uiData));
    page.DevMode().watermarkFirstShared = 1;
    page.Select("Office");
    page.Click(IDC_PROFILES_LOAD);
    EXPECT_EQ(5, page.DevMode().dm.dmCopies);
    EXPECT_EQ("Office", page.Loaded());
    EXPECT_EQ(0u, page.DevMode().watermarkFirstShared) << "no shared simple texts on this printer";
    EXPECT_EQ(0, page.Notify(PSN_KILLACTIVE));
    EXPECT_EQ(PSNRET_NOERROR, page.Notify(PSN_APPLY, 1));

    // Renamed: OK only for another name; the profile keeps what it was.
    answer.Arm({"office", "Office 2"}, "profiles-rename.png");
    page.Click(IDC_PROFILES_RENAME);
    EXPECT_EQ((std::vector<std::string>{"Rename profile: Office", "office no ok", "Office 2 ok"}), answer.Take());
    EXPECT_EQ((std::vector<std::string>{kFactory, "Office 2"}), page.Names());
    EXPECT_EQ("Office 2", page.Loaded());
    const auto renames = CProfilesPage::Calls("ChangePerProf");
    ASSERT_EQ(1u, renames.size());
    EXPECT_EQ("ChangePerProf\tHallvik Profiles\t9\t11388\tOffice 2\tOffice 2\t0", renames[0]);

    // The wizard with the settings.
    page.Click(IDC_PROFILES_WIZARD);
    const auto wizard = CProfilesPage::Calls("DrvProfileWizard");
    ASSERT_EQ(1u, wizard.size());
    EXPECT_EQ("\t2\t1804", wizard[0].substr(wizard[0].size() - 7));

    // A user who is no administrator: a profile of the user's own, and the
    // administrator's to load only.
    {
        CAsAccount alice("alice");
        page.Notify(PSN_SETACTIVE);
        page.SaveAs("Mine");
        EXPECT_EQ("-S-RD/S", page.Buttons()) << "the user's own loaded profile";
        EXPECT_EQ(10u, page.DevMode().profileKind);
        page.Select("Office 2");
        EXPECT_EQ("LS---/L", page.Buttons());
        page.Click(IDC_PROFILES_LOAD);
        EXPECT_EQ("Office 2", page.Loaded());
        EXPECT_EQ("-S---/S", page.Buttons());
        page.Select("Mine");
        EXPECT_EQ("LSCRD/L", page.Buttons());
        page.Select("Office 2");
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        ShowWindow(page.m_page, SW_SHOW);
        std::string error;
        EXPECT_TRUE(QvSnapshotWindow(page.m_page, (folder / "profiles-page.png").string(), error)) << error;
    }
    page.Notify(PSN_SETACTIVE);
    page.Select("Office 2");

    // Deleted after the confirmation.
    QvScriptMessageBox(IDNO);
    page.Click(IDC_PROFILES_DELETE);
    EXPECT_EQ(std::vector<std::string>{"Delete the profile Office 2?"}, TakeBoxTexts());
    EXPECT_EQ(3u, page.Names().size());
    QvScriptMessageBox(IDYES);
    page.Click(IDC_PROFILES_DELETE);
    TakeBoxTexts();
    EXPECT_EQ((std::vector<std::string>{kFactory, "Mine"}), page.Names());
    EXPECT_EQ(kUnknown, page.Loaded());
}

// What the utility answers: its error codes told by their texts or with
// the number, a block size past the bound, and descriptions that are no
// profile's left off the list.
TEST(ProfilesPage, TheUtilitysAnswersAreCheckedAndItsErrorsTold)
{
    CProfilesPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open());
    page.Notify(PSN_SETACTIVE);
    page.SaveAs("Office");
    page.DevMode().dm.dmCopies = 7;
    const char kTakenOff[] = "The profile could not be loaded and is taken off the list.";
    const struct {
        const char* switches;
        int button;
        int confirm;
        std::vector<std::string> boxes;
        std::vector<std::string> names;
    } cases[] = {
        {"error GetPerProf 5", IDC_PROFILES_LOAD, 0, {"You may not use this profile.", kTakenOff}, {kFactory}},
        {"error GetPerProf 99", IDC_PROFILES_LOAD, 0, {"The profile could not be read (error 99).", kTakenOff},
         {kFactory}},
        {"profile-size 16777217", IDC_PROFILES_LOAD, 0, {kTakenOff}, {kFactory}},
        {"error DeletePerProf 99", IDC_PROFILES_DELETE, IDYES,
         {"Delete the profile Office?", "The profile could not be deleted (error 99)."}, {kFactory, "Office"}},
        {"error ChangePerProf 7", IDC_PROFILES_CHANGE, IDYES,
         {"Replace the settings of the profile Office with the current settings?",
          "The profile could not be changed (error 7)."},
         {kFactory, "Office"}},
        {"error WritePerProfile 30", IDC_PROFILES_SAVE, 0, {"The profile could not be read."}, {kFactory, "Office"}},
        {"error WritePerProfile 26", IDC_PROFILES_SAVE, 0,
         {"No further shared profile can be created for this printer."}, {kFactory, "Office"}},
        {"error WritePerProfile 2", IDC_PROFILES_SAVE, 0, {}, {kFactory, "Office"}},
        {"error WritePerProfile 99", IDC_PROFILES_SAVE, 0, {"The profile could not be saved (error 99)."},
         {kFactory, "Office"}},
        {"bad-description short", 0, 0, {}, {kFactory, "Office"}},
        {"bad-description unended", 0, 0, {}, {kFactory, "Office"}},
        {"bad-description unnamed", 0, 0, {}, {kFactory, "Office"}},
        {"bad-description factory", 0, 0, {}, {kFactory, "Office"}},
    };
    for (const auto& c : cases) {
        DriverPackage::SetConfigUtilitySwitches(std::string(c.switches) + "\n");
        page.Notify(PSN_SETACTIVE);
        page.Select("Office");
        CNameAnswer answer;
        if (c.button == IDC_PROFILES_SAVE)
            answer.Arm({"Second"});
        if (c.confirm)
            QvScriptMessageBox(c.confirm);
        if (c.button)
            page.Click(c.button);
        answer.Take();
        EXPECT_EQ(c.boxes, TakeBoxTexts()) << c.switches;
        EXPECT_EQ(c.names, page.Names()) << c.switches;
        EXPECT_EQ(7, page.DevMode().dm.dmCopies) << c.switches;
        DriverPackage::SetConfigUtilitySwitches("");
    }
    // A rename the utility refuses keeps the old name.
    DriverPackage::SetConfigUtilitySwitches("error ChangePerProf 7\n");
    page.Notify(PSN_SETACTIVE);
    page.Select("Office");
    CNameAnswer answer;
    answer.Arm({"Home"});
    page.Click(IDC_PROFILES_RENAME);
    answer.Take();
    EXPECT_EQ(std::vector<std::string>{"The profile could not be renamed (error 7)."}, TakeBoxTexts());
    EXPECT_EQ((std::vector<std::string>{kFactory, "Office"}), page.Names());
}

// A profile saved on the page is one the common-UI requests load and
// delete, and one they save is listed on the page.
TEST(ProfilesPage, TheCommonUiRequestsShareTheProfiles)
{
    CProfilesPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open());
    // The requests take the utility from the folder of their own rule.
    ASSERT_TRUE(CProfilesPage::PlaceUtility("2"));
    page.Notify(PSN_SETACTIVE);
    page.DevMode().dm.dmCopies = 3;
    page.SaveAs("Office");
    DWORD id[PERPROF_ID_WORDS];
    std::memcpy(id, page.DevMode().profileId, sizeof(id));
    page.DevMode().dm.dmCopies = 1;
    EXPECT_TRUE(LoadProfile(page.m_uiData, u"Office", u"admin", id, PP_ADMINISTRATOR));
    EXPECT_EQ(3, page.DevMode().dm.dmCopies);

    page.DevMode().dm.dmCopies = 6;
    EXPECT_TRUE(SaveProfile(page.m_uiData, u"Shared", nullptr));
    page.Notify(PSN_SETACTIVE);
    EXPECT_EQ((std::vector<std::string>{kFactory, "Office", "Shared"}), page.Names());
    page.DevMode().dm.dmCopies = 1;
    page.Select("Shared");
    page.Click(IDC_PROFILES_LOAD);
    EXPECT_EQ(6, page.DevMode().dm.dmCopies);
    EXPECT_EQ("Shared", page.Loaded());

    EXPECT_TRUE(DeleteProfile(page.m_uiData, u"Office", id, PP_ADMINISTRATOR));
    page.Notify(PSN_SETACTIVE);
    EXPECT_EQ((std::vector<std::string>{kFactory, "Shared"}), page.Names());
}
