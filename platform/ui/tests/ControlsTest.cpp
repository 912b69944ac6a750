/*
 * Drives the built-in window controls with Win32 messages and compares their answers, and what
 * they tell their parent, with fixed expectations. A test creates controls as children of a plain
 * parent window; their notices and owner-drawing questions reach ParentProcedure, which appends
 * them to g_heard, and the test reads them back from there, often through Codes. The QvUser...
 * calls act as the user would, and several tests rest on the difference: a message that sets a
 * list or tab selection is expected to be silent, while a user's choice notifies. Both globals are
 * shared by the fixture's tests, so SetUp resets them, and a test clears g_heard midway when only
 * later notices should count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Module.h"

namespace {

// What the controls' parent heard: WM_COMMAND notifications and WM_NOTIFY
// codes, and the owner-drawing questions.
struct Heard {
    UINT message;
    int id;
    // Holds the notification code for WM_COMMAND and WM_NOTIFY, but the item index for the three
    // owner-drawing messages, so Codes(WM_MEASUREITEM) yields indexes rather than codes.
    UINT code;
    LPARAM detail;   // item data of owner drawing, lParam of a tree notice
};

// Global because the window procedure is a free function with no pointer to the fixture. Entries
// stay in the order of arrival, which the tests compare directly.
std::vector<Heard> g_heard;
bool g_refuseChanges = false;   // answers TVN_SELCHANGING and TCN_SELCHANGING

// Records what it hears before answering, so a change that is refused still leaves its notice in
// g_heard. Messages outside the recorded kinds go to DefWindowProcA and leave no trace.
LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        g_heard.push_back(Heard{message, LOWORD(wParam), HIWORD(wParam), 0});
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        LPARAM detail = 0;
        // The cast to the tree structure is made only for tree codes: a tab notice carries just an
        // NMHDR, and reading further would run past its end.
        if (header->code == TVN_SELCHANGING || header->code == TVN_SELCHANGED)
            detail = reinterpret_cast<const NMTREEVIEWA*>(lParam)->itemNew.lParam;
        // A deletion describes its item in itemOld, while a selection change is recorded by the
        // item being moved to, in itemNew.
        if (header->code == TVN_DELETEITEM)
            detail = reinterpret_cast<const NMTREEVIEWA*>(lParam)->itemOld.lParam;
        g_heard.push_back(Heard{message, int(header->idFrom), header->code, detail});
        // A nonzero answer refuses the change. Only the two "changing" codes can be refused; other
        // notices get 0 even while g_refuseChanges is set.
        return (header->code == TVN_SELCHANGING || header->code == TCN_SELCHANGING) && g_refuseChanges;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // The height depends on the item's data, so a test can tell that this answer was used:
        // data 7 gives 27.
        measure->itemHeight = 20 + UINT(measure->itemData);
        g_heard.push_back(Heard{message, int(measure->CtlID), measure->itemID, LPARAM(measure->itemData)});
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* drawn = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Owner drawing is expected only for the field of a combo box; a request to draw a row of
        // a list fails the test that caused it.
        EXPECT_TRUE(drawn->itemState & ODS_COMBOBOXEDIT);
        g_heard.push_back(Heard{message, int(drawn->CtlID), drawn->itemID, LPARAM(drawn->itemData)});
        return TRUE;
    }
    case WM_DELETEITEM: {
        const auto* deleted = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        g_heard.push_back(Heard{message, int(deleted->CtlID), deleted->itemID, LPARAM(deleted->itemData)});
        return TRUE;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Gives each test a fresh parent window and an empty record. Controls made through Make belong to
// that parent and go away with it in TearDown.
class Controls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A class name can be registered only once per process, so the static initializer runs for
        // the first test and later tests reuse its result.
        static const bool registered = [] {
            WNDCLASSA parentClass{};
            parentClass.lpfnWndProc = ParentProcedure;
            parentClass.lpszClassName = "QvControlsTestParent";
            return RegisterClassA(&parentClass) != 0;
        }();
        ASSERT_TRUE(registered);
        m_parent = CreateWindowExA(0, "QvControlsTestParent", "parent", 0, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
        ASSERT_NE(nullptr, m_parent);
        // Cleared after the parent exists, so neither its creation nor notices left from the
        // previous test's teardown are counted.
        g_heard.clear();
        g_refuseChanges = false;
    }
    void TearDown() override { DestroyWindow(m_parent); }

    // For a child window the menu argument carries the control's id, which comes back in the
    // parent's notices. A failed creation is reported with EXPECT because ASSERT cannot be used in
    // a function that returns a value; the test then continues with a null handle.
    HWND Make(const char* className, DWORD style, int id, const char* text = "")
    {
        HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, m_parent,
                                       reinterpret_cast<HMENU>(UINT_PTR(id)), NULL, NULL);
        EXPECT_NE(nullptr, control);
        return control;
    }

    // Filters by message but keeps the order of arrival, so one comparison checks the number, kind
    // and sequence of notices.
    std::vector<UINT> Codes(UINT message) const
    {
        std::vector<UINT> codes;
        for (const Heard& heard : g_heard)
            if (heard.message == message)
                codes.push_back(heard.code);
        return codes;
    }

    HWND m_parent = NULL;
};

// A list box and a combo box answer the same list messages at their own numbers.
struct ListMessages {
    const char* className;
    // Style for a sorted list that also reports choices. The list box needs LBS_NOTIFY for that;
    // the combo box entry has no such flag.
    DWORD sorted;
    UINT add, insert, remove, reset, count, getSel, setSel, find, findExact, getText, getTextLength, getData, setData;
    WORD selChange;
};
// The initializers are matched to the fields by position. The message fields are all UINT, so a
// swapped pair would compile and send the wrong message; keep this order in step with the struct,
// here and in kComboBox.
const ListMessages kListBox{"LISTBOX", LBS_SORT | LBS_NOTIFY, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING,
                            LB_RESETCONTENT, LB_GETCOUNT, LB_GETCURSEL, LB_SETCURSEL, LB_FINDSTRING, LB_FINDSTRINGEXACT,
                            LB_GETTEXT, LB_GETTEXTLEN, LB_GETITEMDATA, LB_SETITEMDATA, LBN_SELCHANGE};
const ListMessages kComboBox{"COMBOBOX", CBS_SORT | CBS_DROPDOWNLIST, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING,
                             CB_RESETCONTENT, CB_GETCOUNT, CB_GETCURSEL, CB_SETCURSEL, CB_FINDSTRING,
                             CB_FINDSTRINGEXACT, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETITEMDATA, CB_SETITEMDATA,
                             CBN_SELCHANGE};

// Runs the same test bodies against both kinds of list. A test must set m_list before it calls
// Send, Add or Texts, since all three go through that handle.
class ListControls : public Controls, public ::testing::WithParamInterface<ListMessages>
{
protected:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessageA(m_list, message, wParam, lParam); }
    LRESULT Add(const char* text) { return Send(GetParam().add, 0, reinterpret_cast<LPARAM>(text)); }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (LRESULT i = 0; i < Send(GetParam().count); ++i) {
            // The length leaves out the terminating null, which the get-text message then writes
            // over the string's own terminator.
            std::string text(size_t(Send(GetParam().getTextLength, WPARAM(i))), '\0');
            Send(GetParam().getText, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
            texts.push_back(text);
        }
        return texts;
    }
    HWND m_list = NULL;
};

TEST_P(ListControls, SortedInsertKeepsItemDataWithItsText)
{
    const ListMessages& m = GetParam();
    m_list = Make(m.className, m.sorted, 10);
    // Each added text lands before the first greater one, whatever the case;
    // the data set on an item moves with it as others are inserted before it.
    EXPECT_EQ(0, Add("delta"));
    // Each item's data is its final alphabetical rank: Alpha 1, bravo 2, charlie 3, delta 4. After
    // the four insertions, item i must therefore hold i + 1, and data left behind at an old index
    // would show.
    Send(m.setData, 0, 4);
    EXPECT_EQ(0, Add("Alpha"));
    Send(m.setData, 0, 1);
    EXPECT_EQ(1, Add("charlie"));
    Send(m.setData, 1, 3);
    EXPECT_EQ(1, Add("bravo"));
    Send(m.setData, 1, 2);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}), Texts());
    for (WPARAM i = 0; i < 4; ++i)
        EXPECT_EQ(LRESULT(i + 1), Send(m.getData, i));
    // An insert at an index is not sorted; -1 appends.
    EXPECT_EQ(0, Send(m.insert, 0, reinterpret_cast<LPARAM>("zulu")));
    // Five items are present by now, so the appended one gets index 5.
    EXPECT_EQ(5, Send(m.insert, WPARAM(-1), reinterpret_cast<LPARAM>("echo")));
    EXPECT_EQ((std::vector<std::string>{"zulu", "Alpha", "bravo", "charlie", "delta", "echo"}), Texts());
    // The selection follows its item through deletions before it.
    EXPECT_EQ(3, Send(m.setSel, 3));
    // A removal answers with the number of items left. The selected "charlie" was at 3 and moves
    // to 2 when "zulu" goes.
    EXPECT_EQ(5, Send(m.remove, 0));
    EXPECT_EQ(2, Send(m.getSel));
    // This removes the selected item itself, which leaves no selection rather than passing it to a
    // neighbour.
    EXPECT_EQ(4, Send(m.remove, 2));
    EXPECT_EQ(-1, Send(m.getSel));
    EXPECT_TRUE(Codes(WM_COMMAND).empty()) << "messages set the list without notifying";
}

struct FindCase {
    // The search begins at the item after this index and wraps round; -1 begins at the top.
    WPARAM start;
    const char* text;
    bool exact;
    LRESULT found;
};

TEST_P(ListControls, FindsPrefixOrWholeTextCaseBlindFromTheItemAfterStart)
{
    const ListMessages& m = GetParam();
    // Without the sort style the items keep the order they are added in, on which the expected
    // indexes below depend.
    m_list = Make(m.className, 0, 10);
    EXPECT_EQ(-1, Send(m.find, WPARAM(-1), reinterpret_cast<LPARAM>("a"))) << "an empty list finds nothing";
    for (const char* text : {"Alpha", "alphabet", "Bravo", "alp"})
        Add(text);
    // With Alpha, alphabet, Bravo, alp at 0 to 3, "alp" from 1 skips Bravo and finds 3, and from 3
    // it wraps to 0. The exact search for "alp" passes over both longer texts and finds 3. A start
    // of 99, beyond the list, acts like a search from the top.
    const FindCase cases[] = {
        {WPARAM(-1), "ALP", false, 0},  {0, "alp", false, 1},        {1, "alp", false, 3},
        {3, "alp", false, 0},           {WPARAM(-1), "alp", true, 3}, {WPARAM(-1), "BRAVO", true, 2},
        {WPARAM(-1), "brav", true, -1}, {WPARAM(-1), "x", false, -1}, {99, "Alpha", true, 0},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(c.found, Send(c.exact ? m.findExact : m.find, c.start, reinterpret_cast<LPARAM>(c.text)))
            << c.text << " from " << int(c.start);
}

TEST_P(ListControls, IndexesOutsideTheListFail)
{
    const ListMessages& m = GetParam();
    m_list = Make(m.className, 0, 10);
    Add("one");
    Add("two");
    // The known content shows whether a failing get-text message wrote to the buffer.
    char buffer[16] = "untouched";
    EXPECT_EQ(-1, Send(m.getText, 2, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_STREQ("untouched", buffer);
    EXPECT_EQ(-1, Send(m.getTextLength, 2));
    EXPECT_EQ(-1, Send(m.getData, 2));
    EXPECT_EQ(-1, Send(m.setData, 2, 5));
    EXPECT_EQ(-1, Send(m.remove, 2));
    // Index 2 would still be a legal insert, right after the last item, so 3 is the first index an
    // insert must refuse. The other messages already fail at 2.
    EXPECT_EQ(-1, Send(m.insert, 3, reinterpret_cast<LPARAM>("three")));
    // Something must be selected first, or the next step could not show that -1 clears it.
    EXPECT_EQ(1, Send(m.setSel, 1));
    // The answer is -1 although the call does its work, so the result alone cannot tell clearing
    // from failure; the query after it can.
    EXPECT_EQ(-1, Send(m.setSel, WPARAM(-1)));
    EXPECT_EQ(-1, Send(m.getSel)) << "-1 clears the selection";
    EXPECT_EQ(2, Send(m.count));
    Send(m.reset);
    EXPECT_EQ(0, Send(m.count));
}

TEST_P(ListControls, UsersChoiceNotifiesWhereMessagesDoNot)
{
    const ListMessages& m = GetParam();
    m_list = Make(m.className, m.sorted, 10);
    Add("one");
    Add("two");
    Send(m.setSel, 0);
    EXPECT_TRUE(Codes(WM_COMMAND).empty());
    // Stands for the user picking item 1. Unlike the set-selection message above, it must reach
    // the parent as exactly one notice.
    EXPECT_TRUE(QvUserChoose(m_list, 1));
    EXPECT_EQ(1, Send(m.getSel));
    EXPECT_EQ((std::vector<UINT>{m.selChange}), Codes(WM_COMMAND));
    // Index 2 is one past the last item. Neither this attempt nor the one on the disabled list may
    // move the selection from 1.
    EXPECT_FALSE(QvUserChoose(m_list, 2));
    EnableWindow(m_list, FALSE);
    EXPECT_FALSE(QvUserChoose(m_list, 0)) << "a disabled list takes no choice";
    EXPECT_EQ(1, Send(m.getSel));
}

// The class name becomes the suffix of each test's name, so a failure shows which kind of list it
// concerns.
INSTANTIATE_TEST_SUITE_P(Kinds, ListControls, ::testing::Values(kListBox, kComboBox),
                         [](const auto& info) { return std::string(info.param.className); });

TEST_F(Controls, ListBoxWithoutNotifyStyleStaysSilent)
{
    HWND list = Make("LISTBOX", 0, 11);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    // The choice itself succeeds; only the notice is missing, because the style lacks LBS_NOTIFY.
    EXPECT_TRUE(QvUserChoose(list, 0));
    EXPECT_TRUE(Codes(WM_COMMAND).empty());
}

TEST_F(Controls, ComboBoxEditFieldFollowsItsKind)
{
    char text[32];
    HWND dropList = Make("COMBOBOX", CBS_DROPDOWNLIST, 12);
    for (const char* item : {"c:", "d:"})
        SendMessageA(dropList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(dropList, CB_SETCURSEL, 1, 0);
    SendMessageA(dropList, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ("d:", text);
    // A drop-down list takes only the text of one of its items.
    EXPECT_EQ(CB_ERR, SendMessageA(dropList, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("e:")));
    // Setting the text selects the matching item, whatever the case: "C:" finds "c:" and makes
    // item 0 current.
    EXPECT_EQ(TRUE, SendMessageA(dropList, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("C:")));
    EXPECT_EQ(0, SendMessageA(dropList, CB_GETCURSEL, 0, 0));
    EXPECT_FALSE(QvUserType(dropList, "x:"));
    // An index out of range is an error that also drops the current selection, so the field reads
    // empty afterwards instead of keeping "c:".
    EXPECT_EQ(CB_ERR, SendMessageA(dropList, CB_SETCURSEL, 7, 0));
    SendMessageA(dropList, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ("", text) << "no selection leaves no text";

    HWND dropDown = Make("COMBOBOX", CBS_DROPDOWN, 13);
    SendMessageA(dropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("\\\\server\\share"));
    EXPECT_EQ(CB_ERR, SendMessageA(dropDown, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("x")));
    // CB_SELECTSTRING matches a prefix without regard to case, so the server name alone finds the
    // whole share path.
    EXPECT_EQ(0, SendMessageA(dropDown, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("\\\\SERVER")));
    EXPECT_TRUE(QvUserType(dropDown, "z:"));
    SendMessageA(dropDown, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ("z:", text);
    // These are the only two commands of the whole test, so the messages sent to both boxes and
    // the refused typing on the drop-down list were silent. The update notice comes before the
    // change notice.
    EXPECT_EQ((std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE}), Codes(WM_COMMAND));
}

// The edit part is the box's child, found as programs find it: a style
// given to it rules what typing leaves, before the box's length limit.
TEST_F(Controls, ComboBoxEditPartTakesTheEditStyles)
{
    // Returns the first child window of the box, or null if it has none. The callback captures
    // nothing, so it hands its find back through lParam, and its FALSE ends the enumeration at
    // that child.
    auto editPart = [](HWND box) {
        HWND found = nullptr;
        EnumChildWindows(box, [](HWND child, LPARAM lParam) -> BOOL {
            *reinterpret_cast<HWND*>(lParam) = child;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&found));
        return found;
    };
    // A drop-down list takes no typing and is expected to have no edit child at all.
    EXPECT_EQ(nullptr, editPart(Make("COMBOBOX", CBS_DROPDOWNLIST, 16)));
    char text[32];
    for (DWORD kind : {DWORD(CBS_DROPDOWN), DWORD(CBS_SIMPLE)}) {
        HWND box = Make("COMBOBOX", kind, 17);
        HWND edit = editPart(box);
        ASSERT_NE(nullptr, edit);
        char className[16] = {};
        GetClassNameA(edit, className, sizeof(className));
        EXPECT_STREQ("EDIT", className);
        EXPECT_TRUE(QvUserType(box, "4a2"));
        SendMessageA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ("4a2", text);
        // The style is added after the edit exists and after it has accepted "4a2", so the control
        // must consult its current style whenever text is typed rather than one remembered from
        // creation.
        SetWindowLongA(edit, GWL_STYLE, GetWindowLongA(edit, GWL_STYLE) | ES_NUMBER);
        SendMessageA(box, CB_LIMITTEXT, 3, 0);
        // The digits of "1a2-3 4" are 1234, and the limit of 3 leaves "123". Applying the limit
        // first would keep "1a2" and leave only "12".
        EXPECT_TRUE(QvUserType(box, "1a2-3 4"));
        SendMessageA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ("123", text);
        DestroyWindow(box);
    }
}

TEST_F(Controls, OwnerDrawnListsAskTheirParent)
{
    HWND list = Make("LISTBOX", LBS_OWNERDRAWVARIABLE, 14);
    // Without LBS_HASSTRINGS the value given is the item's data.
    EXPECT_EQ(0, SendMessageA(list, LB_ADDSTRING, 0, 5));
    EXPECT_EQ(1, SendMessageA(list, LB_ADDSTRING, 0, 7));
    EXPECT_EQ(7, SendMessageA(list, LB_GETITEMDATA, 1, 0));
    EXPECT_EQ(27, SendMessageA(list, LB_GETITEMHEIGHT, 1, 0));
    // Without strings the search compares the value itself with the items' data, so 7 finds the
    // second item.
    EXPECT_EQ(1, SendMessageA(list, LB_FINDSTRING, WPARAM(-1), 7));
    SendMessageA(list, LB_DELETESTRING, 0, 0);
    // One measuring question for each added item and one deletion notice. Reading the height of
    // item 1 asked nothing more: the answer given at insertion is kept.
    ASSERT_EQ(3u, g_heard.size());
    EXPECT_EQ(UINT(WM_MEASUREITEM), g_heard[0].message);
    EXPECT_EQ(5, g_heard[0].detail);
    EXPECT_EQ(UINT(WM_MEASUREITEM), g_heard[1].message);
    EXPECT_EQ(UINT(WM_DELETEITEM), g_heard[2].message);
    EXPECT_EQ(5, g_heard[2].detail);

    // A fixed list has one height, set for the items there and to come.
    HWND fixed = Make("LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 15);
    SendMessageA(fixed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("first"));
    SendMessageA(fixed, LB_SETITEMHEIGHT, 0, 31);
    SendMessageA(fixed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("second"));
    EXPECT_EQ(31, SendMessageA(fixed, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(31, SendMessageA(fixed, LB_GETITEMHEIGHT, 1, 0));
}

// Multiple-selection list boxes against a user's clicks and the selection
// messages: the items selected after, and what the single-selection box
// answers instead.
struct MultipleCase {
    const char* name;
    DWORD style;
    std::vector<int> clicks;
    std::vector<int> selected;
    // Expected answer of LB_GETCURSEL, which in these boxes follows the last click even if that
    // click deselected the item; -1 if nothing was clicked.
    LRESULT caret;
};

// Adds no members; it is a separate type so that its tests can take MultipleCase parameters on top
// of the common fixture.
class MultipleSelection : public Controls, public ::testing::WithParamInterface<MultipleCase>
{
};

TEST_P(MultipleSelection, ClicksAndMessagesMarkItems)
{
    const MultipleCase& c = GetParam();
    HWND list = Make("LISTBOX", LBS_NOTIFY | c.style, 16);
    for (const char* text : {"A4", "A3", "Lettre", "Légal"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (int click : c.clicks)
        EXPECT_TRUE(QvUserChoose(list, click));
    // Each click sends one notice, also the one that takes a mark away.
    EXPECT_EQ(c.clicks.size(), Codes(WM_COMMAND).size());
    int items[8] = {};
    const LRESULT count = SendMessageA(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
    EXPECT_EQ(LRESULT(c.selected.size()), count);
    // LB_GETSELITEMS can answer with a negative error; the lower bound of 0 keeps the iterator
    // range valid so that the comparison fails cleanly.
    EXPECT_EQ(c.selected, std::vector<int>(items, items + std::max<LRESULT>(0, count)));
    EXPECT_EQ(LRESULT(c.selected.size()), SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    for (int item : c.selected)
        EXPECT_GT(SendMessageA(list, LB_GETSEL, WPARAM(item), 0), 0) << item;
    EXPECT_EQ(c.caret, SendMessageA(list, LB_GETCURSEL, 0, 0));
}

// In the first case item 0 is clicked on and then off again, which leaves 2 and 3 marked while the
// caret stays on 0. In the extended box a plain click replaces the earlier selection, so only 2
// remains.
INSTANTIATE_TEST_SUITE_P(
    Table, MultipleSelection,
    ::testing::Values(MultipleCase{"MultipleClicksToggle", LBS_MULTIPLESEL, {0, 2, 3, 0}, {2, 3}, 0},
                      MultipleCase{"ExtendedClickSelectsOne", LBS_EXTENDEDSEL, {0, 2}, {2}, 2},
                      MultipleCase{"NoClicks", LBS_MULTIPLESEL, {}, {}, -1}),
    [](const ::testing::TestParamInfo<MultipleCase>& info) { return std::string(info.param.name); });

TEST_F(Controls, SelectionMessagesOfMultipleAndSingleListBoxes)
{
    HWND multiple = Make("LISTBOX", LBS_MULTIPLESEL, 17);
    HWND single = Make("LISTBOX", 0, 18);
    for (HWND list : {multiple, single})
        for (const char* text : {"un", "deux", "trois", "quatre", "cinq"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Reads the marked indexes into room for eight, more than the five items, then shrinks to the
    // number returned; an error gives an empty vector.
    const auto selected = [&] {
        std::vector<int> items(8);
        items.resize(size_t(std::max<LRESULT>(0, SendMessageA(multiple, LB_GETSELITEMS, 8, LPARAM(items.data())))));
        return items;
    };
    // For LB_SETSEL the index travels in lParam, and -1 there means all items.
    EXPECT_EQ(0, SendMessageA(multiple, LB_SETSEL, TRUE, -1));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), selected());
    EXPECT_EQ(0, SendMessageA(multiple, LB_SETSEL, FALSE, 1));
    // With item 1 already off, clearing 2 to 4 leaves only 0. This message takes its direction
    // from the order of its bounds, a first above the last meaning deselect.
    EXPECT_EQ(0, SendMessageA(multiple, LB_SELITEMRANGEEX, 4, 2)) << "backwards: deselects";
    EXPECT_EQ((std::vector<int>{0}), selected());
    // Here wParam decides between marking and clearing, so the reversed bounds 3 and 2 still mark
    // items 2 and 3.
    EXPECT_EQ(0, SendMessageA(multiple, LB_SELITEMRANGE, TRUE, MAKELPARAM(3, 2)));
    EXPECT_EQ((std::vector<int>{0, 2, 3}), selected());
    EXPECT_EQ(LB_ERR, SendMessageA(multiple, LB_SETSEL, TRUE, 9));
    // LB_SETCURSEL belongs to single-selection boxes; a multiple one moves its caret with
    // LB_SETCARETINDEX, as below.
    EXPECT_EQ(LB_ERR, SendMessageA(multiple, LB_SETCURSEL, 1, 0));
    // Item 0 was marked itself and goes with its mark; the marks on "trois" and "quatre" follow
    // them from 2 and 3 to 1 and 2.
    EXPECT_EQ(1, SendMessageA(multiple, LB_DELETESTRING, 0, 0) > 0) << "the marks move with their items";
    EXPECT_EQ((std::vector<int>{1, 2}), selected());
    EXPECT_NE(std::string::npos, QvUiDump(multiple).find("selected=trois,quatre")) << QvUiDump(multiple);
    EXPECT_EQ(0, SendMessageA(multiple, LB_SETCARETINDEX, 3, 0));
    EXPECT_EQ(3, SendMessageA(multiple, LB_GETCARETINDEX, 0, 0));
    EXPECT_EQ(3, SendMessageA(multiple, LB_GETCURSEL, 0, 0)) << "the caret is the current item";
    EXPECT_EQ(0, SendMessageA(multiple, LB_SETANCHORINDEX, 1, 0));
    EXPECT_EQ(1, SendMessageA(multiple, LB_GETANCHORINDEX, 0, 0));
    EXPECT_EQ(LB_ERR, SendMessageA(multiple, LB_SETANCHORINDEX, 7, 0));

    SendMessageA(single, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(1, SendMessageA(single, LB_GETSEL, 2, 0));
    EXPECT_EQ(0, SendMessageA(single, LB_GETSEL, 1, 0));
    // A single-selection box answers LB_GETSEL for one item, but refuses the messages that mark,
    // count or list several.
    EXPECT_EQ(LB_ERR, SendMessageA(single, LB_SETSEL, TRUE, 1));
    EXPECT_EQ(LB_ERR, SendMessageA(single, LB_GETSELCOUNT, 0, 0));
    int items[2] = {};
    EXPECT_EQ(LB_ERR, SendMessageA(single, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)));
}

// An owner-drawn sorted drop-down list keeps texts and item data together,
// asks for its height once and has its owner draw its field in a picture.
TEST_F(Controls, OwnerDrawnSortedDropDownListHasItsOwnerDrawTheField)
{
    HWND box = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_SORT, 19);
    // The list is still empty, so index 0 names no item; the call must leave nothing behind that
    // disturbs the data checked below.
    SendMessageA(box, CB_SETITEMDATA, 0, 0);
    // The data is each font's rank in sorted order, while the fonts are listed unsorted, so data
    // that failed to move with its text would be noticed.
    const struct {
        const char* text;
        LPARAM data;
    } fonts[] = {{"Times", 3}, {"Arial", 1}, {"Courier", 2}};
    for (const auto& font : fonts) {
        // Sorting decides the position, so the data must go to the index returned: Times lands at
        // 0, Arial at 0 before it, and Courier at 1 between them.
        const LRESULT at = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font.text));
        SendMessageA(box, CB_SETITEMDATA, WPARAM(at), font.data);
    }
    for (LPARAM i = 0; i < 3; ++i)
        EXPECT_EQ(i + 1, SendMessageA(box, CB_GETITEMDATA, WPARAM(i), 0)) << "sorted by text, data kept";
    EXPECT_EQ(1U, Codes(WM_MEASUREITEM).size()) << "one height for all";
    SendMessageA(box, CB_SETCURSEL, 1, 0);
    // Clears the measuring question, so g_heard[0] below is the drawing request made for the
    // picture.
    g_heard.clear();
    // Taking the picture makes the box paint, which sends WM_DRAWITEM to the parent. The caller
    // has to delete the device context it gets.
    HDC dc = QvSnapshotDC(box);
    DeleteDC(dc);
    ASSERT_EQ(1U, Codes(WM_DRAWITEM).size());
    // Item 1 is Courier, whose data is 2; both the index and the data must reach the owner.
    EXPECT_EQ(1U, g_heard[0].code);
    EXPECT_EQ(2, g_heard[0].detail);
}

// Button kinds against a sequence of clicks: the check state after each and
// what the parent heard.
struct ClickCase {
    DWORD style;
    // The number of entries is also the number of clicks made.
    std::vector<LRESULT> checks;   // after each click
    bool notifies;
};

TEST_F(Controls, ClicksChangeAutomaticButtonsAndNotify)
{
    // Only the automatic kinds change their own state: the three-state box runs 1, 2, 0, and a
    // second click on a radio button leaves it on. A plain check box or radio button notifies but
    // stays at 0, since its owner is to set the check. The group box and the disabled box do
    // neither.
    const ClickCase cases[] = {
        {BS_PUSHBUTTON, {0, 0}, true},
        {BS_DEFPUSHBUTTON, {0}, true},
        {BS_CHECKBOX, {0, 0}, true},
        {BS_AUTOCHECKBOX, {1, 0, 1}, true},
        {BS_AUTO3STATE, {1, 2, 0}, true},
        {BS_RADIOBUTTON, {0}, true},
        {BS_AUTORADIOBUTTON, {1, 1}, true},
        {BS_GROUPBOX, {0}, false},
        {BS_AUTOCHECKBOX | WS_DISABLED, {0}, false},
    };
    int id = 100;
    for (const ClickCase& c : cases) {
        g_heard.clear();
        HWND button = Make("BUTTON", c.style, ++id);
        for (size_t click = 0; click < c.checks.size(); ++click) {
            // Clicks alternate between the user's, first, and BM_CLICK, so both routes must lead
            // through the same sequence of states. QvUserClick is expected to return true even for
            // the group box and the disabled button, where nothing follows.
            if (click % 2)
                SendMessageA(button, BM_CLICK, 0, 0);
            else
                EXPECT_TRUE(QvUserClick(button));
            EXPECT_EQ(c.checks[click], SendMessageA(button, BM_GETCHECK, 0, 0)) << "style " << c.style;
        }
        EXPECT_EQ(c.notifies ? c.checks.size() : 0u, Codes(WM_COMMAND).size()) << "style " << c.style;
        for (const Heard& heard : g_heard)
            EXPECT_EQ(id, heard.id);
    }
    g_heard.clear();
    HWND box = Make("BUTTON", BS_CHECKBOX, 120);
    // The third state is reduced to checked here, and setting a check by message sends no notice.
    SendMessageA(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(BST_CHECKED, SendMessageA(box, BM_GETCHECK, 0, 0)) << "two-state boxes have no third state";
    EXPECT_TRUE(g_heard.empty());
}

// A control left wanting paint keeps its thread's queue busy for good: every
// built-in class must take the request back when it handles WM_PAINT.
TEST_F(Controls, PaintingValidatesEveryBuiltInControl)
{
    const char* const classes[] = {"BUTTON",     "STATIC",       "EDIT",          "LISTBOX",
                                   "COMBOBOX",   WC_TREEVIEWA,   WC_TABCONTROLA,  WC_LISTVIEWA,
                                   UPDOWN_CLASSA, TRACKBAR_CLASSA};
    int id = 500;
    for (const char* className : classes) {
        HWND control = Make(className, 0, ++id);
        // The repainting move gives the control an update region; the next line makes sure of it,
        // since otherwise the loop below would have nothing to test.
        ASSERT_TRUE(MoveWindow(control, 10, 10, 80, 30, TRUE)) << className;
        ASSERT_TRUE(GetUpdateRect(control, NULL, FALSE)) << className;
        MSG message{};
        int paints = 0;
        // WM_PAINT is produced again for as long as the update region remains, so a control that
        // does not validate would keep the loop going. The bound of five turns that into a failed
        // count.
        while (PeekMessageA(&message, control, WM_PAINT, WM_PAINT, PM_REMOVE) && paints < 5) {
            DispatchMessageA(&message);
            ++paints;
        }
        EXPECT_EQ(1, paints) << className;
        EXPECT_FALSE(GetUpdateRect(control, NULL, FALSE)) << className;
    }
}

TEST_F(Controls, AutomaticRadioButtonClearsItsGroupOnly)
{
    // WS_GROUP opens a group that runs up to the next control with that style, so a, b, label and
    // c belong together and other starts a new one.
    HWND a = Make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 201);
    HWND b = Make("BUTTON", BS_AUTORADIOBUTTON, 202);
    // A control of another kind in the middle must not end the group: clicking c still has to
    // clear a, which lies on the far side of it.
    HWND label = Make("STATIC", SS_NOTIFY, 203);
    HWND c = Make("BUTTON", BS_AUTORADIOBUTTON, 204);
    HWND other = Make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 205);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    QvUserClick(a);
    QvUserClick(c);
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(a, BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(b, BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendMessageA(c, BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendMessageA(other, BM_GETCHECK, 0, 0)) << "another group keeps its choice";
    EXPECT_EQ(c, GetFocus());
    g_heard.clear();
    // SS_NOTIFY makes the label report clicks. The record was cleared first, because the two radio
    // buttons sent notices of their own.
    QvUserClick(label);
    EXPECT_EQ((std::vector<UINT>{STN_CLICKED}), Codes(WM_COMMAND));
}

TEST_F(Controls, TreeViewInsertsNavigatesAndSelects)
{
    HWND tree = Make(WC_TREEVIEWA, TVS_HASBUTTONS, 300);
    // Returns the new item's handle, or NULL if the tree refuses. The text is cast only because
    // the structure's field is not const; inserting merely reads it.
    auto insert = [&](HTREEITEM parent, HTREEITEM after, const char* text, LPARAM data) {
        TVINSERTSTRUCTA insert{};
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<LPSTR>(text);
        insert.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    };
    // Asks the tree for one relation; item is NULL for the codes that concern the whole tree, such
    // as TVGN_ROOT and TVGN_CARET.
    auto next = [&](HTREEITEM item, UINT how) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    };
    HTREEITEM general = insert(TVI_ROOT, TVI_LAST, "General", 1);
    HTREEITEM trace = insert(TVI_ROOT, TVI_LAST, "Trace", 6);
    // Inserted last but placed first, so the top level reads About, General, Trace.
    HTREEITEM about = insert(TVI_ROOT, TVI_FIRST, "About", 7);
    HTREEITEM print = insert(general, TVI_SORT, "Print options", 2);
    // TVI_SORT puts "Client options" before the "Print options" already there, so client becomes
    // the first child.
    HTREEITEM client = insert(general, TVI_SORT, "Client options", 3);
    ASSERT_TRUE(general && trace && about && print && client);
    // A made-up handle as parent must be recognised as no item of this tree, not followed as a
    // pointer.
    EXPECT_EQ(NULL, insert(reinterpret_cast<HTREEITEM>(UINT_PTR(12345)), TVI_LAST, "x", 0));

    // Relations by TVGN_ code.
    const struct { HTREEITEM from; UINT how; HTREEITEM expected; } relations[] = {
        {NULL, TVGN_ROOT, about},         {about, TVGN_NEXT, general},    {general, TVGN_NEXT, trace},
        {trace, TVGN_NEXT, NULL},         {general, TVGN_PREVIOUS, about}, {general, TVGN_CHILD, client},
        {client, TVGN_NEXT, print},       {print, TVGN_PARENT, general},  {general, TVGN_PARENT, NULL},
        {general, TVGN_NEXTVISIBLE, trace}, {NULL, TVGN_CARET, NULL},
    };
    for (const auto& r : relations)
        EXPECT_EQ(r.expected, next(r.from, r.how)) << "relation " << r.how;
    EXPECT_EQ(TRUE, SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(general)));
    EXPECT_EQ(client, next(general, TVGN_NEXTVISIBLE));
    EXPECT_EQ(trace, next(NULL, TVGN_LASTVISIBLE));

    // A refused change keeps the selection; an accepted one tells the new item's data.
    EXPECT_EQ(TRUE, SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(print)));
    g_refuseChanges = true;
    EXPECT_FALSE(QvUserChooseTreeItem(tree, trace));
    EXPECT_EQ(print, next(NULL, TVGN_CARET));
    g_refuseChanges = false;
    EXPECT_TRUE(QvUserChooseTreeItem(tree, trace));
    EXPECT_EQ(trace, next(NULL, TVGN_CARET));
    std::vector<Heard> notices;
    for (const Heard& heard : g_heard)
        if (heard.message == WM_NOTIFY)
            notices.push_back(heard);
    // Two notices for selecting print, one for the refused change and two for the accepted one.
    // Inserting and expanding added none.
    ASSERT_EQ(5u, notices.size());
    EXPECT_EQ(TVN_SELCHANGING, notices[0].code);
    EXPECT_EQ(TVN_SELCHANGED, notices[1].code);
    EXPECT_EQ(2, notices[1].detail);
    EXPECT_EQ(TVN_SELCHANGING, notices[2].code);
    EXPECT_EQ(TVN_SELCHANGED, notices[4].code);
    EXPECT_EQ(6, notices[4].detail);

    // Items keep their data; a deleted item's handle is refused afterwards.
    char text[8];
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    item.hItem = print;
    item.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
    item.pszText = text;
    // Eight bytes hold seven characters and the null, so "Print options" is cut to "Print o".
    item.cchTextMax = sizeof text;
    ASSERT_EQ(TRUE, SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ("Print o", text);
    EXPECT_EQ(2, item.lParam);
    g_heard.clear();
    EXPECT_EQ(TRUE, SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(general)));
    EXPECT_EQ(3u, Codes(WM_NOTIFY).size()) << "the item and its two children";
    // The structure still names print, which went with its parent general, so a handle to a
    // deleted child is refused too.
    EXPECT_EQ(FALSE, SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(2, SendMessageA(tree, TVM_GETCOUNT, 0, 0));
    EXPECT_EQ(trace, next(about, TVGN_NEXT));
}

// Columns and rows set through the A and the W messages read back alike
// through either; a subitem beyond the columns and an item that is no row
// are refused.
TEST_F(Controls, ListViewKeepsColumnsAndRowsOfBothForms)
{
    HWND view = Make(WC_LISTVIEWA, LVS_REPORT, 310);
    LVCOLUMNW fileColumn{};
    fileColumn.mask = LVCF_TEXT | LVCF_WIDTH;
    // The cast from a u"" literal works only because WCHAR is char16_t here; a wide L"" literal
    // would not fit where wchar_t is a different type.
    fileColumn.pszText = const_cast<LPWSTR>(u"Fichier");
    fileColumn.cx = 70;
    EXPECT_EQ(0, SendMessageA(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&fileColumn)));
    LVCOLUMNA versionColumn{};
    versionColumn.mask = LVCF_TEXT | LVCF_WIDTH;
    versionColumn.pszText = const_cast<LPSTR>("Version");
    versionColumn.cx = 140;
    // Index 5 lies beyond the single column, so the new one is appended and gets index 1.
    EXPECT_EQ(1, SendMessageA(view, LVM_INSERTCOLUMNA, 5, reinterpret_cast<LPARAM>(&versionColumn)));
    EXPECT_EQ(70, SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(140, SendMessageA(view, LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_EQ(0, SendMessageA(view, LVM_GETCOLUMNWIDTH, 2, 0));

    LVITEMW row{};
    row.mask = LVIF_TEXT;
    // In the same way, row 9 of an empty view lands at 0.
    row.iItem = 9;
    row.pszText = const_cast<LPWSTR>(u"KQUIPLUG.DLL");
    EXPECT_EQ(0, SendMessageA(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
    LVITEMA first{};
    first.mask = LVIF_TEXT;
    first.iItem = 0;
    first.pszText = const_cast<LPSTR>("pscore.dll");
    // Inserting at 0 pushes "KQUIPLUG.DLL" down to row 1, which is why the version text goes to
    // row 1.
    EXPECT_EQ(0, SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&first)));
    LVITEMW version{};
    version.iSubItem = 1;
    version.pszText = const_cast<LPWSTR>(u"1.0.0.0");
    EXPECT_EQ(TRUE, SendMessageA(view, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&version)));
    version.iSubItem = 2;
    EXPECT_EQ(FALSE, SendMessageA(view, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&version)));
    version.iSubItem = 1;
    EXPECT_EQ(FALSE, SendMessageA(view, LVM_SETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&version)));
    LVITEMA subitem = first;
    subitem.iSubItem = 1;
    // Only a main item can create a row; one that names a subitem is refused, and the count stays
    // at 2.
    EXPECT_EQ(-1, SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&subitem)));
    EXPECT_EQ(2, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));

    char narrow[8] = "";
    LVITEMA readA{};
    readA.iSubItem = 0;
    readA.pszText = narrow;
    readA.cchTextMax = sizeof narrow;
    // The text went in through the W message and comes out through the A one, cut to the seven
    // characters that fit before the null. The answer is the number copied.
    EXPECT_EQ(7, SendMessageA(view, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&readA)));
    EXPECT_STREQ("KQUIPLU", narrow);
    WCHAR wide[16] = {};
    LVITEMW readW{};
    readW.iSubItem = 1;
    readW.pszText = wide;
    readW.cchTextMax = 16;
    EXPECT_EQ(7, SendMessageA(view, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&readW)));
    EXPECT_EQ(std::u16string(u"1.0.0.0"), std::u16string(wide));
    readW.iSubItem = 1;
    EXPECT_EQ(0, SendMessageA(view, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&readW)));
    EXPECT_EQ(std::u16string(), std::u16string(wide));

    EXPECT_EQ(TRUE, SendMessageA(view, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(FALSE, SendMessageA(view, LVM_DELETEITEM, 3, 0));
    EXPECT_EQ(1, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
}

TEST_F(Controls, TabControlChangesByUserAskFirst)
{
    HWND tabs = Make(WC_TABCONTROLA, 0, 400);
    for (const char* caption : {"General", "Trace", "About"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(caption);
        // An index past the end appends, so the tabs keep the order of the captions.
        SendMessageA(tabs, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(3, SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(-1, SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
    EXPECT_EQ(-1, SendMessageA(tabs, TCM_SETCURSEL, 0, 0)) << "the previous tab: none";
    EXPECT_EQ(0, SendMessageA(tabs, TCM_SETCURSEL, 2, 0));
    // TCM_SETCURSEL answers with the previous tab, which was 2, so -1 here means failure and not
    // "none before". Tab 2 stays current, as the refused choice below confirms.
    EXPECT_EQ(-1, SendMessageA(tabs, TCM_SETCURSEL, 3, 0));
    EXPECT_TRUE(g_heard.empty());
    g_refuseChanges = true;
    EXPECT_FALSE(QvUserChoose(tabs, 1));
    EXPECT_EQ(2, SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
    g_refuseChanges = false;
    EXPECT_TRUE(QvUserChoose(tabs, 1));
    EXPECT_EQ(1, SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
    // The refused attempt leaves only its question; the accepted one adds a question and the
    // notice that the change took place.
    EXPECT_EQ((std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}), Codes(WM_NOTIFY));
    char text[16];
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_EQ(TRUE, SendMessageA(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ("About", text);
}

TEST(ImageList, CountsTheImagesOfBitmapsAndIcons)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
    ASSERT_NE(nullptr, list);
    // The bitmap and the icon are resources of the test program itself, so it has to be linked
    // with both.
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(NULL), MAKEINTRESOURCE(154));
    ASSERT_NE(nullptr, bitmap) << QvModuleResourceError(NULL);
    // The answer is the index of the first image added, not how many there were. Pixels of the
    // given colour become the transparent part, kept in the mask.
    EXPECT_EQ(0, ImageList_AddMasked(list, bitmap, RGB(0, 128, 128)));
    EXPECT_EQ(2, ImageList_GetImageCount(list)) << "a 32-pixel bitmap holds two 16-pixel images";
    // The two bitmap images hold 0 and 1, so the icon gets 2.
    EXPECT_EQ(2, ImageList_AddIcon(list, LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCE(128))));
    EXPECT_EQ(-1, ImageList_AddIcon(list, NULL));
    QvImageListEntry entry{};
    // An entry from a bitmap has an image and a mask but no icon; one from an icon, read next, has
    // the icon and no image.
    ASSERT_TRUE(QvGetImageListEntry(list, 1, &entry));
    EXPECT_EQ(nullptr, entry.icon);
    EXPECT_NE(nullptr, entry.image);
    EXPECT_NE(bitmap, entry.image) << "the list keeps its own copy";
    EXPECT_NE(nullptr, entry.mask);
    ASSERT_TRUE(QvGetImageListEntry(list, 2, &entry));
    EXPECT_NE(nullptr, entry.icon);
    EXPECT_EQ(nullptr, entry.image);
    EXPECT_TRUE(ImageList_Destroy(list));
    // A destroyed list's handle must be recognised as stale: destroying it again fails, and its
    // count is 0.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(0, ImageList_GetImageCount(list));
    // An image width of zero is refused at creation.
    EXPECT_EQ(nullptr, ImageList_Create(0, 16, 0, 1, 1));
}

} // namespace
