#pragma once
// The remote-desktop sessions of the stand-in machine, kept in the machine
// folder so that every process sees the same table: the tests and the testbed
// create, change and end sessions here, and the session libraries
// (platform/wts/WtsApi.h) answer from it. A machine whose table was never
// written has two sessions: 0, the services' session (disconnected, no user),
// and 1, the console session of the host user that runs the process.
//
// A process's own session is QUORVANE_SESSION (default 1; see
// platform/win32/Token.h); a program started with a session's token
// (QvSessionUserToken, CreateProcessAsUser) runs in that session as its user.
// As on Windows, a process of a user's session finds the session's name
// (QvWinStationName) in SESSIONNAME, set when the platform library loads
// whatever its parent's was; a process of the services' session, or of a
// session the table does not hold, has none.
#include <string>
#include <vector>

#include "platform/win32/Types.h"
#include "platform/wts/WtsApi.h"

// The values the VMware bridge reports for the sessions its agent carries.
#define QV_VMWARE_PROTOCOL_PCOIP 3
#define QV_VMWARE_PROTOCOL_PCOIP8 8
#define QV_VMWARE_PROTOCOL_PCOIP9 9

struct TQvSession {
    DWORD id = 0;
    std::string user;                 // empty for a session nobody is logged on to
    std::string domain;               // empty: the computer's name
    std::string winStation;           // empty: "Console", "RDP-Tcp#<id>" or "ICA-TCP#<id>" by the protocol
    WTS_CONNECTSTATE_CLASS state = WTSActive;
    // What the Microsoft and Citrix interfaces report as the client protocol.
    USHORT protocolType = WTS_PROTOCOL_TYPE_CONSOLE;
    // 0, or what the VMware bridge reports for a session its agent carries
    // (the Microsoft interface sees those as console sessions); the bridge
    // fails its queries for other sessions.
    USHORT vmwareProtocol = 0;
    std::string clientName;
    std::string clientDirectory;
    std::string clientAddress;        // dotted IPv4 text; empty when the client has none
    USHORT clientProductId = 0;       // 1 Windows, 81 Linux, 82 Mac OS X
    ULONG clientHardwareId = 0;
    ULONG clientBuildNumber = 0;
    std::string oemId;
    DWORD horizontalResolution = 0;
    DWORD verticalResolution = 0;
    DWORD colorDepth = 0;             // as WTS_CLIENT_DISPLAY gives it
    std::string clientFixedDrives;    // the letters of the client's fixed drives, "CD"
    // Milliseconds that each message on the session's channels takes, each
    // way; for measuring the channel protocols over a slow link.
    DWORD channelLatency = 0;
};

// Each returns false with the last error: ERROR_ALREADY_EXISTS when creating
// an id that exists, ERROR_CTX_WINSTATION_NOT_FOUND when changing or ending
// one that does not, ERROR_INVALID_PARAMETER for an id of WTS_CURRENT_SESSION
// or a client address that is no IPv4 text.
QVAPI bool QvCreateSession(const TQvSession& session);
QVAPI bool QvUpdateSession(const TQvSession& session);
QVAPI bool QvEndSession(DWORD sessionId);
// WTS_CURRENT_SESSION stands for the process's own session.
QVAPI bool QvGetSession(DWORD sessionId, TQvSession* session);
// By id.
QVAPI std::vector<TQvSession> QvListSessions();
// The session's window station name: the stored one, else by the protocol.
QVAPI std::string QvWinStationName(const TQvSession& session);

// A primary token of the session's user in that session, for
// CreateProcessAsUser; closed with CloseHandle. ERROR_NO_TOKEN when nobody is
// logged on to it. Needs no right here: only tests and the testbed call it.
QVAPI bool QvSessionUserToken(DWORD sessionId, PHANDLE token);
