/*
 * Checks that timers and socket events keep arriving while a message box or a nested modal loop is
 * up, and that such loops end with the right result. The test window's procedure appends a word
 * for each event to a global record, and tests pump messages until the record shows what they wait
 * for. Where a user is needed, a second thread waits for the box, moves the test clock or answers,
 * and learns of progress through atomics. The fixture resets the record before it creates the
 * windows, because the main window's handle is kept in that record.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

#include <string>
#include <thread>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/TestClock.h"
#include "platform/winsock/WinSock.h"
#include "testing/LoopbackSockets.h"
#include "testing/WaitFor.h"

namespace {

// The message that WSAAsyncSelect posts for socket events: wParam carries the socket, lParam the
// event and its error.
const UINT kSocketMessage = 11025;
// Makes the procedure open a message box, so the box's loop runs inside a message handler.
const UINT kAskUser = WM_USER + 30;

// What the engine-like window saw, and what its handlers do.
struct Engine {
    std::vector<std::string> seen;
    // Gets one entry per timer message, read while the handler runs, to show whether the box had
    // disabled its owner.
    std::vector<BOOL> ownerEnabledInBox;
    std::string received;
    HWND main = NULL;
    // Stays -1 until MessageBoxA returns, which is how the pumping loops know that the box has
    // ended. The value 0 is a real result here.
    int boxResult = -1;
    // Makes the timer handler post a quit. It is tested before destroyInBox, so it wins if both
    // are set.
    bool quitInBox = false;
    bool destroyInBox = false;
};
// Used on the windows' own thread only; the second thread goes by the atomics below instead.
Engine g_engine;
// What the user's thread waits for.
std::atomic<bool> g_sawAccept{false};
std::atomic<bool> g_sawTimer{false};

LRESULT CALLBACK EngineProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        g_engine.seen.push_back("timer");
        g_engine.ownerEnabledInBox.push_back(IsWindowEnabled(g_engine.main));
        g_sawTimer = true;
        if (g_engine.quitInBox)
            PostQuitMessage(5);
        else if (g_engine.destroyInBox)
            DestroyWindow(g_engine.main);
        return 0;
    case kSocketMessage: {
        const WORD event = WSAGETSELECTEVENT(lParam);
        if (event == FD_ACCEPT) {
            g_engine.seen.push_back("accept");
            g_sawAccept = true;
            // The accepted socket is not stored. It inherits the listener's event selection, so
            // its own events reach this same window with the socket in wParam.
            accept(SOCKET(wParam), nullptr, nullptr);
        } else if (event == FD_READ) {
            // Smaller than what the test sends, so data is left over after a recv, and that recv
            // must bring about the next FD_READ.
            char piece[4];
            const int got = recv(SOCKET(wParam), piece, sizeof piece, 0);
            // A result of zero or an error adds nothing to the received text.
            if (got > 0)
                g_engine.received.append(piece, size_t(got));
            g_engine.seen.push_back("read");
        } else if (event == FD_CLOSE) {
            g_engine.seen.push_back("close");
            // The close event is the last place where the accepted socket's handle is at hand, so
            // it is released here.
            closesocket(SOCKET(wParam));
        } else if (event == FD_WRITE) {
            g_engine.seen.push_back("write");
        }
        return 0;
    }
    case kAskUser:
        // Does not return until the box ends. Meanwhile the box's loop calls this same procedure
        // again for timers and sockets.
        g_engine.boxResult = MessageBoxA(g_engine.main, "Save changes ?", "Confirmation", MB_YESNOCANCEL);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The count includes the entries "." and ".." and the descriptor opendir itself holds. That
// surplus is the same each time, so two counts can be compared, but one alone is not the number of
// open descriptors.
size_t OpenDescriptors()
{
    size_t count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder))
            ++count;
        closedir(folder);
    }
    return count;
}

class ModalLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = EngineProcedure;
            windowClass.lpszClassName = "QvEngineTestWindow";
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        // Comes before the windows are created, as it would otherwise wipe the main window's
        // handle.
        g_engine = Engine();
        g_sawAccept = false;
        g_sawTimer = false;
        QvUiAdvanceClock(0);
        g_engine.main = CreateWindowExA(0, "QvEngineTestWindow", "Quorvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                        400, 300, NULL, NULL, NULL, NULL);
        // As a child of the main window the page is destroyed along with it, so TearDown has only
        // the main window to destroy.
        m_page = CreateWindowExA(0, "QvEngineTestWindow", "Trace", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                 g_engine.main, (HMENU)1, NULL, NULL);
        ASSERT_TRUE(g_engine.main && m_page);
        QvHoldMessageBoxes(TRUE);
        // Throws away boxes recorded by earlier tests, so that a test can count its own.
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        QvHoldMessageBoxes(FALSE);
        // A test may already have destroyed the window from inside the box.
        if (IsWindow(g_engine.main))
            DestroyWindow(g_engine.main);
        QvUiPumpUntilIdle();
        QvSetTestTicks(NULL);
        WSACleanup();
    }

    // A listener on loopback that posts its events to the page.
    SOCKET Listen()
    {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system pick a free port, which Connect then asks for with PortOf.
        sockaddr_in address = qvtest::Loopback(0);
        EXPECT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        EXPECT_EQ(0, listen(listener, 5));
        // The mask names read, write and close as well, for the sake of the accepted sockets that
        // inherit it.
        EXPECT_EQ(0, WSAAsyncSelect(listener, m_page, kSocketMessage, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CLOSE));
        return listener;
    }

    // Works before the listener has accepted, because the system completes the connection in the
    // listen backlog. The caller closes the socket returned.
    static SOCKET Connect(SOCKET listener)
    {
        SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = qvtest::Loopback(qvtest::PortOf(listener));
        EXPECT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address));
        return client;
    }

    HWND m_page = NULL;
};

TEST_F(ModalLoop, SocketEventsComeInPiecesAndTheCloseAfterTheData)
{
    // Taken before the first socket is made, so the comparison at the end covers all sockets of
    // the test.
    const size_t before = OpenDescriptors();
    SOCKET listener = Listen();
    SOCKET client = Connect(listener);
    ASSERT_TRUE(QvUiPumpUntil([] { return !g_engine.seen.empty(); }, 10000));
    EXPECT_EQ("accept", g_engine.seen.front());
    const std::string sent = "header and print data";
    ASSERT_EQ(int(sent.size()), send(client, sent.data(), int(sent.size()), 0));
    // Closed straight after the send, while data may still be unread on the other side. The close
    // event must nevertheless wait for the last read.
    closesocket(client);
    ASSERT_TRUE(QvUiPumpUntil([] { return !g_engine.seen.empty() && g_engine.seen.back() == "close"; }, 10000));
    EXPECT_EQ(sent, g_engine.received);
    // Four bytes a notification, each after the recv before it; one write,
    // once connected; the close last and once.
    std::vector<std::string> expected{"accept", "write"};
    // Rounds up: the text has 21 bytes, so (21 + 3) / 4 gives 6 reads, five of four bytes and one
    // of a single byte.
    for (size_t piece = 0; piece < (sent.size() + 3) / 4; ++piece)
        expected.push_back("read");
    expected.push_back("close");
    std::vector<std::string> seen = g_engine.seen;
    // The accepted socket may say it is writable before or after its first read.
    auto write = std::find(seen.begin(), seen.end(), "write");
    ASSERT_NE(seen.end(), write);
    seen.erase(write);
    // Puts "write" right after "accept", giving a fixed order that can be compared whole.
    seen.insert(seen.begin() + 1, "write");
    EXPECT_GE(seen.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(seen.begin(), seen.begin() + std::min(seen.size(), expected.size())));

    // Ending the notification and closing leave no descriptor behind.
    EXPECT_EQ(0, WSAAsyncSelect(listener, NULL, 0, 0));
    SOCKET late = Connect(listener);
    g_engine.seen.clear();
    QvUiAdvanceClock(0);
    // The condition is never true, so this pumps for the whole time given and would bring in any
    // stray event.
    QvUiPumpUntil([] { return false; }, 100);
    EXPECT_TRUE(g_engine.seen.empty());
    closesocket(late);
    closesocket(listener);
    EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(ModalLoop, AMessageBoxKeepsTimersAndSocketsRunningUntilAnswered)
{
    SOCKET listener = Listen();
    ASSERT_NE(0u, SetTimer(m_page, 1, 250, NULL));
    // Posted and not sent, so the box opens inside the pump below and not in this call.
    PostMessageA(m_page, kAskUser, 0, 0);
    std::thread user([&] {
        // The box is up: a job arrives and the timer falls due, then the user answers.
        EXPECT_TRUE(qvtest::WaitFor([] { return QvPendingMessageBox() != NULL; }));
        SOCKET client = Connect(listener);
        // Waiting here before the clock moves makes sure "accept" is recorded ahead of "timer".
        EXPECT_TRUE(qvtest::WaitFor([] { return g_sawAccept.load(); }));
        QvUiAdvanceClock(250);
        // Answering only after the timer has been seen proves that it ran while the box was still
        // up.
        EXPECT_TRUE(qvtest::WaitFor([] { return g_sawTimer.load(); }));
        QvUiAnswer("No");
        closesocket(client);
    });
    // Comes before the join, because the user's thread waits for events that only this thread can
    // handle.
    ASSERT_TRUE(QvUiPumpUntil([] { return g_engine.boxResult != -1; }, 20000));
    user.join();
    EXPECT_EQ(IDNO, g_engine.boxResult);
    ASSERT_FALSE(g_engine.ownerEnabledInBox.empty());
    EXPECT_FALSE(g_engine.ownerEnabledInBox.front());
    EXPECT_TRUE(IsWindowEnabled(g_engine.main));
    EXPECT_EQ("accept", g_engine.seen.at(0));
    EXPECT_NE(g_engine.seen.end(), std::find(g_engine.seen.begin(), g_engine.seen.end(), "timer"));
    std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Confirmation", boxes[0].caption);
    EXPECT_EQ(IDNO, boxes[0].reply);
    EXPECT_EQ(NULL, QvPendingMessageBox());
    closesocket(listener);
}

// A connect under way against where it goes: the events and the error posted.
struct ConnectCase {
    bool listening;
    std::vector<std::string> events;
    // The error that the first event carries.
    int error;
};

std::vector<std::pair<std::string, int>> g_connectEvents;

LRESULT CALLBACK ConnectProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSocketMessage) {
        const WORD event = WSAGETSELECTEVENT(lParam);
        // An event that is neither a connect nor a write becomes "other", which matches no case
        // and so fails the comparison.
        g_connectEvents.emplace_back(event == FD_CONNECT ? "connect" : event == FD_WRITE ? "write" : "other",
                                     WSAGETSELECTERROR(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ModalLoopConnect : public ModalLoop, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ModalLoopConnect, PostsTheOutcomeOfAConnectOnce)
{
    const ConnectCase& c = GetParam();
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ConnectProcedure;
        windowClass.lpszClassName = "QvConnectTestWindow";
        return RegisterClassA(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    g_connectEvents.clear();
    HWND window = CreateWindowExA(0, "QvConnectTestWindow", "", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    // A port that listens, or one that was just let go.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = qvtest::Loopback(0);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // The port is read while the listener is still open, since the other branch closes it.
    address = qvtest::Loopback(qvtest::PortOf(listener));
    if (c.listening) {
        ASSERT_EQ(0, listen(listener, 5));
    } else {
        // Nothing listens on the port any more, so a connect to it over loopback is refused.
        closesocket(listener);
    }
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    // Selecting events also makes the socket non-blocking, so the connect below may return at once
    // with WSAEWOULDBLOCK and report its outcome by message.
    ASSERT_EQ(0, WSAAsyncSelect(client, window, kSocketMessage, FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE));
    const int connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    EXPECT_TRUE(connected == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
    ASSERT_TRUE(QvUiPumpUntil([&] { return g_connectEvents.size() >= c.events.size(); }, 10000));
    // Nothing more comes for a condition that lasts.
    QvUiPumpUntil([] { return false; }, 100);
    std::vector<std::string> events;
    for (const auto& [event, error] : g_connectEvents)
        events.push_back(event);
    EXPECT_EQ(c.events, events);
    EXPECT_EQ(c.error, g_connectEvents.at(0).second);
    closesocket(client);
    if (c.listening)
        closesocket(listener);
    DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModalLoopConnect, ::testing::Values(
    ConnectCase{true, {"connect", "write"}, 0},
    ConnectCase{false, {"connect"}, WSAECONNREFUSED}));

// How a held box ends when no one answers it.
struct EndingCase {
    bool quit;
    bool destroy;
    // What MessageBoxA returns when the box ends without an answer.
    int result;
    bool quitAfter;   // the outer loop gets WM_QUIT
};

class ModalLoopEnding : public ModalLoop, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ModalLoopEnding, EndsCleanlyWithTheWindowsResult)
{
    const EndingCase& c = GetParam();
    g_engine.quitInBox = c.quit;
    g_engine.destroyInBox = c.destroy;
    ASSERT_NE(0u, SetTimer(m_page, 1, 250, NULL));
    PostMessageA(m_page, kAskUser, 0, 0);
    std::thread clock([] {
        EXPECT_TRUE(qvtest::WaitFor([] { return QvPendingMessageBox() != NULL; }));
        QvUiAdvanceClock(250);
    });
    bool quit = false;
    MSG message;
    // Ends when the box has returned, or at once if GetMessage itself takes the quit.
    while (g_engine.boxResult == -1 && GetMessageA(&message, NULL, 0, 0))
        DispatchMessageA(&message);
    clock.join();
    // The box's loop met the quit first, so it has to leave one for this outer loop to find.
    quit = PeekMessageA(&message, NULL, 0, 0, PM_REMOVE) && message.message == WM_QUIT;
    EXPECT_EQ(c.result, g_engine.boxResult);
    EXPECT_EQ(c.quitAfter, quit || message.message == WM_QUIT);
    // The main window must survive a quit and be gone only in the case that destroys it.
    EXPECT_EQ(!c.destroy, bool(IsWindow(g_engine.main)));
    EXPECT_EQ(NULL, QvPendingMessageBox());
}

INSTANTIATE_TEST_SUITE_P(Cases, ModalLoopEnding, ::testing::Values(
    EndingCase{true, false, 0, true},
    EndingCase{false, true, 0, false}));

TEST_F(ModalLoop, NestedLoopsEndInnermostFirstAndEndForFindsTheirWindow)
{
    HWND dialog = CreateWindowExA(0, "QvEngineTestWindow", "dialog", WS_POPUP, 0, 0, 1, 1, g_engine.main, NULL, NULL,
                                  NULL);
    // EndFor finds a loop by the second window given here. The first is the owner, which must be
    // enabled again afterwards.
    QvModalLoop outer(g_engine.main, dialog);
    INT_PTR innerResult = 0;
    // The inner loop runs from a message of the outer one, and ends it in turn.
    std::function<void()> inner = [&] {
        // Has no window of its own, so EndFor with the dialog still means the outer loop.
        QvModalLoop loop(dialog, NULL);
        loop.SetIdle([&] {
            loop.End(7);
        });
        EXPECT_EQ(QvModalLoop::Ending::Ended, loop.Run());
        innerResult = loop.GetResult();
        // The inner loop has finished by now, so this ends the outer one with 3 while its idle
        // handler is still running.
        EXPECT_TRUE(QvModalLoop::EndFor(dialog, 3));
    };
    outer.SetIdle([&] {
        if (inner) {
            // Moved out and cleared before the call, so a later idle of the outer loop does not
            // start it again. The local copy keeps the function alive while it runs.
            auto run = std::move(inner);
            inner = nullptr;
            run();
        }
    });
    EXPECT_EQ(QvModalLoop::Ending::Ended, outer.Run());
    EXPECT_EQ(7, innerResult);
    EXPECT_EQ(3, outer.GetResult());
    EXPECT_TRUE(IsWindowEnabled(g_engine.main));
    // The outer object still exists, but its loop has ended and can no longer be found.
    EXPECT_FALSE(QvModalLoop::EndFor(dialog, 1));
    DestroyWindow(dialog);
}

} // namespace
