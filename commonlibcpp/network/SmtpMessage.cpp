/*
 * Builds the text of a mail from its addresses, subject, body and attachment names. SetBody
 * encodes the body at the time it is set, while BuildHeader encodes the header values and takes
 * the current time on each call. CheckHeaderValues looks at the raw values and has to pass before
 * BuildHeader is used, because the encoding may fold a value with line breaks of its own.
 * IsPlainAscii decides whether a subject or display name needs encoding and which charset the body
 * is given.
 */
#include "SmtpMessage.h"

#include "foundation/Base64.h"
#include "platform/win32/LastError.h"

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Text lines of RFC 2045 may hold 76 characters; one is kept for the "=" of a
// soft line break.
const int kQuotedLineLength = 75;

// Bytes of UTF-8 text per encoded word, so that a word stays within 75
// characters; a word never ends inside a character.
const int kWordBytes = 42;

bool HasLineBreak(const CString& text)
{
    return text.FindOneOf("\r\n") >= 0;
}

CString JoinAddresses(const CArray<CSMTPAddress>& list)
{
    CString text;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        if (i > 0)
            text += ",";
        text += list[i].FormatForHeader();
    }
    return text;
}

CString WithCrLf(const CString& text)
{
    CString lines;
    lines.Preallocate(text.GetLength() + text.GetLength() / 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        TCHAR c = text[i];
        // A CR takes a following LF with it, so a CR LF pair is not doubled; a lone CR or LF
        // becomes a full pair.
        if (c == '\r') {
            lines += "\r\n";
            if (i + 1 < text.GetLength() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    return lines;
}

CString QuotedPrintable(const CString& lines)
{
    static const char kHex[] = "0123456789ABCDEF";
    CString out;
    out.Preallocate(lines.GetLength() + lines.GetLength() / 8);
    int start = 0;
    while (start <= lines.GetLength()) {
        int end = lines.Find("\r\n", start);
        if (end < 0)
            end = lines.GetLength();
        int column = 0;
        for (int i = start; i < end; ++i) {
            BYTE b = (BYTE)lines[i];
            // White space at a line end would be lost on the way.
            bool literal = (b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && i + 1 < end);
            int width = literal ? 1 : 3;
            // An escape is never divided by a soft break: after 72 columns its three characters
            // still fit into 75, after 73 the line is broken first. An equals sign in the text is
            // itself escaped, as "=3D".
            if (column + width > kQuotedLineLength) {
                out += "=\r\n";
                column = 0;
            }
            if (literal) {
                out += (TCHAR)b;
            } else {
                out += '=';
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            column += width;
        }
        if (end == lines.GetLength())
            break;
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

} // namespace

CSMTPMessage::CSMTPMessage() : m_sXMailer("CSMTPConnection v1.3") {}

INT_PTR CSMTPMessage::AddRecipient(const CSMTPAddress& address, int list)
{
    if (list < TO || list > BCC)
        return -1;
    return m_recipients[list].Add(address);
}

// Splits at commas and semicolons: "Ann <a>; b" gives the address a with the name Ann, then b
// without a name. Items without an address are skipped. When "<" has no ">" in its item, or the
// first one stands before it, the call fails, but recipients already taken from the text stay in
// the list.
BOOL CSMTPMessage::AddRecipientList(LPCTSTR text, int list)
{
    CString all(text);
    int start = 0;
    while (start <= all.GetLength()) {
        int end = start;
        while (end < all.GetLength() && all[end] != ',' && all[end] != ';')
            ++end;
        CString item = all.Mid(start, end - start);
        start = end + 1;

        CString name;
        CString address;
        int open = item.Find('<');
        if (open >= 0) {
            int close = item.Find('>');
            if (close < open) {
                SetLastError(ERROR_INVALID_DATA);
                return FALSE;
            }
            name = item.Left(open);
            address = item.Mid(open + 1, close - open - 1);
        } else {
            address = item;
        }
        name.Trim();
        address.Trim();
        if (!address.IsEmpty())
            AddRecipient(CSMTPAddress(name, address), list);
    }
    return TRUE;
}

INT_PTR CSMTPMessage::GetRecipientCount(int list) const
{
    return list < TO || list > BCC ? 0 : m_recipients[list].GetSize();
}

// A wrong list gives an empty address, but the index goes to the array unchecked and must be below
// GetRecipientCount.
CSMTPAddress CSMTPMessage::GetRecipientAt(INT_PTR index, int list) const
{
    return list < TO || list > BCC ? CSMTPAddress() : m_recipients[list].GetAt(index);
}

void CSMTPMessage::RemoveRecipientAt(INT_PTR index, int list)
{
    if (list >= TO && list <= BCC)
        m_recipients[list].RemoveAt(index);
}

// The message keeps the pointer and reads through it when the mail is checked and sent, so the
// attachment must exist until then.
INT_PTR CSMTPMessage::AddAttachment(CSMTPAttachment* attachment)
{
    return m_attachments.Add(attachment);
}

CSMTPAttachment* CSMTPMessage::GetAttachmentAt(INT_PTR index) const
{
    return m_attachments.GetAt(index);
}

INT_PTR CSMTPMessage::GetAttachmentCount() const
{
    return m_attachments.GetSize();
}

void CSMTPMessage::RemoveAttachmentAt(INT_PTR index)
{
    m_attachments.RemoveAt(index);
}

void CSMTPMessage::SetBody(const CString& text)
{
    m_bodyIsAscii = IsPlainAscii(text);
    // The order matters. QuotedPrintable recognises only CR LF as a line end and would escape a
    // lone LF. Dots come last, because a soft line break can put one at the start of a new line.
    m_body = QuotedPrintable(WithCrLf(text));
    StuffDots(m_body);
}

void CSMTPMessage::StuffDots(CString& text)
{
    // The first line has no line feed before it, so the Replace below would miss its dot. Doubling
    // keeps a line of a single dot from ending the mail data; the receiving server removes the
    // added dot.
    if (text.GetLength() > 0 && text[0] == '.')
        text.Insert(0, '.');
    text.Replace("\n.", "\n..");
}

BOOL CSMTPMessage::IsPlainAscii(const CString& text)
{
    // Without the cast a signed character would be negative and never reach 0x80. An empty text
    // counts as plain.
    for (int i = 0; i < text.GetLength(); ++i)
        if ((BYTE)text[i] >= 0x80)
            return FALSE;
    return TRUE;
}

CString CSMTPMessage::EncodeHeaderWords(const CString& text)
{
    CString words;
    int start = 0;
    while (start < text.GetLength()) {
        // A full word is 42 bytes, thus 56 Base64 characters and 12 around them, 68 in all. If
        // byte 42 of the text continues a character that began at 41, the first word ends before
        // 41 and the next starts there. Backing off stops at one byte, so the loop advances even
        // on a text of continuation bytes.
        int end = start + kWordBytes < text.GetLength() ? start + kWordBytes : text.GetLength();
        // Back off over continuation bytes to the start of a character.
        while (end < text.GetLength() && end > start + 1 && ((BYTE)text[end] & 0xC0) == 0x80)
            --end;
        char encoded[4 * ((kWordBytes + 2) / 3) + 1];
        Base64Encode((const BYTE*)text.GetString() + start, end - start, encoded);
        // A line break and a blank fold the header; readers drop such white space between
        // neighbouring encoded words, so the text joins up again.
        if (!words.IsEmpty())
            words += "\r\n ";
        words.AppendFormat("=?utf-8?B?%s?=", encoded);
        start = end;
    }
    return words;
}

CString CSMTPMessage::Quote(const CString& text)
{
    CString quoted("\"");
    for (int i = 0; i < text.GetLength(); ++i) {
        // Both characters have a meaning inside a quoted string: a"b becomes "a\"b".
        if (text[i] == '"' || text[i] == '\\')
            quoted += '\\';
        quoted += text[i];
    }
    quoted += "\"";
    return quoted;
}

CString CSMTPMessage::FormatZone(LONG bias)
{
    // Bias counts minutes west of UTC; the header counts east.
    LONG east = -bias;
    CString zone;
    // The sign is written apart from the digits, since dividing a negative number would put a
    // minus into both fields. A bias of -330 gives +0530, one of 300 gives -0500.
    zone.Format("%c%.2d%.2d", east < 0 ? '-' : '+', (int)((east < 0 ? -east : east) / 60),
                (int)((east < 0 ? -east : east) % 60));
    return zone;
}

CString CSMTPMessage::FormatDate(const SYSTEMTIME& local, LONG bias)
{
    CString date;
    // Months count from 1: January gives 12 % 12 = 0 and December 23 % 12 = 11. The remainders
    // also keep values out of range inside the tables.
    date.Format("%s, %.2u %s %.4u %.2u:%.2u:%.2u %s", kDays[local.wDayOfWeek % 7], local.wDay,
                kMonths[(local.wMonth + 11) % 12], local.wYear, local.wHour, local.wMinute, local.wSecond,
                (LPCTSTR)FormatZone(bias));
    return date;
}

// Reports the first line break found and looks no further; recipients and attachments are numbered
// from 1 in the reason. The body is not examined, as line breaks belong there.
BOOL CSMTPMessage::CheckHeaderValues(CString& reason) const
{
    static const char* const kListNames[] = {"To", "Cc", "Bcc"};
    reason.Empty();
    if (HasLineBreak(m_From.m_name) || HasLineBreak(m_From.m_address))
        reason = "line break in the From address";
    else if (HasLineBreak(m_ReplyTo.m_name) || HasLineBreak(m_ReplyTo.m_address))
        reason = "line break in the Reply-To address";
    else if (HasLineBreak(m_sSubject))
        reason = "line break in the subject";
    else if (HasLineBreak(m_sXMailer))
        reason = "line break in the mailer name";
    for (int list = TO; list <= BCC && reason.IsEmpty(); ++list)
        for (INT_PTR i = 0; i < m_recipients[list].GetSize() && reason.IsEmpty(); ++i)
            if (HasLineBreak(m_recipients[list][i].m_name) || HasLineBreak(m_recipients[list][i].m_address))
                reason.Format("line break in %s address %d", kListNames[list], (int)i + 1);
    for (INT_PTR i = 0; i < m_attachments.GetSize() && reason.IsEmpty(); ++i)
        if (HasLineBreak(m_attachments[i]->GetTitle()) || HasLineBreak(m_attachments[i]->GetFileName()))
            reason.Format("line break in the name of attachment %d", (int)i + 1);
    if (reason.IsEmpty())
        return TRUE;
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
}

CString CSMTPMessage::BuildHeader()
{
    TIME_ZONE_INFORMATION zone{};
    DWORD zoneId = GetTimeZoneInformation(&zone);
    // The daylight part is added only while daylight time is in force: -60 and -60 make -120,
    // written as +0200.
    LONG bias = zone.Bias + (zoneId == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString date = FormatDate(now, bias);

    CString subject = IsPlainAscii(m_sSubject) ? m_sSubject : EncodeHeaderWords(m_sSubject);
    CString header;
    // An empty Cc list gets no line at all.
    if (m_recipients[CC].GetSize() > 0)
        header.Format("From: %s\r\nTo: %s\r\nCc: %s\r\nSubject: %s\r\nDate: %s\r\nX-Mailer: %s\r\n",
                      (LPCTSTR)m_From.FormatForHeader(), (LPCTSTR)JoinAddresses(m_recipients[TO]),
                      (LPCTSTR)JoinAddresses(m_recipients[CC]), (LPCTSTR)subject, (LPCTSTR)date,
                      (LPCTSTR)m_sXMailer);
    else
        header.Format("From: %s\r\nTo: %s\r\nSubject: %s\r\nDate: %s\r\nX-Mailer: %s\r\n",
                      (LPCTSTR)m_From.FormatForHeader(), (LPCTSTR)JoinAddresses(m_recipients[TO]),
                      (LPCTSTR)subject, (LPCTSTR)date, (LPCTSTR)m_sXMailer);
    if (!m_ReplyTo.m_address.IsEmpty())
        header.AppendFormat("Reply-To: %s\r\n", (LPCTSTR)m_ReplyTo.FormatForHeader());
    if (m_attachments.GetSize() > 0)
        header += "MIME-Version: 1.0\r\nContent-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n";
    else
        header.AppendFormat("MIME-Version: 1.0\r\nContent-type: text/plain; charset=%s\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n",
                            m_bodyIsAscii ? "US-ASCII" : "UTF-8");
    // The empty line ends the header; SendMessage goes on with the body or the first boundary.
    header += "\r\n";
    return header;
}
