#include "LogXmlAttr.h"

CString CLogXmlAttr::GetXml(const CLogXmlWriteOptions* options) const
{
    const TCHAR quote = options ? options->quote : '"';
    CString xml = m_name;
    xml += '=';
    xml += quote;
    if (options && options->encodeEntities && options->entityTable)
        xml += options->entityTable->Encode(m_value);
    else
        xml += m_value;
    xml += quote;
    xml += ' ';
    return xml;
}
