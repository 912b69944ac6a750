#pragma once
// The first-generation protocol with the workstation's client program over
// the channel "QORPRT" (older clients: "QOROLD"): 2000-byte payloads, the
// file, directory and log requests, and the printing requests through which
// the user agent delivers jobs to the workstation's printers.
#include "IndWtsCtxApiProtocol.h"

class CIndWtsCtxApiQuorvane : public CIndWtsCtxApiProtocol
{
public:
    CIndWtsCtxApiQuorvane();

    BOOL FilePrint(LPCTSTR request);
    // FALSE without sending when both texts with their zero bytes exceed a payload.
    BOOL FileExecute(LPCTSTR commandLine, LPCTSTR workingDirectory);
    // The printers-list text as the client sends it (see ParsePrintersList).
    BOOL GetPrintersList(CString& printers);
    BOOL OpenWinPrinter(LPCTSTR printer, LPCTSTR documentName, BOOL compressed);
    BOOL CloseWinPrinter();
    BOOL WriteWinPrinter(const BYTE* data, DWORD size);
    BOOL OpenNetPrinter(LPCTSTR address);
    BOOL CloseNetPrinter();
    BOOL WriteNetPrinter(const BYTE* data, DWORD size);

    // Over the channel the caller has opened. A compressed job travels as one
    // deflate stream, each piece ending at a flush point; a piece larger than
    // a payload goes in several blocks, which the client inflates as one.
    BOOL PrintFile(LPCTSTR localPath, LPCTSTR printer, LPCTSTR documentName, BOOL compressed, DWORD speed,
                   DWORD& bytesRead, DWORD& bytesSent, CString& errorText);
    // The administration utility's form: its documents have one name.
    BOOL PrintFile(LPCTSTR localPath, LPCTSTR printer, BOOL compressed, DWORD speed, DWORD& bytesRead,
                   DWORD& bytesSent, CString& errorText);
    BOOL NetFile(LPCTSTR localPath, LPCTSTR address, DWORD speed, DWORD& bytesRead, DWORD& bytesSent,
                 CString& errorText);
    // Runs the printers script on a Linux workstation and reads the list it
    // leaves; opens and closes the channel itself.
    BOOL GetLinuxPrinters(DWORD sessionId, CString& defaultPrinter, CStringArray& printers);

private:
    struct TStream;
    BOOL StreamFile(const TStream& stream, LPCTSTR localPath, LPCTSTR target, LPCTSTR documentName, BOOL compressed,
                    DWORD speed, DWORD& bytesRead, DWORD& bytesSent, CString& errorText);
};
