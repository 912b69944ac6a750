// The account tracking dialog over a printer of the package's driver: the
// ids of the user's list offered newest first, the list kept to its maximum
// with the id used becoming the newest, what OK refuses, and the id reaching
// the job's DEVMODE.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/DriverPackage.h"
#include "ui/AccountTracking.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"

namespace {

// The printer is attached under the name in kPrinter, which is also this nickname and the last
// part of kPrinterKey. The three texts must stay the same, or CurrentId would look under another
// printer's key.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Accounts"
*LanguageLevel: "3"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
)";
const char kPrinter[] = "Hallvik Accounts";
const char kListKey[] = "Software\\Hallvik\\Printers";
const char kPrinterKey[] = "Software\\Hallvik\\Printers\\Hallvik Accounts";
// Stands for a value that is absent, both when storing and when reading back. A stored 0xFFFFFFFF
// could not be told from a missing one.
const DWORD kNoValue = DWORD(-1);
const char kCaption[] = "Account tracking";
const char kNotDigits[] = "An account ID is made of 1 to 16 digits (0 to 9) and nothing else.";
// The DEVMODE's id as each dialog starts with it.
const char kUntouched[] = "xxxxxxxxxxxxxxxx";
const char kEmpty[] = "Type the account ID this job is charged to, or choose one used before.";

// The number follows the text without a space: IdName(4) gives "Account ID4", the spelling the
// journal check at the end of this file looks for.
std::string IdName(int number)
{
    return "Account ID" + std::to_string(number);
}

// Creates the key when it is missing, so reading from a key nobody wrote yet finds no values
// instead of failing. The caller closes the handle.
HKEY OpenKey(const char* path)
{
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

// Given kNoValue it deletes the value, which lets a case ask for a maximum or count that is not
// there. The deletion's result is ignored because the value may already be missing.
void SetNumber(HKEY key, const char* name, DWORD value)
{
    if (value == kNoValue)
        RegDeleteValueA(key, name);
    else
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

DWORD Number(HKEY key, const char* name)
{
    // The size goes in as the room available, so a value larger than a DWORD fails the query and
    // reads as kNoValue.
    DWORD value = 0, type = 0, size = sizeof(value);
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS
               ? value
               : kNoValue;
}

std::string Text(HKEY key, const char* name)
{
    char text[300] = {};
    DWORD type = 0, size = sizeof(text) - 1;
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS
               ? std::string(text)
               : "<none>";
}

// The list as stored, each value as "<number>=<id>" from value 0 on, so a
// value written where nobody reads shows too.
struct TList {
    // Both numbers start out absent, so an empty TList means a registry without any list, not a
    // list of length zero.
    DWORD maximum = kNoValue;
    DWORD count = kNoValue;
    std::vector<std::string> ids;   // "<number>=<id>"; "<number>" alone for a value left out
};

// Replaces the whole stored list, so nothing of an earlier case survives. A failed ASSERT returns
// only from this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void StoreList(const TList& list)
{
    HKEY key = OpenKey(kListKey);
    ASSERT_NE(nullptr, key);
    // Clears the numbers 0 to 11, the same range StoredList reads. An id numbered 12 or higher
    // would be neither cleared nor noticed, so raise both limits together if a case needs more.
    for (int number = 0; number < 12; ++number)
        RegDeleteValueA(key, IdName(number).c_str());
    SetNumber(key, "Maximum Account ID Number", list.maximum);
    SetNumber(key, "Number of Account IDs", list.count);
    for (const std::string& entry : list.ids) {
        // "2=22" is split into number 2 and id "22". An entry that is a number alone is skipped
        // and its value stays deleted, which makes a gap in the list.
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string id = entry.substr(equals + 1);
        // The size counts the terminating zero, as REG_SZ data should.
        RegSetValueExA(key, IdName(std::stoi(entry.substr(0, equals))).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(id.c_str()), DWORD(id.size() + 1));
    }
    RegCloseKey(key);
}

// Reads by rising number, so the result compares directly with a case's expected ids. A gap shows
// as a missing entry: values 1 and 3 alone give "1=11", "3=33".
TList StoredList()
{
    TList list;
    HKEY key = OpenKey(kListKey);
    list.maximum = Number(key, "Maximum Account ID Number");
    list.count = Number(key, "Number of Account IDs");
    for (int number = 0; number < 12; ++number) {
        const std::string id = Text(key, IdName(number).c_str());
        if (id != "<none>")
            list.ids.push_back(std::to_string(number) + "=" + id);
    }
    RegCloseKey(key);
    return list;
}

std::string CurrentId()
{
    HKEY key = OpenKey(kPrinterKey);
    const std::string id = Text(key, "Current Account ID");
    RegCloseKey(key);
    return id;
}

// The id box as the user meets it: its items top down, and its edit part.
struct TShown {
    std::vector<std::string> items;
    std::string edit;
};

TShown Shown(HWND dialog)
{
    TShown shown;
    HWND box = GetDlgItem(dialog, IDC_ACCOUNT_ID);
    const int count = int(SendMessageA(box, CB_GETCOUNT, 0, 0));
    for (int n = 0; n < count; ++n) {
        // CB_GETLBTEXT is not told the size of the buffer, so this must hold the longest id a case
        // stores; that is 17 digits here.
        char item[300] = {};
        SendMessageA(box, CB_GETLBTEXT, WPARAM(n), reinterpret_cast<LPARAM>(item));
        shown.items.push_back(item);
    }
    char edit[300] = {};
    GetWindowTextA(box, edit, sizeof(edit));
    shown.edit = edit;
    return shown;
}

void Press(HWND dialog, int id)
{
    ASSERT_TRUE(QvUiClick(GetDlgItem(dialog, id)));
}

// Taking the records also empties them, so each call gives only the boxes shown since the last
// one. Each comes out as "caption: text".
std::vector<std::string> Boxes()
{
    std::vector<std::string> boxes;
    for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
        boxes.push_back(box.caption + ": " + box.text);
    return boxes;
}

class AccountTrackingDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof(system));
        // Each test copies the DLL again, and without overwrite_existing copy_file would throw on
        // the one left by the test before.
        std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinter));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // Drops boxes recorded during the setup, so that Boxes() later counts only those the
        // dialog showed.
        QvTakeMessageBoxes();
    }
    // Runs even when SetUp stopped halfway, hence the check for null. The data was filled from the
    // printer and is freed before the printer is released.
    void TearDown() override
    {
        if (m_uiData)
            FreeUiData(m_uiData);
        m_attached.Release();
        QvTakeMessageBoxes();
    }

    // Sets the printer's own starting maximum, which is separate from the maximum in the user's
    // list. With kNoValue it is removed, whether or not it was there.
    void SetInitialMaximum(DWORD maximum)
    {
        if (maximum == kNoValue) {
            DeletePrinterDataA(m_attached.Printer(), "Initial Number of Account IDs");
            return;
        }
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataA(m_attached.Printer(), "Initial Number of Account IDs",
                                                        REG_DWORD, reinterpret_cast<LPBYTE>(&maximum),
                                                        sizeof(maximum)));
    }

    // The dialog run modally, steps doing what the user does and ending it;
    // what the id box showed when it came up, and the result. Without an
    // owner, as when no window of the application is in front: an ended
    // dialog is hidden then.
    INT_PTR Run(const std::function<void(HWND)>& steps, TShown* shown = nullptr)
    {
        // Filling the whole field with 'x' leaves no terminator and makes an id that was never
        // written visible. After "11" is written AccountId gives "11"; untouched, it gives a run
        // of x.
        std::memset(m_uiData->devMode.accountId, 'x', sizeof(m_uiData->devMode.accountId));
        bool met = false;
        CModalAnswer answer;
        // Armed before the dialog is created, because DialogBoxParamW returns only once the dialog
        // has ended. The steps therefore run inside its message loop, and the box is recorded
        // before they change it.
        answer.Arm([&](HWND dialog) {
            met = true;
            if (shown)
                *shown = Shown(dialog);
            steps(dialog);
            // A dialog the steps left up ends with 0: a failed case, not a
            // hung one. It looks once what the steps posted has run.
            answer.Post([&answer, dialog] {
                answer.Post([dialog] {
                    if (IsWindow(dialog) && IsWindowVisible(dialog))
                        EndDialog(dialog, 0);
                });
            });
        });
        // The result is the id of the button that ended the dialog, or 0 when Run itself had to
        // end it.
        const INT_PTR result = DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_ACCOUNT_TRACKING), nullptr,
                                               fnAcctTrackDlg, reinterpret_cast<LPARAM>(m_uiData));
        // Catches a dialog that never came up, in which case none of the checks inside the steps
        // would have run.
        EXPECT_TRUE(met);
        return result;
    }

    // Stops after 17 characters since an untouched field has no terminator. Callers that compare
    // with kUntouched cut the result to 16.
    std::string AccountId() const
    {
        return std::string(m_uiData->devMode.accountId, strnlen(m_uiData->devMode.accountId, 17));
    }

    // Declared before m_attached so that it is destroyed after it: the package outlives the
    // printer that uses it.
    DriverPackage m_package{"KQDRVPA.PPD", kPpd};
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
};

// Keeps the pointer, not the text, so pass a literal or something that outlives the run. If typing
// fails, the ASSERT leaves only this lambda, and Run then ends the open dialog with 0.
std::function<void(HWND)> TypeAndPrint(const char* id)
{
    return [id](HWND dialog) {
        ASSERT_TRUE(QvUserType(GetDlgItem(dialog, IDC_ACCOUNT_ID), id));
        Press(dialog, IDC_ACCOUNT_PRINT);
    };
}

// Takes an id the list already offers, and so reaches the dialog by selection instead of by
// typing.
std::function<void(HWND)> ChooseAndPrint(const char* id)
{
    return [id](HWND dialog) {
        ASSERT_TRUE(QvUiSelect(GetDlgItem(dialog, IDC_ACCOUNT_ID), id));
        Press(dialog, IDC_ACCOUNT_PRINT);
    };
}

void CancelJob(HWND dialog)
{
    Press(dialog, IDC_ACCOUNT_CANCEL_JOB);
}

TEST_F(AccountTrackingDialog, TheListOffersTheNewestFirstAndKeepsToItsMaximum)
{
    struct TCase {
        const char* label;
        DWORD initialMaximum = kNoValue;   // the printer's data
        TList before;
        std::function<void(HWND)> steps;
        TShown shown;
        INT_PTR result = IDC_ACCOUNT_PRINT;
        TList after;
        const char* current;               // the printer's current id after
        const char* job;                   // the DEVMODE's id after
    };
    // The highest number is the newest id, so this list shows as 33, 22, 11. With three ids and a
    // maximum of 3 it is full.
    const TList abc = {.maximum = 3, .count = 3, .ids = {"1=11", "2=22", "3=33"}};
    // Holds more ids than its maximum allows. Only 44 and 55 are kept, renumbered from 4 and 5 to
    // 1 and 2, and that happens even when the job is cancelled.
    const TList five = {.maximum = 2, .count = 5, .ids = {"1=11", "2=22", "3=33", "4=44", "5=55"}};
    // Using 11 again in 11, 22, 33 moves the others down one number and puts 11 at 3, with the
    // count unchanged. Typing 44 into the same list when full shifts it the same way, but 11 is
    // lost. Fields a case leaves out mean an absent value or a result of Print.
    const TCase cases[] = {
        {.label = "an id used before becomes the newest without growing the list",
         .before = {.maximum = 5, .count = 3, .ids = abc.ids}, .steps = ChooseAndPrint("11"),
         .shown = {{"33", "22", "11"}, "33"}, .after = {.maximum = 5, .count = 3, .ids = {"1=22", "2=33", "3=11"}},
         .current = "11", .job = "11"},
        {.label = "a new id in a full list drops the oldest", .before = abc, .steps = TypeAndPrint("44"),
         .shown = {{"33", "22", "11"}, "33"}, .after = {.maximum = 3, .count = 3, .ids = {"1=22", "2=33", "3=44"}},
         .current = "44", .job = "44"},
        {.label = "a new id grows a list below its maximum", .before = {.maximum = 3, .count = 1, .ids = {"1=11"}},
         .steps = TypeAndPrint("22"), .shown = {{"11"}, "11"},
         .after = {.maximum = 3, .count = 2, .ids = {"1=11", "2=22"}}, .current = "22", .job = "22"},
        {.label = "a lowered maximum keeps the newest ids", .before = five, .steps = CancelJob,
         .shown = {{"55", "44"}, "55"}, .result = IDC_ACCOUNT_CANCEL_JOB,
         .after = {.maximum = 2, .count = 2, .ids = {"1=44", "2=55"}}, .current = "<none>", .job = kUntouched},
        {.label = "the lowered list then takes a new id as a full one", .before = five, .steps = TypeAndPrint("66"),
         .shown = {{"55", "44"}, "55"}, .after = {.maximum = 2, .count = 2, .ids = {"1=55", "2=66"}},
         .current = "66", .job = "66"},
        {.label = "the printer's initial maximum starts the list", .initialMaximum = 2, .before = {},
         .steps = TypeAndPrint("7"), .shown = {}, .after = {.maximum = 2, .count = 1, .ids = {"1=7"}},
         .current = "7", .job = "7"},
        {.label = "a maximum kept is not replaced by the printer's", .initialMaximum = 9,
         .before = {.maximum = 1, .count = 1, .ids = {"1=11"}}, .steps = TypeAndPrint("22"), .shown = {{"11"}, "11"},
         .after = {.maximum = 1, .count = 1, .ids = {"1=22"}}, .current = "22", .job = "22"},
        {.label = "without a maximum only the printer's current id is written",
         .before = {.count = 1, .ids = {"1=11"}}, .steps = TypeAndPrint("22"), .shown = {{"11"}, "11"},
         .after = {.count = 1, .ids = {"1=11"}}, .current = "22", .job = "22"},
        {.label = "without a maximum nothing goes to an empty list", .before = {}, .steps = TypeAndPrint("5"),
         .shown = {}, .after = {}, .current = "5", .job = "5"},
        {.label = "an id that cannot be read is left out of the box",
         .before = {.maximum = 5, .count = 3, .ids = {"1=11", "3=33"}}, .steps = CancelJob,
         .shown = {{"33", "11"}, "33"}, .result = IDC_ACCOUNT_CANCEL_JOB,
         .after = {.maximum = 5, .count = 3, .ids = {"1=11", "3=33"}}, .current = "<none>", .job = kUntouched},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(SetInitialMaximum(c.initialMaximum));
        ASSERT_NO_FATAL_FAILURE(StoreList(c.before));
        HKEY printerKey = OpenKey(kPrinterKey);
        RegDeleteValueA(printerKey, "Current Account ID");
        RegCloseKey(printerKey);
        TShown shown;
        EXPECT_EQ(c.result, Run(c.steps, &shown));
        EXPECT_EQ(c.shown.items, shown.items);
        EXPECT_EQ(c.shown.edit, shown.edit);
        const TList after = StoredList();
        EXPECT_EQ(c.after.maximum, after.maximum);
        EXPECT_EQ(c.after.count, after.count);
        EXPECT_EQ(c.after.ids, after.ids);
        EXPECT_EQ(c.current, CurrentId());
        // An untouched field can read as 17 x, one more than kUntouched has. Shorter ids are not
        // affected by the cut.
        EXPECT_EQ(c.job, AccountId().substr(0, 16));
        EXPECT_TRUE(Boxes().empty());
    }
}

// What OK refuses keeps the dialog with its box; what the user may type.
TEST_F(AccountTrackingDialog, OkRefusesAnIdThatIsNotOneToSixteenDigits)
{
    const char kLong[] = "12345678901234567";   // 17 digits, as a list may hold
    struct TCase {
        const char* label;
        std::function<void(HWND)> enter;
        std::vector<std::string> boxes;
        // Whether the refusal moves the focus to the id box. It does for a wrong id, but not for
        // an empty one.
        bool focusOnId;
    };
    // The edit starts with the newest id of the list, so the empty case has to clear it first.
    // SetDlgItemTextA puts in characters that typing would not let through.
    const TCase cases[] = {
        {"an empty id", [](HWND dialog) { QvUserType(GetDlgItem(dialog, IDC_ACCOUNT_ID), ""); },
         {std::string(kCaption) + ": " + kEmpty}, false},
        {"a letter in the id, as an application may put it there",
         [](HWND dialog) { SetDlgItemTextA(dialog, IDC_ACCOUNT_ID, "12a4"); },
         {std::string(kCaption) + ": " + kNotDigits}, true},
        {"a space in the id", [](HWND dialog) { SetDlgItemTextA(dialog, IDC_ACCOUNT_ID, "12 4"); },
         {std::string(kCaption) + ": " + kNotDigits}, true},
        {"seventeen digits chosen from the list",
         [&](HWND dialog) { ASSERT_TRUE(QvUiSelect(GetDlgItem(dialog, IDC_ACCOUNT_ID), kLong)); },
         {std::string(kCaption) + ": " + kNotDigits}, true},
    };
    // Stored once for all cases, since a refused and then cancelled dialog must leave the list as
    // it was; the loop checks that each time.
    ASSERT_NO_FATAL_FAILURE(StoreList({.maximum = 5, .count = 1, .ids = {std::string("1=") + kLong}}));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        bool stayed = false;
        HWND focus = nullptr;
        EXPECT_EQ(IDC_ACCOUNT_CANCEL_JOB, Run([&](HWND dialog) {
                      c.enter(dialog);
                      // Puts the focus on the button first, so that finding it on the id box
                      // afterwards is the refusal's doing and not where the dialog started.
                      SetFocus(GetDlgItem(dialog, IDC_ACCOUNT_PRINT));
                      Press(dialog, IDC_ACCOUNT_PRINT);
                      // Must be noted before CancelJob ends the dialog, as must the focus below.
                      stayed = IsWindow(dialog) && IsWindowVisible(dialog);
                      focus = GetFocus();
                      EXPECT_EQ(c.focusOnId, focus == GetDlgItem(dialog, IDC_ACCOUNT_ID));
                      CancelJob(dialog);
                  }));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(c.boxes, Boxes());
        EXPECT_EQ(kUntouched, AccountId().substr(0, 16)) << "nothing reaches the job";
        EXPECT_EQ((std::vector<std::string>{std::string("1=") + kLong}), StoredList().ids);
    }

    // Typing keeps to sixteen digits, the rest of what is typed refused.
    TShown typed;
    EXPECT_EQ(IDC_ACCOUNT_PRINT, Run([&](HWND dialog) {
                  HWND box = GetDlgItem(dialog, IDC_ACCOUNT_ID);
                  // The hyphen, the letter and the space are dropped, which leaves 18 digits,
                  // 123456789012345678. The box takes the first 16 of them.
                  ASSERT_TRUE(QvUserType(box, "12-34a5678 9012345678"));
                  typed = Shown(dialog);
                  Press(dialog, IDC_ACCOUNT_PRINT);
              }));
    EXPECT_EQ("1234567890123456", typed.edit);
    EXPECT_EQ("1234567890123456", AccountId());
    // Run filled the field with 'x', so a zero here shows that the terminator was written after a
    // full sixteen digits.
    EXPECT_EQ(0, m_uiData->devMode.accountId[16]);
    EXPECT_TRUE(Boxes().empty());

    // The close box cancels the job as the cancel button does.
    EXPECT_EQ(IDC_ACCOUNT_CANCEL_JOB, Run([](HWND dialog) { SendMessageA(dialog, WM_CLOSE, 0, 0); }));
}

// The dialog's title, help, uninstall records and picture.
TEST_F(AccountTrackingDialog, ShowsThePrinterInItsTitleAndRecordsItsWrites)
{
    // One id below the maximum, so the new id becomes number 4 and the count changes too. Both
    // writes are then due in the journal.
    ASSERT_NO_FATAL_FAILURE(StoreList({.maximum = 4, .count = 3, .ids = {"1=20481", "2=7310022", "3=4711"}}));
    const std::string journal = QvMachineDir() + "/hlvlog-journal.txt";
    // Removes lines of earlier writes, which could otherwise satisfy the search below. A missing
    // file is no error here.
    std::filesystem::remove(journal);
    std::string title;
    EXPECT_EQ(IDC_ACCOUNT_PRINT, Run([&](HWND dialog) {
                  char text[128] = {};
                  GetWindowTextA(dialog, text, sizeof(text));
                  title = text;
                  TypeAndPrint("99")(dialog);
              }));
    EXPECT_EQ(std::string("Account ID : ") + kPrinter, title);
    std::ifstream read(journal);
    std::stringstream lines;
    lines << read.rdbuf();
    // Each record is looked for anywhere in the journal; neither their order nor other lines
    // matter.
    for (const char* item : {"hkcu, \"Software\\Hallvik\\Printers\", Account ID4",
                             "hkcu, \"Software\\Hallvik\\Printers\", Number of Account IDs",
                             "hkcu, \"Software\\Hallvik\\Printers\\Hallvik Accounts\", Current Account ID"})
        EXPECT_NE(std::string::npos, lines.str().find(item)) << item << "\n" << lines.str();

    // Created modeless this time, so the call returns at once and the test can send messages
    // itself. It must also destroy the window, as no button ends it.
    HWND dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_ACCOUNT_TRACKING), nullptr,
                                     fnAcctTrackDlg, reinterpret_cast<LPARAM>(m_uiData));
    ASSERT_NE(nullptr, dialog);
    QvTakeHelpRequests();
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_ACCOUNT_ID, GetDlgItem(dialog, IDC_ACCOUNT_ID), 0, {0, 0}};
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    // The notification a property sheet sends for its Help button, sent here straight to the
    // dialog. It comes after WM_HELP, and the requests are expected in that order.
    NMHDR notify = {dialog, 0, UINT(PSN_HELP)};
    SendMessageA(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(HELP_WM_HELP, requests[0].command);
    // For HELP_WM_HELP the data points to pairs of control id and help topic, closed by a pair of
    // zeros. The comparison includes the closing pair, so an added control fails it.
    const DWORD pairs[] = {3093, 7100, 3094, 7100, 3091, 7101, 0, 0};
    ASSERT_NE(0u, requests[0].data);
    EXPECT_EQ(0, std::memcmp(pairs, reinterpret_cast<const DWORD*>(requests[0].data), sizeof(pairs)));
    EXPECT_EQ(HELP_CONTEXT, requests[1].command);
    EXPECT_EQ(5047u, requests[1].data);

    const std::filesystem::path folder = QV_GALLERY_DIR;
    std::filesystem::create_directories(folder);
    // The dialog was not run modally, so it is shown explicitly before its picture is taken.
    ShowWindow(dialog, SW_SHOW);
    std::string error;
    EXPECT_TRUE(QvSnapshotWindow(dialog, (folder / "account-tracking.png").string(), error)) << error;
    DestroyWindow(dialog);
}

} // namespace
