#pragma once
// The description of one archived document, as the archive server keeps it
// and as the user agent sends it there.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CArchiveFileInfos
{
public:
    CArchiveFileInfos();
    ~CArchiveFileInfos();

    // "SID=...|Owner=...|...|PageCount=...|": every pair followed by "|". A
    // "%", "|", CR or LF inside a text is written as "%25", "%7C", "%0D" or
    // "%0A", so that no value can end its pair early or add one of its own.
    CString Format() const;

    CString SID;
    CString Owner;
    CString Server;
    CString Printer;
    CString Document;
    CString OriginalFileName;
    CString ArchiveFileName;
    DWORD ArchiveFileSize = 0;
    WORD Year = 0;
    WORD Month = 0;
    WORD Day = 0;
    WORD Hour = 0;
    WORD Minute = 0;
    WORD Second = 0;
    DWORD NotifyUser = 0;
    DWORD PageCount = 1;
    // The archive's object id of the document; not part of the text.
    int Oid = 0;
};
