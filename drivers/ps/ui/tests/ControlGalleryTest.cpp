// The gallery: every control of the driver's pages in its states, painted
// to <class>-<state>.png under QV_GALLERY_DIR beside an index page of their
// captions, for a person to look at. Each picture must show something and
// differ from the control's other states, so that a control which stops
// drawing a state fails here and not only in the eyes of whoever looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "OptionListWindows.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "ui/BitmapControl.h"
#include "ui/HlvComboBox.h"
#include "ui/ModuleInit.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionLists.h"
#include "ui/PaperControl.h"
#include "ui/PpdObj.h"
#include "ui/PrinterBitmap.h"
#include "ui/SimpleTextPreview.h"
#include "ui/SimpleTextStore.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

namespace {

// One picture: the control's class (the file's first name), its state, what
// a person should see in it, and the control made in that state on the
// parent, NULL when it cannot be made.
struct TGalleryShot {
    std::string control;
    std::string state;
    std::string caption;
    std::function<HWND()> make;
};

// A window's picture as its pixels, row by row.
std::vector<COLORREF> PixelsOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC snapshot = QvSnapshotDC(window);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, snapshot, 0, 0, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(snapshot);
    return pixels;
}

size_t Colours(const std::vector<COLORREF>& pixels)
{
    return std::set<COLORREF>(pixels.begin(), pixels.end()).size();
}

bool IsPng(const std::string& path)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::ifstream file(path, std::ios::binary);
    unsigned char head[8] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    return file.gcount() == sizeof head && std::equal(head, head + 8, kSignature);
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A model with trays, feeders, a duplex unit and output bins, each an
// installable option, named as the printer picture recognises them by
// keyword; its picture module is that of code 4. An installed option's
// keyword begins with the code the picture shows it with.
const char kGalleryPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Gallery"
*KWFileBitmapID: "4"
*KWPrtFamilyID: "20"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *InputSlot/Paper Source: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: ""
*InputSlot LowerTray/Lower Tray: ""
*InputSlot Tray3/Tray 3: ""
*InputSlot MultiPurpose/Multi-purpose Feeder: ""
*InputSlot Feeder/Envelope Feeder: ""
*CloseUI: *InputSlot
*OpenUI *OutputBin/Output Bin: PickOne
*DefaultOutputBin: Bin1
*OutputBin Bin1/Bin 1: ""
*OutputBin Bin2/Bin 2: ""
*OutputBin Bin3/Bin 3: ""
*OutputBin Bin4/Bin 4: ""
*CloseUI: *OutputBin
*OpenGroup: InstallableOptions
*OpenUI *LowerTray/Lower Tray: PickOne
*DefaultLowerTray: False
*LowerTray False/Not Installed: ""
*LowerTray 1True/Installed: ""
*CloseUI: *LowerTray
*OpenUI *Tray3/Tray 3: PickOne
*DefaultTray3: False
*Tray3 False/Not Installed: ""
*Tray3 2True/Installed: ""
*CloseUI: *Tray3
*OpenUI *MPFeeder/Multi-purpose Feeder: PickOne
*DefaultMPFeeder: None
*MPFeeder None/Not Installed: ""
*MPFeeder True/Installed: ""
*CloseUI: *MPFeeder
*OpenUI *Feeder/Envelope Feeder: PickOne
*DefaultFeeder: None
*Feeder None/Not Installed: ""
*Feeder True/Installed: ""
*CloseUI: *Feeder
*OpenUI *Duplexer/Duplex Unit: PickOne
*DefaultDuplexer: None
*Duplexer None/Not Installed: ""
*Duplexer True/Installed: ""
*CloseUI: *Duplexer
*OpenUI *OutputBins/Output Bins: PickOne
*DefaultOutputBins: One
*OutputBins One/One Bin: ""
*OutputBins Two/Two Bins: ""
*OutputBins Three/Three Bins: ""
*OutputBins Four/Four Bins: ""
*CloseUI: *OutputBins
*CloseGroup: InstallableOptions
)";

// The option lists' windows on a driver of the gallery's model, with the
// page data of a printer of it for the printer picture.
class ControlGallery : public OptionListWindows
{
protected:
    ControlGallery() : OptionListWindows("KQDRVPG.PPD", kGalleryPpd) {}

    void SetUp() override
    {
        OptionListWindows::SetUp();
        if (HasFatalFailure())
            return;
        // The parent stands for a page, whose dialog the language module
        // made: the lists look up their forbidden sign in its instance.
        DestroyWindow(m_parent);
        m_parent = CreateWindowExA(0, kParentClass, "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                   GetLangResModule(), nullptr);
        ASSERT_NE(nullptr, m_parent) << GetLastError();
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik Gallery");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        m_uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, m_uiData);
        ASSERT_NE(nullptr, m_uiData->ppd);
    }
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        m_dialog = nullptr;
        if (m_uiData)
            FreeUiData(m_uiData);
        if (m_printer)
            ClosePrinter(m_printer);
        OptionListWindows::TearDown();
    }

    // Paints each shot to its file and writes the index; checks that every
    // picture was written and shows more than one colour, and that no two
    // states of one control look alike.
    void Shoot(const std::vector<TGalleryShot>& shots)
    {
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        // Pictures of states no longer shown would stay beside the index; the
        // pages' and dialogs' pictures in the same folder are their tests'.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (entry.path().extension() != ".png")
                continue;
            for (const TGalleryShot& shot : shots)
                if (file.rfind(shot.control + "-", 0) == 0) {
                    std::filesystem::remove(entry.path());
                    break;
                }
        }
        std::vector<std::vector<COLORREF>> pictures;
        std::string index = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                            "<title>The driver's page controls</title>\n"
                            "<style>figure{display:inline-block;vertical-align:top;max-width:260px;margin:8px}"
                            "</style></head><body>\n<h1>The driver's page controls in their states</h1>\n";
        for (const TGalleryShot& shot : shots) {
            if (&shot == &shots.front() || shot.control != (&shot - 1)->control)
                index += "<h2>" + Escaped(shot.control) + "</h2>\n";
            SCOPED_TRACE(shot.control + " " + shot.state);
            const std::string name = shot.control + "-" + shot.state + ".png";
            const std::string path = (folder / name).string();
            HWND control = shot.make();
            pictures.push_back({});
            if (!control) {
                ADD_FAILURE() << "the control was not made";
                continue;
            }
            QvUiPumpUntilIdle();
            std::string error;
            EXPECT_TRUE(QvSnapshotWindow(control, path, error)) << error;
            EXPECT_TRUE(IsPng(path)) << path;
            pictures.back() = PixelsOf(control);
            EXPECT_GT(Colours(pictures.back()), size_t(1)) << "a blank picture";
            DestroyWindow(control);
            QvUiPumpUntilIdle();
            index += "<figure><img src=\"" + Escaped(name) + "\" alt=\"" + Escaped(shot.control + " " + shot.state) +
                     "\"><figcaption><b>" + Escaped(shot.state) + "</b>: " + Escaped(shot.caption) +
                     "</figcaption></figure>\n";
        }
        index += "</body></html>\n";
        std::ofstream((folder / "index.html").string()) << index;
        for (size_t i = 0; i < shots.size(); ++i)
            for (size_t j = i + 1; j < shots.size(); ++j)
                if (shots[i].control == shots[j].control && !pictures[i].empty()) {
                    EXPECT_NE(pictures[i], pictures[j])
                        << shots[i].state << " and " << shots[j].state << " of " << shots[i].control << " look alike";
                }
    }

    // A picture control showing the module's picture of that name, its
    // palette recoloured by the transfer function when one is given.
    HWND Picture(const char* name, PTRANSFERFUNC transfer)
    {
        HWND control = Control("HlvBmp", name, 60, 36);
        if (!control)
            return nullptr;
        if (transfer)
            SendMessageA(control, HLVBMP_SETTRANSFER, 0, LPARAM(transfer));
        return control;
    }

    // A spin number control of 0 to 100 showing 25; with a typed value
    // out of that range, checked, its error box answered and 50 put back.
    HWND Spin(const char* typed)
    {
        HWND spin = Control("HlvScroll", "", 120, 24);
        if (!spin)
            return nullptr;
        const THlvScrollRange range{0, 100};
        SendMessageA(spin, HLVSCROLL_SET_RANGE, 0, LPARAM(&range));
        SendMessageA(spin, HLVSCROLL_SET_FALLBACK, 50, 0);
        SendMessageA(spin, HLVSCROLL_SET_ERROR, 809, 0);
        SendMessageA(spin, HLVSCROLL_SET_VALUE, 25, 0);
        QvUiPumpUntilIdle();
        if (typed) {
            QvUserType(GetDlgItem(spin, HLVSCROLL_EDIT_ID), typed);
            QvScriptMessageBox(IDOK);
            EXPECT_EQ(0, SendMessageA(spin, HLVSCROLL_CHECK, 0, 0)) << typed;
            EXPECT_EQ(size_t(1), QvTakeMessageBoxes().size()) << "the range error's box";
        }
        return spin;
    }

    // A drop-down list of paper sizes with Legal selected, the flagged ones
    // drawn forbidden; dropped, it is made as high as its list.
    HWND Combo(std::initializer_list<int> flagged, bool dropped)
    {
        HWND combo = Control("hlv_combobox", "", 180, dropped ? HLVCB_INNER_HEIGHT : 22);
        if (!combo)
            return nullptr;
        for (const char* text : {"Letter", "Legal", "A4", "A5", "Envelope C5"})
            SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(text));
        SendMessageA(combo, CB_SETCURSEL, 1, 0);
        for (int item : flagged)
            SendMessageA(combo, HLVCB_MARK, WPARAM(item), 1);
        if (dropped)
            SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
        return combo;
    }

    // A page's right column of eight rows of options, three rows high,
    // scrolled to the given top row; the seventh row's current option is
    // forbidden.
    HWND Column(int top)
    {
        HWND list = Control("listofcomboboxes", "", 200, 100);
        if (!list)
            return nullptr;
        const int rowHeight = int(SendMessageA(list, LCB_FIELD_HEIGHT, 0, 0)) + LCB_ROW_MARGIN;
        MoveWindow(list, 10, 10, 200, rowHeight * 3 + 3, TRUE);
        static const char16_t* const kOptions[] = {u"Off", u"On", u"Automatic"};
        for (int row = 0; row < 8; ++row) {
            if (SendMessageA(list, LCB_ADD_ROW, 0, 0) == -1)
                break;
            for (const char16_t* text : kOptions)
                SendMessageA(list, LCB_ADD_OPTION, WPARAM(row), LPARAM(text));
            SendMessageA(list, LCB_SET_CURRENT, WPARAM(row), LPARAM(row % 3));
        }
        SendMessageA(list, LCB_MARK, 6, MAKELPARAM(0, 1));
        SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, top), LPARAM(GetDlgItem(list, LCB_SCROLL_BAR)));
        return list;
    }

    // The features grid of a page with its rows, the current options of the
    // second and fourth rows flagged when asked.
    HWND Grid(bool flagged)
    {
        HWND box = Control("multiplecatbox", "Feature\tSetting", 300, 120);
        if (!box)
            return nullptr;
        struct TRow {
            const char16_t* name;
            std::vector<const char16_t*> options;
            int current;
        };
        const TRow rows[] = {
            {u"Paper size", {u"Letter", u"A4", u"Legal"}, 1},
            {u"Output bin", {u"Upper", u"Lower", u"Face up"}, 2},
            {u"Duplex", {u"None", u"Long edge", u"Short edge"}, 0},
            {u"Stapling", {u"Off", u"One staple", u"Two staples"}, 1},
        };
        for (const TRow& row : rows) {
            const LRESULT index = SendMessageA(box, MCSB_ADD_ROW, 0, LPARAM(row.name));
            for (const char16_t* option : row.options)
                SendMessageA(box, MCSB_ADD_OPTION, WPARAM(index), LPARAM(option));
            SendMessageA(box, MCSB_SET_CURRENT, WPARAM(index), LPARAM(row.current));
        }
        if (flagged) {
            SendMessageA(box, MCSB_MARK, 1, MAKELPARAM(2, 1));
            SendMessageA(box, MCSB_MARK, 3, MAKELPARAM(1, 1));
        }
        return box;
    }

    // The printer picture of the page data with the installable options set
    // as given ("Feature=Option"), showing the input and output options of
    // those indexes in display mode 0, the configuration alone in another.
    HWND PrinterPicture(const std::vector<std::string>& installed, WPARAM displayMode, WPARAM input, WPARAM output)
    {
        for (const std::string& selection : installed) {
            const size_t equal = selection.find('=');
            UIGROUP* feature = (UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_uiData->ppd->features,
                                                      selection.substr(0, equal).c_str());
            WORD option = 0;
            if (!feature || !feature->printerFeature ||
                !LISTOBJ_FindItemIndex((LISTOBJ*)feature->options, selection.c_str() + equal + 1, &option)) {
                ADD_FAILURE() << "no installable option " << selection;
                return nullptr;
            }
            m_uiData->printerData.features[feature->classIndex] = BYTE(option);
        }
        HWND picture = Control("HlvPtrBmp", "", 240, 160);
        if (!picture)
            return nullptr;
        SendMessageA(picture, PTRBMP_ATTACH, displayMode, LPARAM(m_uiData));
        SendMessageA(picture, PTRBMP_SET_INPUT, input, 0);
        SendMessageA(picture, PTRBMP_SET_OUTPUT, output, 0);
        return picture;
    }

    // The simple text editor's preview of "Confidential" on A4 in its test
    // template, turned by the angle field's degrees, outlined when asked.
    HWND TextPreview(LONG degrees, bool outline)
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        m_dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(9107), m_parent, &EditorDialog, 0);
        if (!m_dialog)
            return nullptr;
        m_editorDevMode = m_uiData->devMode;
        m_editorDevMode.dm.dmFields = DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;
        m_editorDevMode.dm.dmOrientation = DMORIENT_PORTRAIT;
        m_editorDevMode.dm.dmPaperWidth = 2100;
        m_editorDevMode.dm.dmPaperLength = 2970;
        m_editorRecord = Draft();
        m_editorRecord.angle = degrees;
        m_editorRecord.size = 360;
        m_editorRecord.outline = outline;
        m_editor = SimpleTextEditorData{};
        m_editor.devMode = &m_editorDevMode;
        m_editor.record = &m_editorRecord;
        m_editor.uiData = m_uiData;
        HWND angle = GetDlgItem(m_dialog, IDC_SIMPLETEXT_ANGLE);
        const THlvScrollRange range{-180, 180};
        SendMessageW(angle, HLVSCROLL_SET_SIGNED, 1, 0);
        SendMessageW(angle, HLVSCROLL_SET_RANGE, 0, LPARAM(&range));
        SendMessageW(angle, HLVSCROLL_SET_VALUE, WPARAM(WORD(SHORT(degrees))), 0);
        SetDlgItemTextW(m_dialog, IDC_SIMPLETEXT_TEXT, u"Confidential");
        HWND preview = GetDlgItem(m_dialog, 100);
        SendMessageW(preview, SIMPLETEXT_ATTACH, 0, LPARAM(&m_editor));
        SendMessageW(preview, SIMPLETEXT_RESIZE, 0, 0);
        return preview;
    }
    static INT_PTR CALLBACK EditorDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

    // The paper page's preview of an A4 sheet (tenths of a millimetre, the
    // long side the height in portrait) with the paper's name below it.
    HWND Paper(WPARAM nUp, bool portrait, const PaperLayout& layout, WPARAM twoSided, const char16_t* caption)
    {
        HWND paper = Control("HlvPaper", "", 120, 150, IDC_PAPER_PREVIEW);
        if (!paper)
            return nullptr;
        SendMessageA(paper, PAPER_SET_NUP, nUp, 0);
        SendMessageA(paper, PAPER_SET_ORIENTATION, portrait ? 1 : 2, 0);
        SendMessageA(paper, PAPER_SET_TWO_SIDED, twoSided, 0);
        SendMessageA(paper, PAPER_SET_SIZE, portrait ? 2100 : 2970, portrait ? 2970 : 2100);
        const SimpleTextRecord draft = Draft();
        SendMessageA(paper, PAPER_SET_FIRST_TEXT, 0, LPARAM(&draft));
        SendMessageA(paper, PAPER_SET_LAYOUT, 0, LPARAM(&layout));
        SendMessageA(paper, PAPER_SET_CAPTION, 0, LPARAM(caption));
        return paper;
    }

    // "DRAFT" in red across the page, as a person would make it.
    static SimpleTextRecord Draft()
    {
        SimpleTextRecord record = {};
        std::char_traits<char16_t>::copy(record.text, u"DRAFT", 6);
        std::char_traits<char16_t>::copy(record.faceName, u"DejaVu Sans", 12);
        std::char_traits<char16_t>::copy(record.name, u"DRAFT", 6);
        record.style = 2;
        record.size = 720;
        record.angle = 45;
        record.color = RGB(255, 0, 0);
        record.intensity = 100;
        return record;
    }

    HANDLE m_printer = nullptr;
    UiData* m_uiData = nullptr;
    // What the simple text editor gives its preview.
    PSDEVMODE m_editorDevMode{};
    SimpleTextRecord m_editorRecord{};
    SimpleTextEditorData m_editor{};
};

DWORD CALLBACK Inverted(DWORD rgb)
{
    return ~rgb & 0xFFFFFF;
}

TEST_F(ControlGallery, PaintsEveryControlInItsStates)
{
    std::vector<TGalleryShot> shots = {
        {"HlvBmp", "picture", "a test picture of 256 colours in its own colours",
         [&] { return Picture("DIB8INFO", nullptr); }},
        {"HlvBmp", "recoloured", "the same picture through a transfer function that inverts its palette",
         [&] { return Picture("DIB8INFO", &Inverted); }},
        {"HlvScroll", "normal", "a spin number of 0 to 100 showing 25", [&] { return Spin(nullptr); }},
        {"HlvScroll", "error", "500 typed and checked: its error box answered and 50 put back",
         [&] { return Spin("500"); }},
        {"hlv_combobox", "normal", "paper sizes, Legal selected", [&] { return Combo({}, false); }},
        {"hlv_combobox", "flagged", "Legal selected and forbidden by a constraint",
         [&] { return Combo({1}, false); }},
        {"hlv_combobox", "dropped", "the list dropped, Letter and A4 forbidden", [&] { return Combo({0, 2}, true); }},
        {"listofcomboboxes", "top", "eight rows of options, three shown from the first",
         [&] { return Column(0); }},
        {"listofcomboboxes", "scrolled", "scrolled down to the last three rows, the middle one's option forbidden",
         [&] { return Column(5); }},
        {"multiplecatbox", "rows", "four features with their current settings", [&] { return Grid(false); }},
        {"multiplecatbox", "flagged", "the settings of Output bin and Stapling forbidden",
         [&] { return Grid(true); }},
    };
    // The printer picture: the model bare, then with every option installed
    // and the third tray and an output option selected, then that
    // configuration alone.
    const std::vector<std::string> bare = {"LowerTray=False", "Tray3=False", "MPFeeder=None", "Feeder=None",
                                           "Duplexer=None", "OutputBins=One"};
    const std::vector<std::string> full = {"LowerTray=1True", "Tray3=2True", "MPFeeder=True", "Feeder=True",
                                           "Duplexer=True", "OutputBins=Four"};
    shots.push_back({"HlvPtrBmp", "bare", "the model with no option installed, its first tray selected",
                     [&] { return PrinterPicture(bare, 0, 0, 0); }});
    shots.push_back({"HlvPtrBmp", "configured",
                     "a lower tray, a third tray, both feeders, the duplex unit and four bins installed; "
                     "the third tray and the output option of index 1 selected",
                     [&] { return PrinterPicture(full, 0, 2, 1); }});
    shots.push_back({"HlvPtrBmp", "configuration", "the same configuration alone, nothing selected",
                     [&] { return PrinterPicture(full, 1, 2, 1); }});
    // The simple text preview turned by a quarter turn in two steps, and
    // outlined.
    for (LONG degrees : {0, 45, 90})
        shots.push_back({"HlvpsSimpleText", std::to_string(degrees),
                         "\"Confidential\" in bold red at " + std::to_string(degrees) + " degrees on an A4 page",
                         [=, this] { return TextPreview(degrees, false); }});
    shots.push_back({"HlvpsSimpleText", "outline", "the same text at 45 degrees in outline",
                     [&] { return TextPreview(45, true); }});
    // The page preview: each N-up grid in both orientations, then a booklet
    // and a poster; the first page carries a simple text.
    static const char* const kGrids[] = {"1", "1 x 2", "1 x 3", "2 x 2", "2 x 3", "3 x 3", "3 x 4", "4 x 4"};
    for (WPARAM nUp = 0; nUp < std::size(kGrids); ++nUp)
        for (bool portrait : {true, false}) {
            const std::string orientation = portrait ? "portrait" : "landscape";
            shots.push_back({"HlvPaper", "nup" + std::to_string(nUp) + "-" + orientation,
                             std::string("N-up index ") + std::to_string(nUp) + ": " + kGrids[nUp] + " pages on " +
                                 orientation + " A4, \"DRAFT\" on the first",
                             [=, this] { return Paper(nUp, portrait, PaperLayout{}, 0, u"A4 210 x 297 mm"); }});
        }
    shots.push_back({"HlvPaper", "booklet", "a booklet spread with its fold line, two-sided, the first page's corner turned",
                     [&] {
                         PaperLayout layout = {};
                         layout.kind = PAPER_LAYOUT_BOOKLET;
                         layout.foldLine = 1;
                         return Paper(0, true, layout, 2, u"A4 210 x 297 mm");
                     }});
    shots.push_back({"HlvPaper", "poster", "a poster of 2 x 2 tiles with crop marks", [&] {
                         PaperLayout layout = {};
                         layout.kind = PAPER_LAYOUT_POSTER;
                         layout.posterSize = 0;
                         layout.cropMarks = 1;
                         return Paper(0, true, layout, 0, u"A4 210 x 297 mm");
                     }});
    shots.push_back({"HlvPaper", "two-sided", "2 x 2 pages printed on both sides, bound at the long edge: its rings",
                     [&] { return Paper(3, true, PaperLayout{}, 2, u"A4 210 x 297 mm"); }});
    shots.push_back({"HlvPaper", "long-caption", "a paper's name too long for the control, cut with \"...\"",
                     [&] { return Paper(0, true, PaperLayout{}, 0, u"Envelope C5 162 x 229 mm, the maker's own"); }});
    Shoot(shots);
}

} // namespace
