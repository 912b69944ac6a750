// The paper page's destination controls on the language module's template:
// what each list position makes of the DEVMODE and back, the checks of a
// held job's user and PIN when the page is left, who sees a stored PIN,
// what a fax turns off, and where the overlay kind's file lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "TemporaryFolder.h"
#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Environment.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/OutputAccessors.h"
#include "ui/OutputDestination.h"
#include "ui/UiData.h"

namespace {

// Resource number of the dialog template in the language module; SetUp creates the page from it,
// so the control ids used below must be those of this template.
enum : int { DESTINATION_TEMPLATE = 9120 };

// Reads a PPD from the test data folder in binary mode, so its line ends reach the driver
// unchanged. A file that cannot be opened gives an empty string here, not a failure.
std::string FixturePpd(const char* name)
{
    std::ifstream file(std::string(QV_PPD_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A PPD with a page size and a paper source and nothing else: no "OutputTo", no two-sided option
// and no media type. The tests on PlainOutputPage depend on those being absent, so an option added
// here changes what they prove.
const char kPlainPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Plain"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *InputSlot/Paper Source: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: "(1) pop"
*CloseUI: *InputSlot
)";

// The dialog procedure does nothing with notifications. The tests call the page's functions
// themselves, so a control's message never runs them a second time. TRUE for WM_INITDIALOG lets
// the dialog manager set the first focus.
INT_PTR CALLBACK InertPage(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The sheet the page reports its changes to.
int g_changes = 0;
// Stands in for the property sheet as the page's parent. The count is a global because a window
// procedure has no fixture object at hand; SetUp zeroes it, and a test that makes changes
// beforehand zeroes it again.
LRESULT CALLBACK CountingSheet(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_CHANGED)
        ++g_changes;
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string Text(HWND page, int id)
{
    char text[256] = {};
    GetDlgItemTextA(page, id, text, sizeof(text));
    return text;
}

// Reads a fixed-size DEVMODE field as UTF-8. It stops at the first zero or after the given number
// of units, so a field filled to its end without a zero is not read past; the copy supplies the
// terminator that QvUtf8 needs.
std::string Wide(const WCHAR* text, size_t units)
{
    std::u16string copy;
    for (size_t i = 0; i < units && text[i]; ++i)
        copy.push_back(char16_t(text[i]));
    return QvUtf8(reinterpret_cast<LPCWSTR>(copy.c_str()));
}

// Expected texts come from the language module itself, so the checks compare string ids and hold
// whatever the wording is. An id without a string gives an empty text.
std::string LanguageString(UINT id)
{
    char text[256] = {};
    LoadStringA(GetLangResModule(), id, text, sizeof(text));
    return text;
}

// The size goes in as the capacity of the buffer. If the call fails, the zeroed buffer gives an
// empty name, which the PIN test rejects before it builds its cases.
std::string LogonUser()
{
    char name[256] = {};
    DWORD size = sizeof(name);
    GetUserNameA(name, &size);
    return name;
}

// Writes a DEVMODE text field the way the driver must find it: zeroed to its end, then at most one
// unit less than its size. A field of 25 units thus takes 24 characters and keeps its terminator.
void SetWide(WCHAR* field, size_t units, const std::string& text)
{
    std::memset(field, 0, units * sizeof(WCHAR));
    const std::u16string wide = QvUtf16(text);
    std::memcpy(field, wide.data(), std::min(wide.size(), units - 1) * sizeof(WCHAR));
}

// A printer of the driver with the PPD given, its record, and the page's
// destination controls made from the template under a sheet that counts
// the changes it hears.
class DestinationPage : public ::testing::Test
{
protected:
    // Only builds the package; whether it was installed is checked in SetUp, as a fatal gtest
    // assertion cannot be used in a constructor.
    DestinationPage(const char* ppdName, const std::string& ppd) : m_package(ppdName, ppd) {}

    // Builds from the bottom up: the package, the attached printer, the page's record from that
    // printer, the sheet, and last the page as the sheet's dialog. Each step needs the one before
    // it, so each is a fatal assertion.
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        // A fatal failure inside Attach returns only from Attach; this macro makes it end SetUp
        // too.
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, "Hallvik Output"));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        WNDCLASSA sheetClass = {};
        sheetClass.lpszClassName = "QvDestinationSheet";
        sheetClass.lpfnWndProc = CountingSheet;
        // The class must be new to the process, which is why TearDown unregisters it before the
        // next test registers it again.
        ASSERT_TRUE(RegisterClassA(&sheetClass));
        m_sheet = CreateWindowExA(0, "QvDestinationSheet", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(nullptr, m_sheet);
        m_page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(DESTINATION_TEMPLATE), m_sheet, InertPage, 0);
        ASSERT_NE(nullptr, m_page);
        InitializeOutputTo(m_page, m_uiData->ppd);
        // Zeroed only after the list is filled, so nothing the page reports while it is set up
        // counts as a change. Message boxes recorded so far are dropped for the same reason.
        g_changes = 0;
        QvTakeMessageBoxes();
    }
    // gtest calls this even when SetUp stopped at a failed assertion, hence the test for a sheet.
    // Destroying the sheet takes the page with it, and must come before UnregisterClassA, which
    // fails while a window of the class exists. The record is freed before the printer it was
    // filled from is released.
    void TearDown() override
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        UnregisterClassA("QvDestinationSheet", nullptr);
        FreeUiData(m_uiData);
        m_attached.Release();
        QvTakeMessageBoxes();
    }

    HWND Control(int id) const { return GetDlgItem(m_page, id); }
    bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
    // Reads the control's own style bit. IsWindowVisible would also ask the parents, and the sheet
    // is never shown, so it would answer no for every control.
    bool Visible(int id) const { return (GetWindowLongA(Control(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    DWORD Destination() const { return m_uiData->devMode.optionFlags & OUTPUT_DESTINATION_BITS; }
    // Replaces the destination bits and keeps the rest of the word, as the page shares it with
    // other settings such as PSDM_MARGINS.
    void SetDestination(DWORD destination)
    {
        m_uiData->devMode.optionFlags = (m_uiData->devMode.optionFlags & ~OUTPUT_DESTINATION_BITS) | destination;
    }
    // Returns the item data, not the item indexes. Positions that are not offered leave gaps, so
    // an item's index in the combo need not be its list position.
    std::vector<DWORD> ListedPositions() const
    {
        std::vector<DWORD> positions;
        const LRESULT count = SendMessageA(Control(IDC_OUTPUT_TO), CB_GETCOUNT, 0, 0);
        for (LRESULT item = 0; item < count; ++item)
            positions.push_back(DWORD(SendMessageA(Control(IDC_OUTPUT_TO), CB_GETITEMDATA, WPARAM(item), 0)));
        return positions;
    }
    // The combo's item of that list position chosen, as the user does.
    void Choose(DWORD position) const
    {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so a test has to call ChangeOutputDestination after
        // this. A position that is not listed leaves the selection as it was.
        const std::vector<DWORD> positions = ListedPositions();
        for (size_t item = 0; item < positions.size(); ++item)
            if (positions[item] == position)
                SendMessageA(Control(IDC_OUTPUT_TO), CB_SETCURSEL, WPARAM(item), 0);
    }
    // Puts a list position where UpdateOutputTo looks for the one to apply. This lets a test ask
    // for positions that the combo does not offer.
    void Remember(DWORD position) { std::memcpy(m_uiData->devMode.reserved736, &position, sizeof(position)); }
    std::string FileName() const { return Wide(m_uiData->devMode.outputTo, 40); }
    // The length is bounded to six bytes, so a PIN field without a terminator is not read past.
    std::string Pin() const { return std::string(m_uiData->devMode.holdPin, strnlen(m_uiData->devMode.holdPin, 6)); }
    // Looks up the PPD's "OutputTo" group and returns the option index that the DEVMODE holds for
    // it. Without such a group the result is 0xEE, which no case expects, so a missing feature
    // cannot pass for option 0.
    BYTE OutputToSelection() const
    {
        const auto* feature = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_uiData->ppd->features, "OutputTo");
        return feature ? m_uiData->devMode.features[feature->classIndex] : BYTE(0xEE);
    }

    // Declared before the attached printer, so it is constructed first and destroyed last.
    DriverPackage m_package;
    AttachedPackage m_attached;
    // Made by FillUiData and owned by the fixture; TearDown frees it.
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    HWND m_page = nullptr;
};

// The page with a PPD that has "OutputTo", so the fax, hold and other option positions can be
// reached.
class OutputPage : public DestinationPage
{
protected:
    OutputPage() : DestinationPage("KQDRVPO.PPD", FixturePpd("output-to.ppd")) {}
};

// The page with a PPD that lacks "OutputTo", for what must be hidden, refused or left alone.
class PlainOutputPage : public DestinationPage
{
protected:
    PlainOutputPage() : DestinationPage("KQDRVPN.PPD", kPlainPpd) {}
};

// The PPD's "OutputTo" options are Printer, 16, 32, 64, 128, 256, 512 and 544.
struct TPositionCase {
    DWORD at;             // the list position
    bool listed;
    DWORD destination;    // after UpdateOutputTo
    BYTE selection;       // of "OutputTo"
    bool keepsPin;
    DWORD option;         // the number of the option at this position; 0 for none
    DWORD back;           // SwitchOutputToInt of that number
};

TEST_F(OutputPage, EveryListPositionIsOneDestinationAndBack)
{
    // Position 4 builds its path from the temporary folder, so the folder has to be fixed for the
    // expected name to be the same on every machine.
    const TemporaryFolder temporary("C:\\Tmp");
    // From position 5 on, the option index is the position less 4: position 10 is option 6,
    // numbered 512, and position 11 is option 7, numbered 544. Positions 1 to 4 have destinations
    // of their own and leave "OutputTo" at option 0.
    const TPositionCase cases[] = {
        {.at = 0, .listed = true, .destination = 0, .selection = 0, .keepsPin = false, .option = 0, .back = 0},
        {.at = 1, .listed = true, .destination = 4, .selection = 0, .keepsPin = false, .option = 0, .back = 0},
        {.at = 2, .listed = true, .destination = 5, .selection = 0, .keepsPin = false, .option = 0, .back = 0},
        {.at = 3, .listed = true, .destination = 6, .selection = 0, .keepsPin = false, .option = 0, .back = 0},
        {.at = 4, .listed = true, .destination = 14, .selection = 0, .keepsPin = false, .option = 0, .back = 0},
        {.at = 5, .listed = true, .destination = 16, .selection = 1, .keepsPin = false, .option = 16, .back = 5},
        {.at = 6, .listed = true, .destination = 32, .selection = 2, .keepsPin = true, .option = 32, .back = 6},
        {.at = 7, .listed = true, .destination = 64, .selection = 3, .keepsPin = false, .option = 64, .back = 7},
        {.at = 8, .listed = true, .destination = 128, .selection = 4, .keepsPin = false, .option = 128, .back = 8},
        // Positions 9 and 11 would leave the job at the printer: never offered.
        {.at = 9, .listed = false, .destination = 0, .selection = 0, .keepsPin = false, .option = 256, .back = 9},
        {.at = 10, .listed = true, .destination = 512, .selection = 6, .keepsPin = true, .option = 512, .back = 10},
        {.at = 11, .listed = false, .destination = 0, .selection = 0, .keepsPin = false, .option = 544, .back = 0},
        {.at = 12, .listed = false, .destination = 0, .selection = 0, .keepsPin = false, .option = 0, .back = 0},
        {.at = 13, .listed = false, .destination = 0, .selection = 0, .keepsPin = false, .option = 0, .back = 0},
    };
    // SetUp filled the list under the machine's own temporary folder. It is filled again because
    // that folder decides whether position 4 is offered.
    InitializeOutputTo(m_page, m_uiData->ppd);
    const std::vector<DWORD> listed = ListedPositions();
    char first[256] = {};
    SendMessageA(Control(IDC_OUTPUT_TO), CB_GETLBTEXT, 0, (LPARAM)first);
    EXPECT_EQ(LanguageString(560), first);
    for (const TPositionCase& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(c.listed, std::find(listed.begin(), listed.end(), c.at) != listed.end());
        // Higher bits of the output word stay as they were.
        m_uiData->devMode.optionFlags = PSDM_MARGINS | 0x3FF;
        // Old values go into the fields first, so that a field left alone can be told from one
        // cleared or rewritten. The PIN 1234 must survive positions 6 and 10 and be gone after the
        // others; "before" must survive wherever no file is written.
        std::memcpy(m_uiData->devMode.holdPin, "1234", 5);
        SetWide(m_uiData->devMode.outputTo, 40, "before");
        SetDlgItemTextA(m_page, IDC_OUTPUT_FILE, "C:\\out\\a.prn");
        Remember(c.at);
        UpdateOutputTo(m_page, m_uiData);
        EXPECT_EQ(c.destination, Destination());
        EXPECT_EQ(DWORD(PSDM_MARGINS), m_uiData->devMode.optionFlags & ~OUTPUT_DESTINATION_BITS);
        EXPECT_EQ(c.selection, OutputToSelection());
        EXPECT_EQ(c.keepsPin ? "1234" : "", Pin()) << "a destination without a PIN keeps none";
        // Positions 1 to 3 take the path from the edit, position 4 makes its own in the temporary
        // folder, and the rest do not touch the stored name.
        const char* file = c.at >= 1 && c.at <= 3 ? "C:\\out\\a.prn"
                           : c.at == 4                  ? "C:\\Tmp\\~OVR0001.TMP"
                                                              : "before";
        EXPECT_EQ(file, FileName());
        // The way back from what was just stored. Position 10 stores 512 and must read as 10;
        // position 9 is refused and stores 0, so it must read as 0, the printer.
        EXPECT_EQ(c.destination ? c.at : 0u, SwitchOutputToInt(m_uiData->devMode.optionFlags, m_uiData->ppd));
        // The option's number is also tried directly, since a DEVMODE may hold a number the list
        // would not store: 256 still reads as position 9, though that is not offered, while 544
        // reads as 0.
        if (c.option) {
            EXPECT_EQ(c.back, SwitchOutputToInt(PSDM_MARGINS | c.option, m_uiData->ppd));
        }
    }
    // Numbers that are no destination of the list.
    for (const DWORD outputWord : {DWORD(8), DWORD(7), DWORD(1024)})
        EXPECT_EQ(0u, SwitchOutputToInt(outputWord, m_uiData->ppd)) << outputWord;
    // With "OutputTo" the hold user and PIN are there to be shown.
    for (int id = IDC_HOLD_USER_LABEL; id <= IDC_HOLD_PIN; ++id)
        EXPECT_TRUE(Visible(id)) << id;
}

TEST_F(PlainOutputPage, WithoutOutputToOnlyPrinterAndFilesAreListedAndTheHoldControlsHidden)
{
    const TemporaryFolder temporary("C:\\Tmp");
    InitializeOutputTo(m_page, m_uiData->ppd);
    // The whole list is compared, in order. As SetUp has already filled it once, this also proves
    // that a second fill replaces the items and does not append to them.
    EXPECT_EQ((std::vector<DWORD>{0, 1, 2, 3, 4}), ListedPositions());
    for (int id = IDC_HOLD_USER_LABEL; id <= IDC_HOLD_PIN; ++id)
        EXPECT_FALSE(Visible(id)) << id;
    // With "OutputTo" in the PPD 32 is position 6; without it the number has no position and reads
    // as the printer.
    EXPECT_EQ(0u, SwitchOutputToInt(32, m_uiData->ppd));
    // Position 6 is asked for while a file destination is set. The result must be 0, so the old
    // destination 4 is not kept.
    Remember(6);
    SetDestination(4);
    UpdateOutputTo(m_page, m_uiData);
    EXPECT_EQ(0u, Destination()) << "no option to take the position";
}

// A held job's user and PIN as the page is left.
struct TLeaveCase {
    const char* name;
    DWORD destination;
    const char* user;
    const char* pin;
    bool leaves;
    // A string id of the language module, compared through LanguageString.
    UINT text;            // of the error box; 0 for none
    int focus;
    const char* storedUser;
    const char* storedPin;
    // Defaults to 1, so only the case about settings that may not change has to name it.
    DWORD mayChange = 1;
};

TEST_F(OutputPage, LeavingWithAHeldJobNeedsItsUserAndAFourDigitPin)
{
    // The stored columns show what leaving writes. A refused page keeps "kept" and "9999"; "
    // anne" loses its leading spaces; "0042" stays text with its zeros; a kind without a PIN
    // stores the user and empties the PIN; the printer writes neither. With mayChange 0 even a
    // blank user and a one-digit PIN let the page go, and nothing is stored.
    const TLeaveCase cases[] = {
        {.name = "spaces only", .destination = 32, .user = "   ", .pin = "1234", .leaves = false, .text = 814,
         .focus = IDC_HOLD_USER, .storedUser = "kept", .storedPin = "9999"},
        {.name = "three digits", .destination = 32, .user = "anne", .pin = "123", .leaves = false, .text = 816,
         .focus = IDC_HOLD_PIN, .storedUser = "kept", .storedPin = "9999"},
        {.name = "a letter", .destination = 512, .user = "anne", .pin = "12a4", .leaves = false, .text = 818,
         .focus = IDC_HOLD_PIN, .storedUser = "kept", .storedPin = "9999"},
        {.name = "four digits", .destination = 32, .user = "  anne", .pin = "0042", .leaves = true, .text = 0,
         .focus = 0, .storedUser = "anne", .storedPin = "0042"},
        {.name = "no PIN kind", .destination = 64, .user = "bert", .pin = "", .leaves = true, .text = 0, .focus = 0,
         .storedUser = "bert", .storedPin = ""},
        {.name = "printer", .destination = 0, .user = "", .pin = "", .leaves = true, .text = 0, .focus = 0,
         .storedUser = "kept", .storedPin = "9999"},
        {.name = "settings that may not change", .destination = 32, .user = "   ", .pin = "1", .leaves = true,
         .text = 0, .focus = 0, .storedUser = "kept", .storedPin = "9999", .mayChange = 0},
    };
    for (const TLeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_uiData->mayChange = c.mayChange;
        SetDestination(c.destination);
        // Known values in the DEVMODE before each case, so that a refused page can be seen to have
        // stored nothing.
        SetWide(m_uiData->devMode.holdUserName, 25, "kept");
        std::memcpy(m_uiData->devMode.holdPin, "9999", 5);
        SetDlgItemTextA(m_page, IDC_HOLD_USER, c.user);
        SetDlgItemTextA(m_page, IDC_HOLD_PIN, c.pin);
        // The focus starts on a control that no case expects, so finding it on the user or PIN
        // afterwards proves that the check moved it there.
        SetFocus(Control(IDC_COPIES));
        // This is the dialog result a property sheet reads when a page is to lose activation: TRUE
        // keeps the page, FALSE lets it go. It is reset so that one case's answer is not taken for
        // the next one's.
        SetWindowLongPtrA(m_page, DWLP_MSGRESULT, FALSE);
        EXPECT_EQ(c.leaves, LeaveOutputDestination(m_page, m_uiData) != FALSE);
        EXPECT_EQ(c.leaves ? FALSE : TRUE, GetWindowLongPtrA(m_page, DWLP_MSGRESULT)) << "the sheet keeps the page";
        // Taken in each case, so that the count covers only the boxes of this case. The count is a
        // fatal assertion because boxes[0] is read next.
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        ASSERT_EQ(c.text ? 1u : 0u, boxes.size());
        if (c.text) {
            EXPECT_EQ(LanguageString(c.text), boxes[0].text);
            EXPECT_EQ(Control(c.focus), GetFocus());
        }
        EXPECT_EQ(c.storedUser, Wide(m_uiData->devMode.holdUserName, 25));
        EXPECT_EQ(c.storedPin, Pin());
    }
}

// Who sees the stored PIN when the page is filled.
struct TShownPinCase {
    const char* name;
    std::string holdUser;
    DWORD destination;
    const char* shownPin;
    bool pinEnabled;
    std::string shownUser;
};

TEST_F(OutputPage, AStoredPinIsShownOnlyToItsHoldUserMasked)
{
    const std::string logon = LogonUser();
    ASSERT_FALSE(logon.empty());
    // The name in capitals serves to prove that the hold user is matched with the logon user
    // regardless of case.
    std::string upper = logon;
    for (char& c : upper)
        c = char(std::toupper((unsigned char)c));
    // In the last case the empty hold user is filled with the logon name, cut to 23 characters, in
    // both the edit and the DEVMODE. The PIN stays hidden all the same: it was stored without a
    // user, and the name filled in now must not unlock it.
    const TShownPinCase cases[] = {
        {.name = "its user", .holdUser = logon, .destination = 32, .shownPin = "0420", .pinEnabled = true,
         .shownUser = logon},
        {.name = "its user in capitals", .holdUser = upper, .destination = 512, .shownPin = "0420",
         .pinEnabled = true, .shownUser = upper},
        {.name = "another user", .holdUser = "someone", .destination = 32, .shownPin = "", .pinEnabled = true,
         .shownUser = "someone"},
        {.name = "a kind without PIN", .holdUser = logon, .destination = 128, .shownPin = "", .pinEnabled = false,
         .shownUser = logon},
        {.name = "no user yet", .holdUser = "", .destination = 32, .shownPin = "", .pinEnabled = true,
         .shownUser = logon.substr(0, 23)},
    };
    for (const TShownPinCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetDestination(c.destination);
        SetWide(m_uiData->devMode.holdUserName, 25, c.holdUser);
        std::memcpy(m_uiData->devMode.holdPin, "0420", 5);
        // An old text in the edit, so that an empty PIN afterwards means it was cleared and not
        // merely left unfilled.
        SetDlgItemTextA(m_page, IDC_HOLD_PIN, "7777");
        UpdateFileName(m_page, FALSE, m_uiData);
        EXPECT_EQ(c.shownPin, Text(m_page, IDC_HOLD_PIN));
        EXPECT_EQ(c.pinEnabled, Enabled(IDC_HOLD_PIN));
        EXPECT_EQ(c.shownUser, Text(m_page, IDC_HOLD_USER));
        EXPECT_EQ(c.shownUser, Wide(m_uiData->devMode.holdUserName, 25));
        EXPECT_TRUE(Visible(IDC_HOLD_USER));
        EXPECT_FALSE(Visible(IDC_OUTPUT_FILE));
        // The mask changes only what is drawn; reading the edit's text still gives the digits,
        // which is how the shown PIN could be compared above.
        EXPECT_EQ(LRESULT('*'), SendMessageA(Control(IDC_HOLD_PIN), EM_GETPASSWORDCHAR, 0, 0));
        EXPECT_EQ(4, SendMessageA(Control(IDC_HOLD_PIN), EM_GETLIMITTEXT, 0, 0));
        // One less than the 25 units of the DEVMODE's user field, which leaves room for the
        // terminator.
        EXPECT_EQ(24, SendMessageA(Control(IDC_HOLD_USER), EM_GETLIMITTEXT, 0, 0));
    }
    // The picture of a held job with its PIN for the gallery.
    SetDestination(32);
    SetWide(m_uiData->devMode.holdUserName, 25, logon);
    UpdateFileName(m_page, FALSE, m_uiData);
    ShowWindow(m_page, SW_SHOW);
    // Does nothing when the folder already exists.
    std::filesystem::create_directories(QV_GALLERY_DIR);
    std::string error;
    EXPECT_TRUE(QvSnapshotWindow(m_page, std::string(QV_GALLERY_DIR) + "/output-destination.png", error)) << error;
}

// The controls a fax turns off, by what the PPD and the layout offer.
struct TFaxCase {
    const char* name;
    WORD layout;
    // False means that the fax must not touch these controls at all, not that it enables them.
    bool twoSidedOff;
    bool mediaOff;
};

// Checks both directions of EnableWindowByFax for each layout. The controls 2376, 2353 and 2382
// must always follow; 2370 to 2373 and 2397 follow only where the case says so.
void ExpectFaxTurnsOff(UiData* uiData, HWND window, const std::vector<TFaxCase>& cases)
{
    for (const TFaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        uiData->devMode.pageLayout = c.layout;
        for (BOOL enable : {FALSE, TRUE}) {
            SCOPED_TRACE(enable ? "not fax" : "fax");
            // Each control is first put in the opposite state, so one that is left alone can be
            // told from one that is set. For a booklet and a fax all start enabled: 2376 must end
            // disabled, while 2370 must still be enabled.
            for (int id : {2376, 2353, 2382, 2370, 2371, 2372, 2373, 2397})
                EnableWindow(GetDlgItem(window, id), !enable);
            EnableWindowByFax(window, uiData, enable);
            for (int id : {2376, 2353, 2382})
                EXPECT_EQ(enable, IsWindowEnabled(GetDlgItem(window, id))) << id;
            for (int id = 2370; id <= 2373; ++id)
                EXPECT_EQ(c.twoSidedOff ? enable : !enable, IsWindowEnabled(GetDlgItem(window, id))) << id;
            EXPECT_EQ(c.mediaOff ? enable : !enable, IsWindowEnabled(GetDlgItem(window, 2397)));
        }
    }
}

TEST_F(OutputPage, AFaxTurnsOffCopiesSourceAdvancedTwoSidedAndMedia)
{
    // Only the normal layout lets a fax turn off the two-sided controls; with layouts 3 and 4 they
    // keep their state. The media control follows in all three.
    ExpectFaxTurnsOff(m_uiData, m_page,
                      {{.name = "normal layout", .layout = 0, .twoSidedOff = true, .mediaOff = true},
                       {.name = "booklet", .layout = 3, .twoSidedOff = false, .mediaOff = true},
                       {.name = "poster", .layout = 4, .twoSidedOff = false, .mediaOff = true}});

    // Chosen in the combo: the controls follow and the sheet hears of it.
    Choose(5);
    // Position 5 stores 16, the destination that turns off the copies. The call must return FALSE,
    // and the sheet hears of the change exactly once.
    EXPECT_FALSE(ChangeOutputDestination(m_page, m_uiData));
    EXPECT_EQ(16u, Destination());
    EXPECT_FALSE(Enabled(IDC_COPIES));
    EXPECT_EQ(1, g_changes);
    // Back to the printer: what the fax turned off must come on again, with one more report to the
    // sheet.
    Choose(0);
    ChangeOutputDestination(m_page, m_uiData);
    EXPECT_EQ(0u, Destination());
    EXPECT_TRUE(Enabled(IDC_COPIES));
    EXPECT_EQ(2, g_changes);
}

TEST_F(PlainOutputPage, AFaxLeavesTwoSidedAndMediaAloneWhenThePpdHasNone)
{
    ExpectFaxTurnsOff(m_uiData, m_page,
                      {{.name = "normal layout", .layout = 0, .twoSidedOff = false, .mediaOff = false}});
}

// Each edit marks the page only for a text that is not the DEVMODE's.
TEST_F(OutputPage, EditsMarkThePageOnlyForANewText)
{
    Choose(1);
    SetDlgItemTextA(m_page, IDC_OUTPUT_FILE, "C:\\out\\a.prn");
    // Stores the edit's path in the DEVMODE, which is what the edits below are compared with.
    ChangeOutputDestination(m_page, m_uiData);
    ASSERT_EQ(4u, Destination());
    EXPECT_TRUE(Enabled(IDC_OUTPUT_FILE));
    // The field has 40 units, one of them for the terminator.
    EXPECT_EQ(39, SendMessageA(Control(IDC_OUTPUT_FILE), EM_GETLIMITTEXT, 0, 0)) << "what the DEVMODE holds";
    g_changes = 0;
    // The first path differs from the stored one only in case and must not mark the page; the
    // second names another file and must.
    const struct {
        int control;
        const char* text;
        bool marks;
    } edits[] = {{IDC_OUTPUT_FILE, "c:\\OUT\\a.prn", false}, {IDC_OUTPUT_FILE, "C:\\out\\b.prn", true}};
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.text);
        SetDlgItemTextA(m_page, edit.control, edit.text);
        EXPECT_EQ(edit.marks, ChangeOutputEdit(m_page, m_uiData, edit.control) != FALSE);
    }
    EXPECT_EQ(1, g_changes);

    SetDestination(32);
    SetWide(m_uiData->devMode.holdUserName, 25, "Anne");
    std::memcpy(m_uiData->devMode.holdPin, "1234", 5);
    // Brings the page to the hold kind, with its user and PIN edits filled from the DEVMODE,
    // before the count starts again.
    UpdateFileName(m_page, FALSE, m_uiData);
    g_changes = 0;
    // User names are compared without regard to case, so "anne" equals the stored "Anne". Each
    // text is compared with the DEVMODE, not with the edit's previous text, which is why "1234"
    // does not mark the page.
    const struct {
        int control;
        const char* text;
        bool marks;
    } holdEdits[] = {{IDC_HOLD_USER, "anne", false}, {IDC_HOLD_USER, "bert", true}, {IDC_HOLD_PIN, "1234", false},
                     {IDC_HOLD_PIN, "4321", true}};
    for (const auto& edit : holdEdits) {
        SCOPED_TRACE(edit.text);
        SetDlgItemTextA(m_page, edit.control, edit.text);
        EXPECT_EQ(edit.marks, ChangeOutputEdit(m_page, m_uiData, edit.control) != FALSE);
    }
    EXPECT_EQ(2, g_changes);
    EXPECT_EQ("1234", Pin()) << "stored only when the page is left";
}

// The overlay kind's file: its leaf in the user's temporary folder, left
// out of the edit on the first fill; a folder too long for the DEVMODE's
// field leaves the destination as it was.
TEST_F(OutputPage, TheOverlayFileLiesInTheUsersTemporaryFolder)
{
    {
        // The folder ends in a backslash here and has none in the position test; both must give
        // the same path, with a single separator. The block ends this folder's life before the
        // second one is set.
        const TemporaryFolder temporary("C:\\Tmp\\");
        Remember(4);
        UpdateOutputTo(m_page, m_uiData);
        EXPECT_EQ(14u, Destination());
        EXPECT_EQ("C:\\Tmp\\~OVR0001.TMP", FileName());
        // A file kind naming the overlay's file shows it only after a change.
        SetDestination(5);
        // FALSE is the first fill of the page and TRUE a fill after a change. The same stored name
        // must be left out of the edit in the one and shown in the other.
        UpdateFileName(m_page, FALSE, m_uiData);
        EXPECT_EQ("", Text(m_page, IDC_OUTPUT_FILE));
        UpdateFileName(m_page, TRUE, m_uiData);
        EXPECT_EQ("C:\\Tmp\\~OVR0001.TMP", Text(m_page, IDC_OUTPUT_FILE));
        // The overlay kind itself shows no file and takes no edit.
        SetDestination(14);
        UpdateFileName(m_page, TRUE, m_uiData);
        EXPECT_EQ("", Text(m_page, IDC_OUTPUT_FILE));
        EXPECT_FALSE(Enabled(IDC_OUTPUT_FILE));
    }
    // This folder has 35 characters; with a separator and the 12 of ~OVR0001.TMP the path comes to
    // 48, more than the 39 that the DEVMODE's field can hold.
    const TemporaryFolder temporary("C:\\Users\\someone\\AppData\\Local\\Temp");
    InitializeOutputTo(m_page, m_uiData->ppd);
    const std::vector<DWORD> listed = ListedPositions();
    EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), 4u)) << "not offered";
    // A file destination and its name are in place before position 4 is asked for. Both must
    // survive the refusal, unlike a position without an option, which falls back to the printer.
    SetDestination(5);
    SetWide(m_uiData->devMode.outputTo, 40, "C:\\out\\a.prn");
    Remember(4);
    UpdateOutputTo(m_page, m_uiData);
    EXPECT_EQ(5u, Destination());
    EXPECT_EQ("C:\\out\\a.prn", FileName());
    // The requests and the toolkit know the overlay's file by the same name.
    EXPECT_FALSE(setOutputFormat(m_uiData, 8));
    // The refused request must not have changed the destination either.
    EXPECT_EQ(5u, Destination());
    // Not initialised, so the function itself has to write the empty name it gives on failure.
    WCHAR overlay[40];
    EXPECT_FALSE(GetOverlayOutputFile(overlay));
    EXPECT_EQ(0, overlay[0]);
}

} // namespace
