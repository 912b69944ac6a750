#pragma once
// The second-generation protocol with the workstation's client program over
// the channel "QVCHAN": 4096-byte payloads, the file, directory, log and
// client-setting requests, commands run on the workstation with their
// outcome, its USB mounts and HTTP REST requests the client makes.
#include "ChannelReplies.h"
#include "IndWtsCtxApiProtocol.h"

class CIndWtsCtxApiQorVChan : public CIndWtsCtxApiProtocol
{
public:
    CIndWtsCtxApiQorVChan();

    // TRUE when the client ran the command and its result is 0 or below;
    // a refusal leaves its stderr text as the last error.
    BOOL ExecuteCommand(LPCTSTR commandLine, LPCTSTR workingDirectory, CString& result, CString& stdOut,
                        CString& stdErr);
    BOOL USBMountEnum(int selector, UsbMountEntryArray& mounts);
    BOOL USBUnmount(int selector, LPCTSTR text);
    BOOL GetHttpRest(LPCTSTR request, CString& output);

private:
    BOOL TakeOutcome(LPCTSTR operation, CString* result, CString* stdOut, CString* stdErr);
};
