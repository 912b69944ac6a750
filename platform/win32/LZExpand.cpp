// Stands in for LZ32 over libmspack's SZDD decompressor, reading and writing
// through the platform's file handles so that share modes hold. Where it
// differs from Windows: only LZCopy moves data (no LZRead or LZSeek), and a
// path longer than the OFSTRUCT's field is opened all the same, the field
// holding as much of it as fits.
#include "platform/win32/LZExpand.h"

#include <mspack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"

namespace {

constexpr INT kFirstHandle = 0x400;

struct TLzFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool write = false;
};

std::mutex g_filesLock;
std::map<INT, std::shared_ptr<TLzFile>> g_files;
INT g_nextHandle = kFirstHandle;

std::shared_ptr<TLzFile> FindFile(INT file)
{
    std::lock_guard<std::mutex> lock(g_filesLock);
    auto it = g_files.find(file);
    return it == g_files.end() ? nullptr : it->second;
}

// libmspack names a file by an opaque text: here the address of a HANDLE.
struct THandleStream {
    mspack_file base;
    HANDLE handle;
};

mspack_file* StreamOpen(mspack_system*, const char* name, int)
{
    auto* stream = new THandleStream{{0}, *reinterpret_cast<const HANDLE*>(name)};
    return &stream->base;
}

HANDLE StreamHandle(mspack_file* file)
{
    return reinterpret_cast<THandleStream*>(file)->handle;
}

void StreamClose(mspack_file* file)
{
    delete reinterpret_cast<THandleStream*>(file);
}

int StreamRead(mspack_file* file, void* buffer, int bytes)
{
    DWORD done = 0;
    if (bytes < 0 || !ReadFile(StreamHandle(file), buffer, (DWORD)bytes, &done, nullptr))
        return -1;
    return (int)done;
}

int StreamWrite(mspack_file* file, void* buffer, int bytes)
{
    DWORD done = 0;
    if (bytes < 0 || !WriteFile(StreamHandle(file), buffer, (DWORD)bytes, &done, nullptr))
        return -1;
    return (int)done;
}

int StreamSeek(mspack_file* file, off_t offset, int mode)
{
    static_assert(MSPACK_SYS_SEEK_START == FILE_BEGIN && MSPACK_SYS_SEEK_CUR == FILE_CURRENT
                      && MSPACK_SYS_SEEK_END == FILE_END,
                  "libmspack's seek modes are the Windows ones");
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(StreamHandle(file), distance, nullptr, (DWORD)mode) ? 0 : -1;
}

off_t StreamTell(mspack_file* file)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER at;
    if (!SetFilePointerEx(StreamHandle(file), zero, &at, FILE_CURRENT))
        return -1;
    return (off_t)at.QuadPart;
}

void StreamMessage(mspack_file*, const char*, ...) {}

void* StreamAlloc(mspack_system*, size_t bytes)
{
    return std::malloc(bytes);
}

void StreamFree(void* p)
{
    std::free(p);
}

void StreamCopy(void* from, void* to, size_t bytes)
{
    std::memmove(to, from, bytes);
}

mspack_system g_system = {StreamOpen, StreamClose, StreamRead,  StreamWrite, StreamSeek,
                          StreamTell, StreamMessage, StreamAlloc, StreamFree, StreamCopy, nullptr};

const char* StreamName(const HANDLE& handle)
{
    return reinterpret_cast<const char*>(&handle);
}

bool Rewind(HANDLE handle)
{
    return SetFilePointer(handle, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

// The decompressor and the header it read, closed together.
class CSzddReader {
public:
    explicit CSzddReader(HANDLE source) : m_source(source), m_decompressor(mspack_create_szdd_decompressor(&g_system))
    {
        m_marked = HasMark(source);
        if (m_decompressor && m_marked && Rewind(source))
            m_header = m_decompressor->open(m_decompressor, StreamName(m_source));
    }
    ~CSzddReader()
    {
        if (m_header)
            m_decompressor->close(m_decompressor, m_header);
        if (m_decompressor)
            mspack_destroy_szdd_decompressor(m_decompressor);
    }
    CSzddReader(const CSzddReader&) = delete;
    CSzddReader& operator=(const CSzddReader&) = delete;

    bool Ready() const { return m_decompressor != nullptr; }
    // Whether the file carries the SZDD mark; when not, it is a plain file,
    // however short.
    bool Marked() const { return m_marked; }
    // A marked file whose header was read.
    bool Compressed() const { return m_header != nullptr; }
    char MissingChar() const { return m_header ? m_header->missing_char : '\0'; }
    int Extract(HANDLE target)
    {
        return m_decompressor->extract(m_decompressor, m_header, StreamName(target));
    }
    // The length the header announces, which a whole file expands to.
    LONGLONG Length() const { return m_header ? (LONGLONG)m_header->length : -1; }

private:
    static bool HasMark(HANDLE file)
    {
        static const BYTE kMark[] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
        static const BYTE kQBasicMark[] = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};
        BYTE head[sizeof kMark] = {};
        DWORD got = 0;
        if (!Rewind(file) || !ReadFile(file, head, sizeof head, &got, nullptr) || got != sizeof head)
            return false;
        return std::memcmp(head, kMark, sizeof head) == 0 || std::memcmp(head, kQBasicMark, sizeof head) == 0;
    }

    HANDLE m_source;
    bool m_marked = false;
    msszdd_decompressor* m_decompressor;
    msszddd_header* m_header = nullptr;
};

LONG CopyPlain(HANDLE source, HANDLE target)
{
    if (!Rewind(source))
        return LZERROR_READ;
    std::vector<char> buffer(1 << 16);
    LONG total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source, buffer.data(), (DWORD)buffer.size(), &got, nullptr))
            return LZERROR_READ;
        if (got == 0)
            return total;
        DWORD written = 0;
        if (!WriteFile(target, buffer.data(), got, &written, nullptr) || written != got)
            return LZERROR_WRITE;
        total += (LONG)got;
    }
}

LONG FileSize(HANDLE file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return LZERROR_WRITE;
    return (LONG)size.QuadPart;
}

} // namespace

extern "C" INT WINAPI GetExpandedNameA(LPSTR source, LPSTR buffer)
{
    if (!source || !buffer)
        return LZERROR_BADVALUE;
    HANDLE file = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LZERROR_BADINHANDLE;
    char missing = '\0';
    {
        CSzddReader reader(file);
        missing = reader.MissingChar();
    }
    CloseHandle(file);
    std::string name = source;
    // A '_' that is the whole last component is a name, not a marker.
    const size_t length = name.size();
    if (missing && length > 1 && name[length - 1] == '_' && name[length - 2] != '\\' && name[length - 2] != '/')
        name[length - 1] = missing;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 1;
}

extern "C" INT WINAPI LZOpenFileA(LPSTR fileName, LPOFSTRUCT reOpenBuff, WORD style)
{
    if (!fileName || !reOpenBuff || (style != OF_READ && style != OF_CREATE))
        return LZERROR_BADVALUE;
    std::memset(reOpenBuff, 0, sizeof *reOpenBuff);
    reOpenBuff->cBytes = (BYTE)sizeof *reOpenBuff;
    reOpenBuff->fFixedDisk = 1;
    const bool write = style == OF_CREATE;
    HANDLE handle = write ? CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)
                          : CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reOpenBuff->nErrCode = (WORD)GetLastError();
        return LZERROR_BADINHANDLE;
    }
    char full[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(fileName, sizeof full, full, nullptr);
    if (n > 0 && n < sizeof full) {
        const size_t kept = std::min<size_t>(n, OFS_MAXPATHNAME - 1);
        std::memcpy(reOpenBuff->szPathName, full, kept);
        reOpenBuff->szPathName[kept] = '\0';
    }
    auto file = std::make_shared<TLzFile>();
    file->handle = handle;
    file->write = write;
    std::lock_guard<std::mutex> lock(g_filesLock);
    const INT id = g_nextHandle++;
    g_files[id] = file;
    return id;
}

extern "C" LONG WINAPI LZCopy(INT source, INT dest)
{
    std::shared_ptr<TLzFile> from = FindFile(source);
    if (!from || from->write)
        return LZERROR_BADINHANDLE;
    std::shared_ptr<TLzFile> to = FindFile(dest);
    if (!to || !to->write)
        return LZERROR_BADOUTHANDLE;
    CSzddReader reader(from->handle);
    if (!reader.Ready())
        return LZERROR_GLOBALLOC;
    if (!reader.Marked())
        return CopyPlain(from->handle, to->handle);
    if (!reader.Compressed())
        return LZERROR_READ;
    switch (reader.Extract(to->handle)) {
    case MSPACK_ERR_OK: {
        // The decompressor stops quietly where a cut file's data ends.
        const LONG written = FileSize(to->handle);
        return written == reader.Length() ? written : LZERROR_READ;
    }
    case MSPACK_ERR_WRITE:
        return LZERROR_WRITE;
    case MSPACK_ERR_NOMEMORY:
        return LZERROR_GLOBALLOC;
    default:
        return LZERROR_READ;
    }
}

extern "C" VOID WINAPI LZClose(INT file)
{
    std::shared_ptr<TLzFile> closed;
    {
        std::lock_guard<std::mutex> lock(g_filesLock);
        auto it = g_files.find(file);
        if (it == g_files.end())
            return;
        closed = it->second;
        g_files.erase(it);
    }
    CloseHandle(closed->handle);
}
