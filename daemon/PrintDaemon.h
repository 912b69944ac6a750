#pragma once
#include "DaemonSettings.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLogger;

struct DaemonOptions {
    BOOL daemonize = FALSE;
    CString QVServer;
    CString QVIdent;
    CString listenPort = "4558";
    CString networkInterface = "eth0";
    DWORD QVInterval = 300;
};

// What the identification thread is given; the thread owns it.
struct IdentThreadParams {
    CString listenPort;
    CString listenAddress;  // announced as it is unless it is "0.0.0.0"
    CString servers;
    CString identifier;
    CString networkInterface;
    DWORD interval = 300;
    DWORD logNumber = 1;
};

// The print daemon: its options, the listening socket and accept loop, a
// thread per client connection and the identification thread.
class CPrintDaemon
{
public:
    enum ParseResult { ParseRun, ParseStop };

    explicit CPrintDaemon(DWORD logNumber);
    ~CPrintDaemon();

    void SetDefaults();
    // Reads the arguments after the program name; ParseStop after the usage
    // line or an "Invalid argument" line, both on standard output.
    ParseResult ParseOptions(int argc, char** argv);
    // TRUE when the user ended the daemon with the space key.
    BOOL Run(int argc, char** argv);
    void Usage();
    void Stop();

    const DaemonOptions& GetOptions() const { return m_options; }
    const CString& GetLastErrorText() const { return m_lastError; }

    static DWORD WINAPI ClientThread(LPVOID parameter);
    static DWORD WINAPI IdentThread(LPVOID parameter);
    // One round of announcements to every listed server; the connection
    // numbers continue from connectionNumber.
    static void AnnounceToServers(const IdentThreadParams& params, DWORD& connectionNumber);

private:
    void ReportStart();
    BOOL Serve();

    DWORD m_logNumber;
    BOOL m_started = FALSE;
    DaemonOptions m_options;
    DaemonSettings m_settings;
    CString m_lastError;
};

CLogger& DaemonLog();
