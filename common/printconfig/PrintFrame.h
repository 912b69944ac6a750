#pragma once
// The frame header, limits and command codes of the print protocol that the
// print-server programs speak over TCP with the central print service and the
// print daemon.
#include <cstddef>

#include "network/SockZFrame.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The print protocol's header is the short (version 1) header of the
// remote-operations frame: its first 24 bytes, six little-endian 32-bit
// fields. Only those 24 bytes travel; the options behind them stay zero.
typedef SockZFrameHeader PrintFrameHeader;

constexpr DWORD PRINT_FRAME_HEADER_SIZE = SOCKZ_HEADER_SIZE_V1;
static_assert(offsetof(PrintFrameHeader, connectionId) == 0 && offsetof(PrintFrameHeader, seq) == 4 &&
                  offsetof(PrintFrameHeader, hflags) == 8 && offsetof(PrintFrameHeader, FrameSizeInflate) == 12 &&
                  offsetof(PrintFrameHeader, FrameSizeDeflate) == 16 && offsetof(PrintFrameHeader, command) == 20,
              "the print frame header is six 32-bit fields in this order");
static_assert(PRINT_FRAME_HEADER_SIZE == 24, "the print frame header has 24 bytes");

// The payload is a zlib stream made by compress2.
constexpr DWORD PRINT_FRAME_FLAG_COMPRESSED = SOCKZ_FLAG_COMPRESSED;

// Data bytes one frame carries at most.
constexpr DWORD PRINT_FRAME_MAX_DATA = 0x40000;
// Payload bytes a receiver accepts behind a header: the data limit and a
// tenth for what compression may add to data that does not shrink.
constexpr DWORD PRINT_FRAME_MAX_WIRE = 0x46666;
// One header and the largest payload.
constexpr DWORD PRINT_FRAME_BUFFER_SIZE = PRINT_FRAME_HEADER_SIZE + PRINT_FRAME_MAX_WIRE;

// The longest texts, in characters, that requests carry; longer texts are cut
// before they are sent.
// The printer name and user name of an open-printer request, together.
constexpr int PRINT_SVC_MAX_OPEN_PRINTER_TEXT = 255;
// The six fields of a user's printers list request, together.
constexpr int PRINT_SVC_MAX_USER_PRINTERS_TEXT = 255;
// Each of the identifier, address and port of an identification request.
constexpr int PRINT_SVC_MAX_IDENT_FIELD = 255;
// The remote path, printer name, copies and user name of a PDF print request.
constexpr int PRINT_SVC_MAX_PDF_PRINT_TEXT = 773;
// A remote exit's codes, a user name, a device registration's fields, or an
// executed command's parameters.
constexpr int PRINT_SVC_MAX_REQUEST_TEXT = 1023;
// The command line of an execute request.
constexpr int PRINT_SVC_MAX_COMMAND_TEXT = 8191;
// What an acknowledgement keeps of a refusal's text.
constexpr int PRINT_SVC_MAX_ACK_TEXT = 511;

enum PrintSvcCommand : int {
#define PRINT_SVC_COMMAND(name, code, clientName, daemonName) name = code,
#include "printconfig/PrintSvcCommands.def"
#undef PRINT_SVC_COMMAND
};

// The command's name for the client's log lines; "Unknown command" for a code
// without one.
LPCTSTR GetPrintSvcCommandName(int command);
// The command's name for the print daemon's log lines, which name fewer
// commands and some of them otherwise.
LPCTSTR GetPrintDaemonCommandName(int command);

// The kinds of a remote exit request.
enum PrintSvcRemoteExitKind : int {
    PrintSvcExitUnknown = 0,
    PrintSvcExitExit = 1,
    PrintSvcExitRestart = 2,
};

// "Unknown" for a code without a kind.
LPCTSTR GetRemoteExitKindName(int kind);
// Names compared without regard to case; 0 for any other name.
int GetRemoteExitKindCode(LPCTSTR name);
// "Exit|Restart".
CString GetRemoteExitKindNames();
