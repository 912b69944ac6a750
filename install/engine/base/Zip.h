#pragma once
// Listing and extracting zip archives through minizip: each member is
// written below the target with its stored time. Archives come from install
// media and downloads, so a member is written only where its name says, and
// only inside the target: names that climb out, name a drive or a root, and
// symbolic links are left out, and the bytes written in one call are bounded.
#include <vector>

#include "base/PathObject.h"
#include "platform/win32/Types.h"

typedef void* unzFile;

enum
{
    ZIP_LIST = 1,
    ZIP_EXTRACT = 2,
    ZIP_LIST_AND_EXTRACT = 3,
};

// How much one archive call writes in all; a member that would pass the
// bound is removed and the members after it are not written. One setting
// per process.
struct ZipLimits
{
    ULONGLONG maxExtractedBytes = 4ull << 30;
};

const ZipLimits& GetZipLimits();
void SetZipLimits(const ZipLimits& limits);

// The member names, "/" made "\", in the archive's order. An empty target
// extracts relative to the current directory.
bool ZipListContents(const CStdStr& archive, int mode, const CStdStr& target, std::vector<CStdStr>* list);
bool ZipListFiles(const PathObject& archive, std::vector<CStdStr>& list);
bool ZipExtractFiles(const PathObject& archive, const PathObject& target);
bool ZipExtractAndListFiles(const PathObject& archive, const PathObject& target, std::vector<CStdStr>& list);

// A member name, separators already "\", that stays below whatever folder it
// is written into: not empty, no "." or ".." component, no root, drive or
// stream (":"), no empty component.
bool IsSafeMemberName(const CStdStr& name);

// The stored date and time as the archive gives them, the month from 0.
struct ZipMemberTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The bytes one archive call has written, against the bound.
struct ZipBudget
{
    ULONGLONG written = 0;
    bool exhausted = false;
};

// Writes the member the archive is positioned on to path, whose folders
// below root are made and must not be links. False when reading the member
// fails or the bound is met.
bool zip_extract_file(unzFile zip, const ZipMemberTime& time, const CStdStr& path, const CStdStr& root,
                      std::vector<BYTE>& buffer, ZipBudget& budget);
