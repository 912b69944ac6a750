/*
 * Loads the daemon's settings from one registry key and decides which client addresses may
 * connect. DaemonSettings::Read fills its fields value by value and stops at the first one it
 * cannot read; the client list stays plain text there. CClientFilter::Parse turns such a text into
 * address and mask pairs, which IsAllowed then compares with a client's address. Parse has to come
 * first and its result has to be heeded, because a filter without entries admits every address.
 */
#include "DaemonSettings.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Registry.h"
#include "platform/winsock/WinSock.h"

namespace {

// Converts to host order so that masks can be applied and compared as plain numbers; hostOrder is
// left alone on failure.
BOOL ParseDotted(const CString& text, DWORD& hostOrder)
{
    struct in_addr in;
    if (inet_pton(AF_INET, text, &in) != 1)
        return FALSE;
    hostOrder = ntohl(in.s_addr);
    return TRUE;
}

// A dotted mask must be contiguous ones: anything else is a typing error.
BOOL ParseMask(const CString& text, DWORD& mask)
{
    if (text.FindOneOf(".") < 0) {
        // Digits are checked before atoi, which would accept a sign or stop at a stray letter; two
        // digits at most also rule out overflow.
        if (text.IsEmpty() || text.GetLength() > 2 || text.SpanIncluding("0123456789") != text)
            return FALSE;
        int bits = std::atoi(text);
        if (bits > 32)
            return FALSE;
        // Zero is handled apart because shifting a 32-bit value by 32 is undefined. 24 bits give
        // 0xFFFFFF00.
        mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
        return TRUE;
    }
    if (!ParseDotted(text, mask))
        return FALSE;
    DWORD inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

} // namespace

std::vector<CString> SplitSettingList(LPCTSTR text)
{
    CString rest(text);
    rest.Replace(',', ' ');
    rest.Replace(';', ' ');
    rest.Replace('\t', ' ');
    std::vector<CString> items;
    int start = 0;
    CString item;
    // Tokenize skips runs of blanks, so an empty item can only mean the end of the text.
    while (!(item = rest.Tokenize(" ", start)).IsEmpty())
        items.push_back(item);
    return items;
}

BOOL CClientFilter::Parse(LPCTSTR text)
{
    m_entries.clear();
    m_lastError.Empty();
    // Entries gather in a local list and are moved over only once all are good, so a bad one never
    // leaves half a filter.
    std::vector<Entry> entries;
    for (const CString& item : SplitSettingList(text)) {
        int slash = item.Find('/');
        CString addressText = slash < 0 ? item : item.Left(slash);
        DWORD address = 0, mask = 0xFFFFFFFFu;
        if (!ParseDotted(addressText, address) || (slash >= 0 && !ParseMask(item.Mid(slash + 1), mask))) {
            m_lastError.Format("invalid client address or mask '%s'", (LPCTSTR)item);
            return FALSE;
        }
        entries.push_back(Entry{address & mask, mask});
    }
    m_entries = std::move(entries);
    return TRUE;
}

BOOL CClientFilter::IsAllowed(DWORD address) const
{
    if (m_entries.empty())
        return TRUE;
    DWORD hostOrder = ntohl(address);
    for (const Entry& entry : m_entries)
        if ((hostOrder & entry.mask) == entry.address)
            return TRUE;
    return FALSE;
}

namespace {

// Room for the longest text a setting may hold, its NUL included.
constexpr DWORD kTextBytes = 4000;

CString TypeName(DWORD type)
{
    switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: {
        CString text;
        text.Format("type %u", (unsigned)type);
        return text;
    }
    }
}

CString Invalid(LPCTSTR name, LPCTSTR cause)
{
    CString text;
    text.Format("Invalid setting %s (%s)", name, cause);
    return text;
}

// FALSE with the reason when the value is there and is no text; a missing
// value leaves the text alone.
BOOL ReadText(CRegistry& key, LPCTSTR name, CString& text, CString& error)
{
    DWORD type = REG_NONE;
    // One zeroed byte more than the size passed on, so the text ends in a NUL even if the stored
    // value has none.
    char buffer[kTextBytes + 1] = {};
    DWORD size = kTextBytes;
    if (!key.QueryValue(name, &type, buffer, &size)) {
        if (key.GetLastError() == ERROR_FILE_NOT_FOUND)
            return TRUE;
        CString cause;
        if (key.GetLastError() == ERROR_MORE_DATA)
            cause.Format("the value is longer than %u bytes", (unsigned)(kTextBytes - 1));
        else
            cause.Format("the value cannot be read: %s", (LPCTSTR)key.GetLastErrorText());
        error = Invalid(name, cause);
        return FALSE;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        error = Invalid(name, "the value is stored as " + TypeName(type) + ", not as text");
        return FALSE;
    }
    text = buffer;  // up to its first NUL
    return TRUE;
}

BOOL ReadNumber(CRegistry& key, LPCTSTR name, DWORD& number, CString& error)
{
    DWORD type = REG_NONE;
    // Eight bytes let a REG_QWORD be read and then refused below by its type name.
    BYTE buffer[8] = {};
    DWORD size = sizeof(buffer);
    if (!key.QueryValue(name, &type, buffer, &size)) {
        if (key.GetLastError() == ERROR_FILE_NOT_FOUND)
            return TRUE;
        error = Invalid(name, "the value cannot be read: " + key.GetLastErrorText());
        return FALSE;
    }
    if (type != REG_DWORD || size != sizeof(DWORD)) {
        error = Invalid(name, "the value is stored as " + TypeName(type) + ", not as REG_DWORD");
        return FALSE;
    }
    std::memcpy(&number, buffer, sizeof(DWORD));
    return TRUE;
}

} // namespace

BOOL DaemonSettings::Read(CString& error)
{
    CRegistry key(HKEY_LOCAL_MACHINE, QUORVANED_SETTINGS_KEY, NULL, KEY_READ);
    if (!key.Open()) {
        // A site without the key runs on the defaults; any other failure to open is reported.
        if (key.GetLastError() == ERROR_FILE_NOT_FOUND)
            return TRUE;
        error.Format("Unable to read the settings under HKLM\\%s (%s)", QUORVANED_SETTINGS_KEY,
                     (LPCTSTR)key.GetLastErrorText());
        return FALSE;
    }
    // Read into a local first, so that a blank value keeps the default address.
    CString value;
    if (!ReadText(key, "ListenAddress", value, error))
        return FALSE;
    if (!value.Trim().IsEmpty())
        listenAddress = value.Trim();
    // Evaluated left to right up to the first failure; fields read before it keep their new
    // values.
    return ReadText(key, "AllowedClients", allowedClients, error) &&
           ReadText(key, "AllowedPrinters", allowedPrinters, error) &&
           ReadNumber(key, "MaxConnections", maxConnections, error) &&
           ReadNumber(key, "IdleTimeout", idleTimeout, error);
}
