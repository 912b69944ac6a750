// The engine's transfer to a front-end window on another thread: the three
// messages it sends, what it drops, and how long the status text lives.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(QV_SANITIZED)
#include <sanitizer/asan_interface.h>
#endif

#include "Main/HwndTransfer.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/Thread.h"

namespace {

// For a status message wParam is the address of the text, which may be freed after the handler
// returns. The handler therefore copies the text, and wParam is later used only as an address.
struct TReceived {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::u16string text;     // of a status message, read while it is handled
    DWORD thread;
};

std::mutex g_lock;
std::vector<TReceived> g_received;

// Messages below WM_USER, among them those of window creation and the WM_NULL that wakes the pump,
// go to the default handler. The list thus holds none of them, and the tests can count exactly.
LRESULT CALLBACK FrontEndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < WM_USER)
        return DefWindowProcA(window, message, wParam, lParam);
    TReceived received = {message, wParam, lParam, u"", GetCurrentThreadId()};
    if (message == WM_ENGINE_STATUS)
        received.text = reinterpret_cast<const char16_t*>(wParam);
    std::lock_guard<std::mutex> guard(g_lock);
    g_received.push_back(received);
    return 0;
}

class HwndTransferWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list is global, so the messages of an earlier case would otherwise be counted here.
        g_received.clear();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = FrontEndProc;
        windowClass.lpszClassName = "QvFrontEnd";
        RegisterClassA(&windowClass);
        m_window = CreateWindowExA(0, "QvFrontEnd", "Setup", 0, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
        ASSERT_NE((HWND)NULL, m_window);
    }
    void TearDown() override
    {
        // The window goes first, because a class can't be unregistered while a window of it
        // exists.
        DestroyWindow(m_window);
        UnregisterClassA("QvFrontEnd", NULL);
    }

    HWND m_window = NULL;
};

TEST_F(HwndTransferWindow, SendsRangeStepAndStatusToTheWindowsThreadAndDropsTheRest)
{
    HwndTransfer transfer(m_window);
    EXPECT_EQ(m_window, transfer.GetHwnd());
    std::atomic<bool> finished{false};
    // The calls come from a second thread while the test's own thread, which owns the window,
    // pumps its messages.
    std::thread engine([&] {
        transfer.SetRange(12);
        transfer.Step(3);
        transfer.ShowMessage("Error", "Could not install");
        transfer.Send(4, "C:\\cleanup.exe", 0);
        // Two characters beyond ASCII check the change from UTF-8 to UTF-16: the first takes two
        // bytes and becomes one unit, the second takes four bytes and becomes a surrogate pair.
        transfer.SetStatus("Copying \xC3\xBC \xF0\x9F\x96\xA8", 7);
        finished = true;
        // Wakes the pump to see it.
        PostMessageA(m_window, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(QvUiPumpUntil([&] { return finished.load(); }, 10000));
    engine.join();
    const DWORD windowThread = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(g_lock);
    ASSERT_EQ(3u, g_received.size());
    // The numbers are spelled out instead of using the header's names, so renumbering a message
    // fails here.
    EXPECT_EQ(UINT(WM_USER + 500), g_received[0].message);
    EXPECT_EQ(WPARAM(12), g_received[0].wParam);
    EXPECT_EQ(UINT(WM_USER + 501), g_received[1].message);
    EXPECT_EQ(WPARAM(3), g_received[1].wParam);
    EXPECT_EQ(UINT(WM_USER + 502), g_received[2].message);
    EXPECT_EQ(u"Copying \u00FC \U0001F5A8", g_received[2].text);
    EXPECT_EQ(LPARAM(7), g_received[2].lParam);
    for (const TReceived& received : g_received) {
        EXPECT_EQ(windowThread, received.thread);
        if (received.message != WM_ENGINE_STATUS) {
            EXPECT_EQ(LPARAM(0), received.lParam);
        }
    }
}

TEST_F(HwndTransferWindow, FreesTheStatusTextOnceTheWindowHasHandledIt)
{
#if !defined(QV_SANITIZED)
    GTEST_SKIP() << "needs the address sanitizer to see freed memory";
#else
    HwndTransfer transfer(m_window);
    std::atomic<bool> finished{false};
    std::thread engine([&] {
        transfer.SetStatus("Copying files", 0);
        finished = true;
        // Wakes the pump to see it.
        PostMessageA(m_window, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(QvUiPumpUntil([&] { return finished.load(); }, 10000));
    engine.join();
    std::lock_guard<std::mutex> guard(g_lock);
    ASSERT_EQ(1u, g_received.size());
    EXPECT_EQ(u"Copying files", g_received[0].text);
    // Asks only whether the address is poisoned and never reads through it, since reading freed
    // memory would itself stop the test.
    EXPECT_TRUE(__asan_address_is_poisoned(reinterpret_cast<void*>(g_received[0].wParam)));
#endif
}

} // namespace
