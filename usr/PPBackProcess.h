#pragma once
// The agent's engine page: its job listener on the loopback interface, the
// socket notifications that fill the job list, and the job list itself.
#include <functional>

#include "PrintDatasUSRArray.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

// The window message of the listener's and the connections' notifications.
constexpr UINT WM_QV_SOCKET_EVENT = 11025;

class CPPBackProcess
{
public:
    // window: the page's window, which receives WM_QV_SOCKET_EVENT and hands
    // it to OnSocketEvent; onCloseRequest ends the agent's property sheet.
    CPPBackProcess(HWND window, std::function<void()> onCloseRequest);
    ~CPPBackProcess();
    CPPBackProcess(const CPPBackProcess&) = delete;
    CPPBackProcess& operator=(const CPPBackProcess&) = delete;

    BOOL CreateJobListener();
    void OnSocketEvent(SOCKET socket, LPARAM lParam);

    CPrintDatasUSRArray& GetJobs() { return m_jobs; }
    WORD GetNextJobNumber() const { return m_jobNumber; }
    void SetNextJobNumber(WORD number) { m_jobNumber = number; }
    const CString& GetLastErrorText() const { return m_lastError; }

private:
    BOOL FailListener(const CString& error);
    void OnAccept();
    void OnRead(SOCKET socket);
    void OnClose(SOCKET socket);
    // The header is whole: what it asks for happens.
    BOOL StartJob(CPrintDatasUSR& record);
    // Closes the connection and the file of a job that cannot go on and
    // takes it out of the list, so that the jobs behind it are routed.
    void FailJob(CPrintDatasUSR* record);

    CString m_ownAccount;
    HWND m_window;
    std::function<void()> m_onCloseRequest;
    SOCKET m_listener = INVALID_SOCKET;
    CPrintDatasUSRArray m_jobs;
    WORD m_jobNumber = 1;
    CString m_lastError;
};
