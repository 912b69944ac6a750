#pragma once
// Display texts of the codes the programs keep: print and preview modes and
// PDF readers in the catalogue's language, and the names of the client
// channel's commands for log lines.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// The reader code that opens PDF files with the program associated with ".pdf".
constexpr int READER_PDF_AUTO = 89;
constexpr int READER_SPECIFIC = 99;

// The catalogue's text of the mode without level prefix; a code without one
// gives the "Unknown ... mode %d" text with the code.
CString GetPrintModeText(DWORD language, int code);
CString GetPreviewModeText(DWORD language, int code);
// "PDF Auto.", "<Specific>", else the "Unknown reader %d" text.
CString GetReaderName(DWORD language, int code);
// The program of the ".pdf" association for READER_PDF_AUTO, FALSE with the
// lookup's error text when there is none. Any other code: FALSE, the path
// "[Reader not defined <code>]" and the "Unrecognized reader" text.
BOOL GetReaderPath(DWORD language, int code, CString& readerPath, CString& errorText);

// The command's name as the QORPRT channel names it; "" for -1, the end of a
// command list; "[Unknown VC command]" for any other code.
CString GetVcCommandName(int code);

} // namespace CQuorvaneCommon
