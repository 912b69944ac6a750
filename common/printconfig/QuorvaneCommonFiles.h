#pragma once
// File functions of the product's common class: the user agent's work
// directory, deletion by mask or age, purging by retention, the page count of
// a PDF file and a file's version numbers.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLogger;

namespace CQuorvaneCommon {

// "QuorvaneUSRWorkDir", and that name under the folder of TEMP.
CString GetUsrWorkDirName();
CString GetUsrWorkDir();

// Every file (not folder) of the directory whose name matches the wildcard
// mask, not recursive. What cannot be deleted stays; the language is that of
// the Debug line each deletion writes on the common logger.
void DeleteFilesByMask(DWORD language, LPCTSTR directory, LPCTSTR mask);

// Deletes the file when it was created more than the days ago. FALSE only
// when that deletion failed; deleted says whether the file is gone.
BOOL DeleteFileIfOlderThan(LPCTSTR path, DWORD days, BOOL& deleted);

// The files of the mask (environment references expanded) last written before
// today 00:00 (UTC) minus the retention days: deleted, or only reported in a
// simulation. The list receives each such path, except those whose deletion
// failed, which are logged at Error instead. logger may be NULL.
void PurgeFiles(LPCTSTR mask, DWORD retentionDays, CStringArray& purged, BOOL simulate, CLogger* logger);

// The number after the last "/Count " of the file, 0 when the file cannot be
// opened or has none; a number of more than 8 digits gives its first 9 at once.
DWORD GetPdfPageCount(LPCTSTR path);

// The file and product versions of the file's fixed version information, as
// two 32-bit halves each; all 0 and FALSE when the file has none.
BOOL GetFileVersionNumbers(LPCTSTR path, DWORD& fileVersionHigh, DWORD& fileVersionLow, DWORD& productVersionHigh,
                           DWORD& productVersionLow);

} // namespace CQuorvaneCommon
