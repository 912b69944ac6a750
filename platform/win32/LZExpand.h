#pragma once
// The LZ32 expansion functions of the Windows API over libmspack's SZDD
// decompressor: files compressed by COMPRESS.EXE (the "SZDD" mark, the last
// character of the extension replaced by "_"). A file without the mark is
// copied as it is, as LZ32 does. Handles are small non-negative numbers;
// failures are the negative LZERROR codes.
#include "platform/win32/Types.h"

#define OFS_MAXPATHNAME 128

#define OF_READ 0x00000000
#define OF_CREATE 0x00001000

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT, *POFSTRUCT;
static_assert(sizeof(OFSTRUCT) == 136, "OFSTRUCT keeps the Windows layout");

extern "C" {
// The name the file had before it was compressed: the mark's missing
// character put back in place of the trailing "_" (an extension of one
// character, "FILE.X_", or none, "FILE_"); a file without the mark, or one
// whose header does not give the character, keeps its name. The buffer holds
// at least the source's length and a NUL. 1, or an LZERROR code.
QVAPI INT WINAPI GetExpandedNameA(LPSTR source, LPSTR buffer);
// OF_READ opens an existing file for expansion, OF_CREATE creates (or
// truncates) a file to expand into. The full path goes into the OFSTRUCT;
// nErrCode holds the Windows error of a failure. A handle, or an LZERROR code.
QVAPI INT WINAPI LZOpenFileA(LPSTR fileName, LPOFSTRUCT reOpenBuff, WORD style);
// Expands everything of source into dest: the bytes written, or an LZERROR
// code (LZERROR_READ for a damaged compressed file).
QVAPI LONG WINAPI LZCopy(INT source, INT dest);
QVAPI VOID WINAPI LZClose(INT file);
}

inline INT GetExpandedName(LPSTR source, LPSTR buffer) { return GetExpandedNameA(source, buffer); }
inline INT LZOpenFile(LPSTR fileName, LPOFSTRUCT reOpenBuff, WORD style)
{
    return LZOpenFileA(fileName, reOpenBuff, style);
}
