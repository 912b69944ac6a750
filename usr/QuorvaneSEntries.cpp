/*
 * Turns the text of the sites table into rows of label, address and mask, and looks a row up by
 * its label. Load empties the rows first, so a pointer got from Find must not be kept across a
 * later Load.
 */
#include "QuorvaneSEntries.h"

#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "printconfig/QuorvaneCommonNetwork.h"

namespace {
CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.QuorvaneSEntries");
    return logger;
}
} // namespace

BOOL CQuorvaneSEntries::Load(LPCTSTR text)
{
    m_entries.RemoveAll();
    const CStringSplitter rows(text ? text : "", ';');
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        const CString row = rows.GetAt(i);
        if (row.IsEmpty())
            continue;
        const CStringSplitter parts(row, '=');
        if (parts.GetSize() != 2) {
            QV_LOG(Log(), LogLevelWarn, "Sites table row '%s' ignored: not of the form label=address[/mask]",
                   (LPCTSTR)row);
            continue;
        }
        TQuorvaneSEntry entry;
        entry.Label = parts.GetAt(0);
        CQuorvaneCommon::ParseAddressMask(parts.GetAt(1), entry.Address, entry.Mask);
        QV_LOG(Log(), LogLevelDebug, "Site '%s': address %08X, mask %08X", (LPCTSTR)entry.Label,
               (unsigned)entry.Address, (unsigned)entry.Mask);
        m_entries.Add(entry);
    }
    return TRUE;
}

const CQuorvaneSEntries::TQuorvaneSEntry* CQuorvaneSEntries::Find(LPCTSTR label) const
{
    // A null label is looked up as the empty one.
    const CString wanted = label ? label : "";
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        if (m_entries[i].Label == wanted)
            return &m_entries[i];
    return nullptr;
}
