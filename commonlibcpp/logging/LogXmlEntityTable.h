#pragma once
// The entity references that the logging configuration's XML reader decodes
// and its writer encodes: one table of characters and their reference texts.
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// One character and its reference, 16 bytes as the table's entries always were.
struct LogXmlEntity {
    TCHAR character;
    TCHAR reference[11];
    LONG length;
};
static_assert(sizeof(LogXmlEntity) == 16, "entity entries are 16 bytes");

class CLogXmlEntityTable
{
public:
    CLogXmlEntityTable(const LogXmlEntity* entries, int count);

    // The five predefined references of XML, in the order they are tried.
    static const CLogXmlEntityTable& Default();

    CString Decode(LPCTSTR text) const;
    CString Encode(LPCTSTR text) const;
    // Both write at most size - 1 characters and a NUL (nothing when size is
    // 0) and give the number of characters written; a reference that does
    // not fit whole is left out.
    int DecodeInto(LPCTSTR text, LPTSTR buffer, int size) const;
    int EncodeInto(LPCTSTR text, LPTSTR buffer, int size) const;

    const LogXmlEntity* FindByChar(TCHAR character) const;
    // The entry whose reference text begins at text.
    const LogXmlEntity* FindByRef(LPCTSTR text) const;
    int CountEncodable(LPCTSTR text) const;

private:
    std::vector<LogXmlEntity> m_entries;
};

CString XmlDecodeEntities(LPCTSTR text);
CString XmlEncodeEntities(LPCTSTR text);
