// The simple text page of both sheets and its editor as a user drives them:
// a recording parent stands for the sheet, the editor is answered inside its
// modal loop, and the stores are the printer's data and the user's key of a
// printer of the package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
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
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/SimpleTextPage.h"
#include "ui/SimpleTextPreview.h"
#include "ui/SimpleTextStore.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

namespace {

const char16_t kUserKey[] = u"Software\\Hallvik\\Printers";
const char16_t kTextCount[] = u"Number of Watermark Strings";
const char kPrinterName[] = "Hallvik Texts";

// A stored value of the text with a plain record's numbers; size in tenths
// of a point.
std::string Form(const std::string& text, int size = 720)
{
    return text + ",DejaVu Sans,0,0," + std::to_string(size) + ",0,0,0,0,0,0,0,0,255,100,0";
}

std::vector<std::string> g_heard;

LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_CHANGED)
        g_heard.push_back("changed");
    else if (message == PSM_UNCHANGED)
        g_heard.push_back("unchanged");
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<std::string> TakeHeard()
{
    std::vector<std::string> heard;
    heard.swap(g_heard);
    return heard;
}

std::vector<std::string> TakeBoxTexts()
{
    std::vector<std::string> texts;
    for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
        texts.push_back(box.text);
    return texts;
}

std::string WindowText(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// A list's entries with their place, the selected one in brackets.
std::string Shown(HWND list)
{
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    std::string shown;
    for (LRESULT i = 0; i < count; ++i) {
        std::string text(size_t(SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, '\0');
        text.resize(size_t(SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()))));
        text += "=" + std::to_string(SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0));
        shown += (shown.empty() ? "" : ", ") + (i == selected ? "[" + text + "]" : text);
    }
    return shown;
}

// The editor a click opens, met inside its modal loop.
class CEditorAnswer
{
public:
    // What the user does in the next editor; a look that leaves it up has
    // it cancelled, so that its loop cannot hold the case.
    void Arm(std::function<void(HWND)> look)
    {
        m_look = std::move(look);
        m_met = false;
        m_modal.Arm([this](HWND editor) { Answer(editor); });
    }
    bool Met()
    {
        QvUiPumpUntilIdle();
        return m_met;
    }

private:
    void Answer(HWND editor)
    {
        m_met = true;
        m_look(editor);
        // Still dispatched inside the loop only when the look left the
        // editor up; else the editor is gone by then.
        m_left = editor;
        m_modal.Post([this] {
            if (IsWindow(m_left))
                EndDialog(m_left, IDCANCEL);
        });
    }

    std::function<void(HWND)> m_look;
    bool m_met = false;
    HWND m_left = nullptr;
    CModalAnswer m_modal;
};

// The user in the editor.
void Type(HWND editor, int id, const std::string& text, BOOL replace = TRUE)
{
    EXPECT_TRUE(QvUiType(GetDlgItem(editor, id), text, replace)) << id;
}
void TypeSpin(HWND editor, int id, const char* text)
{
    HWND edit = GetDlgItem(GetDlgItem(editor, id), HLVSCROLL_EDIT_ID);
    SetWindowTextA(edit, text);
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
}
LONG SpinValue(HWND editor, int id)
{
    return LONG(SendDlgItemMessageW(editor, id, HLVSCROLL_GET_VALUE, 0, 0));
}
void Click(HWND dialog, int id)
{
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, id))) << id;
}

// The page on a printer of the package, made from its template with the
// printer's UiData under a recording sheet; the user's printers key open as
// a sheet holds it.
class CSimpleTextPage
{
public:
    CSimpleTextPage() : m_package("KQDRVPL.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Texts\"\n"
                                                 "*DefaultPageSize: A4\n*PageSize A4: \"\"\n") {}
    ~CSimpleTextPage() { Close(); }

    void Open(int templateId)
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData) << GetLastError();
        ASSERT_TRUE(DriverPackage::PlaceToolKit());
        m_uiData->mayChange = 1;
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        m_uiData->userKey = key;
        m_uiData->devMode.userKey = DWORD(reinterpret_cast<ULONG_PTR>(key));
        WNDCLASSA sheetClass = {};
        sheetClass.lpszClassName = "QvSimpleTextSheet";
        sheetClass.lpfnWndProc = SheetProcedure;
        ASSERT_TRUE(RegisterClassA(&sheetClass));
        m_registered = true;
        m_sheet = CreateWindowExA(0, "QvSimpleTextSheet", "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(nullptr, m_sheet);
        PROPSHEETPAGEW sheetPage = {};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
        m_page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(templateId), m_sheet, fnSimpleTextDlg,
                                    reinterpret_cast<LPARAM>(&sheetPage));
        ASSERT_NE(nullptr, m_page);
        g_heard.clear();
        QvTakeMessageBoxes();
        QvTakeBeeps();
        DriverPackage::TakeToolKitJournal();
    }

    void Close()
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_registered)
            UnregisterClassA("QvSimpleTextSheet", nullptr);
        if (m_uiData)
            FreeUiData(m_uiData);
        if (m_attached.Printer())
            DeletePrinter(m_attached.Printer());
        m_attached.Release();
        m_sheet = m_page = nullptr;
        m_registered = false;
        m_uiData = nullptr;
        QvTakeMessageBoxes();
        DriverPackage::TakeToolKitJournal();
    }

    // One place's texts as the sheets leave them; the printer's unless user.
    void StoreTexts(bool user, const std::vector<std::string>& forms)
    {
        HANDLE printer = m_attached.Printer();
        HKEY key = m_uiData->userKey;
        auto write = [&](const std::u16string& name, DWORD type, const void* data, DWORD size) {
            BYTE* bytes = static_cast<BYTE*>(const_cast<void*>(data));
            EXPECT_EQ(0u, user ? DWORD(RegSetValueExW(key, name.c_str(), 0, type, bytes, size))
                               : SetPrinterDataW(printer, name.c_str(), type, bytes, size));
        };
        DWORD count = 0;
        for (const std::string& form : forms) {
            const std::u16string value = QvUtf16(form);
            write(QvUtf16("Watermark" + std::to_string(++count)), REG_SZ, value.c_str(),
                  DWORD((value.size() + 1) * sizeof(WCHAR)));
        }
        write(kTextCount, REG_DWORD, &count, sizeof(count));
    }
    // The texts of a place, as the page's side reads them.
    std::vector<std::string> StoredTexts(DWORD source)
    {
        std::vector<std::string> texts;
        const DWORD count = GetNumberOfSimpleTexts(m_uiData->printer, &m_uiData->devMode, source);
        SimpleTextRecord record;
        for (DWORD i = 1; i <= count; ++i)
            if (GetSimpleTextInfoFromReg(m_uiData->printer, &m_uiData->devMode, i, source, &record))
                texts.push_back(QvUtf8(record.text));
        return texts;
    }
    SimpleTextRecord Stored(const std::string& text, DWORD source)
    {
        SimpleTextLookup lookup = {};
        const std::u16string wide = QvUtf16(text);
        std::copy(wide.begin(), wide.end(), lookup.record.text);
        lookup.record.source = source;
        EXPECT_EQ(1, ParseSimpleTextInReg(m_uiData->printer, &m_uiData->devMode, &lookup)) << text;
        return lookup.record;
    }

    LONG_PTR Notify(UINT code, LPARAM lParam = 0)
    {
        SetWindowLongPtrA(m_page, DWLP_MSGRESULT, -7);
        PSHNOTIFY notify = {{m_sheet, 0, code}, lParam};
        SendMessageW(m_page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        return GetWindowLongPtrA(m_page, DWLP_MSGRESULT);
    }
    // The user clicks a page button, with the editor answered by look.
    void ClickWith(int id, std::function<void(HWND)> look)
    {
        CEditorAnswer answer;
        answer.Arm(std::move(look));
        Click(m_page, id);
        EXPECT_TRUE(answer.Met()) << "no editor came up for " << id;
    }
    void Pick(int list, const std::string& item) { EXPECT_TRUE(QvUiSelect(Item(list), item)) << item; }
    std::string List(int id) const { return Shown(Item(id)); }
    HWND Item(int id) const { return GetDlgItem(m_page, id); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    PSDEVMODE& DevMode() { return m_uiData->devMode; }
    std::string FirstText() { return QvUtf8(DevMode().watermarkFirst); }

    void Snapshot(HWND window, const char* name)
    {
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        ShowWindow(window, SW_SHOW);
        std::string error;
        EXPECT_TRUE(QvSnapshotWindow(window, (folder / name).string(), error)) << error;
    }

    DriverPackage m_package;
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    HWND m_page = nullptr;
    bool m_registered = false;
};

struct TStep {
    const char* name;
    std::function<void(CSimpleTextPage&)> action;
    std::vector<std::string> heard;
    std::vector<std::string> boxes;
    std::function<void(CSimpleTextPage&)> check;
};

void RunSteps(CSimpleTextPage& page, const std::vector<TStep>& steps)
{
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.action(page);
        EXPECT_EQ(step.heard, TakeHeard());
        EXPECT_EQ(step.boxes, TakeBoxTexts());
        if (step.check)
            step.check(page);
        if (::testing::Test::HasFatalFailure())
            break;
    }
}

// Counts the picture's pixels inside a combo box's field that are plainly
// of that colour's hue: its strong components high, the others low (text
// is smoothed at its edges). The box's window reaches down over the
// controls below, where its list drops.
int PixelsOf(HDC picture, HWND root, HWND window, COLORREF colour)
{
    RECT area = {};
    GetWindowRect(window, &area);
    area.bottom = area.top + LONG(SendMessageA(window, CB_GETITEMHEIGHT, WPARAM(-1), 0)) + 6;
    RECT origin = {};
    GetWindowRect(root, &origin);
    int found = 0;
    for (LONG y = area.top - origin.top; y < area.bottom - origin.top; ++y)
        for (LONG x = area.left - origin.left; x < area.right - origin.left; ++x)
        {
            const COLORREF pixel = GetPixel(picture, int(x), int(y));
            const BYTE parts[3] = {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
            const BYTE wanted[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
            bool near = true;
            for (int i = 0; i < 3; ++i)
                near = near && (wanted[i] ? parts[i] > 160 : parts[i] < 90);
            found += near ? 1 : 0;
        }
    return found;
}

} // namespace

TEST(SimpleTextPage, DocumentPageAddsEditsAndDeletesTexts)
{
    CSimpleTextPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open(IDD_SIMPLETEXT_DOCUMENT));
    page.StoreTexts(false, {Form("Draft"), Form("Zero", 0)});
    page.StoreTexts(true, {Form("Mine")});
    const std::vector<TStep> steps = {
        {"both places listed, the printer's first, and the none entry chosen",
         [](CSimpleTextPage& p) { EXPECT_EQ(0, p.Notify(PSN_SETACTIVE)); }, {}, {},
         [](CSimpleTextPage& p) {
             EXPECT_EQ("[(None)=2], Draft=1, Zero=1, Mine=0", p.List(IDC_FIRST_PAGE_TEXTS));
             EXPECT_EQ("[(None)=2], Draft=1, Zero=1, Mine=0", p.List(IDC_OTHER_PAGE_TEXTS));
             EXPECT_FALSE(p.Enabled(IDC_SIMPLETEXT_EDIT));
             EXPECT_FALSE(p.Enabled(IDC_SIMPLETEXT_DELETE));
         }},
        {"the labels and the mode radio of each side mode and output",
         [](CSimpleTextPage& p) {
             const struct {
                 int click;
                 short duplex;
                 const char* firstOverlay;
                 const char* otherText;
                 bool frontBackShown;
             } modes[] = {{IDC_SIMPLETEXT_FRONT_BACK, 2, "Front sides:", "Back sides:", true},
                          {IDC_SIMPLETEXT_ODD_EVEN, 1, "Odd pages:", "Even pages:", false},
                          {IDC_SIMPLETEXT_FIRST_OTHER, 1, "First page:", "Other pages:", false}};
             for (const auto& mode : modes) {
                 p.DevMode().dm.dmDuplex = mode.duplex;
                 SendMessageW(p.m_page, WM_COMMAND, MAKEWPARAM(mode.click, BN_CLICKED), 0);
                 EXPECT_EQ(mode.firstOverlay, WindowText(p.Item(IDC_FIRST_OVERLAY_LABEL))) << mode.click;
                 EXPECT_EQ(mode.otherText, WindowText(p.Item(IDC_OTHER_TEXT_LABEL))) << mode.click;
                 EXPECT_EQ(mode.frontBackShown, IsWindowVisible(p.Item(IDC_SIMPLETEXT_FRONT_BACK)) != FALSE);
                 EXPECT_EQ(!mode.frontBackShown, IsWindowVisible(p.Item(IDC_SIMPLETEXT_ODD_EVEN)) != FALSE);
                 EXPECT_EQ(p.DevMode().watermarkPageMode, p.DevMode().overlayPages);
             }
             EXPECT_EQ(0u, p.DevMode().watermarkPageMode);
         },
         {"changed", "changed", "changed"}, {}, nullptr},
        {"a shared text chosen on the document page cannot be edited, the user's can",
         [](CSimpleTextPage& p) {
             p.Pick(IDC_FIRST_PAGE_TEXTS, "Draft");
             EXPECT_FALSE(p.Enabled(IDC_SIMPLETEXT_EDIT));
             p.Pick(IDC_FIRST_PAGE_TEXTS, "Mine");
         },
         {"changed", "changed"}, {},
         [](CSimpleTextPage& p) {
             EXPECT_TRUE(p.Enabled(IDC_SIMPLETEXT_EDIT));
             EXPECT_TRUE(p.Enabled(IDC_SIMPLETEXT_DELETE));
             EXPECT_EQ("Mine", p.FirstText());
             EXPECT_EQ(SIMPLETEXT_SOURCE_USER, p.DevMode().watermarkFirstShared);
         }},
        {"an empty or blank text, a taken name, the none name: the editor stays up with the error",
         [](CSimpleTextPage& p) {
             p.ClickWith(IDC_SIMPLETEXT_ADD_USER, [](HWND editor) {
                 EXPECT_EQ("Add simple text", WindowText(editor));
                 for (const char* text : {"", "   ", "Mine", "(None)"}) {
                     Type(editor, IDC_SIMPLETEXT_TEXT, text);
                     Click(editor, IDOK);
                     EXPECT_TRUE(IsWindow(editor)) << text;
                 }
             });
         },
         {},
         {"Type the text of the simple text.", "Type the text of the simple text.",
          "The simple text Mine exists already. Type another text.",
          "The simple text (None) exists already. Type another text."},
         [](CSimpleTextPage& p) {
             EXPECT_EQ((std::vector<std::string>{"Mine"}), p.StoredTexts(SIMPLETEXT_SOURCE_USER));
         }},
        {"a stored size of 0 is refused with the text, the size list focused",
         [](CSimpleTextPage& p) {
             // The device page edits the printer's texts; here the user's
             // store gets one of no size to edit.
             p.StoreTexts(true, {Form("Mine"), Form("Tiny", 0)});
             p.Notify(PSN_SETACTIVE);
             p.Pick(IDC_FIRST_PAGE_TEXTS, "Tiny");
             p.ClickWith(IDC_SIMPLETEXT_EDIT, [](HWND editor) {
                 Click(editor, IDOK);
                 EXPECT_TRUE(IsWindow(editor));
                 EXPECT_EQ(GetDlgItem(editor, IDC_SIMPLETEXT_SIZE), GetFocus());
             });
         },
         {"changed"}, {"Choose a size for the simple text Tiny."}, nullptr},
        {"a comma typed after a is taken back with a beep",
         [](CSimpleTextPage& p) {
             p.ClickWith(IDC_SIMPLETEXT_ADD_USER, [](HWND editor) {
                 Type(editor, IDC_SIMPLETEXT_TEXT, "a");
                 Type(editor, IDC_SIMPLETEXT_TEXT, ",", FALSE);
                 EXPECT_EQ("a", WindowText(GetDlgItem(editor, IDC_SIMPLETEXT_TEXT)));
             });
             EXPECT_EQ((std::vector<UINT>{MB_OK}), QvTakeBeeps());
         },
         {}, {}, nullptr},
        {"metric to inches turns an x of 25.4 mm into 1.0 inch",
         [](CSimpleTextPage& p) {
             p.ClickWith(IDC_SIMPLETEXT_ADD_USER, [](HWND editor) {
                 Click(editor, IDC_SIMPLETEXT_MILLIMETRES);
                 TypeSpin(editor, IDC_SIMPLETEXT_X, "25.4");
                 Click(editor, IDC_SIMPLETEXT_INCHES);
                 EXPECT_EQ(10, SpinValue(editor, IDC_SIMPLETEXT_X));
                 Click(editor, IDC_SIMPLETEXT_MILLIMETRES);
                 EXPECT_EQ(254, SpinValue(editor, IDC_SIMPLETEXT_X));
             });
         },
         {}, {}, nullptr},
        {"a user's text of a shared text's name is added to the user's store and both lists",
         [](CSimpleTextPage& p) {
             p.ClickWith(IDC_SIMPLETEXT_ADD_USER, [](HWND editor) {
                 Type(editor, IDC_SIMPLETEXT_TEXT, "Draft");
                 EXPECT_TRUE(QvUiSelect(GetDlgItem(editor, IDC_SIMPLETEXT_COLOUR), "Blue"));
                 EXPECT_TRUE(QvUiSelect(GetDlgItem(editor, IDC_SIMPLETEXT_SIZE), "36"));
                 EXPECT_TRUE(QvUiSelect(GetDlgItem(editor, IDC_SIMPLETEXT_STYLE), "Bold"));
                 Click(editor, IDOK);
             });
         },
         {}, {},
         [](CSimpleTextPage& p) {
             EXPECT_EQ((std::vector<std::string>{"Mine", "Tiny", "Draft"}), p.StoredTexts(SIMPLETEXT_SOURCE_USER));
             const SimpleTextRecord record = p.Stored("Draft", SIMPLETEXT_SOURCE_USER);
             EXPECT_EQ(0xFF0000u, record.color);
             EXPECT_EQ(360, record.size);
             EXPECT_EQ(2, record.style);
             EXPECT_EQ(100, record.intensity);
             EXPECT_EQ("(None)=2, Draft=1, Zero=1, Mine=0, [Tiny=0], Draft=0", p.List(IDC_FIRST_PAGE_TEXTS));
             EXPECT_EQ("[(None)=2], Draft=1, Zero=1, Mine=0, Tiny=0, Draft=0", p.List(IDC_OTHER_PAGE_TEXTS));
         }},
        {"an edit keeps the record's place and renames it in both lists",
         [](CSimpleTextPage& p) {
             p.Pick(IDC_FIRST_PAGE_TEXTS, "Mine");
             p.ClickWith(IDC_SIMPLETEXT_EDIT, [](HWND editor) {
                 EXPECT_EQ("Mine", WindowText(GetDlgItem(editor, IDC_SIMPLETEXT_TEXT)));
                 Type(editor, IDC_SIMPLETEXT_TEXT, "Yours");
                 TypeSpin(editor, IDC_SIMPLETEXT_ANGLE, "-45");
                 Click(editor, IDOK);
             });
         },
         {"changed", "changed"}, {},
         [](CSimpleTextPage& p) {
             EXPECT_EQ((std::vector<std::string>{"Yours", "Tiny", "Draft"}), p.StoredTexts(SIMPLETEXT_SOURCE_USER));
             EXPECT_EQ(-45, p.Stored("Yours", SIMPLETEXT_SOURCE_USER).angle);
             EXPECT_EQ("(None)=2, Draft=1, Zero=1, [Yours=0], Tiny=0, Draft=0", p.List(IDC_FIRST_PAGE_TEXTS));
             EXPECT_EQ("Yours", p.FirstText());
         }},
        {"a cancelled edit keeps the store",
         [](CSimpleTextPage& p) {
             p.ClickWith(IDC_SIMPLETEXT_EDIT, [](HWND editor) {
                 Type(editor, IDC_SIMPLETEXT_TEXT, "Other");
                 Click(editor, IDCANCEL);
             });
         },
         {}, {},
         [](CSimpleTextPage& p) { EXPECT_EQ("Yours", p.StoredTexts(SIMPLETEXT_SOURCE_USER).front()); }},
        {"a delete answered No keeps the text, Yes deletes it and chooses the none entry",
         [](CSimpleTextPage& p) {
             QvScriptMessageBox(IDNO);
             Click(p.m_page, IDC_SIMPLETEXT_DELETE);
             QvScriptMessageBox(IDYES);
             Click(p.m_page, IDC_SIMPLETEXT_DELETE);
         },
         {"changed"},
         {"Do you want to delete the simple text Yours?", "Do you want to delete the simple text Yours?"},
         [](CSimpleTextPage& p) {
             EXPECT_EQ((std::vector<std::string>{"Tiny", "Draft"}), p.StoredTexts(SIMPLETEXT_SOURCE_USER));
             EXPECT_EQ("[(None)=2], Draft=1, Zero=1, Tiny=0, Draft=0", p.List(IDC_FIRST_PAGE_TEXTS));
             EXPECT_EQ("(None)", p.FirstText());
             EXPECT_FALSE(p.Enabled(IDC_SIMPLETEXT_DELETE));
         }},
        {"edit and delete of the none entry",
         [](CSimpleTextPage& p) {
             SendMessageW(p.m_page, WM_COMMAND, MAKEWPARAM(IDC_SIMPLETEXT_EDIT, BN_CLICKED), 0);
             SendMessageW(p.m_page, WM_COMMAND, MAKEWPARAM(IDC_SIMPLETEXT_DELETE, BN_CLICKED), 0);
         },
         {}, {"Choose the simple text to edit first.", "Choose the simple text to delete first."}, nullptr},
        {"the overlay buttons call the toolkit, the list shown again after",
         [](CSimpleTextPage& p) {
             const DWORD overlays = 1;
             const char16_t name[] = u"Letterhead";
             SetPrinterDataW(p.m_uiData->printer, u"Macro1", REG_SZ, (BYTE*)name, sizeof(name));
             SetPrinterDataW(p.m_uiData->printer, u"Number of Macros", REG_DWORD, (BYTE*)&overlays, sizeof(overlays));
             *reinterpret_cast<DWORD*>(p.DevMode().reserved736) = 7;
             Click(p.m_page, IDC_SIMPLETEXT_DOWNLOAD_OVERLAY);
             Click(p.m_page, IDC_SIMPLETEXT_UPDATE_OVERLAYS);
         },
         {"changed", "changed"}, {},
         [](CSimpleTextPage& p) {
             const std::vector<std::string> journal = DriverPackage::TakeToolKitJournal();
             EXPECT_EQ(2, std::count(journal.begin(), journal.end(), "KQToolKit"));
             EXPECT_EQ(7u, *reinterpret_cast<DWORD*>(p.DevMode().reserved736));
             EXPECT_EQ("[(None)=0], Letterhead=0", p.List(IDC_FIRST_PAGE_OVERLAYS));
         }},
        {"an overlay chosen names the DEVMODE's, the none entry the none string",
         [](CSimpleTextPage& p) {
             p.Pick(IDC_OTHER_PAGE_OVERLAYS, "Letterhead");
             p.Pick(IDC_OTHER_PAGE_OVERLAYS, "Letterhead");
             p.Pick(IDC_FIRST_PAGE_OVERLAYS, "(None)");
         },
         {"changed"}, {},
         [](CSimpleTextPage& p) { EXPECT_STREQ("Letterhead", p.DevMode().overlaySecond); }},
        {"the placements stored",
         [](CSimpleTextPage& p) {
             Click(p.m_page, IDC_OVERLAY_OVER);
             Click(p.m_page, IDC_SIMPLETEXT_OVER);
         },
         {"changed", "changed"}, {},
         [](CSimpleTextPage& p) {
             EXPECT_EQ(1u, p.DevMode().overlayPlacement);
             EXPECT_EQ(1u, p.DevMode().watermarkOver);
         }},
        {"the apply stores the none string's names as the none name",
         [](CSimpleTextPage& p) {
             const std::u16string none = u"(None)";
             std::fill(std::begin(p.DevMode().watermarkOthers), std::end(p.DevMode().watermarkOthers), 0);
             std::copy(none.begin(), none.end(), p.DevMode().watermarkOthers);
             EXPECT_EQ(PSNRET_NOERROR, p.Notify(PSN_APPLY, 1));
         },
         {"unchanged"}, {},
         [](CSimpleTextPage& p) {
             EXPECT_EQ(u"(None)", std::u16string(p.DevMode().watermarkOthers));
             EXPECT_EQ(1u, p.m_uiData->saveSettings);
         }},
        {"the help of a control reads the page's table",
         [](CSimpleTextPage& p) {
             QvTakeHelpRequests();
             HWND list = p.Item(IDC_FIRST_PAGE_TEXTS);
             HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_FIRST_PAGE_TEXTS, list, 0, {0, 0}};
             SendMessageW(p.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
         },
         {}, {},
         [](CSimpleTextPage& p) {
             const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
             ASSERT_EQ(1u, requests.size());
             EXPECT_EQ(UINT(HELP_WM_HELP), requests[0].command);
             EXPECT_EQ(reinterpret_cast<ULONG_PTR>(simpletext_dialog_help_table), requests[0].data);
         }},
        {"shared texts red, the user's blue, in the page's picture",
         [](CSimpleTextPage& p) {
             p.Notify(PSN_SETACTIVE);
             p.Pick(IDC_FIRST_PAGE_TEXTS, "Tiny");
             p.Pick(IDC_OTHER_PAGE_TEXTS, "Zero");
             p.Snapshot(p.m_page, "simpletext-document.png");
             HDC picture = QvSnapshotDC(p.m_page);
             ASSERT_NE(nullptr, picture);
             // The lock mark is gold, before the printer's texts only.
             const COLORREF lock = RGB(255, 255, 0);
             const struct {
                 int list;
                 COLORREF shown, absent;
                 bool locked;
             } colours[] = {{IDC_FIRST_PAGE_TEXTS, RGB(0, 0, 255), RGB(255, 0, 0), false},
                            {IDC_OTHER_PAGE_TEXTS, RGB(255, 0, 0), RGB(0, 0, 255), true}};
             for (const auto& c : colours) {
                 EXPECT_GT(PixelsOf(picture, p.m_page, p.Item(c.list), c.shown), 5) << c.list;
                 EXPECT_EQ(0, PixelsOf(picture, p.m_page, p.Item(c.list), c.absent)) << c.list;
                 EXPECT_EQ(c.locked, PixelsOf(picture, p.m_page, p.Item(c.list), lock) > 20) << c.list;
             }
             DeleteDC(picture);
         },
         {"changed", "changed"}, {}, nullptr},
        {"a user who may not change the settings finds the page disabled",
         [](CSimpleTextPage& p) {
             p.m_uiData->mayChange = 0;
             p.Notify(PSN_SETACTIVE);
         },
         {}, {},
         [](CSimpleTextPage& p) {
             for (int id : {int(IDC_FIRST_PAGE_TEXTS), int(IDC_SIMPLETEXT_ADD_USER),
                            int(IDC_SIMPLETEXT_DOWNLOAD_OVERLAY), int(IDC_SIMPLETEXT_FIRST_OTHER)})
                 EXPECT_FALSE(p.Enabled(id)) << id;
         }},
    };
    RunSteps(page, steps);
}

// The printer's sheet: only the shared texts, which it edits; the editor of
// one of them painted for a person.
TEST(SimpleTextPage, DevicePageKeepsThePrintersTexts)
{
    CSimpleTextPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open(IDD_SIMPLETEXT_DEVICE));
    page.StoreTexts(false, {Form("Draft")});
    page.StoreTexts(true, {Form("Mine")});
    const std::vector<TStep> steps = {
        {"the lists show the printer's texts alone",
         [](CSimpleTextPage& p) {
             p.Notify(PSN_SETACTIVE);
             p.Pick(IDC_FIRST_PAGE_TEXTS, "Draft");
             p.Snapshot(p.m_page, "simpletext-device.png");
         },
         {"changed"}, {},
         [](CSimpleTextPage& p) {
             EXPECT_EQ("(None)=2, [Draft=1]", p.List(IDC_FIRST_PAGE_TEXTS));
             EXPECT_TRUE(p.Enabled(IDC_SIMPLETEXT_EDIT)) << "the printer's sheet edits its texts";
         }},
        {"a shared text edited in the printer's store, its editor pictured",
         [](CSimpleTextPage& p) {
             // The job's own paper, for the preview to take its shape.
             p.DevMode().dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
             p.DevMode().dm.dmPaperWidth = 2100;
             p.DevMode().dm.dmPaperLength = 2970;
             p.ClickWith(IDC_SIMPLETEXT_EDIT, [&p](HWND editor) {
                 EXPECT_EQ("Edit simple text", WindowText(editor));
                 EXPECT_LT(0, SendDlgItemMessageA(editor, IDC_SIMPLETEXT_FACE, CB_GETCOUNT, 0, 0));
                 EXPECT_EQ(16, SendDlgItemMessageA(editor, IDC_SIMPLETEXT_COLOUR, CB_GETCOUNT, 0, 0));
                 Type(editor, IDC_SIMPLETEXT_TEXT, "Mine");
                 EXPECT_TRUE(QvUiSelect(GetDlgItem(editor, IDC_SIMPLETEXT_COLOUR), "Red"));
                 Click(editor, IDC_SIMPLETEXT_CUSTOM);
                 p.Snapshot(editor, "simpletext-editor.png");
                 Click(editor, IDOK);
             });
         },
         {"changed"}, {},
         [](CSimpleTextPage& p) {
             EXPECT_EQ((std::vector<std::string>{"Mine"}), p.StoredTexts(SIMPLETEXT_SOURCE_PRINTER))
                 << "the user's Mine is another store's";
             EXPECT_EQ((std::vector<std::string>{"Mine"}), p.StoredTexts(SIMPLETEXT_SOURCE_USER));
             const SimpleTextRecord record = p.Stored("Mine", SIMPLETEXT_SOURCE_PRINTER);
             EXPECT_EQ(0x0000FFu, record.color);
             EXPECT_EQ(1, record.positioned);
             EXPECT_EQ("(None)=2, [Mine=1]", p.List(IDC_FIRST_PAGE_TEXTS));
         }},
    };
    RunSteps(page, steps);
}
