/*
 * Turns remote actions on files, directories and programs into request frames, and builds
 * whole-file copies from those requests. Texts are checked and made into NUL-terminated bytes,
 * WithOptions puts two 64-bit options where the protocol version wants them, and AckRequest or
 * DataRequest sends the frame and waits for the answer; FileWrite alone sends without waiting.
 * Requests share the connection's options, prefix buffer and error text, so one must finish before
 * the next is built. A remote file must be opened first, because later calls name it by the ident
 * from that reply.
 */
#include "network/SockZClient.h"

#include <string.h>

#include <algorithm>
#include <atomic>

#include "foundation/ErrorText.h"
#include "foundation/FileEx.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"


namespace {

// Creation, last access and last write times travel as three records of 16 bytes, so the block is
// 3 * 16 = 48 bytes.
const int kTimeBlockSize = 3 * (int)sizeof(SYSTEMTIME);
static_assert(sizeof(SYSTEMTIME) == 16, "a time record has eight 16-bit fields");

// Shared by all clients in the process. fetch_add hands concurrent GetFile calls different
// numbers, so two threads copying to the same local path do not write to one temporary file.
std::atomic<DWORD> g_temporaryCounter{0};

// Adds the characters and one closing NUL as raw bytes, so "ab" becomes three bytes. The end of
// the copy comes from GetLength, not from a search for NUL, so callers must refuse a text with a
// NUL inside before they come here.
void AppendText(std::vector<BYTE>& payload, const CString& text)
{
    payload.insert(payload.end(), (LPCTSTR)text, (LPCTSTR)text + text.GetLength());
    payload.push_back(0);
}

// Numbers travel as decimal digits inside the joined text. The parameter widens DWORD and WORD
// values to the 64 bits that %llu reads.
CString Decimal(ULONGLONG value)
{
    CString text;
    text.Format("%llu", (unsigned long long)value);
    return text;
}

// A file of the copy, closed on every way out; read and write failures of the
// file class come back as FALSE.
class LocalFile
{
public:
    // Abort closes without throwing, which makes it fit for a destructor, and it may follow a
    // Close that has already succeeded.
    ~LocalFile() { m_file.Abort(); }
    CFileEx& File() { return m_file; }
    // count is set only when the read succeeds. TRUE with a count of 0 means the end of the file,
    // which is how PutFile leaves its loop.
    BOOL Read(void* buffer, DWORD size, DWORD& count)
    {
        try {
            count = m_file.Read(buffer, size);
            return TRUE;
        } catch (CFileException* error) {
            // MFC throws file exceptions by pointer, and whoever catches one must free it with
            // Delete.
            error->Delete();
            return FALSE;
        }
    }
    BOOL Write(const void* data, DWORD size)
    {
        try {
            m_file.Write(data, size);
            return TRUE;
        } catch (CFileException* error) {
            error->Delete();
            return FALSE;
        }
    }
    // Reports a failure that the destructor would swallow. GetFile needs this answer before it
    // lets the temporary file replace the local one.
    BOOL Close()
    {
        try {
            m_file.Close();
            return TRUE;
        } catch (CFileException* error) {
            error->Delete();
            m_file.Abort();
            return FALSE;
        }
    }

private:
    CFileEx m_file;
};

} // namespace

BOOL CSockZClient::Connect(LPCTSTR host, LPCTSTR port, const CProxyParameters* proxy)
{
    QV_LOG(Log(), LogLevelInfo, "Trying to connect to %s:%s...", host, port);
    CSockAddressList list(host);
    CSockPort sockPort(port, "tcp");
    QV_LOG(Log(), LogLevelDebug,
           "Trying to connect to '%s:%u'...", (LPCTSTR)list.FormatAddress(), (unsigned)sockPort.GetPort());
    // The id goes into the debug lines of later requests, so that the log can tell connections
    // apart.
    SetConnectionId(TakeConnectionId());
    // The base class is named because this class's own Connect hides the inherited ones; an
    // unqualified call would not find the overload that takes an address list.
    return CSock::Connect(list, sockPort, proxy);
}

BOOL CSockZClient::MakePath(const CString& path, Payload& payload)
{
    // '|' separates the fields of joined requests and NUL ends the text, so neither can stand
    // inside a path.
    if (path.Find('|') >= 0 || path.Find('\0') >= 0) {
        SetErrorText("request field holds '|' or NUL");
        return FALSE;
    }
    // The limit does not count the closing NUL: a path of 260 characters passes and makes a
    // payload of 261 bytes. A refused path leaves payload as it was.
    if (path.GetLength() > MaxPathLength) {
        CString text;
        text.Format("path too long (%d > %d characters)", path.GetLength(), MaxPathLength);
        SetErrorText(text);
        return FALSE;
    }
    payload.clear();
    AppendText(payload, path);
    return TRUE;
}

// Joins the fields in the order given, with '|' between them and one NUL at the end. Each field is
// checked before it is added, since a '|' inside one would shift the fields after it.
BOOL CSockZClient::MakeJoined(std::initializer_list<CString> parts, int limit, Payload& payload)
{
    CString joined;
    for (const CString& part : parts) {
        if (part.Find('|') >= 0 || part.Find('\0') >= 0) {
            SetErrorText("request field holds '|' or NUL");
            return FALSE;
        }
        // Comparing addresses finds the first field even when it is empty, so an empty field keeps
        // its place: {"", "b"} becomes "|b" and {"a", "", "0"} becomes "a||0".
        if (!joined.IsEmpty() || &part != parts.begin())
            joined += '|';
        joined += part;
    }
    // The separators count towards the limit, the closing NUL does not. Two fields of 270
    // characters make 541 with their '|' and are refused at a limit of 540.
    if (joined.GetLength() > limit) {
        CString text;
        text.Format("request text too long (%d > %d characters)", joined.GetLength(), limit);
        SetErrorText(text);
        return FALSE;
    }
    payload.clear();
    AppendText(payload, joined);
    return TRUE;
}

// Returns a view, not a copy: it points either at the caller's bytes or into m_prefixed. The
// caller's bytes must therefore live until the request is sent. A temporary Payload() in the same
// expression does, because temporaries last until the whole expression ends.
CSockZClient::TRequestData CSockZClient::WithOptions(ULONGLONG opt1, ULONGLONG opt2, TRequestData rest, BOOL prefix)
{
    SetOptions(opt1, opt2);
    // With prefix FALSE a version 1 request carries no options at all and its data starts with the
    // text itself.
    if (GetProtocolVersion() >= 2 || !prefix)
        return rest;
    // Sized once for the largest chunk, the buffer is not made again per frame.
    m_prefixed.resize(16 + rest.size);
    // The first option fills bytes 0 to 7, the second bytes 8 to 15, and the data starts at 16, so
    // 100 bytes of data make a request of 116. The resize may move the buffer, so rest must not
    // point into it.
    memcpy(m_prefixed.data(), &opt1, 8);
    memcpy(m_prefixed.data() + 8, &opt2, 8);
    if (rest.size)
        memcpy(m_prefixed.data() + 16, rest.data, rest.size);
    // The vector turns into a TRequestData through its constructor, which takes only pointer and
    // size. The next version 1 request with a prefix overwrites these bytes.
    return m_prefixed;
}

BOOL CSockZClient::SendRequest(int command, TRequestData request, BOOL compress, DWORD* wireSize)
{
    // An empty vector's data() may be any pointer, so a request without data passes a plain NULL.
    return SendFrame(command, request.size ? request.data : NULL, request.size, wireSize, compress, TRUE);
}

BOOL CSockZClient::AckRequest(int command, TRequestData request)
{
    // The wait starts only if the frame went out; otherwise it would run for an acknowledgement
    // that no request had asked for.
    return SendRequest(command, request) && WaitAck(GetReplyTimeout(), 0);
}

// TRUE does not mean that the peer agreed. Its answer is in replyCommand, and callers that care
// must test it, as DirectoryExists, FileOpen and GetFile do.
BOOL CSockZClient::DataRequest(int command, TRequestData request, void* buffer, DWORD maxDatas, DWORD& count,
                               int& replyCommand, DWORD* wireSize)
{
    // Both outputs get a defined value before anything can fail; GetVersionData and
    // GetCapabilitiesData hand this 0 on as the size after a failure.
    count = 0;
    replyCommand = SockzCmdNoCommand;
    if (!SendRequest(command, request))
        return FALSE;
    BOOL closed = FALSE;
    if (!WaitReceive(GetReplyTimeout(), 0, closed))
        return FALSE;
    // The wait can succeed because the connection was closed, so this needs a test of its own
    // before a frame is read.
    if (closed) {
        SetErrorText("connection closed by remote host");
        return FALSE;
    }
    count = RecvFrame(replyCommand, buffer, maxDatas, NULL, wireSize);
    // A completed frame must be cleared away, so that the next request starts receiving its reply
    // from a fresh state.
    if (IsFrameReady())
        InitRecvFrame();
    return TRUE;
}

ULONGLONG CSockZClient::ReplyOption1(const BYTE* data, DWORD count) const
{
    if (GetProtocolVersion() >= 2)
        return GetOption1();
    // Starting from 0 makes a short reply well defined: on little-endian Windows the four bytes 05
    // 00 00 00 give 5, and an empty reply gives 0. Copying bytes also avoids an unaligned read.
    ULONGLONG value = 0;
    memcpy(&value, data, std::min<DWORD>(count, 8));
    return value;
}

BOOL CSockZClient::DirectoryCreate(const CString& path)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Directory create '%s'...", (LPCTSTR)path);
    Payload payload;
    if (!MakePath(path, payload) || !AckRequest(SockzCmdDirectoryCreate, payload))
        return FALSE;
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Directory '%s' created", (LPCTSTR)path);
    return TRUE;
}

BOOL CSockZClient::DirectoryDelete(const CString& path)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Directory delete '%s'...", (LPCTSTR)path);
    Payload payload;
    if (!MakePath(path, payload) || !AckRequest(SockzCmdDirectoryDelete, payload))
        return FALSE;
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Directory '%s' deleted", (LPCTSTR)path);
    return TRUE;
}

BOOL CSockZClient::DirectoryMove(const CString& source, const CString& target)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Directory move '%s' to '%s'...", (LPCTSTR)source,
                (LPCTSTR)target);
    Payload payload;
    return MakeJoined({source, target}, MaxJoinedLength, payload) && AckRequest(SockzCmdDirectoryMove, payload);
}

BOOL CSockZClient::DirectoryExists(const CString& path, int& exists)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Directory exists '%s'...", (LPCTSTR)path);
    Payload payload;
    if (!MakePath(path, payload))
        return FALSE;
    BYTE reply[128];
    DWORD count = 0;
    int command = SockzCmdNoCommand;
    if (!DataRequest(SockzCmdDirectoryExists, WithOptions(0, 0, payload, FALSE), reply, sizeof reply, count, command))
        return FALSE;
    // KO is an expected refusal and returns FALSE with no text set here; other commands are named
    // in the error text. exists is written only on OK.
    if (command != SockzCmdOK) {
        if (command != SockzCmdKO)
            SetErrorText(CString("unexpected reply ") + GetCommandName(command));
        return FALSE;
    }
    // The answer is the low 32 bits of the first option; the upper half is dropped.
    exists = (int)(DWORD)ReplyOption1(reply, count);
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Directory '%s' exists: %d", (LPCTSTR)path, exists);
    return TRUE;
}

BOOL CSockZClient::ExecuteProgram(const CString& program, const CString& directory, DWORD waitForEnd, WORD option)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Executing remote program '%s' in '%s' (wait for end:%d)...",
                (LPCTSTR)program, (LPCTSTR)directory, (int)waitForEnd);
    Payload payload;
    // The four fields keep fixed places, so program "p" with an empty directory, waitForEnd 1 and
    // option 0 is sent as "p||1|0". The acknowledgement is awaited for the usual reply time-out,
    // whatever waitForEnd holds.
    return MakeJoined({program, directory, Decimal(waitForEnd), Decimal(option)}, MaxJoinedLength, payload) &&
           AckRequest(SockzCmdExecuteProgram, payload);
}

BOOL CSockZClient::FileOpen(const CString& path, DWORD flags, ULONGLONG& ident)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Opening remote file '%s' (flags:%08lX)...", (LPCTSTR)path,
                (unsigned long)flags);
    Payload payload;
    // The open mode shares the path's limit. SockZOpenRead is 64, so "|64" leaves 257 characters
    // for the path; SockZOpenCreateWrite is 4097, so "|4097" leaves 255.
    if (!MakeJoined({path, Decimal(flags)}, MaxPathLength, payload))
        return FALSE;
    BYTE reply[1024];
    DWORD count = 0;
    int command = SockzCmdNoCommand;
    if (!DataRequest(SockzCmdFileOpen, WithOptions(0, 0, payload, FALSE), reply, sizeof reply, count, command))
        return FALSE;
    if (command != SockzCmdOK) {
        // The peer's reason follows the room of the options.
        const char* text = (const char*)reply + 16;
        // The text need not end in NUL, so strnlen stops at the bytes received: a reply of 20
        // bytes gives at most 4 characters. With 16 bytes or fewer there is no reason to show and
        // the error text becomes empty.
        SetErrorText(count > 16 ? CString(text, (int)strnlen(text, count - 16)) : CString());
        return FALSE;
    }
    ident = ReplyOption1(reply, count);
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "remote file ident:%016llX", (unsigned long long)ident);
    return TRUE;
}

BOOL CSockZClient::FileClose(ULONGLONG ident)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Closing remote file 'hfile:%016llX'...",
                (unsigned long long)ident);
    // The ident is the whole request: it is the first option, and in version 1 the 16 option bytes
    // are the only data.
    return AckRequest(SockzCmdFileClose, WithOptions(ident, 0, Payload(), TRUE));
}

BOOL CSockZClient::ReadChunk(ULONGLONG ident, void* buffer, DWORD largest, DWORD& count, DWORD& wireSize,
                             int& replyCommand)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Reading remote file 'hfile:%016llX'...",
                (unsigned long long)ident);
    // DataRequest sets this only once a frame is read, so it is cleared here for the paths that
    // fail earlier.
    wireSize = 0;
    // largest goes out as the second option and is also the limit for the bytes stored, so the
    // buffer must have room for that many.
    return DataRequest(SockzCmdFileRead, WithOptions(ident, largest, Payload(), TRUE), buffer, largest, count,
                       replyCommand, &wireSize);
}

BOOL CSockZClient::FileRead(ULONGLONG ident, void* buffer, DWORD largest, DWORD& count, DWORD& wireSize)
{
    int command = SockzCmdNoCommand;
    return ReadChunk(ident, buffer, largest, count, wireSize, command);
}

BOOL CSockZClient::FileWrite(ULONGLONG ident, const void* data, DWORD size, DWORD& wireSize)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Writing remote file 'hfile:%016llX'...",
                (unsigned long long)ident);
    // TRUE means that the frame was sent, not that the peer has written the data. In version 1 the
    // options add 16 bytes to the frame, so size should stay within WriteChunkSize().
    return SendRequest(SockzCmdFileWrite, WithOptions(ident, 0, TRequestData((const BYTE*)data, size), TRUE), TRUE,
                       &wireSize);
}

BOOL CSockZClient::FileGetSize(ULONGLONG ident, DWORD& low, DWORD& high)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Getting remote file size 'hfile:%016llX'...",
                (unsigned long long)ident);
    // The buffer is larger than the 8 bytes expected so that a reply of the wrong length shows:
    // one of 12 bytes gives a count of 12 and is refused, where a buffer of 8 would cut it to fit.
    BYTE reply[16];
    DWORD count = 0;
    int command = SockzCmdNoCommand;
    if (!DataRequest(SockzCmdFileGetSize, WithOptions(ident, 0, Payload(), TRUE), reply, sizeof reply, count, command))
        return FALSE;
    if (count != 8) {
        CString text;
        text.Format("[%u] Getting file size error, bad buffer length (%u!=%u)", GetConnectionId(), count, 8u);
        SetErrorText(text);
        return FALSE;
    }
    // The low half comes first. A low of 0 and a high of 1 stand for 4294967296 bytes.
    memcpy(&low, reply, 4);
    memcpy(&high, reply + 4, 4);
    return TRUE;
}

BOOL CSockZClient::FileGetTime(ULONGLONG ident, FILETIME& creation, FILETIME& lastAccess, FILETIME& lastWrite)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Getting remote file time 'hfile:%016llX'...",
                (unsigned long long)ident);
    // The 16 spare bytes let a reply longer than 48 be noticed by its count instead of being cut
    // to the right length.
    BYTE reply[kTimeBlockSize + 16];
    DWORD count = 0;
    int command = SockzCmdNoCommand;
    if (!DataRequest(SockzCmdFileGetTime, WithOptions(ident, 0, Payload(), TRUE), reply, sizeof reply, count, command))
        return FALSE;
    if (count != (DWORD)kTimeBlockSize) {
        CString text;
        text.Format("[%u] Getting file time error, bad buffer length (%u!=%u)", GetConnectionId(), count,
                    (unsigned)kTimeBlockSize);
        SetErrorText(text);
        return FALSE;
    }
    SYSTEMTIME times[3];
    memcpy(times, reply, sizeof times);
    // The conversion fails for impossible dates such as month 13. The outputs are filled in turn,
    // so after FALSE the earlier ones may already have changed.
    if (!SystemTimeToFileTime(&times[0], &creation) || !SystemTimeToFileTime(&times[1], &lastAccess) ||
        !SystemTimeToFileTime(&times[2], &lastWrite)) {
        SetErrorText("bad file time in reply");
        return FALSE;
    }
    return TRUE;
}

BOOL CSockZClient::FileSetTime(ULONGLONG ident, const FILETIME& creation, const FILETIME& lastAccess,
                               const FILETIME& lastWrite)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "Setting remote file time 'hfile:%016llX'...",
                (unsigned long long)ident);
    SYSTEMTIME times[3];
    // SYSTEMTIME holds whole milliseconds while FILETIME counts 100 ns steps, so the rest is lost:
    // 1.2345678 seconds arrives as 1.234.
    if (!FileTimeToSystemTime(&creation, &times[0]) || !FileTimeToSystemTime(&lastAccess, &times[1]) ||
        !FileTimeToSystemTime(&lastWrite, &times[2])) {
        SetErrorText("bad file time");
        return FALSE;
    }
    return AckRequest(SockzCmdFileSetTime, WithOptions(ident, 0, TRequestData((const BYTE*)times, sizeof times), TRUE));
}

BOOL CSockZClient::FileCopy(const CString& source, const CString& target, BOOL overwrite)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "File copy '%s' to '%s' (overwrite:%d)...", (LPCTSTR)source,
                (LPCTSTR)target, overwrite);
    Payload payload;
    // MakeJoined must run first, since WithOptions takes the payload's pointer and size as they
    // are at that moment. Any nonzero overwrite is sent as 1.
    return MakeJoined({source, target}, MaxJoinedLength, payload) &&
           AckRequest(SockzCmdFileCopy, WithOptions(overwrite ? 1 : 0, 0, payload, TRUE));
}

BOOL CSockZClient::FileMove(const CString& source, const CString& target, DWORD option)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "File move '%s' to '%s'...", (LPCTSTR)source, (LPCTSTR)target);
    Payload payload;
    return MakeJoined({source, target}, MaxJoinedLength, payload) &&
           AckRequest(SockzCmdFileMove, WithOptions(option, 0, payload, TRUE));
}

BOOL CSockZClient::FileDelete(const CString& path)
{
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "file delete '%s'...", (LPCTSTR)path);
    Payload payload;
    if (!MakePath(path, payload) || !AckRequest(SockzCmdFileDelete, payload))
        return FALSE;
    QV_LOG_CONN(Log(), LogLevelDebug, GetConnectionId(), "File '%s' deleted", (LPCTSTR)path);
    return TRUE;
}

BOOL CSockZClient::GetCapabitlity(DWORD& capabilities)
{
    QV_LOG(Log(), LogLevelDebug, "Getting capabilities...");
    std::vector<BYTE> reply(GetMaxFrameSize());
    DWORD count = 0;
    int command = SockzCmdNoCommand;
    if (!DataRequest(SockzCmdGetCapabilities, Payload(), reply.data(), (DWORD)reply.size(), count, command)) {
        QV_LOG(Log(), LogLevelError, "GetCapabitlity: error (%s).", (LPCTSTR)GetErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "Get capability ok!");
    capabilities = 0;
    memcpy(&capabilities, reply.data(), std::min<DWORD>(count, 4));
    QV_LOG(Log(), LogLevelDebug, "Capabilities:'%u'", capabilities);
    return TRUE;
}

BOOL CSockZClient::GetVersion(CString& version)
{
    QV_LOG(Log(), LogLevelDebug, "Getting remote version...");
    std::vector<BYTE> reply(GetMaxFrameSize());
    DWORD count = 0;
    int command = SockzCmdNoCommand;
    // One byte less than the buffer is offered, which keeps a zero after the longest reply.
    if (!DataRequest(SockzCmdGetVersion, Payload(), reply.data(), (DWORD)reply.size() - 1, count, command)) {
        QV_LOG(Log(), LogLevelError, "GetVersion: error (%s).", (LPCTSTR)GetErrorText());
        return FALSE;
    }
    const char* text = (const char*)reply.data();
    // The version ends at the first NUL or at the last byte received, whichever comes first.
    version = CString(text, (int)strnlen(text, count));
    QV_LOG(Log(), LogLevelDebug, "Get remote version ok!");
    QV_LOG(Log(), LogLevelDebug, "Version:'%s'", (LPCTSTR)version);
    return TRUE;
}

BOOL CSockZClient::GetCapabilitiesData(void* buffer, DWORD& size)
{
    int command = SockzCmdNoCommand;
    DWORD count = 0;
    // size is read here as the room and overwritten below with the count, which is 0 when the
    // request fails early.
    BOOL ok = DataRequest(SockzCmdGetCapabilities, Payload(), buffer, size, count, command);
    size = count;
    return ok;
}

BOOL CSockZClient::GetVersionData(void* buffer, DWORD& size)
{
    int command = SockzCmdNoCommand;
    DWORD count = 0;
    BOOL ok = DataRequest(SockzCmdGetVersion, Payload(), buffer, size, count, command);
    size = count;
    return ok;
}

DWORD CSockZClient::WriteChunkSize() const
{
    // With a maximum frame of 4096 bytes, version 2 sends 4096 bytes of data per frame and version
    // 1 sends 4080.
    return GetProtocolVersion() >= 2 ? GetMaxFrameSize() : GetMaxFrameSize() - 16;
}

BOOL CSockZClient::GetFile(const CString& remotePath, const CString& localPath, DWORD& dataBytes, DWORD& wireBytes)
{
    CString temporary;
    // Process id and counter keep copies to one target apart, as in "a.txt.12-0.tmp". The file
    // lies beside the target because MoveFileEx, with the flags used below, cannot move a file to
    // another volume.
    temporary.Format("%s.%u-%u.tmp", (LPCTSTR)localPath, (unsigned)GetCurrentProcessId(),
                     (unsigned)g_temporaryCounter.fetch_add(1));
    QV_LOG(Log(), LogLevelInfo, "GetFile:creating local file '%s'...", (LPCTSTR)localPath);
    LocalFile local;
    if (!local.File().Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        CString text;
        text.Format("unable to create local file '%s' (%s)", (LPCTSTR)localPath, ::GetLastErrorText());
        SetErrorText(text);
        QV_LOG(Log(), LogLevelError, "GetFile:create local file error (%s)", (LPCTSTR)GetErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "GetFile:local file '%s' created.", (LPCTSTR)localPath);
    QV_LOG(Log(), LogLevelInfo, "GetFile:opening remote file '%s'...", (LPCTSTR)remotePath);
    ULONGLONG ident = 0;
    if (!FileOpen(remotePath, SockZOpenRead, ident)) {
        QV_LOG(Log(), LogLevelError, "GetFile:open remote file error (%s).", (LPCTSTR)GetErrorText());
        // The file must be closed before DeleteFile, which fails while this handle is open.
        local.File().Abort();
        DeleteFile(temporary);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "GetFile:remote file '%s' opened.", (LPCTSTR)remotePath);
    // The totals are reset only now, so a failure to create or open a file leaves the caller's
    // values untouched.
    dataBytes = wireBytes = 0;
    QV_LOG(Log(), LogLevelInfo, "GetFile:receiving file's datas...");
    BOOL result = TRUE;
    std::vector<BYTE> chunk(GetMaxFrameSize());
    for (;;) {
        QV_LOG(Log(), LogLevelDebug, "GetFile:reading remote file %d max bytes...", (int)chunk.size());
        DWORD count = 0, wire = 0;
        int command = SockzCmdNoCommand;
        // KO is tested before the count, so that a refused read without data is not taken for the
        // end of the file. Errors leave the loop instead of returning, because the remote file
        // still has to be closed.
        if (!ReadChunk(ident, chunk.data(), (DWORD)chunk.size(), count, wire, command) || command == SockzCmdKO) {
            QV_LOG(Log(), LogLevelError, "GetFile:read remote file error (%s).", (LPCTSTR)GetErrorText());
            result = FALSE;
            break;
        }
        // Only an empty read ends the file; a short one does not. With chunks of 4096, a file of
        // 5000 bytes takes reads of 4096, 904 and 0.
        if (count == 0)
            break;
        if (!local.Write(chunk.data(), count)) {
            CString text;
            text.Format("unable to write local file '%s' (%s)", (LPCTSTR)localPath, ::GetLastErrorText());
            SetErrorText(text);
            QV_LOG(Log(), LogLevelError, "GetFile:write local file error (%s)", (LPCTSTR)GetErrorText());
            result = FALSE;
            break;
        }
        dataBytes += count;
        wireBytes += wire;
    }
    QV_LOG(Log(), LogLevelInfo, "GetFile:file data receive (%u bytes, compressed:%u bytes).", dataBytes, wireBytes);
    QV_LOG(Log(), LogLevelInfo, "Getting file times...");
    FILETIME creation, lastAccess, lastWrite;
    // The times are set after the last write, since a later write would change the last write time
    // again. The three variables hold values only if this call succeeds.
    if (!FileGetTime(ident, creation, lastAccess, lastWrite)) {
        QV_LOG(Log(), LogLevelError, "GetFile:get file time error (%s).", (LPCTSTR)GetErrorText());
        result = FALSE;
    } else if (result && !local.File().SetFileTime(&creation, &lastAccess, &lastWrite)) {
        CString text;
        text.Format("unable to set local file times '%s' (%s)", (LPCTSTR)localPath, ::GetLastErrorText());
        SetErrorText(text);
        result = FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "GetFile:closing remote file '%s'...", (LPCTSTR)remotePath);
    if (!FileClose(ident)) {
        QV_LOG(Log(), LogLevelError, "GetFile:close remote file error (%s).", (LPCTSTR)GetErrorText());
        result = FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "GetFile:remote file '%s' closed.", (LPCTSTR)remotePath);
    // The temporary file must be closed before it can be renamed, and a failed close must stop the
    // rename.
    if (!local.Close())
        result = FALSE;
    if (result && !MoveFileEx(temporary, localPath, MOVEFILE_REPLACE_EXISTING)) {
        CString text;
        text.Format("unable to replace local file '%s' (%s)", (LPCTSTR)localPath, ::GetLastErrorText());
        SetErrorText(text);
        QV_LOG(Log(), LogLevelError, "GetFile:%s", (LPCTSTR)GetErrorText());
        result = FALSE;
    }
    if (!result)
        DeleteFile(temporary);
    return result;
}

BOOL CSockZClient::PutFile(const CString& localPath, const CString& remotePath, DWORD& dataBytes, DWORD& wireBytes)
{
    QV_LOG(Log(), LogLevelInfo, "PutFile:opening local file '%s'...", (LPCTSTR)localPath);
    LocalFile local;
    // shareDenyNone lets other programs keep the file open, even for writing, while it is copied.
    if (!local.File().Open(localPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
        CString text;
        text.Format("unable to open local file '%s' (%s)", (LPCTSTR)localPath, ::GetLastErrorText());
        SetErrorText(text);
        QV_LOG(Log(), LogLevelError, "PutFile:open local file error (%s)", (LPCTSTR)GetErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "PutFile:local file '%s' opened.", (LPCTSTR)localPath);
    QV_LOG(Log(), LogLevelInfo, "PutFile:creating remote file '%s'...", (LPCTSTR)remotePath);
    ULONGLONG ident = 0;
    if (!FileOpen(remotePath, SockZOpenCreateWrite, ident)) {
        QV_LOG(Log(), LogLevelError, "PutFile:create remote file error (%s).", (LPCTSTR)GetErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "PutFile:remote file '%s' created.", (LPCTSTR)remotePath);
    dataBytes = wireBytes = 0;
    QV_LOG(Log(), LogLevelInfo, "PutFile:sending file's datas...");
    BOOL result = TRUE;
    // One buffer serves every chunk and is sized so that data and options fit one frame in either
    // version.
    std::vector<BYTE> chunk(WriteChunkSize());
    for (;;) {
        DWORD count = 0;
        if (!local.Read(chunk.data(), (DWORD)chunk.size(), count)) {
            CString text;
            text.Format("unable to read local file '%s' (%s)", (LPCTSTR)localPath, ::GetLastErrorText());
            SetErrorText(text);
            QV_LOG(Log(), LogLevelError, "PutFile:read local file error (%s)", (LPCTSTR)GetErrorText());
            result = FALSE;
            break;
        }
        if (count == 0)
            break;
        QV_LOG(Log(), LogLevelDebug, "PutFile:writing remote file %d bytes...", (int)count);
        DWORD wire = 0;
        if (!FileWrite(ident, chunk.data(), count, wire)) {
            QV_LOG(Log(), LogLevelError, "PutFile:write remote file error (%s).", (LPCTSTR)GetErrorText());
            result = FALSE;
            break;
        }
        dataBytes += count;
        wireBytes += wire;
    }
    QV_LOG(Log(), LogLevelInfo, "PutFile:file's data sent (%u bytes, compressed:%u bytes).", dataBytes, wireBytes);
    QV_LOG(Log(), LogLevelInfo, "Setting file times...");
    FILETIME creation, lastAccess, lastWrite;
    // Sent after the last chunk so that the writes do not disturb the times. FileWrite awaits
    // nothing, so this acknowledgement is the first answer from the peer since the open.
    if (!local.File().GetFileTime(&creation, &lastAccess, &lastWrite) ||
        !FileSetTime(ident, creation, lastAccess, lastWrite)) {
        QV_LOG(Log(), LogLevelError, "PutFile:set file time error (%s).", (LPCTSTR)GetErrorText());
        result = FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "PutFile:closing remote file '%s'...", (LPCTSTR)remotePath);
    // Runs after a failed write too, so that the peer is still asked to close the file.
    if (!FileClose(ident)) {
        QV_LOG(Log(), LogLevelError, "PutFile:close remote file error (%s).", (LPCTSTR)GetErrorText());
        result = FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "PutFile:remote file '%s' closed.", (LPCTSTR)remotePath);
    // The file was only read, so a failed close loses no data and does not change the result.
    local.Close();
    return result;
}
