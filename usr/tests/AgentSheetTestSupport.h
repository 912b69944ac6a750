#pragma once
// The agent's sheet run modally in a test, as the start-up runs it: a script
// that runs once the sheet has handled what its start posted, in a session of
// the test's own (an RDP session of this account that no other test program
// shares, so that its processes are the test's alone), with this session's
// agent port on a free loopback port, English texts and the tick count held
// still, so that timers fall due only when the test says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "messages/MessageText.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"
#include "platform/winsock/WinSock.h"
#include "platform/wts/Session.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LoopbackSockets.h"
#include "usr/PSQuorvaneUSR.h"

namespace {

const UINT kRunScript = WM_APP + 21;
const UINT kEndScript = WM_APP + 22;
// What DoModal gives for a sheet the script left running.
const int kStillRunning = 4242;

// The agent's sheet with a script that runs once the sheet has handled what
// its start posted; the sheet is ended after the script unless the script
// ended it.
class CScriptedAgentSheet : public CPSQuorvaneUSR
{
public:
    explicit CScriptedAgentSheet(std::function<void(CScriptedAgentSheet&)> script) : m_script(std::move(script)) {}

    BOOL OnInitDialog() override
    {
        m_initResult = CPSQuorvaneUSR::OnInitDialog();
        m_visibleAfterInit = IsWindowVisible();
        PostMessage(kRunScript);
        return m_initResult;
    }

    BOOL m_initResult = TRUE;
    BOOL m_visibleAfterInit = FALSE;
    BOOL m_scriptRan = FALSE;

protected:
    LRESULT OnRunScript(WPARAM, LPARAM)
    {
        m_scriptRan = TRUE;
        m_script(*this);
        PostMessage(kEndScript);
        return 0;
    }
    LRESULT OnEndScript(WPARAM, LPARAM)
    {
        EndDialog(kStillRunning);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::function<void(CScriptedAgentSheet&)> m_script;
};

BEGIN_MESSAGE_MAP(CScriptedAgentSheet, CPSQuorvaneUSR)
ON_MESSAGE(kRunScript, OnRunScript)
ON_MESSAGE(kEndScript, OnEndScript)
END_MESSAGE_MAP()

// An environment variable set for one test, restored after it.
class CScopedVariable
{
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedVariable() { m_had ? ::setenv(m_name, m_old.c_str(), 1) : ::unsetenv(m_name); }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

inline void Tick()
{
    QvUiAdvanceClock(SHEET_TIMER_PERIOD);
    QvUiPumpUntilIdle();
}

inline CString Text(DWORD language, int message)
{
    return GetMessageText(language, MSG_LEVEL_NONE, message);
}

inline CString ControlText(HWND window, int id)
{
    char text[300] = "";
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// A session id of this test program's own: no other program runs in it.
inline DWORD OwnSessionId()
{
    return 1000 + DWORD(::getpid() % 1000);
}

// The colours of the pixel runs that a display list fills inside the box, as
// an icon's are drawn: one FillRect a run.
inline std::set<std::string> ColoursFilledIn(const std::string& list, const RECT& box)
{
    std::set<std::string> colours;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        int left = 0, top = 0, right = 0, bottom = 0;
        char colour[8] = "";
        if (std::sscanf(line.c_str(), "FillRect %d %d %d %d brush=BS_SOLID,#%6s", &left, &top, &right, &bottom,
                        colour) == 5 &&
            left >= box.left && top >= box.top && right <= box.right && bottom <= box.bottom)
            colours.insert(colour);
    }
    return colours;
}

class AgentSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        ASSERT_TRUE(CreateDirectoryA("C:\\Temp", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(SetEnvironmentVariableA("TEMP", "C:\\Temp"));

        TQvSession session;
        session.id = OwnSessionId();
        session.user = QvAccountName();
        session.protocolType = WTS_PROTOCOL_TYPE_RDP;
        ASSERT_TRUE(QvCreateSession(session));

        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(0);
        ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        const u_short port = qvtest::PortOf(probe);
        closesocket(probe);
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(port - OwnSessionId()));
        QvUiAdvanceClock(0);
    }
    void TearDown() override
    {
        QvUiPumpUntilIdle();
        QvSetTestTicks(NULL);
        WSACleanup();
    }

    CScopedVariable m_session{"QUORVANE_SESSION", std::to_string(OwnSessionId())};
    CScopedVariable m_libraries{"QUORVANE_LIB_PATH", QV_WTS_LIB_DIR};
    CScopedVariable m_locale{"LC_ALL", "C"};
};

} // namespace
