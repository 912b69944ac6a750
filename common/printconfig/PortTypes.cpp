/*
 * Translates port types to names and back, and lists them by kind, by scanning one constant table.
 * Both listing functions pass each row through the same filter, so equal switches select the same
 * rows in the same order. A lookup that finds no row gives a fixed fallback.
 */
#include "PortTypes.h"

#include <cstring>

const TPortTypeRow PortTypeTable[PortTypeTableSize] = {
    {PortTypeQuorvaneNull, "QuorvaneNull", TRUE, TRUE},
    {PortTypeQorLPD, "QorLPD", TRUE, TRUE},
    {PortTypeQuorvaneThin, "QuorvaneThin", FALSE, FALSE},
    {PortTypeQuorvanePDF, "QuorvanePDF", FALSE, FALSE},
    {PortTypeQuorvaneMapping, "QuorvaneMapping", FALSE, FALSE},
    {PortTypeQuorvaneD, "QuorvaneD", TRUE, FALSE},
    {PortTypeQuorvaneS, "QuorvaneS", FALSE, FALSE},
    {PortTypeQuorvaneChannel, "QuorvaneChannel", FALSE, FALSE},
    {PortTypeQuorvaneArchive, "QuorvaneArchive", FALSE, FALSE},
    {PortTypeQuorvaneThinDirect, "QuorvaneThinDirect", FALSE, FALSE},
    {PortTypeQuorvaneThinMappingDirect, "QuorvaneThinMappingDirect", FALSE, FALSE},
};

namespace {

bool IsSelected(const TPortTypeRow& row, BOOL includeSpecial, BOOL includeSessionTypes, BOOL includeMonitorTypes)
{
    // A special row must pass this test and the next: QorLPD, special and delivered by the
    // monitor, is listed only with both includeSpecial and includeMonitorTypes set.
    if (row.Special && !includeSpecial)
        return false;
    return row.DeliveredByMonitor ? includeMonitorTypes != FALSE : includeSessionTypes != FALSE;
}

} // namespace

LPCTSTR GetPortTypeName(PortType type)
{
    for (const TPortTypeRow& row : PortTypeTable)
        if (row.Type == type)
            return row.Name;
    // Types without a row, such as 5 and 800, end here; GetPortTypeFromName turns this text into
    // 1, not back into the number.
    return "[Unknown port type]";
}

PortType GetPortTypeFromName(LPCTSTR name)
{
    if (name)
        for (const TPortTypeRow& row : PortTypeTable)
            if (std::strcmp(row.Name, name) == 0)
                return row.Type;
    return PortTypeQuorvaneThin;
}

BOOL ListPortTypeNames(CStringArray& names, BOOL includeSpecial, BOOL includeSessionTypes,
                       BOOL includeMonitorTypes)
{
    // Names already in the array stay, so its indexes match those of ListPortTypes only if it came
    // in empty.
    for (const TPortTypeRow& row : PortTypeTable)
        if (IsSelected(row, includeSpecial, includeSessionTypes, includeMonitorTypes))
            names.Add(row.Name);
    return TRUE;
}

BOOL ListPortTypes(CArray<PortType>& types, BOOL includeSpecial, BOOL includeSessionTypes,
                   BOOL includeMonitorTypes)
{
    types.RemoveAll();
    for (const TPortTypeRow& row : PortTypeTable)
        if (IsSelected(row, includeSpecial, includeSessionTypes, includeMonitorTypes))
            types.Add(row.Type);
    return TRUE;
}

BOOL IsPortTypeInList(PortType type, const PortType* types, int count)
{
    // Without this test a zero count would skip the loop and refuse every type.
    if (count <= 0 || !types)
        return TRUE;
    for (int i = 0; i < count; ++i)
        if (types[i] == type)
            return TRUE;
    return FALSE;
}
