#pragma once
// The client of the framed remote-operations protocol: one request frame per
// remote action on files, directories and programs, each waiting for its reply
// within the reply time-out, and whole-file copies in both directions. Every
// request is enciphered; a request whose text would not reach the peer as
// given (a "|" or NUL inside a field, a path over its limit) is refused before
// anything is sent.
#include <initializer_list>
#include <vector>

#include "network/ProxyParameters.h"
#include "network/SockZ.h"
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

// Open modes of a remote file.
enum SockZOpenFlags : DWORD {
    SockZOpenRead = 0x0040,          // read, others may read and write
    SockZOpenCreateWrite = 0x1001,   // create or truncate, write
};

class CSockZClient : public CSockZ
{
public:
    static const int MaxPathLength = 260;     // one path, or a path joined with its open mode
    static const int MaxJoinedLength = 540;   // texts joined with "|"

    explicit CSockZClient(int protocolVersion = -1) : CSockZ(protocolVersion) {}

    // Takes the next connection id whether or not the connection is made.
    BOOL Connect(LPCTSTR host, LPCTSTR port, const CProxyParameters* proxy = NULL);

    BOOL DirectoryCreate(const CString& path);
    BOOL DirectoryDelete(const CString& path);
    BOOL DirectoryMove(const CString& source, const CString& target);
    BOOL DirectoryExists(const CString& path, int& exists);
    BOOL ExecuteProgram(const CString& program, const CString& directory, DWORD waitForEnd, WORD option);

    BOOL FileOpen(const CString& path, DWORD flags, ULONGLONG& ident);
    BOOL FileClose(ULONGLONG ident);
    BOOL FileRead(ULONGLONG ident, void* buffer, DWORD largest, DWORD& count, DWORD& wireSize);
    // No reply is awaited: the peer sends none.
    BOOL FileWrite(ULONGLONG ident, const void* data, DWORD size, DWORD& wireSize);
    BOOL FileGetSize(ULONGLONG ident, DWORD& low, DWORD& high);
    BOOL FileGetTime(ULONGLONG ident, FILETIME& creation, FILETIME& lastAccess, FILETIME& lastWrite);
    BOOL FileSetTime(ULONGLONG ident, const FILETIME& creation, const FILETIME& lastAccess, const FILETIME& lastWrite);
    BOOL FileCopy(const CString& source, const CString& target, BOOL overwrite);
    BOOL FileMove(const CString& source, const CString& target, DWORD option);
    BOOL FileDelete(const CString& path);

    // The first 32-bit word of the reply; bytes the reply lacks count as 0.
    BOOL GetCapabitlity(DWORD& capabilities);
    BOOL GetVersion(CString& version);
    // The reply's data into the buffer; size in: its room, out: the count.
    BOOL GetCapabilitiesData(void* buffer, DWORD& size);
    BOOL GetVersionData(void* buffer, DWORD& size);

    // The remote file into the local one, through a temporary file beside it
    // that replaces the local file only when the whole copy succeeded, so a
    // failed copy leaves an existing local file as it was.
    BOOL GetFile(const CString& remotePath, const CString& localPath, DWORD& dataBytes, DWORD& wireBytes);
    BOOL PutFile(const CString& localPath, const CString& remotePath, DWORD& dataBytes, DWORD& wireBytes);

private:
    typedef std::vector<BYTE> Payload;

    // A request's data as it goes into the frame: the caller's bytes, or the
    // connection's option buffer; valid until the next request.
    struct TRequestData {
        TRequestData(const BYTE* bytes, DWORD count) : data(bytes), size(count) {}
        TRequestData(const Payload& payload) : data(payload.data()), size((DWORD)payload.size()) {}
        const BYTE* data;
        DWORD size;
    };

    BOOL MakePath(const CString& path, Payload& payload);
    BOOL MakeJoined(std::initializer_list<CString> parts, int limit, Payload& payload);
    // The options go in the header from version 2, else in front of the
    // data when the request carries them there, in a buffer that the
    // connection keeps for all its frames.
    TRequestData WithOptions(ULONGLONG opt1, ULONGLONG opt2, TRequestData rest, BOOL prefix);
    BOOL SendRequest(int command, TRequestData request, BOOL compress = FALSE, DWORD* wireSize = NULL);
    BOOL AckRequest(int command, TRequestData request);
    // Sends, waits for the reply and takes at most maxDatas of its data (the
    // rest is dropped); FALSE when the request or the wait fails.
    BOOL DataRequest(int command, TRequestData request, void* buffer, DWORD maxDatas, DWORD& count,
                     int& replyCommand, DWORD* wireSize = NULL);
    // The reply's options: from its header from version 2, else its first 16 bytes.
    ULONGLONG ReplyOption1(const BYTE* data, DWORD count) const;
    BOOL ReadChunk(ULONGLONG ident, void* buffer, DWORD largest, DWORD& count, DWORD& wireSize, int& replyCommand);
    // The largest FileWrite chunk: in version 1 the options share the frame.
    DWORD WriteChunkSize() const;

    Payload m_prefixed;  // options and data of a version 1 request
};
