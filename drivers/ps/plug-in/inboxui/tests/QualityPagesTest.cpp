// The colour and monochrome quality pages and the colour page's three
// detail dialogs, driven as a user drives them: the lists and their stored
// values, the buttons the methods enable, the sliders, and what leaving and
// applying store.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PageSheet.h"
#include "platform/ui/CommCtrl.h"
#include "testing/MachineFolder.h"

namespace {

constexpr WORD kColourPage = 107;
constexpr WORD kMonochromePage = 229;

// Holds a printer of a test driver and a page sheet that is not yet open. A test sets the settings
// in the sheet first and then calls Open, because the pages fill their controls from those
// settings.
class QualityPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration file's entry has to be in the driver before the printer is made from
        // it on the next line.
        m_driver.files[m_driver.configFile] = "";
        m_printer = std::make_unique<TestDriverPrinter>(m_driver);
    }
    void TearDown() override
    {
        // The sheet was opened on the printer's handle, so it goes first.
        sheet.reset();
        m_printer.reset();
    }

    // The colour page gets the manual correction feature switched on, and this must happen before
    // the sheet opens. The monochrome page is opened without it.
    HWND Open(bool colour)
    {
        if (colour)
            sheet->core.features["HasManualColorCorrection"] = 1;
        return sheet->Open(m_printer->handle, colour ? kColourPage : kMonochromePage);
    }

    bool Enabled(int id) const { return IsWindowEnabled(sheet->Control(id)) != FALSE; }

    // An empty string means that nothing is selected, which is how the tests see a stored value
    // without an item.
    std::string ComboText(HWND dialog, int id) const
    {
        HWND combo = GetDlgItem(dialog, id);
        const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR)
            return "";
        char text[128] = {};
        SendMessageA(combo, CB_GETLBTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(text));
        return text;
    }

    // The texts in list order, so a comparison checks both the items and their sequence.
    std::vector<std::string> ComboItems(HWND dialog, int id) const
    {
        std::vector<std::string> items;
        HWND combo = GetDlgItem(dialog, id);
        for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char text[128] = {};
            SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }

    // Members are destroyed in reverse order, so the machine folder, declared first, outlasts the
    // driver, the printer and the sheet.
    MachineFolder m_machine;
    TTestDriver m_driver;
    std::unique_ptr<TestDriverPrinter> m_printer;
    std::unique_ptr<PageSheet> sheet = std::make_unique<PageSheet>();
};

// The stored methods select their items, or none for a value without one,
// and enable the detail buttons only for the manual methods.
struct TMethodCase {
    // Becomes part of the test's name in googletest, so it may hold only letters, digits and
    // underscores.
    const char* name;
    DWORD correction;
    DWORD balance;
    DWORD tintkeep;
    std::string correctionText;
    std::string balanceText;
    std::string tintkeepText;
    bool correctionButton;
    bool balanceButton;
    // What applying leaves in the settings; it differs from the value put in only when that value
    // has no item.
    DWORD storedCorrection;
};

// The fixture brings the sheet and its helpers, the interface brings GetParam.
class ColourMethods : public QualityPages, public ::testing::WithParamInterface<TMethodCase> {};

TEST_P(ColourMethods, SelectTheirItemsAndEnableTheButtons)
{
    const TMethodCase& c = GetParam();
    // Written before the sheet opens, as the page selects its items from these values when it is
    // filled.
    sheet->part.colour.correction = c.correction;
    sheet->part.colour.balance = c.balance;
    sheet->part.colour.tintkeep = c.tintkeep;
    // A manual choice that no dialog touches in this test; it has to come through the apply
    // unchanged.
    sheet->part.colour.rgbText = 3;
    ASSERT_NE(nullptr, Open(true));
    EXPECT_EQ(c.correctionText, ComboText(sheet->page, 1172));
    EXPECT_EQ(c.balanceText, ComboText(sheet->page, 1179));
    EXPECT_EQ(c.tintkeepText, ComboText(sheet->page, 1198));
    EXPECT_EQ(c.correctionButton, Enabled(1228));
    EXPECT_EQ(c.balanceButton, Enabled(1231));
    // The button of the quality dialog does not depend on the chosen methods.
    EXPECT_TRUE(Enabled(1253));
    // Leaving the page comes before applying, as in a real property sheet; FALSE lets the page go.
    EXPECT_EQ(FALSE, sheet->Notify(PSN_KILLACTIVE));
    EXPECT_EQ(PSNRET_NOERROR, sheet->Notify(PSN_APPLY));
    EXPECT_EQ(c.storedCorrection, sheet->part.colour.correction);
    // The manual choices stay as they were whatever the method.
    EXPECT_EQ(3u, sheet->part.colour.rgbText);
}

// The stored values are not list positions: Manuel is the fourth correction item and stands for 4,
// while 3 has no item. In that last row the list shows no selection, and applying turns the 3 into
// 0, the value of the printer's own settings.
INSTANTIATE_TEST_SUITE_P(Cases, ColourMethods, ::testing::Values(
    TMethodCase{.name = "AutoAndPrinter", .correction = 2, .balance = 0, .tintkeep = 2, .correctionText = "Auto",
                .balanceText = "Paramètres de l'imprimante", .tintkeepText = "En fonction",
                .correctionButton = false, .balanceButton = false, .storedCorrection = 2},
    TMethodCase{.name = "ManualBoth", .correction = 4, .balance = 1, .tintkeep = 1, .correctionText = "Manuel",
                .balanceText = "Manuel", .tintkeepText = "Hors fonction", .correctionButton = true,
                .balanceButton = true, .storedCorrection = 4},
    TMethodCase{.name = "NoItemForThree", .correction = 3, .balance = 0, .tintkeep = 0, .correctionText = "",
                .balanceText = "Paramètres de l'imprimante", .tintkeepText = "Paramètres de l'imprimante",
                .correctionButton = false, .balanceButton = false, .storedCorrection = 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Manual correction and balance chosen on the page and in their dialogs:
// one CMYK choice lands in all three CMYK fields, the balance sliders'
// positions in the four values; a cancelled dialog changes nothing.
TEST_F(QualityPages, ColourPageIsFilledEditedLeftAndApplied)
{
    ASSERT_NE(nullptr, Open(true));
    EXPECT_EQ((std::vector<std::string>{"Paramètres de l'imprimante", "Hors fonction", "Auto", "Manuel"}),
              ComboItems(sheet->page, 1172));
    ASSERT_TRUE(QvUiSelect(sheet->Control(1172), "Manuel"));
    EXPECT_TRUE(Enabled(1228));
    // Filled inside the dialog's steps and compared afterwards, because the dialog's controls no
    // longer exist by then.
    std::vector<std::string> rgbItems;
    sheet->ClickWithDialog(1228, "Paramètres de correction manuelle des couleurs", [&](HWND dialog) {
        rgbItems = ComboItems(dialog, 1178);
        QvUiSelect(GetDlgItem(dialog, 1032), "CMJN Euro");
        QvUiSelect(GetDlgItem(dialog, 1178), "Vives");
        QvUiSelect(GetDlgItem(dialog, 1181), "Affichage - Noir");
        QvUiClick(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ((std::vector<std::string>{"Paramètres de l'imprimante", "Affichage sRVB", "sRVB vif", "Vives",
                                        "Affichage - Noir", "Hors fonction"}),
              rgbItems);
    // The balance button works only with the manual method, so the method is chosen before the
    // dialog can be opened.
    ASSERT_TRUE(QvUiSelect(sheet->Control(1179), "Manuel"));
    EXPECT_TRUE(Enabled(1231));
    sheet->ClickWithDialog(1231, "Équilibre des couleurs", [&](HWND dialog) {
        // Out of range is held at the slider's end.
        const struct {
            int id;
            LPARAM position;
        } moves[] = {{1182, -3}, {1193, 2}, {1195, 9}, {1197, -5}};
        for (const auto& move : moves)
            SendDlgItemMessageA(dialog, move.id, TBM_SETPOS, TRUE, move.position);
        QvUiClick(GetDlgItem(dialog, IDOK));
    });
    // A second visit moves the first slider to 4 and cancels. Cyan must still be -3 at the end.
    sheet->ClickWithDialog(1231, "Équilibre des couleurs", [&](HWND dialog) {
        SendDlgItemMessageA(dialog, 1182, TBM_SETPOS, TRUE, 4);
        QvUiClick(GetDlgItem(dialog, IDCANCEL));
    });
    ASSERT_TRUE(QvUiSelect(sheet->Control(1198), "Hors fonction"));
    EXPECT_EQ(FALSE, sheet->Notify(PSN_KILLACTIVE));
    EXPECT_EQ(PSNRET_NOERROR, sheet->Notify(PSN_APPLY));
    // Read after the apply, so these are the values that the page and both dialogs really stored.
    const PlugInColour& colour = sheet->part.colour;
    EXPECT_EQ(4u, colour.correction);
    EXPECT_EQ(3u, colour.rgbImages);
    // The chosen RGB items stand at positions 3 and 4 of their lists, yet 3 and 5 are stored: the
    // lists map items to values of their own.
    EXPECT_EQ(5u, colour.rgbText);
    // The third RGB list was not touched and keeps 0.
    EXPECT_EQ(0u, colour.rgbGraphics);
    EXPECT_EQ((std::vector<DWORD>{2, 2, 2}),
              (std::vector<DWORD>{colour.cmykImages, colour.cmykText, colour.cmykGraphics}));
    EXPECT_EQ(1u, colour.balance);
    // The third slider was asked for 9 and held at 5, its upper end; the other three positions
    // were within range and arrive unchanged.
    EXPECT_EQ((std::vector<LONG>{-3, 2, 5, -5}),
              (std::vector<LONG>{colour.cyan, colour.magenta, colour.yellow, colour.black}));
    EXPECT_EQ(1u, colour.tintkeep);
    EXPECT_EQ(1u, sheet->Close()) << "an applied plug-in page accepts the sheet";
}

// The RGB quality dialog takes the settings image's values; a monochrome
// job cannot have its saturation changed.
struct TImageQualityCase {
    const char* name;
    // Follows DEVMODE, where 1 is monochrome and 2 is colour.
    short dmColor;
    bool saturation;
};

class ImageQuality : public QualityPages, public ::testing::WithParamInterface<TImageQualityCase> {};

TEST_P(ImageQuality, FollowsTheJobsColourAndStoresOnOk)
{
    const TImageQualityCase& c = GetParam();
    // The job's colour is set in the public settings before the sheet opens, so that the quality
    // dialog finds it there.
    sheet->publicPart.dmColor = c.dmColor;
    sheet->part.brightness = -2;
    sheet->part.contrast = 4;
    sheet->part.saturation = 1;
    ASSERT_NE(nullptr, Open(true));
    // 99 is none of the expected positions, so the checks fail if the dialog's steps never ran.
    struct {
        LRESULT brightness = 99, contrast = 99, saturation = 99;
        bool saturationEnabled = false, brightnessEnabled = false;
    } seen;
    // The number 1253 is used twice: on the page it is the button that opens this dialog, inside
    // the dialog it is the saturation slider. The parent window tells them apart.
    sheet->ClickWithDialog(1253, "Qualité couleur", [&](HWND dialog) {
        // All positions are read before the brightness is moved, so they show what the dialog was
        // filled with.
        seen.brightness = SendDlgItemMessageA(dialog, 1250, TBM_GETPOS, 0, 0);
        seen.contrast = SendDlgItemMessageA(dialog, 1249, TBM_GETPOS, 0, 0);
        seen.saturation = SendDlgItemMessageA(dialog, 1253, TBM_GETPOS, 0, 0);
        seen.saturationEnabled = IsWindowEnabled(GetDlgItem(dialog, 1253)) != FALSE;
        seen.brightnessEnabled = IsWindowEnabled(GetDlgItem(dialog, 1250)) != FALSE;
        // This slider takes 6, so it reaches further than the balance sliders, which end at 5.
        SendDlgItemMessageA(dialog, 1250, TBM_SETPOS, TRUE, 6);
        QvUiClick(GetDlgItem(dialog, 1241));
        QvUiClick(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(-2, seen.brightness);
    EXPECT_EQ(4, seen.contrast);
    EXPECT_EQ(1, seen.saturation);
    EXPECT_EQ(c.saturation, seen.saturationEnabled);
    // Only the saturation depends on the job's colour; the brightness can be changed in both
    // cases.
    EXPECT_TRUE(seen.brightnessEnabled);
    EXPECT_EQ(PSNRET_NOERROR, sheet->Notify(PSN_APPLY));
    // The moved position replaces the -2 from the start, by way of the dialog's OK and the page's
    // apply.
    EXPECT_EQ(6, sheet->part.brightness);
    EXPECT_EQ(1u, sheet->part.fineLines);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ImageQuality, ::testing::Values(
    TImageQualityCase{.name = "Monochrome", .dmColor = 1, .saturation = false},
    TImageQualityCase{.name = "Colour", .dmColor = 2, .saturation = true}),
    [](const auto& info) { return std::string(info.param.name); });

// The monochrome page: the sliders follow grey correction, and their
// positions are stored with it off.
TEST_F(QualityPages, MonochromePageIsFilledEditedLeftAndApplied)
{
    // These values have to be in place before Open, which fills the sliders and the grey
    // correction from them.
    sheet->part.brightness = 3;
    sheet->part.contrast = 2;
    sheet->part.autoCorrection = 1;
    sheet->part.fineLines = 0;
    ASSERT_NE(nullptr, Open(false));
    EXPECT_EQ(3, SendMessageA(sheet->Control(1252), TBM_GETPOS, 0, 0));
    EXPECT_EQ(2, SendMessageA(sheet->Control(1251), TBM_GETPOS, 0, 0));
    EXPECT_TRUE(Enabled(1252));
    EXPECT_TRUE(Enabled(1251));
    // The sliders are moved while they are still enabled; the click below then disables them
    // without resetting their positions.
    SendMessageA(sheet->Control(1252), TBM_SETPOS, TRUE, -4);
    SendMessageA(sheet->Control(1251), TBM_SETPOS, TRUE, 5);
    // Grey correction started switched on, so one click turns it off and both sliders with it.
    ASSERT_TRUE(QvUiClick(sheet->Control(1254)));
    EXPECT_FALSE(Enabled(1252));
    EXPECT_FALSE(Enabled(1251));
    ASSERT_TRUE(QvUiClick(sheet->Control(1241)));
    EXPECT_EQ(FALSE, sheet->Notify(PSN_KILLACTIVE));
    EXPECT_EQ(PSNRET_NOERROR, sheet->Notify(PSN_APPLY));
    // Stored although the sliders were disabled by then, so switching grey correction off does not
    // discard the positions.
    EXPECT_EQ(-4, sheet->part.brightness);
    EXPECT_EQ(5, sheet->part.contrast);
    EXPECT_EQ(0u, sheet->part.autoCorrection);
    EXPECT_EQ(1u, sheet->part.fineLines);
    EXPECT_EQ(1u, sheet->Close());
}

}
