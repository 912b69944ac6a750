#pragma once
// The structured answers of the QVCHAN client: the outcome of a command it
// ran, and its list of USB mounts.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The JSON object {"result", "stdout", "stderr"} the client answers after
// running a command; members are found whatever their case, an absent one
// reads as empty, and a text that is not JSON gives three empty texts.
struct TCommandOutcome {
    CString Result;
    CString StdOut;
    CString StdErr;
    // The decimal value of Result, 0 when it is not a number.
    int ResultNumber = 0;
};

TCommandOutcome ParseCommandOutcome(LPCTSTR text);

// One mount of the client's list: what its fields mean is the client's.
struct UsbMountEntry {
    CString Field1;
    CString Field2;
    CString Field3;
    LONGLONG Field4 = 0;
    LONGLONG Field5 = 0;
    CString Field6;
    CString Field7;
    CString Field8;
};

typedef CArray<UsbMountEntry> UsbMountEntryArray;

// Appends one entry per non-empty '|'-separated piece of the text, its
// fields separated by ';'; missing fields stay empty or 0.
void ParseUsbMountList(LPCTSTR text, UsbMountEntryArray& entries);
