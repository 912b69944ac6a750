// The watermark page and its dialogs driven as a user drives them: the
// definitions made, changed and deleted in the user's registry, the order
// and placement chosen, the checks of what is typed, and the page stored into
// the settings image on leaving and into the sheet's part on applying.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PageSheetSupport.h"
#include "inboxui/PlugInSettings.h"
#include "platform/ui/CommCtrl.h"

namespace {

// OpenWith passes this number to Page() to get the page window, and every control number given to
// Item() is then looked up inside that window.
constexpr WORD kWatermarkPage = 106;

std::u16string W(const char* text)
{
    return QvUtf16(text);
}

// Starts from SetWatermarkDefaults so that the fields the caller does not give still hold usable
// values. The size is overwritten even with zero, which the refusal test needs for its "Zero"
// definition. Names and texts must fit the record's arrays with their terminator.
PlugInWatermark Definition(const char* name, const char* text, DWORD size = 72)
{
    PlugInWatermark mark;
    SetWatermarkDefaults(&mark);
    const std::u16string n = W(name), t = W(text);
    // The count is in bytes: two for each UTF-16 unit, and one unit more for the terminator, so
    // "Alpha" copies 12.
    std::memcpy(mark.name, n.c_str(), (n.size() + 1) * 2);
    std::memcpy(mark.text, t.c_str(), (t.size() + 1) * 2);
    mark.fontSize = size;
    return mark;
}

// Gives the text of the list box's current entry, or an empty string when nothing is selected,
// since LB_GETCURSEL then answers LB_ERR, which is negative.
std::string Selected(HWND list)
{
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return "";
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

std::string NameOf(const WCHAR* name)
{
    return QvUtf8(name, -1);
}

// Fixture of the page tests. A test first fills the inherited part if it wants a choice made
// beforehand, then calls OpenWith, which stores the definitions and opens the sheet; only after
// that are page and Item() usable.
class WatermarkPage : public PageSheet
{
protected:
    void OpenWith(std::initializer_list<PlugInWatermark> stored)
    {
        PlugInSettings settings(printer->handle);
        // Stored before Open, so that the page finds the definitions in the registry when it fills
        // its lists. A failed assertion here leaves this helper, not the test that called it.
        for (const PlugInWatermark& mark : stored)
            ASSERT_TRUE(settings.StoreWatermark(&mark));
        Open(items);
        page = Page(kWatermarkPage);
    }

    HWND Item(int id) const { return GetDlgItem(page, id); }

    std::vector<OPTITEM> items = std::vector<OPTITEM>(1);
    HWND page = nullptr;
};

// Make one, choose it for the odd pages, rename it while chosen, leave the
// page and apply: both the image and the sheet's part carry the renamed
// definition, whole.
TEST_F(WatermarkPage, DefinitionIsMadeChosenRenamedAndStored)
{
    OpenWith({});
    // With no definition stored the page opens on 1155, the choice of no watermark, and there is
    // nothing to change (1167) or to choose from (1049).
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1155));
    EXPECT_FALSE(IsWindowEnabled(Item(1167)));
    EXPECT_FALSE(IsWindowEnabled(Item(1049)));
    ClickThen(Item(1153), {[] {
                  HWND dialog = DialogWith(1157);
                  ASSERT_NE(nullptr, dialog);
                  EXPECT_EQ("Ajouter un filigrane", TextOf(dialog));
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
                  QvUserType(GetDlgItem(dialog, 1157), "Projet");
                  QvUserType(GetDlgItem(dialog, 1093), "Brouillon interne");
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
                  EXPECT_TRUE(QvUiSelect(GetDlgItem(dialog, 1100), "Rouge"));
                  EXPECT_TRUE(QvUiSelect(GetDlgItem(dialog, 1097), "36"));
                  // These two clicks come before the later checks for fontStyle 2 and effects 2,
                  // as "Rouge" does for colour bytes 255 and 0, and "36" for fontSize.
                  QvUiClick(GetDlgItem(dialog, 1158));
                  QvUiClick(GetDlgItem(dialog, 1091));
                  QvUiClick(GetDlgItem(dialog, IDOK));
              }});
    // The first stored definition is enough to enable both the change button (1167) and the delete
    // button (1163).
    EXPECT_TRUE(IsWindowEnabled(Item(1167)));
    EXPECT_TRUE(IsWindowEnabled(Item(1163)));
    // Choosing separate odd and even pages relabels the two lists and is stored as
    // watermarkPageMode 2. List 1049 then fills watermark1 and list 1050 fills watermark2.
    QvUiClick(Item(1048));
    EXPECT_EQ("&Pages impaires", TextOf(Item(1055)));
    EXPECT_EQ("Pa&ges paires", TextOf(Item(1056)));
    EXPECT_TRUE(QvUiSelect(Item(1049), "Projet"));
    EXPECT_TRUE(QvUiSelect(Item(1050), "(Aucun)"));
    // Counted after the choices above, so that the later comparison shows the rename alone marks
    // the sheet changed.
    const LONG_PTR before = Changes();
    // Changing takes two dialogs one after the other, hence two steps: the first picks the
    // definition in list 1169, the second edits it.
    ClickThen(Item(1167), {[] {
                               HWND pick = DialogWith(1169);
                               ASSERT_NE(nullptr, pick);
                               EXPECT_TRUE(QvUiSelect(GetDlgItem(pick, 1169), "Projet"));
                               QvUiClick(GetDlgItem(pick, IDOK));
                           },
                           [] {
                               HWND dialog = DialogWith(1157);
                               ASSERT_NE(nullptr, dialog);
                               EXPECT_EQ("Modifier un filigrane", TextOf(dialog));
                               EXPECT_EQ("Brouillon interne", TextOf(GetDlgItem(dialog, 1093)));
                               QvUserType(GetDlgItem(dialog, 1157), "Projet B");
                               QvUiClick(GetDlgItem(dialog, IDOK));
                           }});
    EXPECT_GT(Changes(), before);
    // The page's selection follows the definition to its new name. The old name must also leave
    // the registry, or the rename would have made a second definition.
    EXPECT_EQ("Projet B", Selected(Item(1049)));
    PlugInSettings settings(printer->handle);
    EXPECT_TRUE(settings.WatermarkExists(u"Projet B"));
    EXPECT_FALSE(settings.WatermarkExists(u"Projet"));

    QvUiClick(Item(1031));
    EXPECT_EQ(FALSE, Notify(page, PSN_KILLACTIVE));
    // Copied between the two notifications, so that what leaving the page stored is checked apart
    // from what applying it put into the sheet's part.
    const PlugInDevMode left = context->settings;
    EXPECT_EQ(PSNRET_NOERROR, Notify(page, PSN_APPLY));
    // The cast gives both entries of the braced list one pointer type, without which the loop
    // could not deduce the list's type.
    for (const PlugInDevMode* stored : {&left, static_cast<const PlugInDevMode*>(&part)}) {
        EXPECT_EQ(1u, stored->watermarksOn);
        EXPECT_EQ(2u, stored->watermarkPageMode);
        EXPECT_EQ(1u, stored->watermarkAbove);
        EXPECT_EQ("Projet B", NameOf(stored->watermark1.name));
        EXPECT_EQ("Brouillon interne", NameOf(stored->watermark1.text));
        EXPECT_EQ(36u, stored->watermark1.fontSize);
        EXPECT_EQ(2u, stored->watermark1.fontStyle);
        EXPECT_EQ(2u, stored->watermark1.effects);
        EXPECT_EQ(255, stored->watermark1.colour[0]);
        EXPECT_EQ(0, stored->watermark1.colour[1]);
        // The "(Aucun)" entry is stored as an empty name, not as the text the list shows.
        EXPECT_EQ("", NameOf(stored->watermark2.name));
    }
}

// Changing a definition under its own name is no clash with itself.
TEST_F(WatermarkPage, ChangingWithoutRenamingKeepsTheName)
{
    OpenWith({Definition("Alpha", "Un")});
    // OK is clicked without selecting anything, so this step relies on the pick dialog opening
    // with its only entry, Alpha, already chosen.
    ClickThen(Item(1167), {[] { QvUiClick(GetDlgItem(DialogWith(1169), IDOK)); },
                           [] {
                               HWND dialog = DialogWith(1157);
                               QvUserType(GetDlgItem(dialog, 1093), "Deux");
                               QvUiClick(GetDlgItem(dialog, IDOK));
                           }});
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    PlugInWatermark read;
    ASSERT_TRUE(PlugInSettings(printer->handle).ReadWatermark(u"Alpha", &read));
    EXPECT_EQ("Deux", NameOf(read.text));
}

// Each refusal of the page and its dialogs: the message in an error box
// without caption, the focus on the control to mend, nothing stored.
TEST_F(WatermarkPage, RefusalsShowTheirMessageAndFocusTheControl)
{
    // One refusal. The focus number belongs to the page when button is 0, and to the definition
    // dialog otherwise; fill runs in that dialog just before OK is clicked.
    struct TRow {
        const char* what;
        int button;  // the page's button that opens the dialog; 0: leave the page
        std::function<void(HWND)> fill;
        const char* message;
        int focus;
    };
    // Builds the fill step of a row. The returned lambda copies its arguments, because it runs
    // long after typeAdd has returned.
    const auto typeAdd = [](const char* name, const char* text, bool dynamic) {
        return [=](HWND dialog) {
            // The name is set whole instead of being typed, which puts the backslash and the
            // control character into the field without sending them as keystrokes.
            SetDlgItemTextW(dialog, 1157, W(name).c_str());
            QvUserType(GetDlgItem(dialog, 1093), text);
            if (dynamic)
                QvUiClick(GetDlgItem(dialog, 1229));
        };
    };
    // Messages are compared whole, so they must match the shown text character for character. The
    // none entry's name, a backslash and a control character share one message.
    const TRow rows[] = {
        {"all pages with none chosen", 0, nullptr, "Veuillez sélectionner au moins un filigrane.", 1049},
        {"a taken name", 1153, typeAdd("Alpha", "x", false),
         "Il existe déja un filigrane qui porte le nom que vous avez entré. Entrez un autre nom.", 1157},
        {"the none entry's name", 1153, typeAdd("(Aucun)", "x", false),
         "Vous ne pouvez pas créer de filigrane nommé (Aucun). Entrez un nouveau nom.", 1157},
        {"a backslash", 1153, typeAdd("Haut\\Bas", "x", false),
         "Vous ne pouvez pas créer de filigrane nommé (Aucun). Entrez un nouveau nom.", 1157},
        {"a control character", 1153, typeAdd("Haut\x01", "x", false),
         "Vous ne pouvez pas créer de filigrane nommé (Aucun). Entrez un nouveau nom.", 1157},
        {"a size of zero", 1167, [](HWND) {},
         "La taille de la police doit etre un nombre positif. Entrez une taille de police supérieure a zéro.", 1097},
        {"an unknown variable", 1153, typeAdd("Dyn", "Par %inconnu%", true),
         "Le texte du filigrane dynamique que vous avez entré est incorrect. Vérifiez les noms des variables et leurs "
         "délimiteurs.",
         1093},
    };
    // Alpha supplies the name that is already taken, and Zero the stored size of 0 that OK refuses
    // without any typing. Both must still be there after each row, hence the count of 2 below.
    OpenWith({Definition("Alpha", "Un"), Definition("Zero", "Rien", 0)});
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Drops boxes recorded earlier, so that the count of exactly one below concerns this row
        // only.
        QvTakeMessageBoxes();
        if (row.button == 0) {
            QvUiClick(Item(1154));
            // TRUE from PSN_KILLACTIVE refuses to leave the page: all pages are to carry a
            // watermark while the list still stands on "(Aucun)".
            EXPECT_EQ(TRUE, Notify(page, PSN_KILLACTIVE));
            EXPECT_EQ(Item(row.focus), GetFocus());
        } else {
            std::vector<std::function<void()>> steps;
            // The change button opens the pick dialog first, so this row needs one step more than
            // those that add a definition.
            if (row.button == 1167)
                steps.push_back([] {
                    HWND pick = DialogWith(1169);
                    QvUiSelect(GetDlgItem(pick, 1169), "Zero");
                    QvUiClick(GetDlgItem(pick, IDOK));
                });
            steps.push_back([&row] {
                HWND dialog = DialogWith(1157);
                ASSERT_NE(nullptr, dialog);
                row.fill(dialog);
                QvUiClick(GetDlgItem(dialog, IDOK));
                EXPECT_EQ(dialog, DialogWith(1157)) << "the dialog stays";
                EXPECT_EQ(GetDlgItem(dialog, row.focus), GetFocus());
                // The refused dialog is still open and has to be cancelled here, so that the next
                // row starts from the page again.
                QvUiClick(GetDlgItem(dialog, IDCANCEL));
            });
            ClickThen(Item(row.button), std::move(steps));
            EXPECT_EQ(2u, PlugInSettings(printer->handle).CountWatermarks());
        }
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(row.message, boxes[0].text);
        EXPECT_EQ("Error", boxes[0].caption) << "the default of a box without caption";
        // The mask keeps only the icon bits of the box's type, so the buttons are not part of the
        // check.
        EXPECT_EQ(UINT(MB_ICONERROR), boxes[0].type & 0xF0u);
    }
}

// The values typed into the definition dialog that are out of range are
// put back as they were.
TEST_F(WatermarkPage, OutOfRangeTypingPutsThePreviousValueBack)
{
    OpenWith({});
    // Both sides of each limit: 501 falls back to 72, not to the 50 its first two digits would
    // make, while 120 stays. For 1098 the limit itself, -180, is accepted and an empty field
    // becomes 0. For 1095 both 101 and 0 return to 100.
    const struct {
        int control;
        const char* typed;
        const char* shown;
    } rows[] = {
        {1097, "501", "72"}, {1097, "120", "120"}, {1098, "181", "0"},  {1098, "-180", "-180"},
        {1098, "", "0"},     {1095, "101", "100"}, {1095, "0", "100"},  {1095, "55", "55"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.control) + " " + row.typed);
        // Each row opens a new dialog and cancels it, so a value accepted in one row, such as 120,
        // is not the starting value of the next.
        ClickThen(Item(1153), {[&row] {
                      HWND dialog = DialogWith(1157);
                      HWND control = GetDlgItem(dialog, row.control);
                      // Cleared first because the row with nothing to type would otherwise leave
                      // the default standing and test no empty field.
                      SetWindowTextA(control, "");
                      QvUserType(control, row.typed);
                      EXPECT_EQ(row.shown, TextOf(control));
                      QvUiClick(GetDlgItem(dialog, IDCANCEL));
                  }});
    }
}

// Dynamic variables go into the text at its end or over its selection.
TEST_F(WatermarkPage, VariablesDialogInsertsTheChosenVariable)
{
    OpenWith({});
    // The definition dialog appears in two steps: before the variables dialog opens over it, and
    // again after that one closes with the text handed back.
    ClickThen(Item(1153), {[] {
                               HWND dialog = DialogWith(1157);
                               QvUserType(GetDlgItem(dialog, 1093), "Pour ");
                               QvUiClick(GetDlgItem(dialog, 1229));
                               EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1003)));
                               QvUiClick(GetDlgItem(dialog, 1003));
                           },
                           [] {
                               HWND variables = DialogWith(1001);
                               ASSERT_NE(nullptr, variables);
                               EXPECT_FALSE(IsWindowEnabled(GetDlgItem(variables, 1002)));
                               // The list shows a readable label, but what goes into the text is
                               // the variable's own name between percent signs, here
                               // %Nomutilisateur%.
                               EXPECT_TRUE(QvUiSelect(GetDlgItem(variables, 1001), "Nom d'utilisateur"));
                               EXPECT_TRUE(IsWindowEnabled(GetDlgItem(variables, 1002)));
                               QvUiClick(GetDlgItem(variables, 1002));
                               EXPECT_EQ("Pour %Nomutilisateur%", TextOf(GetDlgItem(variables, 1000)));
                               EXPECT_TRUE(IsWindowEnabled(GetDlgItem(variables, IDOK)));
                               QvUiClick(GetDlgItem(variables, IDOK));
                           },
                           [] {
                               HWND dialog = DialogWith(1157);
                               EXPECT_EQ("Pour %Nomutilisateur%", TextOf(GetDlgItem(dialog, 1093)));
                               QvUiClick(GetDlgItem(dialog, IDCANCEL));
                           }});
}

// The position dialog: offsets typed as decimals only, a millimetre spin
// step of one, units converted by 25.4, and the placement taken back into
// the definition.
TEST_F(WatermarkPage, PositionDialogKeepsDecimalOffsetsInItsUnits)
{
    OpenWith({Definition("Alpha", "Un")});
    // Four steps, since the definition dialog is met twice. OK in the position dialog returns to
    // it, and its own OK must follow before the registry is read.
    ClickThen(Item(1167), {[] { QvUiClick(GetDlgItem(DialogWith(1169), IDOK)); },
                           [] { QvUiClick(GetDlgItem(DialogWith(1157), 1218)); },
                           [] {
                               HWND dialog = DialogWith(1230);
                               ASSERT_NE(nullptr, dialog);
                               HWND vertical = GetDlgItem(dialog, 226), horizontal = GetDlgItem(dialog, 1053);
                               EXPECT_EQ("0.0", TextOf(vertical));
                               EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, 1059));
                               QvUserType(vertical, "1.25");
                               EXPECT_EQ("1.25", TextOf(vertical));
                               QvUserType(vertical, "1.2.3");
                               EXPECT_EQ("1.2", TextOf(vertical)) << "the last valid value, %.1f";
                               QvUserType(horizontal, "-2");
                               // Switching to millimetres converts the shown values: 1.2 times
                               // 25.4 is 30.48, shown as 30.5, and -2 becomes -50.8.
                               QvUiClick(GetDlgItem(dialog, 1060));
                               EXPECT_EQ("30.5", TextOf(vertical)) << "the shown 1.2 in millimetres";
                               EXPECT_EQ("-50.8", TextOf(horizontal));
                               // Sends the spin control's notification directly. The sign is
                               // reversed: a delta of -1 raises the offset from 30.5 to 31.5, and
                               // two of +1 lower it to 29.5.
                               NMUPDOWN step = {};
                               step.hdr.hwndFrom = GetDlgItem(dialog, 227);
                               step.hdr.idFrom = 227;
                               step.hdr.code = UDN_DELTAPOS;
                               step.iDelta = -1;
                               SendMessageA(dialog, WM_NOTIFY, 227, reinterpret_cast<LPARAM>(&step));
                               EXPECT_EQ("31.5", TextOf(vertical));
                               step.iDelta = 1;
                               SendMessageA(dialog, WM_NOTIFY, 227, reinterpret_cast<LPARAM>(&step));
                               SendMessageA(dialog, WM_NOTIFY, 227, reinterpret_cast<LPARAM>(&step));
                               EXPECT_EQ("29.5", TextOf(vertical));
                               QvUiClick(GetDlgItem(dialog, 1221));
                               QvUiClick(GetDlgItem(dialog, 1227));
                               QvUiClick(GetDlgItem(dialog, IDOK));
                           },
                           [] { QvUiClick(GetDlgItem(DialogWith(1157), IDOK)); }});
    PlugInWatermark read;
    ASSERT_TRUE(PlugInSettings(printer->handle).ReadWatermark(u"Alpha", &read));
    EXPECT_EQ(7u, read.position);
    EXPECT_EQ(0, read.unit);
    // The stored offset is the rounded value on show: 30.5 + 1 - 2 gives 29.5, whereas the
    // unrounded 30.48 would have given 29.48 and failed this tolerance.
    EXPECT_NEAR(29.5, read.verticalOffset, 1e-9);
    EXPECT_NEAR(-50.8, read.horizontalOffset, 1e-9);
}

// Deleting a chosen definition chooses "(Aucun)" and marks the sheet
// changed; deleting the last leaves nothing to change or delete.
TEST_F(WatermarkPage, DeletingChosenDefinitionsChoosesNone)
{
    // Set before OpenWith, because the page takes its first state from the part as it opens.
    part.watermarksOn = 1;
    part.watermarkPageMode = 1;
    std::memcpy(part.watermark1.name, u"Alpha", 12);
    OpenWith({Definition("Alpha", "Un"), Definition("Beta", "Deux")});
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1154));
    EXPECT_EQ("Alpha", Selected(Item(1049)));
    // With one watermark for all pages, mode 1, the second list has no use and stays disabled.
    EXPECT_FALSE(IsWindowEnabled(Item(1050)));
    const LONG_PTR before = Changes();
    // The answer is queued before the click, since the warning comes up while the step below is
    // running. One answer is enough, because deleting both definitions asks once.
    QvScriptMessageBox(IDYES);
    ClickThen(Item(1163), {[] {
                  HWND dialog = DialogWith(1039);
                  ASSERT_NE(nullptr, dialog);
                  HWND list = GetDlgItem(dialog, 1039);
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1040)));
                  SendMessageA(list, LB_SETSEL, TRUE, 0);
                  SendMessageA(list, LB_SETSEL, TRUE, 1);
                  // LB_SETSEL sent by a program raises no LBN_SELCHANGE, so the notification is
                  // sent by hand; the dialog enables its delete button (1040) on it.
                  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1039, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1040)));
                  QvUiClick(GetDlgItem(dialog, 1040));
                  EXPECT_EQ(0, SendMessageA(list, LB_GETCOUNT, 0, 0));
                  // The definitions are already gone at this point, and cancelling only closes the
                  // dialog: the page below shows none left.
                  QvUiClick(GetDlgItem(dialog, IDCANCEL));
              }});
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Avertissement", boxes[0].caption);
    // Here the mask also covers the button bits, so both the yes/no choice and the warning icon
    // are checked.
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONWARNING), boxes[0].type & 0xFFu);
    EXPECT_EQ("(Aucun)", Selected(Item(1049)));
    EXPECT_GT(Changes(), before);
    EXPECT_FALSE(IsWindowEnabled(Item(1167)));
    EXPECT_FALSE(IsWindowEnabled(Item(1163)));
    // The delete button that was clicked is now disabled, so the focus has moved to the add
    // button, which still works.
    EXPECT_EQ(Item(1153), GetFocus());
}

// A part whose chosen definition is gone shows the page with none.
TEST_F(WatermarkPage, PartNamingADeletedDefinitionShowsNone)
{
    part.watermarksOn = 1;
    // Mode 3 names two definitions, and only "Parti" is missing. That one gap is enough for the
    // page to show no watermark at all, although Alpha still exists.
    part.watermarkPageMode = 3;
    std::memcpy(part.watermark1.name, u"Alpha", 12);
    std::memcpy(part.watermark2.name, u"Parti", 12);
    OpenWith({Definition("Alpha", "Un")});
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1155));
    EXPECT_FALSE(IsWindowEnabled(Item(1049)));
    EXPECT_TRUE(IsWindowEnabled(Item(1153)));
}

// The font list holds every family of the machine's fontconfig once.
TEST_F(WatermarkPage, FontListHoldsEveryFamilyOnce)
{
    // Counts the distinct family lines fontconfig prints; sort -u folds the styles of one family
    // into a single line.
    FILE* pipe = popen("fc-list : family | sort -u | wc -l", "r");
    ASSERT_NE(nullptr, pipe);
    int families = 0;
    ASSERT_EQ(1, std::fscanf(pipe, "%d", &families));
    pclose(pipe);
    OpenWith({});
    // No list has -1 entries, so the comparison at the end fails if the step never runs.
    LRESULT listed = -1;
    ClickThen(Item(1153), {[&listed] {
                  HWND dialog = DialogWith(1157);
                  listed = SendDlgItemMessageA(dialog, 1096, CB_GETCOUNT, 0, 0);
                  QvUiClick(GetDlgItem(dialog, IDCANCEL));
              }});
    EXPECT_EQ(families, listed);
}

}
