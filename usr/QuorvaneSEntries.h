#pragma once
// The sites table: which client subnet each labelled entry of the print-server
// list serves, so that a client is only sent to the servers of its own site.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CQuorvaneSEntries
{
public:
    struct TQuorvaneSEntry {
        CString Label;
        // Both in host byte order.
        DWORD Address = 0;
        DWORD Mask = 0;
    };

    // Replaces the rows with those of the text: rows separated by ";", each
    // "label=address[/mask]"; a row that is empty or not of exactly two parts
    // is left out. Always TRUE.
    BOOL Load(LPCTSTR text);

    // The first row whose label is the label, letter case included; nullptr
    // when none is.
    const TQuorvaneSEntry* Find(LPCTSTR label) const;
    const CArray<TQuorvaneSEntry>& GetEntries() const { return m_entries; }

private:
    CArray<TQuorvaneSEntry> m_entries;
};
