/*
 * Deletes files by mask or age and scans PDF files for a page count. DeleteFilesByMask and
 * PurgeFiles both walk their files through ForEachFile, which owns the search handle and hands
 * over full paths. Ages are worked out on file times turned into 64-bit numbers. The two age rules
 * differ: DeleteFileIfOlderThan goes by the creation time and counts back from this moment,
 * PurgeFiles goes by the last write and counts back from midnight UTC.
 */
#include "printconfig/QuorvaneCommonFiles.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/FileEx.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemInfo.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/win32/File.h"
#include "platform/win32/Time.h"
#include "settings/CommonLogger.h"

namespace {

// A file time counts units of 100 nanoseconds: 86,400 seconds a day times 10,000,000 units.
const ULONGLONG kFileTimeUnitsPerDay = 864000000000ull;

// The halves are joined by shifting rather than by casting the pointer, because a FILETIME need
// not be aligned for a 64-bit read.
ULONGLONG ToUnits(const FILETIME& time)
{
    return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

FILETIME FromUnits(ULONGLONG units)
{
    FILETIME time;
    time.dwLowDateTime = (DWORD)units;
    time.dwHighDateTime = (DWORD)(units >> 32);
    return time;
}

ULONGLONG DaysInUnits(DWORD days)
{
    return (ULONGLONG)days * kFileTimeUnitsPerDay;
}

// "YYYY/MM/DD hh:mm:ss" of a UTC file time.
CString FormatFileTime(const FILETIME& time)
{
    // Zeroed first, so a time that cannot be converted is formatted from zeros and not from stray
    // memory.
    SYSTEMTIME parts = {};
    FileTimeToSystemTime(&time, &parts);
    return FormatSystemTime(&parts);
}

// Calls visit(path, findData) for each file (no folder) matching the pattern.
template <class Visit>
void ForEachFile(const CString& pattern, Visit visit)
{
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(pattern, &found);
    // A pattern that matches nothing, or whose folder is missing, ends quietly: visit is not
    // called and the caller gets no sign of it.
    if (find == INVALID_HANDLE_VALUE)
        return;
    // The search returns bare names, so the pattern's own folder has to be put before each of
    // them.
    const CString directory = GetPathPart(pattern, PathPartDirectory);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            visit(MakeFilePath(directory, found.cFileName), found);
    } while (FindNextFile(find, &found));
    FindClose(find);
}

const DWORD kPdfBlockSize = 8192;
// Enough for "/Count " and the digits that decide, so a match that a block
// boundary cuts is found whole in the next block.
const DWORD kPdfCarry = 32;
const char kPdfCountKey[] = "/Count ";
const int kPdfMaxDigits = 8;

} // namespace

CString CQuorvaneCommon::GetUsrWorkDirName()
{
    return "QuorvaneUSRWorkDir";
}

CString CQuorvaneCommon::GetUsrWorkDir()
{
    CString path;
    path.Format("%s\\%s", (LPCTSTR)GetEnvironmentValue("TEMP"), (LPCTSTR)GetUsrWorkDirName());
    return path;
}

void CQuorvaneCommon::DeleteFilesByMask(DWORD language, LPCTSTR directory, LPCTSTR mask)
{
    CLogger* logger = GetCommonLogger();
    ForEachFile(MakeFilePath(directory, mask), [&](const CString& path, const WIN32_FIND_DATA&) {
        // Written before the attempt, so the line also appears for a file that then cannot be
        // deleted.
        QV_LOG(logger, LogLevelDebug, "%s", FormatPlainMessageText(language, MSG_DELETING_FILE, (LPCTSTR)path));
        DeleteFile(path);
    });
}

BOOL CQuorvaneCommon::DeleteFileIfOlderThan(LPCTSTR path, DWORD days, BOOL& deleted)
{
    // Set first, so that the early returns below report that nothing was deleted.
    deleted = FALSE;
    FILETIME created = {};
    // A missing file, or one whose creation time cannot be read, is left alone and counts as
    // success.
    if (!FileExists(path) || !CFileEx::GetFileTime(path, &created, NULL, NULL))
        return TRUE;
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG age = DaysInUnits(days);
    // Held at 0 because the numbers are unsigned: a longer age than the clock holds would wrap to
    // a huge limit and make new files look old.
    const ULONGLONG limit = ToUnits(now) > age ? ToUnits(now) - age : 0;
    // With 7 days at 10 March 12:00 the limit is 3 March 12:00: a file created at 11:59 that day
    // goes, one created exactly at the limit stays.
    if (ToUnits(created) >= limit)
        return TRUE;
    deleted = DeleteFile(path);
    return deleted;
}

void CQuorvaneCommon::PurgeFiles(LPCTSTR mask, DWORD retentionDays, CStringArray& purged, BOOL simulate,
                                 CLogger* logger)
{
    SYSTEMTIME today = {};
    GetSystemTime(&today);
    // Dropping the time of day gives every run of one UTC day the same limit. With 7 days, any run
    // on 10 March removes what was last written before 3 March 00:00.
    today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
    FILETIME midnight = {};
    SystemTimeToFileTime(&today, &midnight);
    const ULONGLONG retention = DaysInUnits(retentionDays);
    const FILETIME limit = FromUnits(ToUnits(midnight) > retention ? ToUnits(midnight) - retention : 0);
    const CString limitText = FormatFileTime(limit);

    const CString expanded = ExpandEnvironmentVars(mask);
    QV_LOG(logger, LogLevelTrace, "Purging files '%s(%s)' [RetentionDays:%u,Date:%s,Simulate:%u]...", mask,
           (LPCTSTR)expanded, (unsigned)retentionDays, (LPCTSTR)limitText, (unsigned)simulate);

    ForEachFile(expanded, [&](const CString& path, const WIN32_FIND_DATA& found) {
        if (CompareFileTime(&found.ftLastWriteTime, &limit) >= 0)
            return;
        const CString date = FormatFileTime(found.ftLastWriteTime);
        if (simulate) {
            QV_LOG(logger, LogLevelInfo, " File '%s' should be deleted (date:%s).", (LPCTSTR)path, (LPCTSTR)date);
        } else {
            QV_LOG(logger, LogLevelInfo, " Deleting file '%s' (date:%s)...", (LPCTSTR)path, (LPCTSTR)date);
            // A file still there is not purged, whatever the list would say.
            if (!DeleteFile(path)) {
                QV_LOG(logger, LogLevelError, " Unable to delete file '%s' (%s)", (LPCTSTR)path, GetLastErrorText());
                return;
            }
        }
        // Reached in a simulation as well as after a real deletion. The array is not emptied in
        // this function, so calls for several masks can collect into one list.
        purged.Add(path);
    });
}

DWORD CQuorvaneCommon::GetPdfPageCount(LPCTSTR path)
{
    // Write sharing lets the file be read while another program still holds it open for writing.
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    // Closes the file on both ways out, the return from inside the scan included.
    const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(file, CloseHandle);
    const size_t keyLength = sizeof(kPdfCountKey) - 1;
    // At most 32 carried bytes and 8192 new ones are held at a time, so a read cannot run past the
    // end.
    std::vector<char> buffer(kPdfCarry + kPdfBlockSize);
    size_t kept = 0;
    DWORD count = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer.data() + kept, kPdfBlockSize, &read, NULL) || read == 0)
            break;
        const size_t filled = kept + read;
        const char* end = buffer.data() + filled;
        // The bytes left are compared with the key length first, so memcmp stays inside the filled
        // part.
        for (const char* at = buffer.data(); (size_t)(end - at) >= keyLength; ++at) {
            if (std::memcmp(at, kPdfCountKey, keyLength) != 0)
                continue;
            DWORD value = 0;
            int digits = 0;
            for (const char* digit = at + keyLength; digit < end && *digit >= '0' && *digit <= '9'; ++digit) {
                // Reached at the ninth digit, which ends the whole scan: "/Count 1234567890"
                // returns 123456789. Nine digits still fit 32 bits.
                if (digits == kPdfMaxDigits)
                    return value * 10 + (DWORD)(*digit - '0');
                value = value * 10 + (DWORD)(*digit - '0');
                ++digits;
            }
            // A later match replaces an earlier one. If a block ends in "/Count 12" and the next
            // starts with "3", this first stores 12; the carried bytes then give the match again,
            // and 123 replaces it.
            count = value;
        }
        kept = filled < kPdfCarry ? filled : kPdfCarry;
        // memmove, because the two ranges overlap when little was read: with 40 bytes filled,
        // bytes 8 to 39 move to 0 to 31.
        std::memmove(buffer.data(), end - kept, kept);
    }
    return count;
}

BOOL CQuorvaneCommon::GetFileVersionNumbers(LPCTSTR path, DWORD& fileVersionHigh, DWORD& fileVersionLow,
                                            DWORD& productVersionHigh, DWORD& productVersionLow)
{
    // Modules and files on this platform carry no version resource, and the
    // platform has no reader of one, so no file has fixed version
    // information to give.
    (void)path;
    fileVersionHigh = fileVersionLow = productVersionHigh = productVersionLow = 0;
    return FALSE;
}
