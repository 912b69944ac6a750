#pragma once
// A printer object removed or renamed by the package's tools: its per-user
// keys go or move with it, and when it was the last printer of its kind the
// driver's shared data goes too: the binary PPD beside its data file, the
// stored simple texts and the account ids. Which printer is the last one of
// a kind is the configuration utility's ("KQDRVPU.DLL") answer.
#include <cstddef>

#include "platform/win32/Types.h"

// The records of the exports in their LP64 form: the same fields in the
// same order, the addresses pointer-sized and 8-aligned. The first two
// fields are the caller's; the driver reads only the names.
//   field        32-bit  LP64
//   printerName   8       8
//   (record)     12      16
struct PRTOBJRECORD
{
    DWORD size;
    DWORD version;
    LPCSTR printerName;
};
static_assert(offsetof(PRTOBJRECORD, printerName) == 8 && sizeof(PRTOBJRECORD) == 16);
//   field        32-bit  LP64
//   oldName       8       8
//   newName      12      16
//   (record)     16      24
struct RENAMERECORD
{
    DWORD size;
    DWORD version;
    LPCSTR oldName;
    LPCSTR newName;
};
static_assert(offsetof(RENAMERECORD, oldName) == 8 && offsetof(RENAMERECORD, newName) == 16 &&
              sizeof(RENAMERECORD) == 24);

// The configuration utility's questions "IsLastObjectOfThisDriverName",
// "IsLastObjectOfThisDataFile", "IsLastPSObject" and "IsLastCustomObject",
// each answering 0 for yes, in their record's LP64 form, the size field the
// LP64 size.
//   field        32-bit  LP64
//   size          0       0
//   version       4       4
//   printerName   8       8
//   (record)     12      16
struct PRTOBJQUESTION
{
    DWORD size;            // sizeof(PRTOBJQUESTION)
    DWORD version;         // PRTOBJQUESTION_VERSION
    LPCSTR printerName;    // ANSI
};
static_assert(offsetof(PRTOBJQUESTION, version) == 4 && offsetof(PRTOBJQUESTION, printerName) == 8 &&
              sizeof(PRTOBJQUESTION) == 16);
enum : DWORD { PRTOBJQUESTION_VERSION = 1 };
typedef DWORD (WINAPI* PFN_PRTOBJQUESTION)(PRTOBJQUESTION* question);

// "GetDataFileName": 0 with the printer's data file name (ANSI, from
// GlobalAlloc, the caller's to free) in dataFileName.
//   field         32-bit  LP64
//   size           0       0
//   version        4       4
//   printerName    8       8
//   dataFileName  12      16
//   (record)      16      24
struct DATAFILEREQUEST
{
    DWORD size;            // sizeof(DATAFILEREQUEST)
    DWORD version;         // DATAFILEREQUEST_VERSION
    LPCSTR printerName;    // ANSI
    LPSTR dataFileName;    // set by the utility
};
static_assert(offsetof(DATAFILEREQUEST, version) == 4 && offsetof(DATAFILEREQUEST, printerName) == 8 &&
              offsetof(DATAFILEREQUEST, dataFileName) == 16 && sizeof(DATAFILEREQUEST) == 24);
enum : DWORD { DATAFILEREQUEST_VERSION = 1 };
typedef DWORD (WINAPI* PFN_GETDATAFILENAME)(DATAFILEREQUEST* request);

// The longest printer name a record may carry, its end not counted; a
// longer one is no printer's, and cut it could name another.
enum : size_t { PRTOBJ_LONGEST_NAME = 255 };

// The removal of the printer of that name (ANSI, read no further than its
// bound): its keys under the current user and the default user, then the
// shared data it was the last to use. Always 0.
int DeletePrtObj(LPCSTR printerName);
// The current user's key of the old printer moved to the new name: TRUE
// when it existed and was moved.
BOOL RenamePrtObj(LPCSTR oldName, LPCSTR newName);
BOOL RenameCUSec(LPCWSTR newName, LPCWSTR oldName);

// The utility's answers; FALSE when it, its export or its answer is missing.
BOOL DrvIsLastObjectOfThisDriverName(LPCSTR printerName);
BOOL DrvIsLastObjectOfThisDataFile(LPCSTR printerName);
BOOL DrvIsLastPSObject(LPCSTR printerName);
BOOL DrvIsLastCustomObject(LPCSTR printerName);

// The binary PPD of the printer's data file, when the utility names one
// inside the local driver directory.
void LastObjectOfThisDataFile_Delete(LPCSTR printerName);
// The shared simple texts, and the shared account ids.
void LastPSObject_Delete();
void LastCustomObject_Delete();
