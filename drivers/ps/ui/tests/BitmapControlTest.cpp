#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LanguageModule.h"
#include "WindowPixels.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "ui/BitmapControl.h"
#include "ui/ModuleInit.h"

namespace {

// The commands the parent got: wParam and lParam.
std::vector<std::pair<WPARAM, LPARAM>>* g_commands = nullptr;

LRESULT CALLBACK Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && g_commands)
        g_commands->emplace_back(wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);
const COLORREF kCyan = RGB(0, 255, 255), kMagenta = RGB(255, 0, 255), kYellow = RGB(255, 255, 0);
const COLORREF kBlack = RGB(0, 0, 0), kNavy = RGB(0, 0, 128);

// The test pictures' top row, as make_dib_pictures.py draws it.
const std::vector<COLORREF> kColourRow = {kRed, kGreen, kBlue, kWhite, kRed};
const std::vector<COLORREF> kMonoRow = {kNavy, kYellow, kNavy, kYellow, kNavy};

// The control of 10 x 6 pixels at the top left of a plain parent window:
// each picture pixel of the 5 x 3 test pictures is 2 x 2 of it.
class BitmapControl : public LanguageModuleCase
{
protected:
    void SetUp() override
    {
        LanguageModuleCase::SetUp();
        if (HasFatalFailure())
            return;
        g_commands = &m_commands;
        WNDCLASSA parentClass = {};
        parentClass.lpfnWndProc = &Parent;
        parentClass.lpszClassName = "QvBitmapControlParent";
        ASSERT_NE(0, RegisterClassA(&parentClass));
        m_parent = CreateWindowExA(0, "QvBitmapControlParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, NULL, NULL,
                                   NULL, NULL);
        ASSERT_NE(nullptr, m_parent);
    }
    void TearDown() override
    {
        g_commands = nullptr;
        if (m_parent)
            DestroyWindow(m_parent);
        UnregisterClassA("QvBitmapControlParent", NULL);
        LanguageModuleCase::TearDown();
    }
    HWND Create(const char* name)
    {
        return CreateWindowExA(0, "HlvBmp", name, WS_CHILD | WS_VISIBLE, 0, 0, 10, 6, m_parent, HMENU(INT_PTR(100)),
                               GetLangResModule(), NULL);
    }
    // The picture's top row as the parent's snapshot shows it.
    std::vector<COLORREF> TopRow() const
    {
        return PicturePixels(m_parent, std::vector<POINT>{{1, 1}, {3, 1}, {5, 1}, {7, 1}, {9, 1}});
    }

    HWND m_parent = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> m_commands;
};

DWORD CALLBACK Invert(DWORD rgb)
{
    return ~rgb;
}

TEST_F(BitmapControl, LoadsByNameAndNumberAndKeepsItsPictureForAMissingOne)
{
    ASSERT_NE(nullptr, FindResourceA(GetLangResModule(), "DIBTOPDOWN", RT_BITMAP)) << "a resource, if refused";
    HWND control = Create("DIB1INFO");
    ASSERT_NE(nullptr, control);
    EXPECT_NE(0, GetWindowLongPtrA(control, HLVBMP_STATE)) << "the state in the window bytes";
    struct Step {
        const char* label;
        UINT message;
        LPARAM name;
        LRESULT result;
        std::vector<COLORREF> row;
    };
    const Step steps[] = {
        {"the name it was made with", 0, 0, 0, kMonoRow},
        {"by number", HLVBMP_LOADBITMAP, LPARAM(MAKEINTRESOURCEA(9111)), 0, kColourRow},
        {"a name the module lacks", HLVBMP_LOADBITMAP, LPARAM("NOSUCHPICTURE"), -1, kColourRow},
        {"a text naming a picture", WM_SETTEXT, LPARAM("DIB1CORE"), TRUE, kMonoRow},
        {"a text naming none", WM_SETTEXT, LPARAM("NOSUCHPICTURE"), -1, kMonoRow},
        {"a picture the DIB functions would misread", HLVBMP_LOADBITMAP, LPARAM("DIBTOPDOWN"), -1, kMonoRow},
        // No colour table: an empty palette, the pixels their own colours.
        {"24 bits by name", HLVBMP_LOADBITMAP, LPARAM("DIB24INFO"), 0, kColourRow},
        {"16 colours of 8 bits", HLVBMP_LOADBITMAP, LPARAM("DIB8USED16"), 0, kColourRow},
    };
    for (const Step& s : steps) {
        if (s.message) {
            EXPECT_EQ(s.result, SendMessageA(control, s.message, 0, s.name)) << s.label;
        }
        EXPECT_EQ(s.row, TopRow()) << s.label;
    }
    char text[32] = "";
    GetWindowTextA(control, text, sizeof text);
    EXPECT_STREQ("NOSUCHPICTURE", text) << "the text is stored whether it named a picture or not";

    // A module of its own first; the window's instance still serves.
    SendMessageA(control, HLVBMP_SETMODULE, 0, LPARAM(GetModuleHandleA(NULL)));
    EXPECT_EQ(0, SendMessageA(control, HLVBMP_LOADBITMAP, 0, LPARAM("ADMIN1")));
    EXPECT_EQ(0, SendMessageA(control, HLVBMP_LOADBITMAP, 0, LPARAM("DIB1INFO")));
    EXPECT_EQ(kMonoRow, TopRow());
    DestroyWindow(control);
}

TEST_F(BitmapControl, TransferFunctionRecoloursThePaletteForTheNextPicture)
{
    HWND control = Create("DIB8INFO");
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(kColourRow, TopRow());
    EXPECT_EQ(0, SendMessageA(control, HLVBMP_SETTRANSFER, 0, LPARAM(&Invert)));
    EXPECT_EQ(std::vector<COLORREF>({kCyan, kMagenta, kYellow, kBlack, kCyan}), TopRow()) << "the complements";
    EXPECT_EQ(0, SendMessageA(control, HLVBMP_SETTRANSFER, 0, LPARAM(0)));
    EXPECT_EQ(kColourRow, TopRow()) << "without a function, the picture's own colours";

    // The palette realised once by the painting: asked again, nothing changed.
    EXPECT_EQ(0, SendMessageA(control, WM_QUERYNEWPALETTE, 0, 0));
    SendMessageA(control, HLVBMP_SETTRANSFER, 0, LPARAM(&Invert));
    EXPECT_EQ(1, SendMessageA(control, WM_QUERYNEWPALETTE, 0, 0)) << "animated since";
    EXPECT_EQ(0, SendMessageA(control, WM_ACTIVATE, WA_ACTIVE, 0));
    DestroyWindow(control);
}

TEST_F(BitmapControl, AClickSendsTheParentItsIdAndTheKeyFlags)
{
    HWND control = Create("DIB4CORE");
    ASSERT_NE(nullptr, control);
    const WORD handleLow = LOWORD(reinterpret_cast<UINT_PTR>(control));
    for (WPARAM flags : {WPARAM(0), WPARAM(MK_SHIFT), WPARAM(MK_CONTROL), WPARAM(MK_SHIFT | MK_CONTROL)}) {
        m_commands.clear();
        SendMessageA(control, WM_LBUTTONUP, flags, MAKELPARAM(3, 2));
        ASSERT_EQ(size_t(1), m_commands.size()) << flags;
        EXPECT_EQ(WPARAM(100), m_commands[0].first) << flags;
        // The handle's low word beside the flags: on LP64 the parent cannot
        // make the handle of it.
        EXPECT_EQ(MAKELPARAM(handleLow, WORD(flags)), m_commands[0].second) << flags;
    }
    DestroyWindow(control);
}

TEST_F(BitmapControl, MadeByItsTemplateAndFreedWhenDestroyed)
{
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HWND dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(9101), m_parent, nullptr, 0);
    ASSERT_NE(nullptr, dialog);
    HWND control = GetDlgItem(dialog, 100);
    ASSERT_NE(nullptr, control);
    auto* state = reinterpret_cast<THlvBmpState*>(GetWindowLongPtrA(control, HLVBMP_STATE));
    ASSERT_NE(nullptr, state);
    EXPECT_NE(nullptr, state->picture) << "the template's picture";
    EXPECT_EQ(GetLangResModule(), state->module) << "the module it came from";
    ASSERT_NE(nullptr, state->palette);
    EXPECT_EQ(256u, GetPaletteEntries(state->palette, 0, 0, nullptr));
    // The copy's table holds the palette's indices.
    const BYTE* dib = static_cast<const BYTE*>(GlobalLock(state->picture));
    const BYTE* table = static_cast<const BYTE*>(GetDibColorTable(dib));
    EXPECT_EQ(0x0003, table[6] | table[7] << 8);
    GlobalUnlock(state->picture);
    EXPECT_EQ(objects + 1, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) << "the palette";
    DestroyWindow(dialog);
    EXPECT_EQ(objects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) << "the palette deleted";
}

} // namespace
