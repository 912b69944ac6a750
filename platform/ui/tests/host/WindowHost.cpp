// A small windowed program for the tests of other processes' windows: a
// hidden top-level window titled by its argument, with an edit (id 100) and a
// button (id 200, "Go"); it prints what its window is told, asks a question
// in a message box when told WM_USER + 2 and prints the answer, and ends
// when the window is closed.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowObject.h"

namespace {

// A button whose click tells its parent, as a push button does.
class HostButton : public QvWindowObject
{
public:
    static std::unique_ptr<QvWindowObject> Make() { return std::make_unique<HostButton>(); }
    BOOL OnTestClick() override
    {
        SendMessageA(GetParent(GetHandle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(GetHandle()), BN_CLICKED),
                     (LPARAM)GetHandle());
        return TRUE;
    }
    std::string DescribeState() const override { return "pushbutton"; }
};

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 200)
            std::printf("clicked\n");
        if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == 100) {
            char text[256];
            GetWindowTextA((HWND)lParam, text, sizeof text);
            std::printf("changed %s\n", text);
        }
        std::fflush(stdout);
        return 0;
    case WM_USER + 1:
        std::printf("posted %lu\n", (unsigned long)wParam);
        std::fflush(stdout);
        return 0;
    case WM_USER + 2: {
        const int reply = MessageBoxA(window, "Save changes ?", "Confirmation", MB_YESNOCANCEL | MB_ICONQUESTION);
        std::printf("answered %d\n", reply);
        std::fflush(stdout);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    const char* title = argc > 1 ? argv[1] : "Quorvane Host";
    QvRegisterWindowClass("QvHostButton", &HostButton::Make);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProcedure;
    windowClass.lpszClassName = "QvHostWindow";
    RegisterClassA(&windowClass);
    HWND main = CreateWindowExA(0, "QvHostWindow", title, WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, NULL, NULL, NULL,
                                NULL);
    CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 100, 20, main, (HMENU)100, NULL, NULL);
    CreateWindowExA(0, "QvHostButton", "&Go", WS_CHILD | WS_VISIBLE, 5, 30, 60, 20, main, (HMENU)200, NULL, NULL);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::printf("ended\n");
    return 0;
}
