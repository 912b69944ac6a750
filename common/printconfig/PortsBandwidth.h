#pragma once
// The ports bandwidth table: the maximum bandwidth of the print data sent
// towards ranges of IPv4 addresses, kept by an administrator as one text in
// the machine setting QuorvanePortsBandwidthTable. Its text form is entries
// separated by ";", each "name=address[/mask[/bandwidth]]": the mask a dotted
// one or a prefix length (a single host when absent or empty), the bandwidth
// in Kb/s (0 when absent). Entries that are not "name=value" are skipped.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// One entry of the table; addresses and masks in host byte order.
class CPortBandwidth
{
public:
    CString m_name;
    CString m_addressText;
    DWORD m_address = 0;
    CString m_maskText;
    DWORD m_mask = 0;
    DWORD m_maxBandwidth = 0;
};

// The entries in the order of the text.
class CPortsBandwidth : public CArray<CPortBandwidth>
{
public:
    // Fills the table from the text; FALSE for an empty text, TRUE as soon
    // as it holds a part, valid or not.
    BOOL Parse(LPCTSTR text);
    // "name=address/mask/bandwidth" per entry joined by ";"; empty for an
    // empty table. TRUE.
    BOOL Format(CString& text) const;
    // The first entry whose range holds the address (host byte order); FALSE
    // with bandwidth 0 and the description "[None]" when none does.
    BOOL Find(DWORD address, DWORD& maxBandwidth, CString& description) const;
};

// Find on the table of the machine's setting as it is now; the description
// may be omitted.
BOOL FindPortBandwidth(DWORD address, DWORD& maxBandwidth, CString* description = NULL);

} // namespace CQuorvaneCommon
