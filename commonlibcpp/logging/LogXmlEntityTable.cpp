#include "LogXmlEntityTable.h"

#include <cstring>

namespace {

const LogXmlEntity kDefaultEntities[] = {
    {'&', "&amp;", 5},
    {'"', "&quot;", 6},
    {'\'', "&apos;", 6},
    {'<', "&lt;", 4},
    {'>', "&gt;", 4},
};

} // namespace

CLogXmlEntityTable::CLogXmlEntityTable(const LogXmlEntity* entries, int count)
    : m_entries(entries, entries + count)
{
}

const CLogXmlEntityTable& CLogXmlEntityTable::Default()
{
    static const CLogXmlEntityTable table(kDefaultEntities, (int)(sizeof(kDefaultEntities) / sizeof(kDefaultEntities[0])));
    return table;
}

const LogXmlEntity* CLogXmlEntityTable::FindByChar(TCHAR character) const
{
    for (const LogXmlEntity& entry : m_entries)
        if (entry.character == character)
            return &entry;
    return nullptr;
}

const LogXmlEntity* CLogXmlEntityTable::FindByRef(LPCTSTR text) const
{
    if (!text)
        return nullptr;
    for (const LogXmlEntity& entry : m_entries)
        if (entry.length > 0 && std::strncmp(text, entry.reference, (size_t)entry.length) == 0)
            return &entry;
    return nullptr;
}

int CLogXmlEntityTable::CountEncodable(LPCTSTR text) const
{
    int count = 0;
    for (LPCTSTR p = text; p && *p; ++p)
        if (FindByChar(*p))
            ++count;
    return count;
}

CString CLogXmlEntityTable::Decode(LPCTSTR text) const
{
    CString result;
    for (LPCTSTR p = text; p && *p;) {
        if (const LogXmlEntity* entry = FindByRef(p)) {
            result += entry->character;
            p += entry->length;
        } else {
            result += *p++;
        }
    }
    return result;
}

CString CLogXmlEntityTable::Encode(LPCTSTR text) const
{
    CString result;
    for (LPCTSTR p = text; p && *p; ++p) {
        if (const LogXmlEntity* entry = FindByChar(*p))
            result += entry->reference;
        else
            result += *p;
    }
    return result;
}

int CLogXmlEntityTable::DecodeInto(LPCTSTR text, LPTSTR buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    int written = 0;
    for (LPCTSTR p = text; p && *p && written < size - 1;) {
        if (const LogXmlEntity* entry = FindByRef(p)) {
            buffer[written++] = entry->character;
            p += entry->length;
        } else {
            buffer[written++] = *p++;
        }
    }
    buffer[written] = '\0';
    return written;
}

int CLogXmlEntityTable::EncodeInto(LPCTSTR text, LPTSTR buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    int written = 0;
    for (LPCTSTR p = text; p && *p; ++p) {
        const LogXmlEntity* entry = FindByChar(*p);
        const int length = entry ? (int)entry->length : 1;
        if (written + length > size - 1)
            break;
        if (entry)
            std::memcpy(buffer + written, entry->reference, (size_t)length);
        else
            buffer[written] = *p;
        written += length;
    }
    buffer[written] = '\0';
    return written;
}

CString XmlDecodeEntities(LPCTSTR text)
{
    return CLogXmlEntityTable::Default().Decode(text);
}

CString XmlEncodeEntities(LPCTSTR text)
{
    return CLogXmlEntityTable::Default().Encode(text);
}
