// The personal profiles page and its name dialog driven as a user drives
// them: profiles saved from the core's standard items and the pages' image,
// loaded back through the core's update call, overwritten, renamed and
// deleted, the default profile made by the first standard page, the
// current profile's name turning unknown when the settings move away from
// it, and the names the dialog refuses.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PageSheetSupport.h"
#include "inboxui/PersonalProfiles.h"

namespace {

constexpr WORD kProfilesPage = 225;
const char kDefaultName[] = "Paramètres par défaut";
const char kUnknownName[] = "<Profil inconnu>";
const char kNameDialog[] = "Enregistrer un profil personnel";
// The note's capacity in UTF-16 units, terminator included; the edit item announces the same
// number to its users.
constexpr size_t kNoteUnits = 512;

// The standard items of the kinds a profile keeps: selections named by
// their DMPubID, their resource number and their name, and an edit box.
struct TProfileItems {
    // Runs parallel to types: item i points at types[i], so both need the same length.
    std::vector<OPTITEM> items = std::vector<OPTITEM>(4);
    OPTTYPE types[4] = {};
    OPTPARAM noteParams[2] = {};
    std::u16string note = std::u16string(kNoteUnits, u'\0');

    // Wires the items to the object's own arrays and note buffer. A copied object would still
    // point into the one it was copied from, so keep it in place.
    TProfileItems()
    {
        const BYTE kinds[4] = {TVOT_2STATES, TVOT_LISTBOX, TVOT_COMBOBOX, TVOT_EDITBOX};
        for (size_t i = 0; i < items.size(); ++i) {
            types[i].cbSize = sizeof(OPTTYPE);
            types[i].Type = kinds[i];
            items[i].cbSize = sizeof(OPTITEM);
            items[i].pOptType = &types[i];
        }
        // This item has no name and is known by its public ID; the other three leave the ID at
        // zero and are told apart by pName.
        items[0].DMPubID = DMPUB_ORIENTATION;
        items[0].Sel = 1;
        // A resource number in the place of a pointer, in the manner of MAKEINTRESOURCE; it must
        // not be read as a string.
        items[1].pName = reinterpret_cast<LPWSTR>(ULONG_PTR(12345));
        items[1].Sel = 2;
        items[2].pName = const_cast<LPWSTR>(u"Agrafage");
        items[2].Sel = 1;
        items[3].pName = const_cast<LPWSTR>(u"Commentaire");
        noteParams[0].cbSize = noteParams[1].cbSize = sizeof(OPTPARAM);
        // For an edit box the second parameter's IconID carries the greatest text length, not an
        // icon.
        noteParams[1].IconID = kNoteUnits;
        types[3].Count = 2;
        types[3].pOptParam = noteParams;
        // The item edits the note's buffer in place, so that buffer must never be reallocated
        // while the item is in use.
        items[3].pSel = note.data();
        SetNote(u"départ");
    }

    // Copies into the existing buffer instead of assigning the string, which could move it away
    // from pSel. The text and its terminator must fit in kNoteUnits. Whatever lay behind a shorter
    // text stays there.
    void SetNote(const std::u16string& text) { std::memcpy(note.data(), text.c_str(), (text.size() + 1) * 2); }
    // Stops at the first terminator, so the buffer's unused rest is left out.
    std::u16string Note() const { return std::u16string(note.c_str()); }
};

// The text of the selected item, or an empty string when nothing is selected, as LB_GETCURSEL then
// answers -1.
std::string Selected(HWND list)
{
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    char text[256] = {};
    if (at >= 0)
        SendMessageA(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

// Adds to the shared page sheet a set of standard items and the window of the profiles page. A
// test changes the items first and opens the page afterwards if the sheet is to start from the
// changed values.
class ProfilesPage : public PageSheet
{
protected:
    void OpenPage()
    {
        Open(profile.items);
        page = Page(kProfilesPage);
    }

    HWND Item(int id) const { return GetDlgItem(page, id); }

    // The name dialog of the button, with the name typed and OK clicked.
    void SaveAs(int button, const char* name)
    {
        // The steps run while the click is still being handled, as the name dialog is open only
        // then. A failed ASSERT in them ends the steps, not the test.
        ClickThen(Item(button), {[name] {
                      HWND dialog = DialogTitled(kNameDialog);
                      ASSERT_NE(nullptr, dialog);
                      QvUserType(GetDlgItem(dialog, 1020), name);
                      QvUiClick(GetDlgItem(dialog, IDOK));
                  }});
    }

    // A new object on each call, so a check sees nothing an earlier object may have kept.
    PersonalProfiles Profiles() const { return PersonalProfiles(printer->handle); }

    TProfileItems profile;
    HWND page = nullptr;
};

TEST_F(ProfilesPage, ProfilesAreSavedLoadedOverwrittenRenamedAndDeleted)
{
    // 400 characters and the terminator fit the 512 units, and the whole text has to survive
    // saving and loading.
    const std::u16string longNote(400, u'é');
    profile.SetNote(longNote);
    OpenPage();
    EXPECT_TRUE(Profiles().Exists(QvUtf16(kDefaultName).c_str())) << "made by the standard page";
    EXPECT_EQ(0, SendMessageA(Item(1051), LB_GETCOUNT, 0, 0)) << "never listed";
    EXPECT_EQ(kDefaultName, TextOf(Item(1020)));
    // The button that returns to the default profile has nothing to do while that profile is the
    // current one.
    EXPECT_FALSE(IsWindowEnabled(Item(1062)));
    EXPECT_FALSE(IsWindowVisible(Item(1060)));

    // Saving also makes the new profile the current one and selects it in the list.
    SaveAs(1054, "Bureau");
    EXPECT_EQ("Bureau", Selected(Item(1051)));
    EXPECT_EQ("Bureau", TextOf(Item(1020)));
    EXPECT_TRUE(IsWindowEnabled(Item(1062)));
    EXPECT_FALSE(IsWindowEnabled(Item(1053))) << "the current profile";

    // Another page and the standard page move the settings away.
    profile.items[1].Sel = 0;
    // Overwrites only the first six units; the old characters behind the terminator must not count
    // as text.
    profile.SetNote(u"court");
    context->settings.brightness += 5;
    // The page compares the settings with the current profile when it is activated, so the change
    // shows only after this call.
    EXPECT_EQ(0, Notify(page, PSN_SETACTIVE));
    EXPECT_EQ(kUnknownName, TextOf(Item(1020)));

    // Selecting alone loads nothing; it only enables the load button, since the settings are no
    // longer known to be this profile's.
    ASSERT_TRUE(QvUiSelect(Item(1051), "Bureau"));
    EXPECT_TRUE(IsWindowEnabled(Item(1053)));
    // Forgets the updates recorded so far, so that the four counted below come from the load
    // alone.
    Updates().clear();
    const LONG_PTR before = Changes();
    QvUiClick(Item(1053));
    EXPECT_GT(Changes(), before);
    EXPECT_EQ(2, profile.items[1].Sel);
    EXPECT_EQ(longNote, profile.Note()) << "the whole long text";
    // Adding 0 hands the macro a plain number in place of a reference to the field.
    EXPECT_EQ(context->settings.brightness + 0, part.brightness + 0) << "the image came back";
    // One update for each item, although only the list box and the note had moved away from the
    // profile.
    EXPECT_EQ(4u, Updates().size());
    for (const TRecordedUpdate& update : Updates()) {
        EXPECT_EQ(0u, update.previous);
        EXPECT_EQ(DWORD(OEMCUIP_DOCPROP), update.mode);
        EXPECT_NE(0u, update.item->Flags & OPTIF_CHANGED);
    }
    EXPECT_EQ(u"Bureau", std::u16string(part.profileName));
    EXPECT_EQ(1u, part.profileLoaded);
    EXPECT_EQ("Bureau", TextOf(Item(1020)));
    // Activating compares again, and this time the name stays.
    EXPECT_EQ(0, Notify(page, PSN_SETACTIVE));
    EXPECT_EQ("Bureau", TextOf(Item(1020))) << "the settings match it again";

    // Saved with the same settings as Bureau. Maison becomes the current profile, so Bureau can be
    // chosen as the one to overwrite.
    SaveAs(1054, "Maison");
    // Bureau was saved with 1 here; overwriting it has to store 0.
    profile.items[2].Sel = 0;
    ASSERT_TRUE(QvUiSelect(Item(1051), "Bureau"));
    // The answer has to be ready before the click, because the question is asked while the click
    // is handled.
    QvScriptMessageBox(IDYES);
    QvUiClick(Item(1055));
    std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Souhaitez-vous vraiment enregistrer vos paramètres actuels dans le profil personnel \"Bureau\" "
              "existant ?",
              boxes[0].text);
    EXPECT_EQ("Profils personnels", boxes[0].caption);
    // The mask keeps the button set and the icon, 0x04 and 0x20, and drops flags such as the
    // default button.
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), boxes[0].type & 0xFFu);
    // Back to the value of the first save. Had Bureau not been overwritten, it would match again
    // here.
    profile.items[2].Sel = 1;
    EXPECT_FALSE(Profiles().Matches(u"Bureau", *context)) << "overwritten with the other selection";

    ASSERT_TRUE(QvUiSelect(Item(1051), "Maison"));
    ClickThen(Item(1056), {[] {
                  HWND dialog = DialogTitled(kNameDialog);
                  ASSERT_NE(nullptr, dialog);
                  HWND edit = GetDlgItem(dialog, 1020);
                  // Renaming starts from the old name, and OK stays disabled until the text
                  // differs from it by more than case.
                  EXPECT_EQ("Maison", TextOf(edit));
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
                  QvUserType(edit, "MAISON");
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "the same name in capitals";
                  QvUserType(edit, "Chalet");
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
                  QvUiClick(GetDlgItem(dialog, IDOK));
              }});
    EXPECT_EQ("Chalet", Selected(Item(1051)));
    // Starting at -1 searches the whole list; the answer -1 means the old name is gone.
    EXPECT_EQ(-1, SendMessageA(Item(1051), LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Maison")));
    EXPECT_TRUE(Profiles().Exists(u"Chalet"));
    EXPECT_FALSE(Profiles().Exists(u"Maison"));
    EXPECT_TRUE(Profiles().Load(u"Chalet", context)) << "every value came along";
    EXPECT_EQ(2, profile.items[1].Sel);

    QvScriptMessageBox(IDYES);
    QvUiClick(Item(1057));
    boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Voulez-vous vraiment supprimer le profil personnel \"Chalet\" ?", boxes[0].text);
    EXPECT_FALSE(Profiles().Exists(u"Chalet"));
    EXPECT_EQ(kUnknownName, TextOf(Item(1020)));

    // Moves the orientation away from the 1 it had when the sheet opened, so the return to the
    // defaults has something to restore.
    profile.items[0].Sel = 0;
    QvUiClick(Item(1062));
    EXPECT_EQ(1, profile.items[0].Sel) << "as the sheet first showed it";
    EXPECT_EQ(QvUtf16(kDefaultName), std::u16string(part.profileName));
    EXPECT_EQ(kDefaultName, TextOf(Item(1020)));

    EXPECT_EQ(PSNRET_NOERROR, Notify(page, PSN_APPLY));
    EXPECT_EQ(QvUtf16(kDefaultName), std::u16string(part.profileName));
    EXPECT_EQ(1u, context->changed);
}

// The names dialog 113 refuses, each with its message under the page's
// caption and the focus kept on the name.
TEST_F(ProfilesPage, NameDialogRefusesReservedMalformedAndTakenNames)
{
    OpenPage();
    // Gives the list the one profile that the last row collides with, and the single entry counted
    // after each row.
    SaveAs(1054, "Bureau");
    const std::string reserved = "Le nom du profil ne peut être ni \"Paramètres par défaut\" ni \"<Profil inconnu>\". "
                                 "Veuillez entrer un autre nom.";
    const std::string forbidden = "Vous ne pouvez pas enregistrer de profil dont le nom contient un point (.), une "
                                  "barre oblique (/) ou une barre oblique inverse (\\), ni un caractère de contrôle. "
                                  "Veuillez entrer un autre nom.";
    // Case does not matter for the reserved names nor for the taken one: "bureau" collides with
    // Bureau. "Bureau " with its space gets the message about the ending, not the one about a
    // taken name.
    const struct {
        const char* name;
        std::string message;
    } rows[] = {
        {"Bureau ", "Le nom du profil ne peut pas se terminer par un espace. Veuillez entrer un nom qui ne se termine "
                    "pas par un espace."},
        {"paramètres par défaut", reserved},
        {"<profil inconnu>", reserved},
        {"Fin.", forbidden},
        {"Haut/Bas", forbidden},
        {"Haut\\Bas", forbidden},
        {"Haut\tBas", forbidden},
        {"bureau", "\"bureau\" est déjà utilisé par un autre profil personnel. Veuillez utiliser un nouveau nom."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Empties the record of message boxes, so that the single box expected below belongs to
        // this row.
        QvTakeMessageBoxes();
        ClickThen(Item(1054), {[&row] {
                      HWND dialog = DialogTitled(kNameDialog);
                      ASSERT_NE(nullptr, dialog);
                      QvUserType(GetDlgItem(dialog, 1020), row.name);
                      QvUiClick(GetDlgItem(dialog, IDOK));
                      // Finding the same window again shows that the dialog was neither closed nor
                      // opened anew.
                      EXPECT_EQ(dialog, DialogTitled(kNameDialog)) << "the dialog stays";
                      EXPECT_EQ(GetDlgItem(dialog, 1020), GetFocus());
                      // Without this the dialog would stay open after the refusal, and the click
                      // on the page's button would not come to an end.
                      QvUiClick(GetDlgItem(dialog, IDCANCEL));
                  }});
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(row.message, boxes[0].text);
        EXPECT_EQ("Profils personnels", boxes[0].caption);
        // Still Bureau alone: neither the refused name nor the cancelled dialog added an entry.
        EXPECT_EQ(1, SendMessageA(Item(1051), LB_GETCOUNT, 0, 0));
    }
}

}
