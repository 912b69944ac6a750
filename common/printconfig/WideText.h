#pragma once
// The programs' UTF-8 text against the UTF-16 text of binary records and of
// the spooler's wide calls. Lengths count UTF-16 units: the characters in
// which the records' fields and the spooler's limits are given.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

std::u16string ToWideText(const CString& text);
// The text up to its zero character or maxUnits units, whichever comes first.
CString FromWideText(const WCHAR* text, size_t maxUnits);
size_t GetWideLength(const CString& text);
// At most units characters, never ending inside a surrogate pair.
CString CutToWideLength(const CString& text, size_t units);

// A device mode record in its wide form, as the spooler's wide calls take it:
// the device and form names widened (a name fills its field or ends at its
// zero), the fields the record's dmSize covers kept, the driver's private
// bytes after it. Fields beyond the ones this layout knows are left out.
std::vector<BYTE> ToWideDevMode(const DEVMODEA& mode);
