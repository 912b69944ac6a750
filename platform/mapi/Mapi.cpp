// Stands in for the Simple MAPI library of a desktop mail client: messages are
// delivered as .eml files into the user's outbox folder instead of a mail
// store, and sessions are numbers that no mail store stands behind.
#include "platform/mapi/Mapi.h"

#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Time.h"

namespace {

// Starts at 1 because MAPILogoff takes 0 for no session. It is also the upper bound of the numbers
// handed out so far.
std::atomic<ULONG> g_nextSession{1};
// Tells apart the files this process writes within one second.
std::atomic<unsigned> g_nextMessage{1};

// recipClass is used as an index by BuildMessage, so it must lie between MAPI_TO and MAPI_BCC;
// MAPISendMail checks that before it makes one.
struct Recipient {
    ULONG recipClass;
    std::string name;
    std::string address;
};

// The bytes are the file's raw content, zero bytes included, and are encoded only when the message
// is built.
struct Attachment {
    std::string fileName;
    std::string bytes;
};

// Optional MAPI strings may be null, which std::string does not accept; here null and empty become
// the same.
std::string Text(LPCSTR text)
{
    return text ? text : "";
}

// Header values keep to one line whatever the caller gave.
std::string OneLine(std::string text)
{
    // Each CR and LF is replaced on its own, so CRLF becomes two spaces. Left in, a line break in
    // a subject or name would end the header and begin another.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// Three bytes become four characters of six bits each, and a short last group is padded. "Pi" is
// 0x50 0x69, so v is 0x506900, the indexes are 20, 6 and 36, and the result is "UGk=".
std::string Base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast through unsigned char matters where char is signed: a byte from 0x80 up would
        // otherwise extend its sign over the other bits of v.
        unsigned v = (unsigned)(unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= (unsigned)(unsigned char)bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            v |= (unsigned)(unsigned char)bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// MIME limits encoded lines to 76 characters. 100 bytes encode to 136 characters, giving lines of
// 76 and 60. Each line ends in CRLF, so a boundary can follow directly; empty input gives no line.
std::string Base64Lines(const std::string& bytes)
{
    std::string encoded = Base64(bytes);
    std::string lines;
    for (size_t i = 0; i < encoded.size(); i += 76)
        lines += encoded.substr(i, 76) + "\r\n";
    return lines;
}

bool IsAscii(const std::string& text)
{
    for (char c : text)
        if ((unsigned char)c >= 0x80)
            return false;
    return true;
}

// ASCII text goes in as it is; other text becomes a base64 encoded word labelled UTF-8, and its
// bytes are not converted. The two bytes C3 A9 give "=?utf-8?B?w6k=?=".
std::string HeaderText(const std::string& text)
{
    return IsAscii(text) ? OneLine(text) : "=?utf-8?B?" + Base64(OneLine(text)) + "?=";
}

// Inside a quoted string a quote or backslash needs a backslash before it, or the string would end
// early or lose a character.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : OneLine(text)) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A name that is missing or merely repeats the address is left out. A name beyond ASCII is not put
// in quotes, because mail readers do not decode an encoded word inside a quoted string.
std::string Mailbox(const std::string& name, const std::string& address)
{
    if (name.empty() || name == address)
        return OneLine(address);
    return (IsAscii(name) ? Quoted(name) : HeaderText(name)) + " <" + OneLine(address) + ">";
}

// The day and month names come from fixed tables, as a mail date has English names whatever the
// user's locale.
std::string DateText()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME now{};
    GetLocalTime(&now);
    TIME_ZONE_INFORMATION zone{};
    LONG east = -(zone.Bias + (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0));
    // The sign is printed separately, so hours and minutes are taken from the absolute value: -210
    // gives 210, then 3 and 30, printed as "-0330".
    LONG minutes = east < 0 ? -east : east;
    char text[64];
    // wMonth counts from 1, so January gives (1 + 11) % 12 = 0. The remainders also keep both
    // table indexes in range for a zeroed or odd time.
    snprintf(text, sizeof(text), "%s, %02u %s %04u %02u:%02u:%02u %c%02d%02d", kDays[now.wDayOfWeek % 7],
             now.wDay, kMonths[(now.wMonth + 11) % 12], now.wYear, now.wHour, now.wMinute, now.wSecond,
             east < 0 ? '-' : '+', (int)(minutes / 60), (int)(minutes % 60));
    return text;
}

// An unset variable and one too long for the buffer both give an empty string. For the latter
// GetEnvironmentVariableA returns the size it needs, which is at least sizeof(value).
std::string Environment(const char* name)
{
    char value[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

// The address a recipient stands for: its address (an "SMTP:" prefix is the
// address type), else its name when that is an address.
bool Resolve(const MapiRecipDesc& desc, std::string& address)
{
    address = Text(desc.lpszAddress);
    if (address.size() > 5 && ::strncasecmp(address.c_str(), "SMTP:", 5) == 0)
        address.erase(0, 5);
    // A name without "@" is not looked up anywhere, so the recipient counts as unknown. When the
    // name serves as the address the two are equal, and Mailbox writes it once.
    if (address.empty() && Text(desc.lpszName).find('@') != std::string::npos)
        address = Text(desc.lpszName);
    return !address.empty();
}

// Reads the whole file into memory. A file that does not exist is reported apart from one that
// exists but cannot be opened or read.
ULONG ReadAttachment(const MapiFileDesc& desc, Attachment& attachment)
{
    std::string path = Text(desc.lpszPathName);
    if (path.empty())
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? MAPI_E_ATTACHMENT_NOT_FOUND
                                                                                : MAPI_E_ATTACHMENT_OPEN_FAILURE;
    }
    char buffer[65536];
    DWORD read = 0;
    BOOL ok = TRUE;
    // ReadFile succeeds with zero bytes at the end of the file, so the loop ends there as well as
    // on an error; ok tells the two apart after the handle is closed.
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) && read > 0)
        attachment.bytes.append(buffer, read);
    CloseHandle(file);
    if (!ok)
        return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    attachment.fileName = Text(desc.lpszFileName);
    // Without a name from the caller the last part of the path serves, after either kind of slash:
    // "C:\docs\a.pdf" gives "a.pdf".
    if (attachment.fileName.empty()) {
        size_t cut = path.find_last_of("\\/");
        attachment.fileName = cut == std::string::npos ? path : path.substr(cut + 1);
    }
    return SUCCESS_SUCCESS;
}

// Puts together the headers and the body. The boundary is used only when there are attachments,
// and it must not occur in any part.
std::string BuildMessage(const MapiMessage& message, const std::vector<Recipient>& recipients,
                         const std::vector<Attachment>& attachments, const std::string& boundary)
{
    std::string from;
    if (message.lpOriginator && (message.lpOriginator->lpszAddress || message.lpOriginator->lpszName))
        from = Mailbox(Text(message.lpOriginator->lpszName), Text(message.lpOriginator->lpszAddress));
    else
        from = Mailbox(QvAccountName(), QvAccountName() + "@" + QvComputerName());
    // Indexed by recipient class from MAPI_TO = 1 to MAPI_BCC = 3; slot 0 stays empty. Recipients
    // of one class are joined on one line in the caller's order.
    std::string lists[4];
    for (const Recipient& r : recipients) {
        std::string& list = lists[r.recipClass];
        list += (list.empty() ? "" : ", ") + Mailbox(r.name, r.address);
    }
    std::string eml = "From: " + from + "\r\n";
    // An outbox message keeps its blind copies; the mail client drops that
    // line when it sends.
    static const char* const kListHeaders[] = {nullptr, "To", "Cc", "Bcc"};
    for (int c = MAPI_TO; c <= MAPI_BCC; ++c)
        if (!lists[c].empty())
            eml += std::string(kListHeaders[c]) + ": " + lists[c] + "\r\n";
    eml += "Subject: " + HeaderText(Text(message.lpszSubject)) + "\r\n";
    eml += "Date: " + DateText() + "\r\n";
    eml += "MIME-Version: 1.0\r\n";
    // This part begins with its own Content-Type lines. Without attachments they simply continue
    // the message's headers; with attachments the same text goes behind the first boundary.
    std::string textPart = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                           + Base64Lines(Text(message.lpszNoteText));
    if (attachments.empty())
        return eml + textPart;
    eml += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    eml += "--" + boundary + "\r\n" + textPart;
    for (const Attachment& a : attachments) {
        eml += "--" + boundary + "\r\n";
        eml += "Content-Type: application/octet-stream; name=" + Quoted(a.fileName) + "\r\n";
        eml += "Content-Transfer-Encoding: base64\r\n";
        eml += "Content-Disposition: attachment; filename=" + Quoted(a.fileName) + "\r\n\r\n";
        eml += Base64Lines(a.bytes);
    }
    // The two dashes after the boundary mark the end of the last part.
    return eml + "--" + boundary + "--\r\n";
}

// WriteFile may take fewer bytes than asked, so the rest is offered again. A success that wrote
// nothing counts as failure, or the loop might never end.
bool WriteAll(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, (DWORD)(bytes.size() - done), &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Written under a temporary name and renamed, so a reader of the outbox never
// meets half a message.
ULONG Deliver(const std::string& eml)
{
    std::string profile = Environment("USERPROFILE");
    if (profile.empty())
        return MAPI_E_FAILURE;
    std::string outbox = profile + "\\Mail";
    // CreateDirectoryA makes one level at a time, so Mail comes before Outbox. The results are
    // ignored since the folders normally exist already; if one cannot be made, creating the file
    // below fails.
    CreateDirectoryA(outbox.c_str(), nullptr);
    outbox += "\\Outbox";
    CreateDirectoryA(outbox.c_str(), nullptr);

    SYSTEMTIME now{};
    GetSystemTime(&now);
    char stem[96];
    // The UTC time, process id and message counter together keep names apart between messages of
    // the same second and between processes.
    snprintf(stem, sizeof(stem), "%04u%02u%02u%02u%02u%02u-%d-%u", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond, (int)::getpid(), g_nextMessage.fetch_add(1));
    std::string temporary = outbox + "\\" + stem + ".tmp";
    // CREATE_NEW refuses a name already present instead of overwriting it.
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_DISK_FULL ? MAPI_E_DISK_FULL : MAPI_E_FAILURE;
    bool written = WriteAll(file, eml);
    DWORD error = GetLastError();
    CloseHandle(file);
    // The move is tried only after a complete write, and after the handle is closed because the
    // file was opened without sharing. If either step fails, the temporary file is deleted.
    if (!written || !MoveFileA(temporary.c_str(), (outbox + "\\" + stem + ".eml").c_str())) {
        DeleteFileA(temporary.c_str());
        return written && error != ERROR_DISK_FULL ? MAPI_E_FAILURE : MAPI_E_DISK_FULL;
    }
    return SUCCESS_SUCCESS;
}

} // namespace

// Profile, password and flags are ignored: every call with a place for the result gets a new
// number.
extern "C" ULONG FAR PASCAL MAPILogon(ULONG_PTR ulUIParam, LPSTR lpszProfileName, LPSTR lpszPassword, FLAGS flFlags,
                                      ULONG ulReserved, LPLHANDLE lplhSession)
{
    if (!lplhSession)
        return MAPI_E_FAILURE;
    *lplhSession = g_nextSession.fetch_add(1);
    return SUCCESS_SUCCESS;
}

// Only the range is checked, and nothing is released: after three logons the next number is 4, so
// 1 to 3 are accepted, even repeatedly, and 4 is not.
extern "C" ULONG FAR PASCAL MAPILogoff(LHANDLE lhSession, ULONG_PTR ulUIParam, FLAGS flFlags, ULONG ulReserved)
{
    return lhSession == 0 || lhSession >= g_nextSession.load() ? MAPI_E_INVALID_SESSION : SUCCESS_SUCCESS;
}

// Recipients, attachments and the user's consent are all settled before Deliver, so a refusal up
// to then leaves nothing in the outbox. lhSession is not looked at; 0 will do.
extern "C" ULONG FAR PASCAL MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, lpMapiMessage lpMessage,
                                         FLAGS flFlags, ULONG ulReserved)
{
    if (!lpMessage)
        return MAPI_E_FAILURE;
    // A count without its array is refused here, since the loops below index the arrays by these
    // counts.
    if ((lpMessage->nRecipCount > 0 && !lpMessage->lpRecips) || (lpMessage->nFileCount > 0 && !lpMessage->lpFiles))
        return MAPI_E_INVALID_MESSAGE;

    std::vector<Recipient> recipients;
    for (ULONG i = 0; i < lpMessage->nRecipCount; ++i) {
        const MapiRecipDesc& desc = lpMessage->lpRecips[i];
        if (desc.ulRecipClass < MAPI_TO || desc.ulRecipClass > MAPI_BCC)
            return MAPI_E_BAD_RECIPTYPE;
        Recipient recipient{desc.ulRecipClass, Text(desc.lpszName), {}};
        if (!Resolve(desc, recipient.address))
            return MAPI_E_UNKNOWN_RECIPIENT;
        recipients.push_back(recipient);
    }
    // Sized in advance, so that ReadAttachment fills each entry in place. The first file that
    // fails ends the whole send.
    std::vector<Attachment> attachments(lpMessage->nFileCount);
    for (ULONG i = 0; i < lpMessage->nFileCount; ++i)
        if (ULONG result = ReadAttachment(lpMessage->lpFiles[i], attachments[i]); result != SUCCESS_SUCCESS)
            return result;

    // The dialog shows the resolved addresses, subject and attachment names for confirmation, with
    // ulUIParam as its owner window. Without it, at least one recipient is required.
    if (flFlags & MAPI_DIALOG) {
        std::string summary = "To: ";
        for (const Recipient& r : recipients)
            summary += r.address + "; ";
        summary += "\nSubject: " + Text(lpMessage->lpszSubject);
        for (const Attachment& a : attachments)
            summary += "\nAttachment: " + a.fileName;
        if (MessageBoxA((HWND)ulUIParam, summary.c_str(), "New Message", MB_OKCANCEL | MB_DEFBUTTON1) != IDOK)
            return MAPI_USER_ABORT;
    } else if (recipients.empty()) {
        return MAPI_E_INVALID_RECIPS;
    }
    char boundary[48];
    // The underscore is not in the base64 alphabet, so the boundary cannot occur in an encoded
    // part. The counter is only read here; Deliver advances it.
    snprintf(boundary, sizeof(boundary), "=_QvMapi_%d_%u", (int)::getpid(), g_nextMessage.load());
    return Deliver(BuildMessage(*lpMessage, recipients, attachments, boundary));
}
