#include "SmtpAddress.h"

#include "SmtpMessage.h"

CString CSMTPAddress::Format() const
{
    CString text;
    if (m_name.IsEmpty())
        text = m_address;
    else
        text.Format("%s <%s>", (LPCTSTR)m_name, (LPCTSTR)m_address);
    return text;
}

CString CSMTPAddress::FormatForHeader() const
{
    if (m_name.IsEmpty())
        return m_address;
    CString name;
    if (!CSMTPMessage::IsPlainAscii(m_name)) {
        name = CSMTPMessage::EncodeHeaderWords(m_name);
    } else if (m_name.FindOneOf("()<>[]:;@\\,.\"") >= 0) {
        // A comma or a dot in a bare name would split or break the address list.
        name = CSMTPMessage::Quote(m_name);
    } else {
        name = m_name;
    }
    CString text;
    text.Format("%s <%s>", (LPCTSTR)name, (LPCTSTR)m_address);
    return text;
}
