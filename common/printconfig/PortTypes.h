#pragma once
// The port types of the monitor and the table that names them. The type of a
// port decides who delivers its jobs: the monitor itself (nothing, a TCP
// stream, the print protocol) or the user agent of the job's session.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// A port's type, as the registry value "PortType" and the Xcv record hold it.
typedef LONG PortType;

enum : PortType {
    PortTypeQuorvaneNull = 0,
    PortTypeQuorvaneThin = 1,
    PortTypeQuorvanePDF = 2,
    PortTypeQuorvaneMapping = 3,
    PortTypeQuorvaneD = 4,
    // The monitor's own gzip stream to a network printer; no table row.
    PortTypeGzipStream = 5,
    PortTypeQuorvaneS = 6,
    PortTypeQuorvaneChannel = 7,
    PortTypeQuorvaneArchive = 8,
    PortTypeQuorvaneThinDirect = 9,
    PortTypeQuorvaneThinMappingDirect = 10,
    PortTypeQorLPD = 21,
    // The monitor's temporary-file type; no table row.
    PortTypeTemporaryFile = 800,
};

// One named port type. Special types are left out of port-type lists unless
// the caller asks for them.
struct TPortTypeRow {
    PortType Type;
    LPCTSTR Name;
    BOOL DeliveredByMonitor;
    BOOL Special;
};

constexpr int PortTypeTableSize = 11;
// Lookups by number or by name walk the rows in this order.
extern const TPortTypeRow PortTypeTable[PortTypeTableSize];

// The type's table name, or "[Unknown port type]".
LPCTSTR GetPortTypeName(PortType type);
// The first row whose name equals the name exactly (letter case counts);
// QuorvaneThin (1) for a name of no row, as for a port that stores none.
PortType GetPortTypeFromName(LPCTSTR name);

// The switches select a row when it is not special or special types are
// asked for, and when its kind (delivered by the monitor or by the agent of
// a session) is asked for.
// Appends the selected names in table order; TRUE.
BOOL ListPortTypeNames(CStringArray& names, BOOL includeSpecial, BOOL includeSessionTypes,
                       BOOL includeMonitorTypes);
// Empties the list, then appends the selected types in table order; TRUE.
BOOL ListPortTypes(CArray<PortType>& types, BOOL includeSpecial, BOOL includeSessionTypes,
                   BOOL includeMonitorTypes);
// TRUE when the type is in the first count entries of the array, and also
// when there is no array or no count: no list means every type.
BOOL IsPortTypeInList(PortType type, const PortType* types, int count);
