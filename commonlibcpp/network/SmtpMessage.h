#pragma once
#include "SmtpAddress.h"
#include "SmtpAttachment.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"

// One plain-text mail with its recipients and attachments, and its header.
class CSMTPMessage
{
public:
    enum RecipientList { TO = 0, CC = 1, BCC = 2 };

    CSMTPMessage();
    virtual ~CSMTPMessage() = default;

    // Index in the list, or -1 for another list number.
    INT_PTR AddRecipient(const CSMTPAddress& address, int list = TO);
    // Items split at "," and ";", each "name <address>" or a bare address;
    // FALSE with ERROR_INVALID_DATA at an item whose "<" has no ">" after it.
    BOOL AddRecipientList(LPCTSTR text, int list = TO);
    INT_PTR GetRecipientCount(int list = TO) const;
    CSMTPAddress GetRecipientAt(INT_PTR index, int list = TO) const;
    void RemoveRecipientAt(INT_PTR index, int list = TO);

    // The caller owns the attachment and keeps it alive until the message is sent.
    INT_PTR AddAttachment(CSMTPAttachment* attachment);
    CSMTPAttachment* GetAttachmentAt(INT_PTR index) const;
    INT_PTR GetAttachmentCount() const;
    void RemoveAttachmentAt(INT_PTR index);

    // Keeps the text as it goes on the wire: lines ended by CR LF, then
    // quoted-printable, then every line-start dot doubled.
    void SetBody(const CString& text);
    const CString& GetBody() const { return m_body; }
    // "us-ascii" for a text of ASCII characters only, else "utf-8".
    LPCTSTR GetCharset() const { return m_bodyIsAscii ? "us-ascii" : "utf-8"; }

    virtual CString BuildHeader();

    // FALSE with ERROR_INVALID_DATA and the reason when an address, a name, a
    // header value or an attachment's name holds a line break, which would
    // let the text write header lines or SMTP commands of its own.
    BOOL CheckHeaderValues(CString& reason) const;

    static void StuffDots(CString& text);
    // The zone of a bias in minutes west of UTC: "+0530" for -330.
    static CString FormatZone(LONG bias);
    // "Tue, 05 Mar 2024 09:07:03 +0100", always with English names.
    static CString FormatDate(const SYSTEMTIME& local, LONG bias);
    static BOOL IsPlainAscii(const CString& text);
    // Encoded words of RFC 2047 for a UTF-8 header text.
    static CString EncodeHeaderWords(const CString& text);
    // The text as a quoted string, so that blanks and punctuation stay in it.
    static CString Quote(const CString& text);

    CSMTPAddress m_From;
    CString m_sSubject;
    CString m_sXMailer;
    CSMTPAddress m_ReplyTo;

private:
    CArray<CSMTPAddress> m_recipients[3];
    CArray<CSMTPAttachment*, CSMTPAttachment*> m_attachments;
    CString m_body;
    BOOL m_bodyIsAscii = TRUE;
};
