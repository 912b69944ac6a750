// The fax dialog and its cover page dialog over a printer of the package's
// driver: what a fax number may hold, the entries refused with the focus on
// the field to correct, the answers in the job's DEVMODE and in the user's
// printer key, read back by fresh dialogs, and stored blocks of another
// program's making read only within their fields. Their pictures go to the
// gallery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/FaxBlocks.h"
#include "ui/FaxDialog.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"

namespace {

// What a fax number may hold: up to its first space the dialling
// characters only, and no control character anywhere.
struct TNumberCase {
    // Shown through QvUtf8 in the failure trace, so a failing row can be told by its text.
    const char16_t* number;
    // Compared for equality with the function's result, so an accepted number must give TRUE
    // itself and not just some nonzero value.
    BOOL accepted;
};

const TNumberCase kNumbers[] = {
    {u"0123456789", TRUE},
    {u"ABCDW", TRUE},
    {u"@!#^&*,()-", TRUE},
    {u"0123 ext. 5, ask for Ann", TRUE},   // what follows a space is the user's
    {u" .:;", TRUE},
    {u"", TRUE},
    {u"01.23", FALSE},
    {u"0123a", FALSE},                     // small letters are no dialling letters
    {u"E", FALSE},
    {u"+49", FALSE},
    {u"0123/4", FALSE},
    {u"0123 ext\u00015", FALSE},           // a control character after the space still goes into the job
    {u"\t0123", FALSE},
    {u"0123\u007f", FALSE},
    {u"0123 \u0085", FALSE},
    {u"0123\r\n", FALSE},
};

TEST(FaxBlocks, AFaxNumberHoldsDiallingCharactersUpToItsFirstSpaceAndNoControlCharacter)
{
    for (const TNumberCase& c : kNumbers) {
        SCOPED_TRACE(QvUtf8(c.number));
        EXPECT_EQ(c.accepted, IsFaxNumberDiallable(c.number));
    }
}

std::vector<BYTE> Filled(size_t size, BYTE fill)
{
    return std::vector<BYTE>(size, fill);
}

// Stops at the first zero unit or after chars units, whichever comes first, so a field without an
// end is not read past. Such a field gives one unit more than the tests expect, 31 instead of 30
// for a recipient, and shows up as a failure.
std::u16string Text(const WCHAR* field, size_t chars)
{
    size_t length = 0;
    while (length < chars && field[length])
        ++length;
    return std::u16string(field, length);
}

// Stored values of every size near a block's, filled with 'A' units and no
// end: only a block of the exact size is read, each text ending within its
// field, and a refused value leaves the caller's block as it was.
TEST(FaxBlocks, OnlyABlockOfItsSizeIsReadAndEachTextEndsWithinItsField)
{
    // A size in bytes and whether a block of that size may be read.
    struct TSizeCase {
        size_t size;
        BOOL read;
    };
    // The three texts hold 30, 60 and 20 units and an end each, 113 units or 226 bytes; the option
    // and the two cover values bring that to 236. Its neighbours 235 and 237 are refused, and so
    // is 472, twice the size, although a whole block would fit at its start.
    const TSizeCase faxSizes[] = {{0, FALSE}, {235, FALSE}, {236, TRUE}, {237, FALSE}, {472, FALSE}};
    for (const TSizeCase& c : faxSizes) {
        SCOPED_TRACE("FaxInfo of " + std::to_string(c.size) + " bytes");
        const std::vector<BYTE> value = Filled(c.size, 0x41);
        TFaxInfo info;
        // A pattern other than the 0x41 of the stored value, so that a block written to in spite
        // of a refusal can be told from an untouched one.
        std::memset(&info, 0x5A, sizeof(info));
        // The value ends with the vector and carries no end of its own, so the reader has only the
        // size passed here to go by.
        ASSERT_EQ(c.read, ReadFaxInfoBlock(value.data(), DWORD(value.size()), &info));
        if (!c.read) {
            // Two bytes of the 0x5A pattern, still there because the refused value was not copied.
            EXPECT_EQ(0x5A5A, info.option);
            continue;
        }
        // Two bytes of 0x41 make the unit 0x4141. All 31 units of the field arrive filled, so a
        // text of 30 proves that the reader put an end in the last one.
        EXPECT_EQ(std::u16string(30, u'\u4141'), Text(info.recipient, FAX_RECIPIENT_CHARS));
        EXPECT_EQ(std::u16string(60, u'\u4141'), Text(info.number, FAX_NUMBER_CHARS));
        EXPECT_EQ(std::u16string(20, u'\u4141'), Text(info.sender, FAX_SENDER_CHARS));
        // The numbers behind the texts must come through unchanged: ending the texts may not spill
        // into them.
        EXPECT_EQ(0x4141, info.option);
        EXPECT_EQ(0x41414141u, info.coverFlags);
    }
    // Six fields of 30 units and a comment of 600 make 780 units, or 1560 bytes; a byte less or
    // more is refused.
    const TSizeCase coverSizes[] = {{0, FALSE}, {1559, FALSE}, {1560, TRUE}, {1561, FALSE}};
    for (const TSizeCase& c : coverSizes) {
        SCOPED_TRACE("CoverPageInfo of " + std::to_string(c.size) + " bytes");
        const std::vector<BYTE> value = Filled(c.size, 0x41);
        TCoverPageInfo cover;
        // Zeroed, so that after a refusal each text still reads as empty, which is what the checks
        // below expect for the sizes not read.
        std::memset(&cover, 0, sizeof(cover));
        ASSERT_EQ(c.read, ReadCoverPageBlock(value.data(), DWORD(value.size()), &cover));
        for (const auto& field : cover.fields)
            EXPECT_EQ(c.read ? std::u16string(29, u'\u4141') : std::u16string(), Text(field, COVER_FIELD_CHARS));
        EXPECT_EQ(c.read ? std::u16string(599, u'\u4141') : std::u16string(), Text(cover.comment, COVER_COMMENT_CHARS));
    }
}

const char kPrinterName[] = "Hallvik Fax";
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Fax"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
)";
// Ends in the printer's name, so it has to change together with kPrinterName; otherwise the tests
// would read and write a key the dialogs do not use.
const char kUserKey[] = "Software\\Hallvik\\Printers\\Hallvik Fax";

// The expected texts come from the same language module the dialogs are created from, so the tests
// hold in whatever language it carries. An id without a string gives an empty text.
std::string LanguageString(UINT id)
{
    char text[256] = {};
    LoadStringA(GetLangResModule(), id, text, sizeof(text));
    return text;
}

// Cut at 1023 characters, enough for the longest text read here, a comment of 599.
std::string ItemText(HWND dialog, int id)
{
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

std::string UserName()
{
    char user[256] = {};
    // Goes in as the room in the buffer; the call writes the length back to it.
    DWORD size = sizeof(user);
    GetUserNameA(user, &size);
    return user;
}

// A missing key, a missing value and a value over 4096 bytes all come back as an empty vector, so
// empty here means that nothing usable is stored. A cover page block of 1560 bytes fits well
// within the room.
std::vector<BYTE> StoredValue(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> value(4096);
    DWORD type = 0, size = DWORD(value.size());
    const LONG read = RegQueryValueExA(key, name, nullptr, &type, value.data(), &size);
    RegCloseKey(key);
    // On success size holds the bytes really stored, so comparing vectors also compares the length
    // of the value.
    value.resize(read == ERROR_SUCCESS ? size : 0);
    return value;
}

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper, not the
// test that called it.
void StoreValue(const char* name, const std::vector<BYTE>& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    RegSetValueExA(key, name, 0, REG_BINARY, value.data(), DWORD(value.size()));
    RegCloseKey(key);
}

// Copies the record as it lies in memory, any padding included. It suits only plain records
// without pointers, such as the two blocks.
template <class T>
std::vector<BYTE> BytesOf(const T& record)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(bytes, bytes + sizeof(record));
}

// Sends the command straight to the dialog, as the button would after a click. It neither moves
// the focus nor asks whether the button is enabled, and it returns only when the dialog has
// handled the command, so for a button that opens a modal dialog after that one has closed.
void Press(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

// Reads the help table up to its closing pair of two zeros, which is left out of the result. A
// single zero does not end it: {3050, 0} would still be a pair.
std::vector<DWORD> Pairs(ULONG_PTR table)
{
    std::vector<DWORD> pairs;
    for (const DWORD* at = reinterpret_cast<const DWORD*>(table); at[0] || at[1]; at += 2)
        pairs.insert(pairs.end(), {at[0], at[1]});
    return pairs;
}

// WM_HELP on a control and WM_CONTEXTMENU ask the help file with the
// dialog's pairs of control and help context.
void ExpectHelpPairs(HWND dialog, int control, const std::vector<DWORD>& pairs)
{
    // Drops what earlier steps asked for, so that the two requests counted below are those of this
    // call.
    QvTakeHelpRequests();
    HELPINFO info = {};
    info.cbSize = sizeof(info);
    info.hItemHandle = GetDlgItem(dialog, control);
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageA(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, control)), 0);
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    // The requests are read by index from here on, so a wrong count has to end the helper first.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(UINT(HELP_WM_HELP), requests[0].command);
    EXPECT_EQ(UINT(HELP_CONTEXTMENU), requests[1].command);
    for (const QvHelpRequest& request : requests) {
        EXPECT_EQ(GetDlgItem(dialog, control), request.window);
        // The request carries the address of the dialog's table, not a copy, so the pairs are read
        // while the dialog is still up.
        EXPECT_EQ(pairs, Pairs(request.data));
    }
}

void Picture(HWND dialog, const char* name)
{
    // Lets pending messages, painting among them, be handled before the window is captured.
    QvUiPumpUntilIdle();
    const std::filesystem::path folder = QV_GALLERY_DIR;
    std::filesystem::create_directories(folder);
    std::string error;
    EXPECT_TRUE(QvSnapshotWindow(dialog, (folder / name).string(), error)) << error;
}

// Sets up in the order the parts depend on each other: the package, the printer attached to it,
// then the UI data filled from that printer. TearDown goes the other way. One UiData serves all
// dialogs of a test, so a later dialog sees the DEVMODE an earlier one left behind.
class FaxDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        // The install log library the driver records its values with.
        char system[MAX_PATH] = {};
        ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
        m_logPath = QvHostPath((std::string(system) + "\\HlvFiles.usr").c_str());
        // Without overwrite_existing the copy would throw if the system directory already held the
        // library from an earlier test.
        std::filesystem::copy_file(QV_HLVLOG, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // Starts the record of message boxes empty, since the tests count the boxes of each step.
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when the UI data may not have been
        // filled yet.
        if (m_uiData)
            FreeUiData(m_uiData);
        m_attached.Release();
    }

    // The fax dialog run modally, steps doing what the user does in it.
    INT_PTR RunFax(const std::function<void(HWND)>& steps)
    {
        CModalAnswer answer;
        bool met = false;
        answer.Arm([&](HWND dialog) {
            met = true;
            steps(dialog);
        });
        const INT_PTR result = DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_FAX), nullptr, fnFaxDlg,
                                               reinterpret_cast<LPARAM>(m_uiData));
        // Fails the test if no dialog came up; the checks inside steps would otherwise be skipped
        // without notice.
        EXPECT_TRUE(met);
        return result;
    }
    // The cover page dialog opened from the fax dialog, steps done in it.
    static void OpenCover(CModalAnswer& answer, HWND fax, const std::function<void(HWND)>& steps)
    {
        bool met = false;
        answer.Arm([&](HWND cover) {
            // Only the cover page has the comment box, so another window, such as a message box,
            // is not taken for it and counts as not met.
            met = GetDlgItem(cover, IDC_COVER_COMMENT) != nullptr;
            if (met)
                steps(cover);
        });
        Press(fax, IDC_FAX_COVER_PAGE);
        EXPECT_TRUE(met);
    }

    // A log that does not exist reads as an empty string, so a search in it simply finds nothing.
    std::string UninstallLog() const
    {
        std::ifstream log(m_logPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    }

    // Declared before m_attached and so destroyed after it: the package outlives the printer
    // attached to it.
    DriverPackage m_package{"KQDRVPF.PPD", kPpd};
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    std::string m_logPath;
};

// Entries that cannot be sent, one after the other in the same dialog: each
// tells the user what to correct and leaves the focus there, and the dialog
// up. Cancel job and the close box cancel the job and keep nothing.
TEST_F(FaxDialog, RefusesEntriesItCannotSendUntilTheJobIsCancelled)
{
    struct TRefusal {
        const char* label;
        const char* recipient;
        const char* number;
        const char* sender;
        UINT text;
        UINT caption;
        int focus;
    };
    // A missing recipient and a missing number share one message, and both put the focus on the
    // recipient. "0123 ext\t5" passes as far as dialling goes, since "0123" ends at the space; the
    // tab behind it is what gets it refused.
    const TRefusal refusals[] = {
        {"no recipient", "", "0123", "Sam", 1571, 714, IDC_FAX_RECIPIENT},
        {"no number", "Ann", "", "Sam", 1571, 714, IDC_FAX_RECIPIENT},
        {"a full stop in the number", "Ann", "01.23", "Sam", 1572, 714, IDC_FAX_NUMBER},
        {"a control character after the space", "Ann", "0123 ext\t5", "Sam", 1572, 714, IDC_FAX_NUMBER},
        {"no sender", "Ann", "0123", "", IDS_FAX_NO_SENDER, IDS_FAX_TITLE, IDC_FAX_SENDER},
    };
    // A control id and a window message in one list, told apart only by the comparison with
    // WM_CLOSE.
    const int endings[] = {IDC_FAX_CANCEL_JOB, WM_CLOSE};
    for (int ending : endings) {
        SCOPED_TRACE(ending == WM_CLOSE ? "closed" : "cancelled");
        const INT_PTR result = RunFax([&](HWND dialog) {
            for (const TRefusal& r : refusals) {
                SCOPED_TRACE(r.label);
                SetDlgItemTextA(dialog, IDC_FAX_RECIPIENT, r.recipient);
                SetDlgItemTextA(dialog, IDC_FAX_NUMBER, r.number);
                SetDlgItemTextA(dialog, IDC_FAX_SENDER, r.sender);
                Press(dialog, IDC_FAX_SEND);
                // Takes the boxes out of the record, so each refusal is checked against its own
                // box and an entry let through shows as a count of 0.
                const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
                ASSERT_EQ(1u, boxes.size());
                EXPECT_EQ(LanguageString(r.text), boxes[0].text);
                EXPECT_EQ(LanguageString(r.caption), boxes[0].caption);
                EXPECT_EQ(GetDlgItem(dialog, r.focus), GetFocus());
                EXPECT_TRUE(IsWindowVisible(dialog));
            }
            if (ending == WM_CLOSE) {
                // Posted rather than sent, so the close is handled by the dialog's own message
                // loop after these steps have returned. The help checks below run only for the
                // other ending.
                PostMessageA(dialog, WM_CLOSE, 0, 0);
                return;
            }
            ExpectHelpPairs(dialog, IDC_FAX_NUMBER,
                            {3050, 5099, 3051, 6800, 3052, 6800, 3053, 6801, 3054, 6801, 3055, 5099,
                             3056, 6802, 3057, 6802, 3058, 5099, 3059, 6803, 3060, 6803, 3065, 5099,
                             3061, 6804, 3062, 6805, 3063, 6806, 3064, 6807});
            // The notification a property sheet sends for its Help button. The dialog answers it
            // with a single context, not with the table of pairs.
            NMHDR help = {dialog, UINT_PTR(IDD_FAX), PSN_HELP};
            SendMessageA(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
            const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
            // ExpectHelpPairs has already taken its two requests, so only the one for the
            // notification is left.
            ASSERT_EQ(1u, requests.size());
            EXPECT_EQ(UINT(HELP_CONTEXT), requests[0].command);
            EXPECT_EQ(5045u, requests[0].data);
            Press(dialog, IDC_FAX_CANCEL_JOB);
        });
        // The close box ends the dialog with the same result as the button, so a caller need not
        // tell the two apart.
        EXPECT_EQ(IDC_FAX_CANCEL_JOB, result);
        // Holds after five refused attempts to send as well: an entry is not stored before it has
        // been accepted.
        EXPECT_TRUE(StoredValue("FaxInfo").empty());
    }
}

// A comment of more words than a line of its box holds, after a line the
// user ended.
const char kTypedComment[] = "Please call back.\rThe second page holds the figures of the third quarter, and the "
                             "fourth page the plan for next year that we spoke about on Monday.";

// The comment as its box holds it, where the typed return is a line break.
std::u16string TypedComment()
{
    std::u16string text = QvUtf16(kTypedComment);
    text.insert(text.find(u'\r') + 1, u"\n");
    return text;
}

std::u16string WithoutLineBreaks(std::u16string text)
{
    // Searches on from the place of the last removal, because what followed has moved up to it.
    // That way two breaks in a row both go.
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at))
        text.erase(at, 2);
    return text;
}

// The answers of both dialogs go into the job's fax block and into the
// user's printer key, recorded for uninstall; fresh dialogs show them again.
// The comment keeps its word wraps as the line breaks the user saw.
TEST_F(FaxDialog, TheAnswersGoIntoTheJobAndComeBackInFreshDialogs)
{
    // In the order of the block's fields, which the list of control ids further down has to
    // follow.
    const char* const coverTexts[COVER_FIELD_COUNT] = {"Sam Sender", "Hallvik", "Accounts",
                                                       "0456",       "0789",    "sam@example.com"};
    const INT_PTR sent = RunFax([&](HWND dialog) {
        char title[128] = {};
        GetWindowTextA(dialog, title, sizeof(title));
        EXPECT_EQ(LanguageString(IDS_FAX_TITLE) + " " + kPrinterName, title);
        // With nothing stored yet, the sender starts as the name of the user logged on.
        EXPECT_EQ(UserName(), ItemText(dialog, IDC_FAX_SENDER));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_FAX_SENDING)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FAX_COVER_PAGE)));
        ASSERT_TRUE(QvUiType(GetDlgItem(dialog, IDC_FAX_RECIPIENT), "Ann Example", TRUE));
        ASSERT_TRUE(QvUiType(GetDlgItem(dialog, IDC_FAX_NUMBER), "0123 ext. 5", TRUE));
        ASSERT_TRUE(QvUiType(GetDlgItem(dialog, IDC_FAX_SENDER), "Sam", TRUE));
        // The second entry of the list, so position 1 is expected in the block and in the fresh
        // dialog.
        ASSERT_TRUE(QvUiSelect(GetDlgItem(dialog, IDC_FAX_OPTION), LanguageString(IDS_FAX_OPTION_FIRST + 1)));
        ASSERT_TRUE(QvUiClick(GetDlgItem(dialog, IDC_FAX_COVER)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_FAX_COVER_PAGE)));
        CModalAnswer cover;
        OpenCover(cover, dialog, [&](HWND page) {
            for (int id : {IDC_COVER_RECIPIENT, IDC_COVER_SENDER, IDC_COVER_COMMENT_ON})
                EXPECT_EQ(UINT(BST_UNCHECKED), IsDlgButtonChecked(page, id));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_COVER_NAME)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_COVER_COMMENT)));
            // The sender's fields and the comment box are disabled until their sections are
            // checked, so both clicks have to come before the typing.
            ASSERT_TRUE(QvUiClick(GetDlgItem(page, IDC_COVER_SENDER)));
            EXPECT_EQ(GetDlgItem(page, IDC_COVER_NAME), GetFocus());
            ASSERT_TRUE(QvUiClick(GetDlgItem(page, IDC_COVER_COMMENT_ON)));
            EXPECT_EQ(GetDlgItem(page, IDC_COVER_COMMENT), GetFocus());
            const int fields[COVER_FIELD_COUNT] = {IDC_COVER_NAME,       IDC_COVER_COMPANY,   IDC_COVER_DEPARTMENT,
                                                   IDC_COVER_FAX_NUMBER, IDC_COVER_TELEPHONE, IDC_COVER_EMAIL};
            for (size_t n = 0; n < COVER_FIELD_COUNT; ++n)
                ASSERT_TRUE(QvUiType(GetDlgItem(page, fields[n]), coverTexts[n], TRUE));
            ASSERT_TRUE(QvUiType(GetDlgItem(page, IDC_COVER_COMMENT), kTypedComment, TRUE));
            Press(page, IDOK);
        });
        EXPECT_EQ(GetDlgItem(dialog, IDC_FAX_RECIPIENT), GetFocus());
        Press(dialog, IDC_FAX_SEND);
    });
    // The checks below all read what sending has stored, so they make sense only after this
    // result.
    ASSERT_EQ(IDC_FAX_SEND, sent);

    // Kept as a copy, so it still holds the sent answers when the DEVMODE is overwritten further
    // down.
    const TFaxInfo block = GetDevModeFaxBlock(m_uiData->devMode);
    EXPECT_EQ(u"Ann Example", Text(block.recipient, FAX_RECIPIENT_CHARS));
    EXPECT_EQ(u"0123 ext. 5", Text(block.number, FAX_NUMBER_CHARS));
    EXPECT_EQ(u"Sam", Text(block.sender, FAX_SENDER_CHARS));
    EXPECT_EQ(1, block.option);
    EXPECT_EQ(1u, block.coverPage);
    EXPECT_EQ(DWORD(COVER_SENDER | COVER_COMMENT), block.coverFlags);
    // The cover page reads the same bytes through the DEVMODE's own fields.
    EXPECT_EQ(1u, m_uiData->devMode.faxCoverRequest);
    EXPECT_EQ(COVER_SENDER | COVER_COMMENT, m_uiData->devMode.faxCoverSections);
    // The stored value is the job's block byte for byte, not a form of its own.
    EXPECT_EQ(BytesOf(block), StoredValue("FaxInfo"));

    const std::vector<BYTE> stored = StoredValue("CoverPageInfo");
    // Checked before the copy below, which would read past the end of a shorter value.
    ASSERT_EQ(sizeof(TCoverPageInfo), stored.size());
    TCoverPageInfo cover;
    std::memcpy(&cover, stored.data(), sizeof(cover));
    for (size_t n = 0; n < COVER_FIELD_COUNT; ++n)
        EXPECT_EQ(QvUtf16(coverTexts[n]), Text(cover.fields[n], COVER_FIELD_CHARS));
    const std::u16string comment = Text(cover.comment, COVER_COMMENT_CHARS);
    // An edit control asked for its text with the wraps marks each one as two returns and a line
    // feed. The comment must hold plain breaks instead, with no double return left over.
    EXPECT_EQ(std::u16string::npos, comment.find(u"\r\r")) << QvUtf8(comment.c_str());
    EXPECT_EQ(0u, comment.find(u"Please call back.\r\nThe second page")) << QvUtf8(comment.c_str());
    EXPECT_EQ(WithoutLineBreaks(TypedComment()), WithoutLineBreaks(comment)) << QvUtf8(comment.c_str());
    // Each kept wrap adds two units, so a longer text that is equal once the breaks are removed
    // shows that at least one wrap was kept and no word lost.
    EXPECT_GT(comment.size(), TypedComment().size()) << "no word wrap kept: " << QvUtf8(comment.c_str());
    const std::string log = UninstallLog();
    EXPECT_NE(std::string::npos, log.find("FaxInfo")) << log;
    EXPECT_NE(std::string::npos, log.find("CoverPageInfo")) << log;

    // The next fax starts from these answers, whatever the job's DEVMODE held.
    TFaxInfo other = {};
    // Fills texts and numbers alike with 0x31 bytes, values unlike any of the answers, so a dialog
    // that started from the DEVMODE would show them at once.
    std::memset(&other, 0x31, sizeof(other));
    SetDevModeFaxBlock(m_uiData->devMode, other);
    const INT_PTR again = RunFax([&](HWND dialog) {
        EXPECT_EQ("Ann Example", ItemText(dialog, IDC_FAX_RECIPIENT));
        EXPECT_EQ("0123 ext. 5", ItemText(dialog, IDC_FAX_NUMBER));
        EXPECT_EQ("Sam", ItemText(dialog, IDC_FAX_SENDER));
        EXPECT_EQ(1, SendDlgItemMessageA(dialog, IDC_FAX_OPTION, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(dialog, IDC_FAX_COVER));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_FAX_COVER_PAGE)));
        Picture(dialog, "fax-dialog.png");
        CModalAnswer coverAgain;
        OpenCover(coverAgain, dialog, [&](HWND page) {
            EXPECT_EQ(UINT(BST_UNCHECKED), IsDlgButtonChecked(page, IDC_COVER_RECIPIENT));
            EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(page, IDC_COVER_SENDER));
            EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(page, IDC_COVER_COMMENT_ON));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_COVER_EMAIL)));
            EXPECT_EQ(GetDlgItem(page, IDC_COVER_NAME), GetFocus());
            EXPECT_EQ(coverTexts[0], ItemText(page, IDC_COVER_NAME));
            EXPECT_EQ(coverTexts[5], ItemText(page, IDC_COVER_EMAIL));
            // The wraps were stored as ordinary breaks, so the fresh box must show exactly the
            // stored text and not gain further breaks.
            EXPECT_EQ(QvUtf8(comment.c_str()), ItemText(page, IDC_COVER_COMMENT));
            Picture(page, "fax-cover.png");
            // Cancel keeps the sections and the stored texts as they were.
            ASSERT_TRUE(QvUiClick(GetDlgItem(page, IDC_COVER_RECIPIENT)));
            ASSERT_TRUE(QvUiType(GetDlgItem(page, IDC_COVER_NAME), "Somebody else", TRUE));
            Press(page, IDCANCEL);
        });
        Press(dialog, IDC_FAX_CANCEL_JOB);
    });
    EXPECT_EQ(IDC_FAX_CANCEL_JOB, again);
    // The DEVMODE held 0x31 bytes before this run, so these flags can only have come from the
    // stored answers. They are in the job's block even though the fax was cancelled, and without
    // the recipient section clicked on the cover page.
    EXPECT_EQ(DWORD(COVER_SENDER | COVER_COMMENT), GetDevModeFaxBlock(m_uiData->devMode).coverFlags);
    EXPECT_EQ(stored, StoredValue("CoverPageInfo"));
}

// Values of another program's making: a block of another size is no block,
// and the texts of one of the right size end within their fields.
TEST_F(FaxDialog, StoredValuesAreReadOnlyAsWholeBlocksWithinTheirFields)
{
    TFaxInfo full;
    std::memset(&full, 0, sizeof(full));
    // Fills the whole array, its last unit included, so the text has no end and the reader has to
    // supply one.
    std::fill(std::begin(full.recipient), std::end(full.recipient), u'R');
    std::fill(std::begin(full.number), std::end(full.number), u'5');
    std::fill(std::begin(full.sender), std::end(full.sender), u'S');
    // Lies beyond the option list, to show what the dialog makes of a position it cannot select.
    full.option = 3;
    full.coverPage = 1;
    TCoverPageInfo cover;
    for (auto& field : cover.fields)
        std::fill(std::begin(field), std::end(field), u'c');
    std::fill(std::begin(cover.comment), std::end(cover.comment), u'm');
    std::vector<BYTE> shortFax = BytesOf(full);
    // Leaves 235 of 236 bytes; the texts in it are intact, so the size alone is the reason to
    // refuse it.
    shortFax.pop_back();
    std::vector<BYTE> longCover = BytesOf(cover);
    // Makes 1561 bytes, of which the first 1560 are a whole block that must not be taken from the
    // longer value.
    longCover.push_back(0);

    struct TStoredCase {
        const char* label;
        std::vector<BYTE> fax;
        std::vector<BYTE> cover;
        std::string recipient, number, sender, field, comment;
        BOOL coverPage;
    };
    // The full fields come back one unit short of their arrays, 30 of 31 or 599 of 600, the last
    // being the end. The refused blocks leave the dialog as if nothing were stored: empty texts,
    // the user's name as the sender and no cover page.
    const TStoredCase cases[] = {
        {"full fields", BytesOf(full), BytesOf(cover), std::string(30, 'R'), std::string(60, '5'),
         std::string(20, 'S'), std::string(29, 'c'), std::string(599, 'm'), TRUE},
        {"a byte short and a byte long", shortFax, longCover, "", "", UserName(), "", "", FALSE},
    };
    for (const TStoredCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Both values are written before the dialog opens, as it reads them on its way up; the
        // second case replaces those of the first.
        StoreValue("FaxInfo", c.fax);
        StoreValue("CoverPageInfo", c.cover);
        RunFax([&](HWND dialog) {
            EXPECT_EQ(c.recipient, ItemText(dialog, IDC_FAX_RECIPIENT));
            EXPECT_EQ(c.number, ItemText(dialog, IDC_FAX_NUMBER));
            EXPECT_EQ(c.sender, ItemText(dialog, IDC_FAX_SENDER));
            // A position the list does not have is its first.
            EXPECT_EQ(0, SendDlgItemMessageA(dialog, IDC_FAX_OPTION, CB_GETCURSEL, 0, 0));
            EXPECT_EQ(c.coverPage ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED), IsDlgButtonChecked(dialog, IDC_FAX_COVER));
            // The refused block leaves the cover page unchecked, and the button is disabled
            // without it. Enabling it here lets both cases look at the cover page's texts.
            EnableWindow(GetDlgItem(dialog, IDC_FAX_COVER_PAGE), TRUE);
            CModalAnswer answer;
            OpenCover(answer, dialog, [&](HWND page) {
                EXPECT_EQ(c.field, ItemText(page, IDC_COVER_NAME));
                EXPECT_EQ(c.field, ItemText(page, IDC_COVER_EMAIL));
                EXPECT_EQ(c.comment, ItemText(page, IDC_COVER_COMMENT));
                ExpectHelpPairs(page, IDC_COVER_COMMENT,
                                {3070, 5099, 3071, 6900, 3072, 5099, 3073, 6901, 3074, 6902, 3075, 6902, 3076, 6903,
                                 3077, 6903, 3078, 6904, 3079, 6904, 3080, 6905, 3081, 6905, 3082, 6906, 3083, 6906,
                                 3084, 6907, 3085, 6907, 3086, 5099, 3087, 6908, 3088, 6909});
                Press(page, IDCANCEL);
            });
            Press(dialog, IDC_FAX_CANCEL_JOB);
        });
    }
}

} // namespace
