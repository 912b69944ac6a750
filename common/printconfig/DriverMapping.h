#pragma once
// The central print service's driver mapping in the machine's registry: one
// string value per entry, named after the driver a printer asks for and
// holding the driver to use instead.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// One entry of the mapping: the mapped name and the driver to use.
struct TDriverMapping {
    CString Name;
    CString Value;
};

namespace CQuorvaneCommon {

// Under the local machine.
constexpr TCHAR DriverMappingKeyPath[] = "Software\\Maltro\\Quorvane\\QuorvaneSvc\\QuorvaneDriverMapping";
// Entries read at most; those behind are left out.
constexpr DWORD DriverMappingMaxEntries = 200;

// Empties the list, then one entry per value in the registry's order. A
// missing key is an empty mapping; a name or data of more than 1024 bytes
// fails, with the entries read before it kept.
BOOL ReadDriverMapping(CArray<TDriverMapping>& mapping, CString& errorText);
// Replaces every value of the key, creating it when missing, by the list's
// entries in order; an empty list leaves the key empty.
BOOL WriteDriverMapping(const CArray<TDriverMapping>& mapping, CString& errorText);

} // namespace CQuorvaneCommon
