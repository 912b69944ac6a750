/*
 * Lists and extracts zip members through minizip, whose file access is replaced by the callbacks
 * here, all sharing one ArchiveStream for each open archive. ZipListContents walks the members in
 * archive order, records names when listing, and when extracting passes each member it accepts to
 * zip_extract_file. A member's name is converted to backslashes and checked before a path is built
 * from it, and its folders are made and checked for links before its file is created. One
 * ZipBudget runs through the whole call, so the bound in g_limits holds for the sum of the members
 * and not for each.
 */
#include "base/Zip.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "base/DebugLog.h"
#include "base/FileOp.h"
#include "base/PathNames.h"
#include "platform/win32/File.h"

namespace {

// The size of the pieces a member is unpacked in; the byte bound is checked once for each piece.
constexpr size_t kBufferSize = 16384;
// This is also the threshold in ReadArchive: a request with at least this much left is read
// straight into the caller's memory.
constexpr size_t kStreamBufferSize = 65536;
// A member name is read into this many characters.
constexpr uLong kNameSize = 260;
// The host system of a member made on Unix, and its mode in the high half of
// the external attributes.
constexpr uLong kUnixHost = 3;
// The bits of a Unix mode that hold the file type. A mode of 0120777 masked with this gives
// 0120000, a symbolic link, whatever its permission bits are.
constexpr uLong kModeTypeMask = 0170000;
constexpr uLong kModeSymlink = 0120000;

// Read again before each piece is written, so a new bound also applies to an extraction already
// running.
ZipLimits g_limits;

// minizip reads the archive through the platform's file calls, so the
// archive's Windows path is resolved as every other path is. It reads the
// headers a few bytes at a time, so reads go through a buffer of its own.
struct ArchiveStream {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::vector<BYTE> buffer = std::vector<BYTE>(kStreamBufferSize);
    ULONGLONG bufferStart = 0;   // file offset of buffer[0]
    // Valid bytes in the buffer, fewer than its size when a read met the end of the file. Zero at
    // first, so the first small read fills the buffer.
    size_t buffered = 0;
    // Where minizip believes it is in the archive. The handle's own file pointer may be elsewhere,
    // as the buffer reads ahead; ReadAt seeks before each read for that reason.
    ULONGLONG position = 0;
};

ArchiveStream* StreamOf(voidpf stream)
{
    return static_cast<ArchiveStream*>(stream);
}

// Seeks from the start of the file and then reads, so the result does not depend on where an
// earlier read left the handle. Success with read at 0 means the end of the file, which callers
// must test for themselves.
bool ReadAt(HANDLE file, ULONGLONG offset, void* into, DWORD size, DWORD& read)
{
    LARGE_INTEGER distance = {};
    distance.QuadPart = (LONGLONG)offset;
    read = 0;
    return SetFilePointerEx(file, distance, NULL, FILE_BEGIN) && ReadFile(file, into, size, &read, NULL);
}

// Refuses a mode that asks for writing, since the stream can only read. The ArchiveStream made
// here belongs to minizip's handle until CloseArchive deletes it.
voidpf ZCALLBACK OpenArchive(voidpf, const void* name, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    HANDLE file = CreateFileA(static_cast<const char*>(name), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    ArchiveStream* stream = new ArchiveStream;
    stream->file = file;
    return stream;
}

// Serves the request from the buffer where it covers position, and otherwise reads large
// remainders directly and refills the buffer for small ones. With position at 65530, the buffer
// holding 0 to 65535 and 10 bytes wanted, it copies 6, refills from 65536 and copies the last 4. A
// failed read or the end of the file gives a count below size, which is how minizip learns of it.
uLong ZCALLBACK ReadArchive(voidpf, voidpf opaque, void* into, uLong size)
{
    ArchiveStream& stream = *StreamOf(opaque);
    BYTE* out = static_cast<BYTE*>(into);
    uLong done = 0;
    while (done < size) {
        const ULONGLONG end = stream.bufferStart + stream.buffered;
        if (stream.position >= stream.bufferStart && stream.position < end) {
            const size_t at = (size_t)(stream.position - stream.bufferStart);
            const size_t piece = std::min((size_t)(size - done), stream.buffered - at);
            std::memcpy(out + done, stream.buffer.data() + at, piece);
            done += (uLong)piece;
            stream.position += piece;
            continue;
        }
        DWORD read = 0;
        if (size - done >= stream.buffer.size()) {
            // A member's data in large pieces goes past the buffer.
            if (!ReadAt(stream.file, stream.position, out + done, (DWORD)(size - done), read) || read == 0)
                break;
            done += read;
            stream.position += read;
            continue;
        }
        if (!ReadAt(stream.file, stream.position, stream.buffer.data(), (DWORD)stream.buffer.size(), read) || read == 0)
            break;
        // Nothing is copied yet: the buffer now starts at position, so the next turn of the loop
        // takes the copying branch.
        stream.bufferStart = stream.position;
        stream.buffered = read;
    }
    return done;
}

// Reports that no byte was written; OpenArchive accepts no writing mode, and the entry is there to
// fill minizip's table.
uLong ZCALLBACK WriteArchive(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK TellArchive(voidpf, voidpf opaque)
{
    return StreamOf(opaque)->position;
}

// Moves position without touching the file, so a short seek inside the buffered range costs no new
// read. An origin other than current or end counts from 0.
long ZCALLBACK SeekArchive(voidpf, voidpf opaque, ZPOS64_T offset, int origin)
{
    ArchiveStream& stream = *StreamOf(opaque);
    ULONGLONG from = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        from = stream.position;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(stream.file, &size))
            return -1;
        from = (ULONGLONG)size.QuadPart;
    }
    // The offset is unsigned, so a step back arrives as a very large number and the sum wraps to
    // the right place.
    stream.position = from + offset;
    return 0;
}

// Ends the life of the stream OpenArchive made; it is deleted even when closing the handle fails.
int ZCALLBACK CloseArchive(voidpf, voidpf opaque)
{
    ArchiveStream* stream = StreamOf(opaque);
    const BOOL closed = CloseHandle(stream->file);
    delete stream;
    return closed ? 0 : -1;
}

int ZCALLBACK ArchiveError(voidpf, voidpf)
{
    return 0;
}

// The table may be a local because minizip copies it into its own handle. The null last entry is
// the opaque value handed to each callback, which none of them uses.
unzFile OpenZip(const CStdStr& path)
{
    zlib_filefunc64_def functions = {OpenArchive, ReadArchive, WriteArchive, TellArchive,
                                     SeekArchive, CloseArchive, ArchiveError, nullptr};
    return unzOpen2_64(path.c_str(), &functions);
}

// The high byte of version names the host system, so 0x0314 gives 3, Unix. For other hosts the
// high half of the attributes is not a Unix mode and is not looked at.
bool IsLinkMember(const unz_file_info64& info)
{
    return (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kModeTypeMask) == kModeSymlink;
}

bool IsLink(const CStdStr& path)
{
    // A path that does not exist yields a value with every bit set, which would pass the reparse
    // point test, so it is ruled out first.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Each folder from below the root to the file's own, made where missing; a
// link among them, there before or put there since, would lead outside.
bool MakeFoldersInside(const CStdStr& path, const CStdStr& root)
{
    // What follows the last separator is taken as the file name and is not made. To have a folder
    // itself made, the caller ends the path with a separator.
    const size_t last = path.rfind(PathNames::Separator[0]);
    if (last == std::string::npos || last < root.size())
        return true;
    PathObject folder;
    folder.SetDirectory(path.substr(0, last));
    if (!FileOp::DirectoryExists(folder, true))
        return false;
    // Starts past the root and its separator, so the root itself may be a link. For root C:\out
    // and path C:\out\a\b.txt, at is 7 and last is 8, and the one folder checked is C:\out\a.
    size_t at = root.empty() ? 0 : root.size() + 1;
    while (at <= last) {
        size_t end = path.find(PathNames::Separator[0], at);
        if (end == std::string::npos || end > last)
            end = last;
        if (IsLink(path.substr(0, end)))
            return false;
        at = end + 1;
    }
    return true;
}

bool IsDotsAndBlanks(const CStdStr& component)
{
    return component.find_first_not_of(". ") == std::string::npos;
}

} // namespace

const ZipLimits& GetZipLimits() { return g_limits; }

void SetZipLimits(const ZipLimits& limits) { g_limits = limits; }

bool IsSafeMemberName(const CStdStr& name)
{
    const char separator = PathNames::Separator[0];
    // The drive separator is refused at any position, not just the second, because a later colon
    // names a stream of a file.
    if (name.empty() || name[0] == separator || name.find(PathNames::DriveSeparator[0]) != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(separator, start);
        if (end == std::string::npos)
            end = name.size();
        // Windows drops trailing dots and blanks, so "... " climbs as ".." does.
        if (end > start && IsDotsAndBlanks(name.substr(start, end - start)))
            return false;
        // Two separators in a row: in a\\b the second component starts and ends at 2, before the
        // end of the name at 4, so the name is refused.
        if (end == start && end != name.size())
            return false;
        start = end + 1;
    }
    return true;
}

bool zip_extract_file(unzFile zip, const ZipMemberTime& time, const CStdStr& path, const CStdStr& root,
                      std::vector<BYTE>& buffer, ZipBudget& budget)
{
    SYSTEMTIME system = {};
    system.wYear = (WORD)time.year;
    // The archive counts months from 0 and SYSTEMTIME from 1, so a stored 11 becomes December, 12.
    // A date that does not convert is logged, and the file is written without the stored time.
    system.wMonth = (WORD)(time.month + 1);
    system.wDay = (WORD)time.day;
    system.wHour = (WORD)time.hour;
    system.wMinute = (WORD)time.minute;
    system.wSecond = (WORD)time.second;
    FILETIME fileTime = {};
    const bool haveTime = SystemTimeToFileTime(&system, &fileTime);
    if (!haveTime)
        GetDebugLog() << "zip_extract_file: unable to call SystemTimeToFileTime for " << path
                      << "(Error: " << GetLastError() << ")" << std::endl;
    // Opened before any folder or file is made, so a member minizip cannot open leaves nothing on
    // disk.
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    bool result = true;
    if (!MakeFoldersInside(path, root)) {
        GetDebugLog() << "zip_extract_file: the folder of " << path << " cannot be made inside " << root << std::endl;
        unzCloseCurrentFile(zip);
        return true;
    }
    // A link in the file's place is refused, not written through.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        bool overLimit = false;
        for (;;) {
            const int read = unzReadCurrentFile(zip, buffer.data(), (unsigned)buffer.size());
            if (read < 0) {
                result = false;
                break;
            }
            if (read == 0)
                break;
            // Checked before the write, so the bound itself may be reached but not passed: with a
            // bound of 100 and 90 written, a piece of 10 goes through and one of 16 stops the
            // member.
            if (budget.written + (ULONGLONG)read > GetZipLimits().maxExtractedBytes) {
                overLimit = true;
                break;
            }
            budget.written += (ULONGLONG)read;
            DWORD done = 0;
            if (!WriteFile(file, buffer.data(), (DWORD)read, &done, NULL) || done != (DWORD)read) {
                result = false;
                break;
            }
        }
        // Set after the last write, since a later write would replace the stored time with the
        // present one.
        if (haveTime && !SetFileTime(file, &fileTime, &fileTime, &fileTime))
            GetDebugLog() << "zip_extract_file: unable to call SetFileTime for " << path
                          << " (Error: " << GetLastError() << ")" << std::endl;
        // The file was opened without sharing, so it must be closed before DeleteFileA can remove
        // it.
        CloseHandle(file);
        if (overLimit) {
            GetDebugLog() << "zip_extract_file: " << path << " would pass the bound of "
                          << GetZipLimits().maxExtractedBytes << " bytes extracted; removed." << std::endl;
            DeleteFileA(path.c_str());
            // Tells ZipListContents to stop at this member.
            budget.exhausted = true;
            result = false;
        }
    }
    unzCloseCurrentFile(zip);
    return result;
}

bool ZipListContents(const CStdStr& archive, int mode, const CStdStr& target, std::vector<CStdStr>* list)
{
    if (archive.empty())
        return false;
    // The two mode bits are independent: with both set, one pass fills the list and writes the
    // files. Listing without a list to fill is ignored.
    const bool listing = (mode & ZIP_LIST) && list;
    const bool extracting = mode & ZIP_EXTRACT;
    std::vector<BYTE> buffer;
    if (extracting)
        buffer.resize(kBufferSize);
    unzFile zip = OpenZip(archive);
    if (!zip) {
        GetDebugLog() << "ZipListContents: could not open zip file " << archive << std::endl;
        return false;
    }
    unz_global_info64 global = {};
    if (listing) {
        unzGetGlobalInfo64(zip, &global);
        list->assign((size_t)global.number_entry, CStdStr());
    }
    bool result = true;
    ZipBudget budget;
    size_t position = 0;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip), ++position) {
        unz_file_info64 info = {};
        char name[kNameSize + 1] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, NULL, 0, NULL, 0) != UNZ_OK)
            break;
        CStdStr memberName(name);
        // Done before any check, because IsSafeMemberName looks for backslashes and would take
        // a/../b for a single component.
        memberName.ReplaceChar('/', PathNames::Separator[0]);
        if (listing) {
            // The list was sized from the archive's own entry count, which may be lower than the
            // number of members found.
            if (position >= list->size())
                list->resize(position + 1);
            (*list)[position] = memberName;
        }
        if (!extracting)
            continue;
        const bool directoryMember = !memberName.empty() && memberName.back() == PathNames::Separator[0];
        CStdStr relative = memberName;
        // Without its trailing separator a folder is checked like a file name. A member named just
        // "/" becomes empty here and is refused.
        if (directoryMember)
            relative.pop_back();
        if (info.size_filename > kNameSize || !IsSafeMemberName(relative) || IsLinkMember(info)) {
            GetDebugLog() << "ZipListContents: member " << memberName << " of " << archive << " is not extracted."
                          << std::endl;
            continue;
        }
        CStdStr path;
        // Joining with an empty target would give \name, the root of the drive, instead of a path
        // below the current directory.
        if (target.empty())
            path = relative;
        else
            path.Format("%s\\%s", target.c_str(), relative.c_str());
        if (directoryMember) {
            // The separator put back makes MakeFoldersInside create the folder itself and not just
            // its parent.
            MakeFoldersInside(path + PathNames::Separator, target);
            continue;
        }
        const ZipMemberTime time{(int)info.tmu_date.tm_year, (int)info.tmu_date.tm_mon, (int)info.tmu_date.tm_mday,
                                 (int)info.tmu_date.tm_hour, (int)info.tmu_date.tm_min, (int)info.tmu_date.tm_sec};
        zip_extract_file(zip, time, path, target, buffer, budget);
        if (budget.exhausted) {
            result = false;
            break;
        }
    }
    // Reached from each way out of the loop; it also closes the file and frees the stream through
    // CloseArchive.
    unzClose(zip);
    return result;
}

bool ZipListFiles(const PathObject& archive, std::vector<CStdStr>& list)
{
    return ZipListContents(archive.GetFullPath(), ZIP_LIST, CStdStr(), &list);
}

bool ZipExtractFiles(const PathObject& archive, const PathObject& target)
{
    return ZipListContents(archive.GetFullPath(), ZIP_EXTRACT, target.GetDirectory(), nullptr);
}

bool ZipExtractAndListFiles(const PathObject& archive, const PathObject& target, std::vector<CStdStr>& list)
{
    return ZipListContents(archive.GetFullPath(), ZIP_LIST_AND_EXTRACT, target.GetDirectory(), &list);
}
