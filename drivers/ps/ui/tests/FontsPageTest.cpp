// The fonts page as its sheet drives it, on a printer whose PPD has resident
// fonts of the font resource module and of the four East Asian font cards,
// with TrueType families of the case's own fontconfig configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ConflictsAnswer.h"
#include "ModalAnswer.h"
#include "PageUnderSheet.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Utf16.h"
#include "testing/FontConfiguration.h"
#include "ui/FontsPage.h"
#include "ui/TrueTypeSubst.h"

namespace {

// The families' descriptions come from the font resource stand-in: Courier
// twice, Helvetica with the alias "Helv", Times-Roman (of the older
// resource type) with "Tms Rmn" and "Times", one font of each card.
const char kFontsPpd[] = R"PPD(*PPD-Adobe: "4.3"
*NickName: "Hallvik Fonts"
*LanguageLevel: "2"
*KWType42: 1
*KWNonLatin1Support: True
*OpenGroup: InstallableOptions/Installed Options
*OpenUI *InstFontSimm/Font Card: PickOne
*DefaultInstFontSimm: None
*InstFontSimm None/None: ""
*InstFontSimm Japanese/Japanese: ""
*InstFontSimm Korean/Korean: ""
*InstFontSimm SimplifiedChinese/Simplified Chinese: ""
*InstFontSimm TraditionalChinese/Traditional Chinese: ""
*CloseUI: *InstFontSimm
*CloseGroup: InstallableOptions
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*Font Courier: Standard "(002.000)" Standard ROM
*Font Courier-Bold: Standard "(002.000)" Standard ROM
*Font Helvetica: Standard "(001.000)" Standard ROM
*Font Helvetica-Narrow: Standard "(001.000)" Standard ROM
*Font Times-Roman: Standard "(001.000)" Standard ROM
*Font HG-MinchoL-90ms-RKSJ-H: RKSJ "(1.1)" 83pv ROM
*Font MD_BatangChe-nt: RKSJ "(1.1)" 83pv ROM
*Font CFangSong-Light-GBK-EUC-H: EUC "(1.1)" Standard ROM
*Font MingMT-Light-B5pc-H: EUC "(1.1)" Standard ROM
)PPD";

// The same printer without TrueType fonts sent natively or non-Latin fonts.
std::string LatinPpd()
{
    std::string text = kFontsPpd;
    for (const std::string line : {"*KWType42: 1\n", "*KWNonLatin1Support: True\n"})
        text.erase(text.find(line), line.size());
    return text;
}

const TSheetPage kFontsPage = {"KQDRVPF.PPD", "Hallvik Fonts", IDD_FONTS, fnDocFontsDlg, "QvFontsSheet"};

// The TrueType families of the cases: two with a default substitute the
// printer has, one whose default it lacks, two without a default. None is a
// face the drawing of the page's own texts uses (Arial, Times New Roman,
// Courier New), which would keep drawing in a font whose file is gone.
const std::vector<std::string> kTrueTypeFamilies = {"Arial Narrow", "Lucida Console", "Symbol", "Quorvane Serif",
                                                    "Quorvane Sans"};

// The printer font list of a Western system: the families the list does not
// yet start with, after the entry that sends the font.
const std::vector<std::string> kWesternPrinterFonts = {"Send as a soft font", "Courier", "Helvetica",
                                                      "Helvetica-Narrow", "Times-Roman", "Tms Rmn"};

const DWORD kHelpPairs[] = {2200, 5500, 2202, 5500, 2201, 5501, 2203, 5502, 2204, 5502, 2205, 5504,
                            2206, 5508, 2207, 5509, 2208, 5500, 2209, 5501, 2210, 5506, 2211, 5507,
                            2212, 5099, 3001, 5096, 3002, 5096, 2392, 5120, 2393, 5120, 0,    0};

class CFontsPage : public CPageUnderSheet
{
public:
    explicit CFontsPage(const std::string& ppd) : CPageUnderSheet(kFontsPage, ppd) {}

    std::string ListText(int id, LRESULT index) const
    {
        const LRESULT length = SendMessageW(Item(id), LB_GETTEXTLEN, WPARAM(index), 0);
        if (length < 0)
            return "<none>";
        std::u16string text(size_t(length) + 1, u'\0');
        SendMessageW(Item(id), LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
        return QvUtf8(text.c_str());
    }
    std::vector<std::string> Entries(int id) const
    {
        std::vector<std::string> entries;
        const LRESULT count = SendMessageW(Item(id), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            entries.push_back(ListText(id, i));
        return entries;
    }
    LRESULT Find(int id, const std::string& text) const
    {
        const std::u16string wide = QvUtf16(text);
        return SendMessageW(Item(id), LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(wide.c_str()));
    }
    // The printer font entry a TrueType font is printed with, by name.
    std::string Substitute(const std::string& face) const
    {
        const LRESULT index = Find(IDC_FONTS_TRUETYPE, face);
        const LRESULT chosen = SendMessageW(Item(IDC_FONTS_TRUETYPE), LB_GETITEMDATA, WPARAM(index), 0);
        return chosen == LB_ERR ? "<none>" : ListText(IDC_FONTS_PRINTER, chosen);
    }
    void Choose(const std::string& face, const std::string& device)
    {
        const LRESULT index = Find(IDC_FONTS_TRUETYPE, face);
        const LRESULT chosen = device.empty() ? 0 : Find(IDC_FONTS_PRINTER, device);
        ASSERT_NE(LB_ERR, index) << face;
        ASSERT_NE(LB_ERR, chosen) << device;
        SendMessageW(Item(IDC_FONTS_TRUETYPE), LB_SETITEMDATA, WPARAM(index), chosen);
    }
    // The user picks a TrueType font, then its printer font.
    void Pick(const std::string& face, const std::string& device)
    {
        SendMessageW(Item(IDC_FONTS_TRUETYPE), LB_SETCURSEL, WPARAM(Find(IDC_FONTS_TRUETYPE, face)), 0);
        Command(IDC_FONTS_TRUETYPE, LBN_SELCHANGE);
        const LRESULT chosen = device.empty() ? 0 : Find(IDC_FONTS_PRINTER, device);
        SendMessageW(Item(IDC_FONTS_PRINTER), LB_SETCURSEL, WPARAM(chosen), 0);
        Command(IDC_FONTS_PRINTER, LBN_SELCHANGE);
        // The notice the page posts itself, as the sheet's loop runs it.
        QvUiPumpUntilIdle();
    }
    void Click(int id, BOOL check)
    {
        CheckDlgButton(m_page, id, check ? BST_CHECKED : BST_UNCHECKED);
        Command(id, BN_CLICKED);
    }
    LRESULT Format() const { return SendMessageW(Item(IDC_FONTS_FORMAT), CB_GETCURSEL, 0, 0); }
    std::vector<DWORD> Formats() const
    {
        std::vector<DWORD> values;
        const LRESULT count = SendMessageW(Item(IDC_FONTS_FORMAT), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            values.push_back(DWORD(SendMessageW(Item(IDC_FONTS_FORMAT), CB_GETITEMDATA, WPARAM(i), 0)));
        return values;
    }
    // The page's choices made anew from the default table, then the case's.
    void FromDefaults() { InitItemData(m_page, m_uiData, FALSE, IDC_FONTS_TRUETYPE, IDC_FONTS_PRINTER); }
};

// A list of substitution entries as "face=device" words in its order.
std::string Words(const TTSUBSTENTRY* list)
{
    std::string words;
    for (const TTSUBSTENTRY* entry = list; entry; entry = entry->next)
        words += (words.empty() ? "" : " ") + QvUtf8(entry->face) + "=" + QvUtf8(entry->device);
    return words;
}

std::string TakeMappings(HWND page)
{
    TTSUBSTENTRY* list = CollectTTMappings(page);
    const std::string words = Words(list);
    FreeSubTable(list);
    return words;
}

// The substitute of a face in the printer's current table.
std::string CurrentSubstitute(HANDLE printer, const char* face)
{
    TTSUBSTENTRY* table = CurrentTrueTypeSubstTable(printer, GetFontResModule());
    const std::u16string wide = QvUtf16(face);
    const TTSUBSTENTRY* entry = FindTrueTypeSubst(&table, wide.c_str());
    const std::string device = entry ? QvUtf8(entry->device) : "<none>";
    FreeSubTable(table);
    return device;
}

void SetCodePage(UINT codePage)
{
    QvLocaleProfile profile = QvGetLocaleProfile();
    profile.ansiCodePage = codePage;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
}

// The next dialog the page opens, found by one of its controls and closed
// with the button from inside its loop.
struct TDialogAnswer {
    int controlId;
    const char* controlClass;
    int button;
    bool shown;
};

const FontConfiguration::Options kWithHostFonts = [] {
    FontConfiguration::Options options;
    // The page's own texts are drawn in the host's fonts.
    options.withHostFonts = true;
    return options;
}();

} // namespace

TEST(FontsPage, SheetSessionStoresTheSubstitutesThatDifferFromTheDefaults)
{
    FontConfiguration fonts(kTrueTypeFamilies, kWithHostFonts);
    ASSERT_EQ("", fonts.Error());
    CFontsPage page(kFontsPpd);
    ASSERT_NO_FATAL_FAILURE(page.Attach());
    ASSERT_NO_FATAL_FAILURE(page.ReadUiData());
    page.DevMode().optionFlags |= PSDM_FONT_SUBSTITUTION;
    ASSERT_NO_FATAL_FAILURE(page.OpenSheet());

    // Made: each TrueType family once, each printer family once after the
    // entry that sends the font, and every TrueType font's default shown.
    for (const std::string& family : kTrueTypeFamilies)
        EXPECT_NE(LB_ERR, page.Find(IDC_FONTS_TRUETYPE, family)) << family;
    EXPECT_EQ(kWesternPrinterFonts, page.Entries(IDC_FONTS_PRINTER));
    const std::map<std::string, std::string> defaults = {
        {"Arial Narrow", "Helvetica-Narrow"},
        {"Lucida Console", "Courier"},
        {"Symbol", "Send as a soft font"},
        {"Quorvane Serif", "Send as a soft font"}};
    for (const auto& [face, device] : defaults)
        EXPECT_EQ(device, page.Substitute(face)) << face;
    EXPECT_EQ(0, SendMessageW(page.Item(IDC_FONTS_TRUETYPE), LB_GETCURSEL, 0, 0));
    EXPECT_EQ(page.Substitute(page.ListText(IDC_FONTS_TRUETYPE, 0)),
              page.ListText(IDC_FONTS_PRINTER, SendMessageW(page.Item(IDC_FONTS_PRINTER), LB_GETCURSEL, 0, 0)))
        << "the first TrueType font's substitute is selected";
    EXPECT_TRUE(TakeHeard().empty());

    // The download formats and the check boxes as each activation finds them.
    struct TFormatCase {
        const char* name;
        DWORD stored;
        DWORD flags;
        LRESULT shown;
        DWORD storedAfter;
        bool substitute, widths, listed;
    };
    const TFormatCase formats[] = {
        {"a stored format of 0 shows the first format, of value 2", 0x10, PSDM_FONT_SUBSTITUTION, 0, 0x12, true,
         true, false},
        {"the bitmap format", 1, PSDM_PRINTER_WIDTHS, 1, 1, false, false, false},
        {"the native format of a printer that has it", 4, PSDM_ENUM_DEVFONTS, 2, 4, false, true, true},
        {"two formats at once show the last that matches", 0x13, 0, 1, 0x13, false, true, false},
    };
    for (const TFormatCase& c : formats) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((std::vector<DWORD>{TT_FORMAT_OUTLINE, TT_FORMAT_BITMAP, TT_FORMAT_TYPE42}), page.Formats());
        page.DevMode().downloadFormat = c.stored;
        page.DevMode().optionFlags = (page.DevMode().optionFlags
                                      & ~(PSDM_FONT_SUBSTITUTION | PSDM_PRINTER_WIDTHS | PSDM_ENUM_DEVFONTS))
                                     | c.flags;
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        EXPECT_EQ(c.shown, page.Format());
        EXPECT_EQ(c.storedAfter, page.DevMode().downloadFormat);
        EXPECT_EQ(c.substitute, page.Checked(IDC_FONTS_SUBSTITUTE));
        EXPECT_EQ(c.widths, page.Checked(IDC_FONTS_WIDTHS));
        EXPECT_EQ(c.listed, page.Checked(IDC_FONTS_LIST_DEVICE));
        EXPECT_EQ(c.substitute, page.Enabled(IDC_FONTS_TRUETYPE));
        EXPECT_EQ(c.substitute, page.Enabled(IDC_FONTS_WIDTHS));
        EXPECT_TRUE(TakeHeard().empty());
    }

    // The user's edits: each marks the page changed, leaving the page keeps
    // them in the DEVMODE.
    page.Click(IDC_FONTS_SUBSTITUTE, TRUE);
    EXPECT_TRUE(page.Enabled(IDC_FONTS_TRUETYPE) && page.Enabled(IDC_FONTS_PRINTER) && page.Enabled(IDC_FONTS_WIDTHS));
    page.Click(IDC_FONTS_WIDTHS, FALSE);
    page.Click(IDC_FONTS_LIST_DEVICE, TRUE);
    SendMessageW(page.Item(IDC_FONTS_FORMAT), CB_SETCURSEL, 2, 0);
    page.Command(IDC_FONTS_FORMAT, CBN_SELCHANGE);
    EXPECT_EQ(std::vector<std::string>(4, "changed"), TakeHeard());
    page.Pick("Lucida Console", "Helvetica");
    EXPECT_EQ("Helvetica", page.Substitute("Lucida Console"));
    EXPECT_EQ(std::vector<std::string>(2, "changed"), TakeHeard());
    page.Command(IDC_FONTS_TRUETYPE, LBN_SELCHANGE, 0);
    EXPECT_TRUE(TakeHeard().empty()) << "the page's own notice changes nothing";
    EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
    EXPECT_EQ(DWORD(0x14), page.DevMode().downloadFormat);
    EXPECT_EQ(DWORD(PSDM_FONT_SUBSTITUTION | PSDM_PRINTER_WIDTHS | PSDM_ENUM_DEVFONTS),
              page.DevMode().optionFlags & (PSDM_FONT_SUBSTITUTION | PSDM_PRINTER_WIDTHS | PSDM_ENUM_DEVFONTS));

    // What the page's choices store: the pairs that differ from the default
    // table, last chosen first.
    struct TMappingCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> choices;
        const char* stored;
    };
    const TMappingCase mappings[] = {
        {"the defaults store nothing", {}, ""},
        {"download for a font whose default the printer has overrides the default",
         {{"Arial Narrow", ""}},
         "Arial Narrow="},
        {"the default substitute chosen again stores nothing", {{"Lucida Console", "Courier"}}, ""},
        {"another printer font for a font with a default",
         {{"Lucida Console", "Helvetica"}},
         "Lucida Console=Helvetica"},
        {"download for a font whose default the printer lacks stores nothing", {{"Symbol", ""}}, ""},
        {"a printer font for a font whose default the printer lacks", {{"Symbol", "Tms Rmn"}}, "Symbol=Tms Rmn"},
        {"a printer font for a font without a default", {{"Quorvane Serif", "Courier"}}, "Quorvane Serif=Courier"},
        {"pairs in reverse order of the list",
         {{"Arial Narrow", ""}, {"Lucida Console", "Helvetica"}},
         "Lucida Console=Helvetica Arial Narrow="},
    };
    for (const TMappingCase& c : mappings) {
        SCOPED_TRACE(c.name);
        page.FromDefaults();
        for (const auto& [face, device] : c.choices)
            ASSERT_NO_FATAL_FAILURE(page.Choose(face, device));
        EXPECT_EQ(c.stored, TakeMappings(page.m_page));
    }
    page.FromDefaults();
    SendMessageW(page.Item(IDC_FONTS_TRUETYPE), LB_SETITEMDATA, WPARAM(page.Find(IDC_FONTS_TRUETYPE, "Arial Narrow")),
                 LPARAM(LB_ERR));
    EXPECT_EQ("", TakeMappings(page.m_page)) << "an entry without a choice is left out";

    // The apply stores the choices as the printer's table, which a page made
    // later shows again.
    page.FromDefaults();
    page.Pick("Arial Narrow", "");
    page.Pick("Quorvane Serif", "Tms Rmn");
    TakeHeard();
    EXPECT_EQ(PSNRET_NOERROR, page.Notify(PSN_APPLY, 1));
    EXPECT_EQ((std::vector<std::string>{"unchanged"}), TakeHeard());
    EXPECT_EQ("", CurrentSubstitute(page.Printer(), "Arial Narrow"));
    EXPECT_EQ("Tms Rmn", CurrentSubstitute(page.Printer(), "Quorvane Serif"));
    EXPECT_EQ("Courier", CurrentSubstitute(page.Printer(), "Lucida Console"));
    HWND again = page.MakePage(IDD_FONTS, fnDocFontsDlg);
    ASSERT_NE(nullptr, again);
    std::swap(page.m_page, again);
    EXPECT_EQ("Send as a soft font", page.Substitute("Arial Narrow"));
    EXPECT_EQ("Tms Rmn", page.Substitute("Quorvane Serif"));
    EXPECT_EQ("Courier", page.Substitute("Lucida Console")) << "a font put back to its default stores nothing";
    DestroyWindow(page.m_page);
    page.m_page = again;

    // Once saved, an apply stores nothing more.
    page.Pick("Quorvane Serif", "Courier");
    page.m_uiData->saved = 1;
    EXPECT_EQ(PSNRET_NOERROR, page.Notify(PSN_APPLY, 1));
    EXPECT_EQ("Tms Rmn", CurrentSubstitute(page.Printer(), "Quorvane Serif"));
    page.m_uiData->saved = 0;
    TakeHeard();

    // The dialogs: the download dialog, after which the selected font's
    // substitute is shown again; the character set dialog, whose OK changes
    // the page.
    struct TDialogCase {
        const char* name;
        int button;
        TDialogAnswer answer;
        std::vector<std::string> heard;
    };
    const TDialogCase dialogs[] = {
        {"the download dialog", IDC_FONTS_DOWNLOAD, {186, "LISTBOX", IDCANCEL, false}, {}},
        {"the character set dialog closed with OK", IDC_FONTS_CHARSETS, {2213, "BUTTON", IDOK, false}, {"changed"}},
        {"the character set dialog cancelled", IDC_FONTS_CHARSETS, {2213, "BUTTON", IDCANCEL, false}, {}},
    };
    for (const TDialogCase& c : dialogs) {
        SCOPED_TRACE(c.name);
        SendMessageW(page.Item(IDC_FONTS_PRINTER), LB_SETCURSEL, WPARAM(page.Find(IDC_FONTS_PRINTER, "Helvetica")), 0);
        TDialogAnswer answer = c.answer;
        CModalAnswer modal;
        modal.Arm([&answer](HWND dialog) {
            HWND control = QvUiFind(dialog, answer.controlId, answer.controlClass, nullptr);
            if (!control)
                return;
            answer.shown = true;
            PostMessageA(GetParent(control), WM_COMMAND, WPARAM(answer.button), 0);
        });
        page.Command(c.button, BN_CLICKED);
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(c.button == IDC_FONTS_DOWNLOAD ? "Courier" : "Helvetica",
                  page.ListText(IDC_FONTS_PRINTER, SendMessageW(page.Item(IDC_FONTS_PRINTER), LB_GETCURSEL, 0, 0)));
        EXPECT_EQ(c.heard, TakeHeard());
        EXPECT_TRUE(TakeBoxTexts().empty());
    }

    // Help on the page, a control and its context menu.
    page.Notify(PSN_HELP);
    HELPINFO info = {};
    info.cbSize = sizeof(info);
    info.hItemHandle = page.Item(IDC_FONTS_PRINTER);
    SendMessageW(page.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(page.m_page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page.Item(IDC_FONTS_DOWNLOAD)), 0);
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(3u, requests.size());
    const UINT commands[] = {HELP_FINDER, HELP_WM_HELP, HELP_CONTEXTMENU};
    const HWND windows[] = {page.m_page, page.Item(IDC_FONTS_PRINTER), page.Item(IDC_FONTS_DOWNLOAD)};
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(commands[i], requests[i].command);
        EXPECT_EQ(windows[i], requests[i].window);
        if (i > 0) {
            ASSERT_NE(0u, requests[i].data);
            EXPECT_EQ(0, std::memcmp(kHelpPairs, reinterpret_cast<const DWORD*>(requests[i].data), sizeof(kHelpPairs)));
        }
    }

    page.DevMode().optionFlags |= PSDM_FONT_SUBSTITUTION;
    page.Notify(PSN_SETACTIVE);
    page.Pick("Lucida Console", "Helvetica");
    page.Snapshot("fonts-page");

    // A user who may not change the settings finds the page disabled, and
    // the apply stores no table.
    page.m_uiData->mayChange = 0;
    page.Notify(PSN_SETACTIVE);
    for (int id = IDC_FONTS_TRUETYPE_LABEL; id <= IDC_FONTS_LAST; ++id) {
        if (page.Item(id)) {
            EXPECT_FALSE(page.Enabled(id)) << id;
        }
    }
    TakeHeard();
    EXPECT_EQ(PSNRET_NOERROR, page.Notify(PSN_APPLY, 1));
    EXPECT_EQ("Tms Rmn", CurrentSubstitute(page.Printer(), "Quorvane Serif"));
}

// The rule over the may-change flag (M), the TrueType switch (T), the
// substitution box (S), writable printer data (W) and the PPD's non-Latin
// fonts (N).
TEST(FontsPage, EnablingRuleAndFontCards)
{
    FontConfiguration fonts(kTrueTypeFamilies, kWithHostFonts);
    ASSERT_EQ("", fonts.Error());
    CFontsPage page(kFontsPpd);
    ASSERT_NO_FATAL_FAILURE(page.Open());

    struct TRuleCase {
        BOOL m, t, s, w, n;
        bool substitute;   // 2205 and 2207
        bool widths;       // 2206
        bool lists;        // 2200, 2201, 2202, 2208, 2209
        bool download;     // 2210
        bool charSets;     // 2211
    };
    const TRuleCase rules[] = {
        {1, 1, 1, 1, 1, true, true, true, true, true},
        {0, 1, 1, 1, 1, false, false, false, false, false},
        {1, 0, 1, 1, 1, false, false, false, true, true},
        {1, 1, 0, 1, 1, true, false, false, true, true},
        {1, 1, 1, 0, 1, true, true, false, false, true},
        {1, 1, 1, 1, 0, true, true, true, true, false},
        {1, 2, 1, 1, 1, true, true, true, true, true},
    };
    for (const TRuleCase& c : rules) {
        SCOPED_TRACE(testing::Message() << "M" << c.m << " T" << c.t << " S" << c.s << " W" << c.w << " N" << c.n);
        EnableFontsControls(page.m_page, c.m, c.t, c.s, c.w, c.n);
        EXPECT_EQ(c.substitute, page.Enabled(IDC_FONTS_SUBSTITUTE));
        EXPECT_EQ(c.substitute, page.Enabled(IDC_FONTS_LIST_DEVICE));
        EXPECT_EQ(c.widths, page.Enabled(IDC_FONTS_WIDTHS));
        for (int id : {2200, 2201, 2202, 2208, 2209})
            EXPECT_EQ(c.lists, page.Enabled(id)) << id;
        EXPECT_EQ(c.download, page.Enabled(IDC_FONTS_DOWNLOAD));
        EXPECT_EQ(c.charSets, page.Enabled(IDC_FONTS_CHARSETS));
    }

    // The user's TrueType switch reads 1 only as the text "1"; the page
    // takes both answers as on.
    struct TSwitchCase {
        const char16_t* value;
        int answer;
    };
    const TSwitchCase switches[] = {{nullptr, 2}, {u"1", 1}, {u"0", 2}, {u"10", 2}};
    for (const TSwitchCase& c : switches) {
        SCOPED_TRACE(c.value ? QvUtf8(c.value) : "no value");
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\TrueType", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        if (c.value)
            RegSetValueExW(key, u"TTEnable", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                           DWORD((std::char_traits<char16_t>::length(c.value) + 1) * sizeof(char16_t)));
        else
            RegDeleteValueW(key, u"TTEnable");
        RegCloseKey(key);
        EXPECT_EQ(c.answer, IsTrueTypeEnabled());
    }

    // Each font card's fonts only with the card and on its system; the
    // printer's other fonts always.
    struct TCardCase {
        UINT codePage;
        const char* card;
        std::vector<std::string> added;
    };
    const TCardCase cards[] = {
        {932, "Japanese", {"HG-MinchoL", "HGMinchoL"}},
        {1252, "Japanese", {}},
        {932, "Korean", {}},
        {949, "Korean", {"MD_BatangChe"}},
        {936, "SimplifiedChinese", {"CFangSong-Light"}},
        {950, "TraditionalChinese", {"MingMT-Light"}},
        {950, "None", {}},
    };
    const UIGROUP* card = page.Feature("InstFontSimm");
    ASSERT_NE(nullptr, card);
    for (const TCardCase& c : cards) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << c.card);
        ASSERT_NO_FATAL_FAILURE(SetCodePage(c.codePage));
        page.Selection("InstFontSimm") = BYTE(OptionIndex(card, c.card));
        EXPECT_EQ(OptionIndex(card, c.card), GetFontOptIndex(page.m_uiData));
        HWND made = page.MakePage(IDD_FONTS, fnDocFontsDlg);
        ASSERT_NE(nullptr, made);
        std::swap(page.m_page, made);
        std::vector<std::string> expected = kWesternPrinterFonts;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(expected, page.Entries(IDC_FONTS_PRINTER));
        DestroyWindow(page.m_page);
        page.m_page = made;
    }

    // A font's flags count only as a whole value.
    FONTDIRENTRY entries[] = {{180, FONT_CARD_JAPANESE}, {180, FONT_CARD_JAPANESE | 1}, {28, 0x93}};
    const FONTDIR list = {3, entries};
    ASSERT_NO_FATAL_FAILURE(SetCodePage(1252));
    EXPECT_FALSE(IsFontSimmInstalled(1, 0, &list));
    EXPECT_TRUE(IsFontSimmInstalled(1, 1, &list));
    EXPECT_TRUE(IsFontSimmInstalled(0, 2, &list));
    EXPECT_FALSE(IsFontSimmInstalled(0, 3, &list)) << "past the list";
}

// A printer without native TrueType fonts or non-Latin fonts: two formats,
// a stored native format shows none, the character set button stays off.
TEST(FontsPage, LatinPrinterHasTwoFormatsAndNoCharacterSets)
{
    FontConfiguration fonts(kTrueTypeFamilies, kWithHostFonts);
    ASSERT_EQ("", fonts.Error());
    CFontsPage page(LatinPpd());
    ASSERT_NO_FATAL_FAILURE(page.Attach());
    ASSERT_NO_FATAL_FAILURE(page.ReadUiData());
    page.DevMode().downloadFormat = TT_FORMAT_TYPE42;
    ASSERT_NO_FATAL_FAILURE(page.OpenSheet());
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    EXPECT_EQ((std::vector<DWORD>{TT_FORMAT_OUTLINE, TT_FORMAT_BITMAP}), page.Formats());
    EXPECT_EQ(CB_ERR, page.Format());
    EXPECT_FALSE(page.Enabled(IDC_FONTS_CHARSETS));
    EXPECT_TRUE(page.Enabled(IDC_FONTS_DOWNLOAD));
    EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
    EXPECT_EQ(DWORD(TT_FORMAT_TYPE42), page.DevMode().downloadFormat) << "no choice keeps the stored format";
}
