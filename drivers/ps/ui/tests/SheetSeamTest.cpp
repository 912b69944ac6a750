// Every service the core asks of the sheets' side, called as the core calls
// it on a printer of the package's driver: the window classes it registers,
// each page on its template, each dialog run modally and ended from inside
// its loop, and the helpers. None may answer as a placeholder, which only
// records its call in a message box of its own caption and replies with
// the box's button.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/AboutPage.h"
#include "ui/BidiUpdate.h"
#include "ui/ColorPage.h"
#include "ui/ConflictsDialog.h"
#include "ui/DeviceOptionsPage.h"
#include "ui/DocumentPaperPage.h"
#include "ui/EdfRun.h"
#include "ui/ErrorMessages.h"
#include "ui/FeaturesPage.h"
#include "ui/FileDialog.h"
#include "ui/FinishingPage.h"
#include "ui/FontDownload.h"
#include "ui/FontsPage.h"
#include "ui/GraphicsPage.h"
#include "ui/ModuleInit.h"
#include "ui/OptionControlMessages.h"
#include "ui/PostScriptPage.h"
#include "ui/PrintPage.h"
#include "ui/PrinterBitmap.h"
#include "ui/ProfilesPage.h"
#include "ui/SheetServices.h"
#include "ui/SimpleTextPage.h"
#include "ui/SimpleTextPreview.h"
#include "ui/SimpleTextStore.h"
#include "ui/UiData.h"
#include "ui/UrlDialog.h"

// The print-time services as the document events call them.
INT_PTR CALLBACK fnAcctTrackDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnFaxDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnConfigDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR showManualDuplexDlg(HWND owner, HINSTANCE langResModule, int dialogId, LPCWSTR bitmapDllPath);

namespace {

// The services still waiting for their own code, each answering as a
// placeholder until it has it; it leaves the list then, which ends empty.
const std::set<std::string> kStillPlaceholders = {};

// The delimiter ppd is needed because the Font line contains a parenthesis followed by a quote,
// which would end a plain raw string early. Rows of the test lean on this content.
// CreateFeatUserNamesList must give two names for 1037 and no list for 1036. GetFontOptIndex must
// give 0, and there is no InstFontSimm feature here to choose from. A feature or option added here
// can change those answers.
const char kPpd[] = R"ppd(*PPD-Adobe: "4.3"
*NickName: "Hallvik Seam"
*LanguageLevel: "3"
*ColorDevice: True
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*CloseUI: *Duplex
*OpenUI *KWOutputBin/Output Bin: PickOne
*DefaultKWOutputBin: Bin1
*KWOutputBin Bin1/Bin 1: ""
*KWOutputBin Bin2/Bin 2: ""
*CloseUI: *KWOutputBin
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*Font Courier: Standard "(002.004)" Standard ROM
)ppd";
const char kPrinter[] = "Hallvik Seam";
// SetUp stores this one byte as the printer's BitmapId, and GetBitmapDllName is expected to turn
// it into KQBM04.DLL. A different code needs that name changed in the GetBitmapDllName row too.
const BYTE kPictureCode = 4;

// Whether the service answered as the core expects of it.
typedef std::function<bool()> TCall;
// One row of the service table. Rows that leave out silent get false, so they may put up boxes of
// their own as long as none has the placeholder's caption. The calls mostly capture the test's
// locals by reference, so a row must not outlive the test body.
struct TService {
    const char* name;
    TCall call;
    bool silent = false;   // no message box at all
};

class SheetSeam : public ::testing::Test
{
protected:
    // Each step needs the one before it: the printer handle exists only after the attach, and
    // FillUiData reads through that handle. A failed assertion leaves SetUp at once and the test
    // body is skipped, but TearDown still runs, so it has to cope with members that are still
    // null.
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        // A fatal assertion inside Attach returns only from Attach. The wrapper makes SetUp stop
        // as well, instead of going on with no printer.
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinter));
        const BYTE code[1] = {kPictureCode};
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(Printer(), u"BitmapId", REG_BINARY, (LPBYTE)code, 1));
        m_uiData = FillUiData(Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        m_uiData->mayChange = 1;
        // A hidden plain window stands in for the property sheet. It is the parent of the pages
        // and class windows and the owner of the dialogs, so no sheet loop has to run for them.
        m_sheet = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_sheet);
        QvTakeMessageBoxes();
    }
    // The order is the reverse of SetUp. The window goes first because pages on it were handed
    // m_uiData, the UiData is freed while the driver is still attached, and the attachment is
    // released last.
    void TearDown() override
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_uiData)
            FreeUiData(m_uiData);
        QvTakeMessageBoxes();
        m_attached.Release();
    }

    HANDLE Printer() const { return m_attached.Printer(); }

    // A page made from its template on the sheet, as the sheet makes it.
    bool Page(WORD templateId, DLGPROC procedure)
    {
        // A real sheet passes its page procedure the PROPSHEETPAGE at WM_INITDIALOG, with the
        // caller's data in lParam, and the same is done here. The structure lives on this stack
        // frame, so the page must be destroyed before the method returns.
        PROPSHEETPAGEW page = {};
        page.dwSize = sizeof(page);
        page.lParam = reinterpret_cast<LPARAM>(m_uiData);
        // The dialog is modeless, so its initialisation has finished when the call returns and no
        // loop is needed. The result tells only that the template was found and the window made.
        HWND made = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(templateId), m_sheet, procedure,
                                       reinterpret_cast<LPARAM>(&page));
        if (made)
            DestroyWindow(made);
        return made != nullptr;
    }

    // A dialog run by open, met in its loop and ended there with button;
    // whether it was met and ended with result.
    bool Modal(const std::function<INT_PTR()>& open, int button, INT_PTR result)
    {
        bool met = false;
        // The step is armed before open, because open does not return until the dialog has ended.
        // If the button is missing or cannot be clicked, the dialog is ended with -2, a result no
        // row expects, so the row fails instead of staying in the loop. The step refers to locals
        // of this call, which is one more reason to pump it out before returning.
        m_answer.Arm([&](HWND dialog) {
            met = true;
            if (!QvUiClick(GetDlgItem(dialog, button)))
                EndDialog(dialog, -2);
        });
        const INT_PTR ended = open();
        // A step no dialog met must not meet the next row's.
        QvUiPumpUntilIdle();
        // The result alone would not be enough. The showManualDuplexDlg row expects 0, which a
        // call that opened no dialog could return as well.
        return met && ended == result;
    }
    // The button and the result are given separately because the dialogs differ in what they end
    // with. For example, fnAcctTrackDlg is clicked on 3092 and ends with 3092, while
    // fnConflictsDlg is clicked on IDCANCEL and ends with 2.
    bool Dialog(WORD templateId, DLGPROC procedure, LPARAM parameter, int button, INT_PTR result)
    {
        return Modal(
            [&] {
                return DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(templateId), m_sheet, procedure,
                                       parameter);
            },
            button, result);
    }
    // The value is the UiData pointer that the dialog procedures expect as their parameter, not
    // the window m_sheet.
    LPARAM Sheet() const { return reinterpret_cast<LPARAM>(m_uiData); }

    // A window of the class the attach registered under the language module.
    bool ClassWindow(const char* name, const std::function<bool(HWND)>& use = {})
    {
        // The class is looked up under the language module first, so a class registered under
        // another instance does not satisfy the row by accident.
        WNDCLASSA found = {};
        if (!GetClassInfoA(GetLangResModule(), name, &found))
            return false;
        HWND window = CreateWindowExA(0, name, "", WS_CHILD, 0, 0, 200, 100, m_sheet, nullptr, GetLangResModule(),
                                      nullptr);
        // Without a use, making the window is all that is asked. With one, it runs only on a
        // window that exists, and the window is destroyed whatever it answers, so nothing is left
        // on m_sheet for the next row.
        const bool used = window && (!use || use(window));
        if (window)
            DestroyWindow(window);
        return used;
    }

    // The printer picture module in the driver's folder, as the end of
    // a document names it.
    std::u16string PictureModulePath() const
    {
        // The path is built in two steps, the module's name from the printer and PPD, then its
        // place in the driver's folder. Failure of either gives an empty string, which the caller
        // must test before opening a dialog.
        WCHAR name[MAX_PATH] = {}, path[MAX_PATH] = {};
        if (!GetBitmapDllName(Printer(), m_uiData->ppd, name, MAX_PATH) || !GetCompanionPath(name, path, MAX_PATH))
            return u"";
        return path;
    }

    // Members are destroyed in reverse order, so m_attached goes before the package it was
    // attached to. Keep the package declared first.
    DriverPackage m_package{"KQDRVPS.PPD", kPpd};
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    CModalAnswer m_answer;
};

TEST_F(SheetSeam, NoServiceAnswersAsAPlaceholder)
{
    // fnFileDlg gets a pointer to this copy, so whatever it writes stays out of the UiData that
    // the later rows share. The output name is cleared so that the dialog starts without one.
    PSDEVMODE jobDevMode = m_uiData->devMode;
    std::memset(jobDevMode.outputTo, 0, sizeof(jobDevMode.outputTo));
    const TService services[] = {
        {"the eight window classes",
         [&] {
             // ClassWindow stands to the left of && so that each class is tried even after one has
             // failed. The six names here and the two below with a use of their own make the
             // eight.
             bool all = true;
             for (const char* name : {"HlvBmp", "HlvPaper", "HlvpsSimpleText", "HlvScroll", "listofcomboboxes",
                                      "HlvPtrBmp"})
                 all = ClassWindow(name) && all;
             all = ClassWindow("multiplecatbox",
                               [](HWND box) {
                                   // The reply to the add is the row number the next two messages
                                   // need. The value is 77 rather than 0 because a window that
                                   // does not know these messages would answer 0 and seem to pass.
                                   const LRESULT row = SendMessageW(box, MCSB_ADD_ROW, 0, LPARAM(u"Row"));
                                   SendMessageW(box, MCSB_SET_VALUE, WPARAM(row), 77);
                                   return SendMessageW(box, MCSB_GET_VALUE, WPARAM(row), 0) == 77;
                               })
                   && all;
             return ClassWindow("hlv_combobox",
                                [](HWND box) {
                                    SendMessageA(box, CB_ADDSTRING, 0, LPARAM("Bin 1"));
                                    // The replies to the marks are not looked at. What counts is
                                    // that after one added string and both marks the list still
                                    // holds exactly one entry.
                                    SendMessageA(box, HLVCB_MARK, 0, 1);
                                    SendMessageA(box, HLVCB_MARK_ALL, 0, 0);
                                    return SendMessageA(box, CB_GETCOUNT, 0, 0) == 1;
                                })
                    && all;
         }},
        {"fnPaperDlg", [&] { return Page(301, fnPaperDlg); }},
        {"fnPrintDlg", [&] { return Page(316, fnPrintDlg); }},
        {"fnFinishingDlg", [&] { return Page(313, fnFinishingDlg); }},
        {"fnGraphicsDlg", [&] { return Page(300, fnGraphicsDlg); }},
        {"fnFeaturesDlg", [&] { return Page(304, fnFeaturesDlg); }},
        {"fnPSDlg", [&] { return Page(302, fnPSDlg); }},
        {"fnDocFontsDlg", [&] { return Page(303, fnDocFontsDlg); }},
        {"fnColorDlg", [&] { return Page(312, fnColorDlg); }},
        {"fnSimpleTextDlg", [&] { return Page(IDD_SIMPLETEXT_DOCUMENT, fnSimpleTextDlg); }},
        {"fnDrvProfilesDlg", [&] { return Page(317, fnDrvProfilesDlg); }},
        {"fnAboutDlg", [&] { return Page(165, fnAboutDlg); }},
        {"fnOptionsDlg", [&] { return Page(306, fnOptionsDlg); }},
        {"fnFileDlg",
         [&] { return Dialog(IDD_OUTPUT_FILE, fnFileDlg, reinterpret_cast<LPARAM>(&jobDevMode), IDCANCEL, 2); }},
        {"fnAcctTrackDlg", [&] { return Dialog(3095, fnAcctTrackDlg, Sheet(), 3092, 3092); }},
        {"fnFaxDlg", [&] { return Dialog(3066, fnFaxDlg, Sheet(), 3064, 3064); }},
        {"fnConfigDlg", [&] { return Dialog(3046, fnConfigDlg, Sheet(), 3044, 3044); }},
        {"fnConflictsDlg", [&] { return Dialog(305, fnConflictsDlg, Sheet(), IDCANCEL, 2); }},
        {"fnURLDlg", [&] { return Dialog(IDD_WEB_ADDRESS, fnURLDlg, Sheet(), IDCANCEL, 2); }},
        {"DownloadFontsDlg", [&] { return Dialog(IDD_FONT_DOWNLOAD, DownloadFontsDlg, Sheet(), IDCANCEL, 2); }},
        {"showManualDuplexDlg",
         [&] {
             const std::u16string pictures = PictureModulePath();
             // An empty path fails the row without opening anything. Otherwise button 5261 must
             // end the dialog with 0.
             return !pictures.empty() && Modal(
                                             [&] {
                                                 return showManualDuplexDlg(m_sheet, GetLangResModule(), 5051,
                                                                            pictures.c_str());
                                             },
                                             5261, 0);
         }},
        // Its own Part has it show nothing when the module cannot be
        // loaded; the error box is for a dialog that could not be made.
        {"showManualDuplexDlg",
         [&] {
             // This is the reverse of Modal: the row passes when the step has met no dialog.
             // Should one come up, the step still ends it, so that the test reports a failure
             // instead of hanging. The row is also marked silent, so an error box fails it too.
             bool met = false;
             m_answer.Arm([&](HWND dialog) {
                 met = true;
                 EndDialog(dialog, -2);
             });
             showManualDuplexDlg(m_sheet, GetLangResModule(), 5051, u"C:\\missing\\KQBM04.DLL");
             QvUiPumpUntilIdle();
             return !met;
         },
         true},
        {"RunLocalEDF",
         [&] {
             // Both parts must hold: the call answers 0 for a job file that is not there, and the
             // record comes back in the state MANUAL_DUPLEX_NONE.
             TManualDuplexRecord record = {};
             return RunLocalEDF(Printer(), GetOwnModule(), u"C:\\missing\\job.prn", &record) == 0
                    && record.state == MANUAL_DUPLEX_NONE;
         }},
        {"GetBitmapDllName",
         [&] {
             WCHAR name[MAX_PATH] = {};
             return GetBitmapDllName(Printer(), m_uiData->ppd, name, MAX_PATH)
                    && std::u16string(name) == u"KQBM04.DLL";
         }},
        {"GetPrinterChars and FreePrinterChars",
         [&] {
             // Whether a printer answers is left open here; only the agreement of the result with
             // the module handle is checked. Both start as null, so a refused call hands nulls to
             // FreePrinterChars. After the free the handle is only compared, not used.
             LPVOID answer = nullptr;
             HMODULE module = nullptr;
             const BOOL got = GetPrinterChars(kPrinter, "LPT1:", 8, &answer, &module);
             FreePrinterChars(answer, module);
             return got == (module != nullptr);
         }},
        {"ParseSimpleTextInReg",
         [&] {
             // The name to look for goes in through record.text, terminator included, and the
             // record found comes out in the same place. The source stays 0, which selects the
             // user's list.
             SimpleTextLookup lookup = {};
             std::memcpy(lookup.record.text, u"Nowhere", sizeof(u"Nowhere"));
             return ParseSimpleTextInReg(Printer(), &m_uiData->devMode, &lookup) == 0;
         }},
        {"GetRegData",
         [&] {
             // The last argument 1 asks for the printer's own data. The function replies with an
             // error code, so the missing value must show as ERROR_FILE_NOT_FOUND.
             BYTE buffer[8] = {};
             return GetRegData(Printer(), &m_uiData->devMode, u"Missing", buffer, sizeof(buffer), 1)
                    == ERROR_FILE_NOT_FOUND;
         }},
        {"RSin and RCos", [] { return RSin(30) == 5000 && RCos(60) == 5000 && RCos(0) == 10000; }},
        {"CreateFeatUserNamesList and FreeFeatUserNamesList",
         [&] {
             // The count is read before the list is freed.
             FeatUserNamesList* names = CreateFeatUserNamesList(m_uiData->ppd->features, Printer(), 1037);
             const bool two = names && names->count == 2;
             FreeFeatUserNamesList(names);
             return two && !CreateFeatUserNamesList(m_uiData->ppd->features, Printer(), 1036);
         }},
        {"PSError",
         [] {
             // This row takes the message boxes itself, so the loop below finds none and cannot
             // spot a placeholder. The exact caption does that work: a placeholder's box has a
             // longer caption and fails the comparison.
             PSError(503);
             const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
             return boxes.size() == 1 && boxes[0].caption == "KQDRVUI";
         }},
        {"IsEDFInstalled",
         [&] {
             // Either answer is valid, since the row does not arrange for the utility. Only a
             // value outside 0 and 1 fails, such as a message box's button.
             const int installed = IsEDFInstalled(&m_uiData->devMode, Printer());
             return installed == 0 || installed == 1;
         }},
        {"GetFontOptIndex", [&] { return GetFontOptIndex(m_uiData) == 0; }},
        {"GetFontFamilies and FreeFamilyList",
         [&] {
             // The row returns true whatever the list holds. It checks that the list can be built
             // and freed, and that neither call puts up a placeholder's box.
             TFamilyNode* families = GetFontFamilies(m_uiData->ppd->fontDir, GetFontOptIndex(m_uiData));
             FreeFamilyList(families);
             return true;
         }},
    };
    for (const TService& service : services) {
        SCOPED_TRACE(service.name);
        // Records left by the row before are dropped, so the boxes taken after the call belong to
        // this service alone.
        QvTakeMessageBoxes();
        const bool answered = service.call();
        bool placeholder = false;
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        for (const QvMessageBoxRecord& box : boxes)
            placeholder = placeholder || box.caption == "KQDRVUI placeholder";
        // A listed service must still show the placeholder's box, and its answer is not judged.
        // This makes the list fail as soon as a service gets its own code. While the set is empty,
        // each row goes on to the checks below.
        if (kStillPlaceholders.count(service.name)) {
            EXPECT_TRUE(placeholder) << "it has its own code now: take it off kStillPlaceholders";
            continue;
        }
        EXPECT_FALSE(placeholder) << "still a placeholder";
        EXPECT_TRUE(answered) << "not as the core expects";
        EXPECT_TRUE(!service.silent || boxes.empty()) << "a message box";
    }
}

} // namespace
