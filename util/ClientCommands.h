#pragma once
// What the commands on the workstation of a session share: the session
// named on the command line, the channel opened to its client program, and
// the figures shown after a file transfer.
#include "UtilCommon.h"
#include "foundation/DateTime.h"

// The session the text names as a decimal number; text that is no number,
// and 0, name the utility's own session.
DWORD ClientSessionId(const CString& sessionText);

// The session API checked and the channel of the named session opened,
// each step logged; FALSE (the failure logged) when the command fails.
// withReason adds the session object's error text to the open failure.
BOOL ClientApiStarted();
BOOL OpenClientChannel(const CString& sessionText, BOOL withReason);

// The network printer's address as the workstation is to reach it: a
// leading "\" dropped, then port 9100 added to a host without a port; a
// text that begins with "/" goes as it is.
CString NormaliseNetPrinterAddress(const CString& text);

// A transfer from start to end (local times): the elapsed time as
// "days+hh:mm:ss" and the speed in Kb/s at ten bits a byte.
struct TClientTransferFigures {
    CString elapsed;
    double speed = 0;
};
TClientTransferFigures GetClientTransferFigures(const CDateTime& start, const CDateTime& end, DWORD bytes);
