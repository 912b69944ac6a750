#pragma once
// Lookups in registry keys outside the product's own: the program that opens
// PDF documents, Acrobat and Ghostscript executables, and one variable of a
// user's stored environment. On failure they give the empty text and, where
// they take one, put the reason into errorText, which a success leaves as the
// caller had it.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// The program of the open command of the ".pdf" document class. The command
// key is tried six times, 500 ms apart, as an installer may be writing it.
CString GetReaderPathFromHKeyClassesRoot(CString& errorText);
// The stored (unexpanded) text of a variable of HKEY_USERS\<userKey>\Environment.
CString GetUserEnvironmentValue(CString userKey, CString name);
// From the App Paths key (automatic) or from the version's "InstallPath" key.
CString GetAcrobatPath(BOOL automatic, BOOL reader, CString version, CString& errorText);
// "gswin32.exe" beside the "GS_DLL" of HKEY_LOCAL_MACHINE "SOFTWARE\<product>".
CString GetGhostScriptPath(CString product, CString& errorText);

} // namespace CQuorvaneCommon
