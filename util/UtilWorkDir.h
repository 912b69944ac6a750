#pragma once
// The utility's work directory of one run: a folder of its own, readable by
// the account that runs the utility alone, under "%TEMP%\QuorvaneUtilWorkDir",
// named in the environment variable MyQuorvaneWorkDir and removed with what
// it holds at the end of the run.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Makes the folder and sets MyQuorvaneWorkDir; FALSE with the reason, the
// variable left unset, when no private folder could be made.
BOOL CreateUtilWorkDir(CString& directory, CString& errorText);
// The folder and everything in it; FALSE with the reason.
BOOL RemoveUtilWorkDir(const CString& directory, CString& errorText);
