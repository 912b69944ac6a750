/*
 * Turns the bandwidth setting's text into a table of address ranges and finds the entry that
 * covers an address. The text is split into entries, then into name and value, and
 * ParseAddressMaskBandwidth fills the numeric fields that Find compares. FindPortBandwidth parses
 * the setting anew on each call, so no table is kept between calls.
 */
#include "PortsBandwidth.h"

#include <vector>

#include "QuorvaneCommonNetwork.h"
#include "settings/QuorvaneSettings.h"

namespace CQuorvaneCommon {

namespace {

const TCHAR NoMatch[] = "[None]";

// The pieces of the text between the separators, empty ones included.
std::vector<CString> SplitText(const CString& text, TCHAR separator)
{
    std::vector<CString> pieces;
    int start = 0;
    for (;;) {
        // What follows the last separator is a piece too: "a;;b" gives "a", "" and "b", and an
        // empty text gives one empty piece.
        const int end = text.Find(separator, start);
        if (end < 0) {
            pieces.push_back(text.Mid(start));
            return pieces;
        }
        pieces.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
}

} // namespace

BOOL CPortsBandwidth::Parse(LPCTSTR text)
{
    RemoveAll();
    const CString all(text ? text : "");
    if (all.IsEmpty())
        return FALSE;
    for (const CString& part : SplitText(all, ';')) {
        if (part.IsEmpty())
            continue;
        const std::vector<CString> pieces = SplitText(part, '=');
        // A second "=" makes three pieces, so "a=b=c" is skipped as well.
        if (pieces.size() != 2)
            continue;
        CPortBandwidth entry;
        entry.m_name = pieces[0];
        ParseAddressMaskBandwidth(pieces[1], entry.m_addressText, entry.m_address, entry.m_maskText, entry.m_mask,
                                  entry.m_maxBandwidth);
        Add(entry);
    }
    return TRUE;
}

BOOL CPortsBandwidth::Format(CString& text) const
{
    text.Empty();
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CPortBandwidth& entry = GetAt(i);
        CString part;
        // Address and mask come from the stored texts, so a change to m_address or m_mask alone
        // does not show here.
        part.Format("%s=%s/%s/%u", (LPCTSTR)entry.m_name, (LPCTSTR)entry.m_addressText, (LPCTSTR)entry.m_maskText,
                    (unsigned)entry.m_maxBandwidth);
        if (i > 0)
            text += ";";
        text += part;
    }
    return TRUE;
}

BOOL CPortsBandwidth::Find(DWORD address, DWORD& maxBandwidth, CString& description) const
{
    maxBandwidth = 0;
    description = NoMatch;
    // Order decides between overlapping ranges: a narrow one must precede a wider one containing
    // it, or it is never reached.
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CPortBandwidth& entry = GetAt(i);
        if (IsSameSubnet(entry.m_address, address, entry.m_mask)) {
            maxBandwidth = entry.m_maxBandwidth;
            description = entry.m_name;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FindPortBandwidth(DWORD address, DWORD& maxBandwidth, CString* description)
{
    CString found;
    CPortsBandwidth table;
    maxBandwidth = 0;
    BOOL matched = FALSE;
    // When Parse returns FALSE, Find does not run, so the else branch has to set the description
    // itself.
    if (table.Parse(RegGetHKLMQuorvanePortsBandwidthTable()))
        matched = table.Find(address, maxBandwidth, found);
    else
        found = NoMatch;
    if (description)
        *description = found;
    return matched;
}

} // namespace CQuorvaneCommon
