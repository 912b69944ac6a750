// The header control: its items in both forms, its layout, the divider drag
// its parent hears of and may refuse, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/CommCtrl.h"
#include "platform/win32/Utf16.h"

namespace {

// One WM_NOTIFY the parent heard: the code, the item and the width it carried
// (-1 without HDI_WIDTH).
struct TNotice {
    UINT code;
    int item;
    int width;
};

// Whole vectors of notices are compared with EXPECT_EQ, which needs this. All three fields count,
// so the right code with a wrong width still fails a case.
bool operator==(const TNotice& a, const TNotice& b)
{
    return a.code == b.code && a.item == b.item && a.width == b.width;
}

// gtest finds this through the argument's namespace and uses it to print the lists that differ.
// The code is shown as an int because the header's codes are small negative numbers kept in an
// unsigned field, which would otherwise print as huge values.
std::ostream& operator<<(std::ostream& out, const TNotice& n)
{
    return out << "code " << int(n.code) << " item " << n.item << " width " << n.width;
}

// How the parent answers.
struct TParentAnswers {
    // Zero is neither NFR_ANSI nor NFR_UNICODE; the cases that leave it so expect the ANSI codes.
    LRESULT format = 0;           // to WM_NOTIFYFORMAT
    // No item has index -1, so by default no drag is refused at its start.
    int refusedBeginItem = -1;    // HDN_BEGINTRACK of this item is refused
    int widthLimit = 0;           // HDN_TRACK past it is refused; 0: none
    bool refuseChanging = false;  // HDN_ITEMCHANGING
};

// The window procedure is a plain function without access to the fixture, so what it hears and how
// it answers are kept in globals. They outlive a test, which is why SetUp resets both.
std::vector<TNotice> g_heard;
TParentAnswers g_answers;

// A notice comes in one of two forms depending on the format the parent answered; matching either
// lets the same answers work for both.
bool Is(UINT code, UINT ansi, UINT wide)
{
    return code == ansi || code == wide;
}

// Each WM_NOTIFY is recorded before its answer is chosen, so a refused notice is in g_heard as
// well. A nonzero result means refusal; the comparisons below turn into 1 or 0.
LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFYFORMAT)
        return g_answers.format;
    if (message != WM_NOTIFY)
        return DefWindowProcA(window, message, wParam, lParam);
    // Both forms share the layout up to the item's fields read here.
    const auto* notice = reinterpret_cast<const NMHEADERA*>(lParam);
    // The item pointer may be null, and cxy means something only when the mask has HDI_WIDTH. The
    // -1 keeps "no width sent" apart from a true width of 0, which a drag can reach.
    const int width = notice->pitem && (notice->pitem->mask & HDI_WIDTH) ? notice->pitem->cxy : -1;
    const UINT code = notice->hdr.code;
    g_heard.push_back(TNotice{code, notice->iItem, width});
    if (Is(code, HDN_BEGINTRACKA, HDN_BEGINTRACKW))
        return notice->iItem == g_answers.refusedBeginItem;
    // The comparison is strict: with a limit of 160, a width of 150 passes and 170 is refused. A
    // limit of 0 short-circuits to "accepted".
    if (Is(code, HDN_TRACKA, HDN_TRACKW))
        return g_answers.widthLimit && width > g_answers.widthLimit;
    if (Is(code, HDN_ITEMCHANGINGA, HDN_ITEMCHANGINGW))
        return g_answers.refuseChanging;
    return 0;
}

class Headers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A window class can be registered only once under a name, while SetUp runs for each test.
        // The static's initializer runs the first time only, and later tests reuse its result.
        static const bool registered = [] {
            WNDCLASSA parentClass{};
            parentClass.lpfnWndProc = ParentProcedure;
            parentClass.lpszClassName = "QvHeaderTestParent";
            return RegisterClassA(&parentClass) != 0;
        }();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // parent window.
        ASSERT_TRUE(registered);
        m_parent = CreateWindowExA(0, "QvHeaderTestParent", "parent", 0, 0, 0, 500, 200, NULL, NULL, NULL, NULL);
        ASSERT_NE(nullptr, m_parent);
        // Done after the parent is created, so nothing from its creation or from an earlier test
        // is left in the list.
        g_heard.clear();
        g_answers = TParentAnswers{};
    }
    // Destroying the parent destroys its child windows too, so a test need not destroy the header
    // it got from Make.
    void TearDown() override { DestroyWindow(m_parent); }

    // A header 400 wide with items of 100 and 200: dividers at 100 and 300.
    HWND Make()
    {
        // For a child window the menu argument carries the control's id, here 5.
        HWND header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_HORZ, 0, 0, 400, 20, m_parent,
                                      reinterpret_cast<HMENU>(UINT_PTR(5)), NULL, NULL);
        EXPECT_NE(nullptr, header);
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = const_cast<LPSTR>("Feature");
        item.cxy = 100;
        // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function
        // returning void. The returned index also proves the order of the items, on which the
        // divider positions depend.
        EXPECT_EQ(0, Header_InsertItem(header, 0, &item));
        item.pszText = const_cast<LPSTR>("Option");
        item.cxy = 200;
        EXPECT_EQ(1, Header_InsertItem(header, 1, &item));
        return header;
    }

    // Gives -1 when the item cannot be read, which no expected width equals, so a missing item is
    // not mistaken for one narrowed to 0.
    static int WidthOf(HWND header, int index)
    {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        return Header_GetItem(header, index, &item) ? item.cxy : -1;
    }

    HWND m_parent = NULL;
};

// The steps share one header and build on each other: the widths start as 100, 200 and 50, the
// first becomes 120, and then the first item is deleted. Moving a step changes the numbers the
// later ones expect.
TEST_F(Headers, ItemsKeepTextWidthFormatAndDataInBothForms)
{
    HWND header = Make();
    HDITEMW wide{};
    wide.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
    std::u16string name = u"R\u00e9glage";
    wide.pszText = reinterpret_cast<LPWSTR>(name.data());
    wide.cxy = 50;
    wide.fmt = HDF_CENTER | HDF_STRING;
    wide.lParam = 77;
    // Index 9 is beyond the two items present, so the new one is appended and its real index, 2,
    // is returned.
    EXPECT_EQ(2, SendMessageW(header, HDM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&wide))) << "past the end: last";
    EXPECT_EQ(3, Header_GetItemCount(header));

    char narrow[16] = "";
    HDITEMA read{};
    read.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
    read.pszText = narrow;
    read.cchTextMax = sizeof narrow;
    ASSERT_TRUE(Header_GetItem(header, 2, &read));
    // The item was written in UTF-16 and is read back here as UTF-8, where the accented letter
    // takes the two bytes C3 A9.
    EXPECT_STREQ("R\xC3\xA9glage", narrow);
    EXPECT_EQ(50, read.cxy);
    EXPECT_EQ(HDF_CENTER | HDF_STRING, read.fmt);
    EXPECT_EQ(77, read.lParam);
    // Room for three characters and the terminator, so "Feature" must come back as "Fea".
    char16_t back[4] = u"";
    HDITEMW readWide{};
    readWide.mask = HDI_TEXT;
    readWide.pszText = reinterpret_cast<LPWSTR>(back);
    readWide.cchTextMax = 4;
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&readWide)));
    EXPECT_EQ(std::u16string(u"Fea"), back) << "cut to the buffer";

    // The rectangle follows from the widths before it: item 2 starts at 100 + 200 = 300 and ends
    // 50 further, at 350. Its bottom is the header's height.
    RECT box{};
    ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&box)));
    EXPECT_EQ(300, box.left);
    EXPECT_EQ(350, box.right);
    EXPECT_EQ(20, box.bottom);

    // A change by message asks the parent first, as a drag's does.
    HDITEMA width{};
    width.mask = HDI_WIDTH;
    width.cxy = 120;
    // Clearing here leaves just the notices of the width change to compare.
    g_heard.clear();
    EXPECT_TRUE(Header_SetItem(header, 0, &width));
    EXPECT_EQ((std::vector<TNotice>{{HDN_ITEMCHANGINGA, 0, 120}, {HDN_ITEMCHANGEDA, 0, 120}}), g_heard);
    // With the change refused, the call reports failure and the width stays at the 120 set before,
    // not the 10 asked for.
    g_answers.refuseChanging = true;
    width.cxy = 10;
    EXPECT_FALSE(Header_SetItem(header, 0, &width));
    EXPECT_EQ(120, WidthOf(header, 0));

    // Three items exist, so 3 is the first index past the end; reading and deleting it must both
    // fail.
    EXPECT_FALSE(Header_GetItem(header, 3, &read));
    EXPECT_FALSE(SendMessageA(header, HDM_DELETEITEM, 3, 0));
    // The items behind the deleted one move down by one, so index 0 now names the item of width
    // 200.
    EXPECT_TRUE(SendMessageA(header, HDM_DELETEITEM, 0, 0));
    EXPECT_EQ(2, Header_GetItemCount(header));
    EXPECT_EQ(200, WidthOf(header, 0));

    // The layout takes the top of the rectangle for the header.
    RECT area{10, 20, 210, 220};
    // The layout record only points to these two, and the header writes its answer through it: its
    // own place into one, the space left over into the other.
    WINDOWPOS place{};
    HDLAYOUT layout{&area, &place};
    ASSERT_TRUE(Header_Layout(header, &layout));
    EXPECT_EQ(header, place.hwnd);
    EXPECT_EQ(10, place.x);
    EXPECT_EQ(20, place.y);
    EXPECT_EQ(200, place.cx);
    // The height is the control's own choice, so only its sign is checked, and the area's new top
    // is then compared with that same height.
    EXPECT_GT(place.cy, 0);
    EXPECT_EQ(20 + place.cy, area.top);

    // An invented handle is enough, since the test only wants the same value back.
    const HFONT font = reinterpret_cast<HFONT>(UINT_PTR(0x1234));
    SendMessageA(header, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(font, reinterpret_cast<HFONT>(SendMessageA(header, WM_GETFONT, 0, 0)));
}

// What the user does with the mouse: press, move or release at this x.
struct TMouse {
    UINT message;
    int x;
};

// The default values let a case name only what differs from a willing parent and an enabled
// header.
struct TDragCase {
    const char* name;
    TParentAnswers answers = {};
    bool enabled = true;
    std::vector<TMouse> mouse;
    std::vector<TNotice> heard;
    int firstWidth, secondWidth;   // after the drag
};

// Each case gets a fresh header with dividers at 100 and 300, plays its mouse messages, and then
// compares all notices in order and both final widths.
TEST_F(Headers, DividerDragsAskTheParentAndChangeTheWidthAtTheEnd)
{
    // The width follows the distance moved since the press, not the pointer's place: pressed at
    // 101 and moved to 131, the first item goes from 100 to 130. Pressed at 298 and moved to 50,
    // the second would be 200 - 248 = -48 and is held at 0. Once a move is refused the drag is
    // over, so with a limit of 160 neither the later move to 120 nor the release is heard.
    const TDragCase cases[] = {
        {.name = "Widens",
         .mouse = {{WM_LBUTTONDOWN, 101}, {WM_MOUSEMOVE, 131}, {WM_MOUSEMOVE, 151}, {WM_LBUTTONUP, 151}},
         .heard = {{HDN_BEGINTRACKA, 0, 100},
                   {HDN_TRACKA, 0, 130},
                   {HDN_TRACKA, 0, 150},
                   {HDN_ENDTRACKA, 0, 150},
                   {HDN_ITEMCHANGINGA, 0, 150},
                   {HDN_ITEMCHANGEDA, 0, 150}},
         .firstWidth = 150,
         .secondWidth = 200},
        {.name = "UnicodeParentGetsTheWideCodes",
         .answers = {.format = NFR_UNICODE},
         .mouse = {{WM_LBUTTONDOWN, 100}, {WM_MOUSEMOVE, 80}, {WM_LBUTTONUP, 80}},
         .heard = {{HDN_BEGINTRACKW, 0, 100},
                   {HDN_TRACKW, 0, 80},
                   {HDN_ENDTRACKW, 0, 80},
                   {HDN_ITEMCHANGINGW, 0, 80},
                   {HDN_ITEMCHANGEDW, 0, 80}},
         .firstWidth = 80,
         .secondWidth = 200},
        {.name = "NarrowsToNoWidthAtMost",
         .mouse = {{WM_LBUTTONDOWN, 298}, {WM_MOUSEMOVE, 50}, {WM_LBUTTONUP, 50}},
         .heard = {{HDN_BEGINTRACKA, 1, 200},
                   {HDN_TRACKA, 1, 0},
                   {HDN_ENDTRACKA, 1, 0},
                   {HDN_ITEMCHANGINGA, 1, 0},
                   {HDN_ITEMCHANGEDA, 1, 0}},
         .firstWidth = 100,
         .secondWidth = 0},
        {.name = "SecondDividerRefused",
         .answers = {.refusedBeginItem = 1},
         .mouse = {{WM_LBUTTONDOWN, 300}, {WM_MOUSEMOVE, 350}, {WM_LBUTTONUP, 350}},
         .heard = {{HDN_BEGINTRACKA, 1, 200}},
         .firstWidth = 100,
         .secondWidth = 200},
        {.name = "PastTheLimitEndsTheDragUnchanged",
         .answers = {.widthLimit = 160},
         .mouse = {{WM_LBUTTONDOWN, 100}, {WM_MOUSEMOVE, 150}, {WM_MOUSEMOVE, 170}, {WM_MOUSEMOVE, 120},
                   {WM_LBUTTONUP, 120}},
         .heard = {{HDN_BEGINTRACKA, 0, 100}, {HDN_TRACKA, 0, 150}, {HDN_TRACKA, 0, 170}},
         .firstWidth = 100,
         .secondWidth = 200},
        {.name = "ChangeRefused",
         .answers = {.refuseChanging = true},
         .mouse = {{WM_LBUTTONDOWN, 100}, {WM_MOUSEMOVE, 120}, {WM_LBUTTONUP, 120}},
         .heard = {{HDN_BEGINTRACKA, 0, 100}, {HDN_TRACKA, 0, 120}, {HDN_ENDTRACKA, 0, 120},
                   {HDN_ITEMCHANGINGA, 0, 120}},
         .firstWidth = 100,
         .secondWidth = 200},
        {.name = "PressAwayFromADivider",
         .mouse = {{WM_LBUTTONDOWN, 50}, {WM_MOUSEMOVE, 120}, {WM_LBUTTONUP, 120}},
         .heard = {},
         .firstWidth = 100,
         .secondWidth = 200},
        {.name = "Disabled",
         .enabled = false,
         .mouse = {{WM_LBUTTONDOWN, 100}, {WM_MOUSEMOVE, 120}, {WM_LBUTTONUP, 120}},
         .heard = {},
         .firstWidth = 100,
         .secondWidth = 200},
    };
    for (const TDragCase& c : cases) {
        // Set before the header is made, so that a question about the format during its creation
        // already meets this case's answer.
        g_answers = c.answers;
        HWND header = Make();
        // Sent messages reach a disabled window too, so in the disabled case it is the header
        // itself that has to ignore the press.
        EnableWindow(header, c.enabled);
        // Making the header may itself notify the parent; clearing now leaves just the drag's
        // notices.
        g_heard.clear();
        // The y of 10 lies within the header's height of 20 for each message, so only x decides
        // what is hit.
        for (const TMouse& m : c.mouse)
            SendMessageA(header, m.message, 0, MAKELPARAM(m.x, 10));
        // Comparing the whole list also catches an extra notice or a changed order, such as
        // ITEMCHANGING arriving before ENDTRACK.
        EXPECT_EQ(c.heard, g_heard) << c.name;
        EXPECT_EQ(c.firstWidth, WidthOf(header, 0)) << c.name;
        EXPECT_EQ(c.secondWidth, WidthOf(header, 1)) << c.name;
        DestroyWindow(header);
    }
}

// A raised button per item, its text inside it.
TEST_F(Headers, PictureShowsEachItemAsAButtonWithItsText)
{
    HWND header = Make();
    HDC dc = QvSnapshotDC(header);
    const std::string picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    // Each text rectangle is its item's, drawn in by 6 on the left and right: 0 to 100 gives 6 to
    // 94, and 100 to 300 gives 106 to 294. The trailing space in the pattern makes sure the 20 is
    // the whole number.
    for (const char* part : {"DrawText 6 0 94 20 ", "\"Feature\"", "DrawText 106 0 294 20 ", "\"Option\""})
        EXPECT_NE(std::string::npos, picture.find(part)) << part << "\n" << picture;
}

} // namespace
