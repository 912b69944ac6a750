// The web address dialog over a printer of the package's driver: the
// configuration file of the manufacturer's web access key shown, typed or
// browsed, and written only when the user changed it and pressed OK, each
// dialog with its own path and change.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ConflictsAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/registry/WinReg.h"
#include "platform/shell/CommDlg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"
#include "ui/UrlDialog.h"

namespace {

// Runs the web address dialog on a printer installed from this small description and compares the
// registry before and after. The printer's Manufacturer data chooses the service key, whose
// ConfigurationFile value fills the edit and receives the path on OK. Run drives one modal dialog
// through an answer armed beforehand; the second test opens modeless ones, so that two can exist
// at once. Whether OK wrote anything is told by changing the stored path while the dialog is open:
// the foreign path survives only when the dialog did not write.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Web Address"
*LanguageLevel: "3"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
)";
const char kStored[] = "C:\\Web\\acme.ini";
// Put in the registry while a dialog is open. Finding it after OK means the dialog wrote nothing;
// finding the path the dialog showed means it did.
const char kBehind[] = "C:\\Web\\other.ini";
// Angle brackets cannot occur in a Windows file name, so these two answers are never mistaken for
// a stored path, and a failure tells a missing key from a missing value.
const char kNoKey[] = "<no key>";
const char kNoValue[] = "<no value>";

std::string ServiceKey(const char* service)
{
    // For "Acme" this is SOFTWARE\Hallvik\Web_Access\Acme.
    return std::string("SOFTWARE\\Hallvik\\Web_Access\\") + service;
}

// The service's key with its configuration file, as the installer leaves it.
void StoreConfigurationFile(const char* service, const char* path)
{
    HKEY key = nullptr;
    // Creates the key or opens the one there, so a test can call this again to reset the path. A
    // failed assertion leaves only this function, which is why callers wrap it where they must
    // stop as well.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, ServiceKey(service).c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The size counts the terminator: 15 characters of kStored make 16 bytes.
    RegSetValueExA(key, "ConfigurationFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                   DWORD(std::strlen(path) + 1));
    RegCloseKey(key);
}

std::string ConfigurationFile(const char* service)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ServiceKey(service).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kNoKey;
    // The buffer is zeroed and the size given is one byte short of it, so the text is terminated
    // even if the stored value is not.
    char path[600] = {};
    DWORD type = 0, size = sizeof(path) - 1;
    const LONG read = RegQueryValueExA(key, "ConfigurationFile", nullptr, &type, reinterpret_cast<LPBYTE>(path), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(path) : kNoValue;
}

std::string EditText(HWND dialog)
{
    // Stays empty when the edit is, and holds at most 599 characters.
    char text[600] = {};
    GetDlgItemTextA(dialog, IDC_WEB_ADDRESS_PATH, text, sizeof(text));
    return text;
}

class WebAddressDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The package is installed by its member's constructor, before SetUp runs, so only the
        // outcome is checked here. Each step below needs the one before: the printer comes from
        // the package and the UI data from the printer.
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, "Hallvik Web Address"));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // Never shown; it only serves as the owner of the dialogs.
        m_owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_owner);
        // Drops boxes recorded earlier, so the later check for none speaks of this test alone.
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        // SetUp may have stopped halfway, hence the null checks. The UI data is freed before the
        // printer it was filled from is released.
        if (m_owner)
            DestroyWindow(m_owner);
        if (m_uiData)
            FreeUiData(m_uiData);
        m_attached.Release();
        // Clears file dialog records that a test left untaken, so they do not reach the next one.
        QvTakeFileDialogs();
    }

    void SetManufacturer(const char16_t* manufacturer)
    {
        if (!manufacturer) {
            // The result is ignored because the value may not be there to delete.
            DeletePrinterDataW(m_attached.Printer(), u"Manufacturer");
            return;
        }
        // The copy gives the length; the size is in bytes with the terminator, so "Acme" is stored
        // as 10.
        const std::u16string text = manufacturer;
        ASSERT_EQ(DWORD(ERROR_SUCCESS),
                  SetPrinterDataW(m_attached.Printer(), u"Manufacturer", REG_SZ, (LPBYTE)text.c_str(),
                                  DWORD((text.size() + 1) * sizeof(char16_t))));
    }

    // The dialog run modally: steps does what the user does, then button
    // is pressed. What the edit showed when the dialog was up, and the result.
    INT_PTR Run(const std::function<void(HWND)>& steps, int button, std::string* shown = nullptr)
    {
        CConflictsAnswer answer;
        // Armed before the dialog is created, because the modal call below does not return until
        // the dialog has been closed.
        answer.Arm(button, [&](HWND dialog) {
            // Read before the steps run, so it is what the dialog loaded and not what the user
            // typed.
            if (shown)
                *shown = EditText(dialog);
            if (steps)
                steps(dialog);
        });
        const INT_PTR result = DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_WEB_ADDRESS), m_owner,
                                               fnURLDlg, reinterpret_cast<LPARAM>(m_uiData));
        // Confirms that the armed answer met a dialog, so the result is not taken for a button
        // press that never happened.
        EXPECT_TRUE(answer.Take().shown);
        return result;
    }

    // Declared before the attached printer, and so destroyed after it.
    DriverPackage m_package{"KQDRVPW.PPD", kPpd};
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_owner = nullptr;
};

void Type(HWND dialog, const char* text)
{
    // Types as a user would, so the edit reports the change to the dialog. A failed assertion
    // leaves only this helper.
    ASSERT_TRUE(QvUserType(GetDlgItem(dialog, IDC_WEB_ADDRESS_PATH), text));
}

void Browse(HWND dialog)
{
    ASSERT_TRUE(QvUiClick(GetDlgItem(dialog, IDC_WEB_ADDRESS_BROWSE)));
}

// Changes the stored path behind the open dialog's back: a dialog that
// writes on OK puts its own back.
void ChangeBehind(HWND)
{
    // Takes a window it does not use so that it can be passed to Run as the steps.
    StoreConfigurationFile("Acme", kBehind);
}

TEST_F(WebAddressDialog, ShowsTheStoredPathAndWritesItOnlyWhenChanged)
{
    const std::string picked = "C:\\Web\\picked.ini";
    const std::string pickedHost = QvHostPath(picked.c_str());
    std::filesystem::create_directories(std::filesystem::path(pickedHost).parent_path());
    // The file has to exist, as the dialog asks the file picker for existing files only. The
    // temporary stream closes at once, so the content is there before any browse.
    std::ofstream(pickedHost) << "[CONFIGURE]\nWEB_SUPPORT=1\n";

    struct TCase {
        const char* label;
        const char16_t* manufacturer;   // the printer data, null: none
        const char* service;            // the key read and written
        const char* stored;             // its value before, null: no key
        std::function<void(HWND)> steps;
        int button;
        // The edit's text before the steps.
        const char* shown;
        INT_PTR result;
        // The stored path once the dialog has closed, or one of the two markers.
        const char* after;
    };
    // The cases share one printer and one registry and run in this order, so each sets the
    // manufacturer and stored path it depends on. The Zeta case relies on no other case creating
    // that key: OK must neither create it nor show a message, and still closes with IDOK.
    const TCase cases[] = {
        {"OK without an edit writes nothing", u"Acme", "Acme", kStored,
         [](HWND dialog) {
             HWND edit = GetDlgItem(dialog, IDC_WEB_ADDRESS_PATH);
             EXPECT_EQ(edit, GetFocus());
             // Starting values that match neither expectation, so a message left unanswered fails.
             // The path is wholly selected, from 0 to 15, ready to be typed over.
             DWORD start = 1, end = 0;
             SendMessageA(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
             EXPECT_EQ(0u, start);
             EXPECT_EQ(DWORD(std::strlen(kStored)), end);
             // Without an edit OK must leave this other path alone; a needless write would put
             // kStored back.
             ChangeBehind(dialog);
         },
         IDOK, kStored, IDOK, kBehind},
        {"a typed path is written on OK", u"Acme", "Acme", kStored,
         [](HWND dialog) { Type(dialog, "C:\\Web\\typed.ini"); }, IDOK, kStored, IDOK, "C:\\Web\\typed.ini"},
        {"Cancel after an edit writes nothing", u"Acme", "Acme", kStored,
         [](HWND dialog) { Type(dialog, "C:\\Web\\typed.ini"); }, IDCANCEL, kStored, IDCANCEL, kStored},
        {"a browse puts the chosen file in the edit", u"Acme", "Acme", kStored,
         [&](HWND dialog) {
             // The answer is scripted first because the click opens the file dialog straight away.
             QvScriptFileDialog({picked});
             Browse(dialog);
             EXPECT_EQ(picked, EditText(dialog));
             const std::vector<QvFileDialogRecord> asked = QvTakeFileDialogs();
             ASSERT_EQ(1u, asked.size());
             EXPECT_FALSE(asked[0].save);
             EXPECT_EQ("Configuration files (*.ini)|*.ini|All files (*.*)|*.*|", asked[0].filter);
             EXPECT_EQ(DWORD(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP), asked[0].flags);
         },
         IDOK, kStored, IDOK, picked.c_str()},
        {"a cancelled browse leaves the edit and the change as they were", u"Acme", "Acme", kStored,
         [](HWND dialog) {
             // An empty choice stands for Cancel in the file dialog.
             QvScriptFileDialog({});
             Browse(dialog);
             EXPECT_EQ(kStored, EditText(dialog));
             // If the cancelled browse had marked the path as changed, OK would overwrite this one
             // with kStored.
             ChangeBehind(dialog);
         },
         IDOK, kStored, IDOK, kBehind},
        {"without the key the edit is empty and OK fails without a word", u"Zeta", "Zeta", nullptr,
         [](HWND dialog) { Type(dialog, "C:\\Web\\zeta.ini"); }, IDOK, "", IDOK, kNoKey},
        {"without a manufacturer the maker's own key", nullptr, "Hallvik", "C:\\Web\\hallvik.ini",
         [](HWND dialog) { Type(dialog, "C:\\Web\\typed.ini"); }, IDOK, "C:\\Web\\hallvik.ini", IDOK,
         "C:\\Web\\typed.ini"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(SetManufacturer(c.manufacturer));
        // Replaces what the last case wrote. Null does not delete a key, it only creates none.
        if (c.stored) {
            ASSERT_NO_FATAL_FAILURE(StoreConfigurationFile(c.service, c.stored));
        }
        std::string shown;
        EXPECT_EQ(c.result, Run(c.steps, c.button, &shown));
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.after, ConfigurationFile(c.service));
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
    }
}

// Two dialogs one after the other and two at once: each starts unchanged
// and keeps its own path, whatever the other did or whenever it closed.
TEST_F(WebAddressDialog, EachDialogKeepsItsOwnPathAndChange)
{
    ASSERT_NO_FATAL_FAILURE(SetManufacturer(u"Acme"));
    ASSERT_NO_FATAL_FAILURE(StoreConfigurationFile("Acme", kStored));
    EXPECT_EQ(IDCANCEL, Run([](HWND dialog) { Type(dialog, "C:\\Web\\first.ini"); }, IDCANCEL));
    // This dialog has no edit of its own. Had the change from the cancelled one before carried
    // over, OK would write kStored over the path set behind it.
    EXPECT_EQ(IDOK, Run(ChangeBehind, IDOK));
    EXPECT_EQ(kBehind, ConfigurationFile("Acme")) << "the second dialog started changed";

    // The first half left the other path behind, so the stored one is put back.
    ASSERT_NO_FATAL_FAILURE(StoreConfigurationFile("Acme", kStored));
    // Modeless, so the call returns with the dialog still open and a second can be opened beside
    // it.
    auto open = [&] {
        return CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_WEB_ADDRESS), m_owner, fnURLDlg,
                                  reinterpret_cast<LPARAM>(m_uiData));
    };
    HWND first = open();
    HWND second = open();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    Type(first, "C:\\Web\\first.ini");
    DestroyWindow(first);
    // The second dialog is untouched while the first was edited and closed, so OK here must leave
    // this path standing.
    ChangeBehind(second);
    SendMessageA(second, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(kBehind, ConfigurationFile("Acme")) << "the first dialog's change marked the second";
    DestroyWindow(second);

    HWND third = open();
    ASSERT_NE(nullptr, third);
    HWND fourth = open();
    ASSERT_NE(nullptr, fourth);
    Type(fourth, "C:\\Web\\fourth.ini");
    // The dialog opened first goes while the edited one is still up; the path written next must be
    // the fourth's own.
    DestroyWindow(third);
    SendMessageA(fourth, WM_COMMAND, IDOK, 0);
    EXPECT_EQ("C:\\Web\\fourth.ini", ConfigurationFile("Acme")) << "the path outlives the dialog closed first";
    DestroyWindow(fourth);

    // Help on the dialog's controls from its table.
    HWND dialog = open();
    ASSERT_NE(nullptr, dialog);
    // Empties the record so that the count of one below belongs to this request.
    QvTakeHelpRequests();
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_WEB_ADDRESS_BROWSE, GetDlgItem(dialog, IDC_WEB_ADDRESS_BROWSE),
                     0, {0, 0}};
    EXPECT_EQ(FALSE, SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(HELP_WM_HELP, requests[0].command);
    // Pairs of a control's number and its help topic, closed by a pair of zeros. The comparison
    // covers all 32 bytes, so the order and the closing pair count too.
    const DWORD expected[] = {2130, 6651, 2131, 6650, 2132, 6651, 0, 0};
    // The request carries the table's address as a number, checked before it is read through.
    ASSERT_NE(0u, requests[0].data);
    EXPECT_EQ(0, std::memcmp(expected, reinterpret_cast<const DWORD*>(requests[0].data), sizeof(expected)));

    const std::filesystem::path folder = QV_GALLERY_DIR;
    std::filesystem::create_directories(folder);
    // The picture is written to the gallery folder and not compared with another; the test asks
    // only that taking it succeeds.
    ShowWindow(dialog, SW_SHOW);
    std::string error;
    EXPECT_TRUE(QvSnapshotWindow(dialog, (folder / "web-address.png").string(), error)) << error;
    DestroyWindow(dialog);
}

} // namespace
