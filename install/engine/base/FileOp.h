#pragma once
// The installer's file operations: copying over a destination that may be in
// use, removing files and trees with removals that fail deferred or
// scheduled for the next restart, making directory paths, and comparing
// files by version and by last-write time. The reboot-required flag, zombie
// mode and the zombie list are process-wide and unguarded: the engine uses
// them from one thread at a time.
#include "base/PathObject.h"
#include "base/SortedList.h"

class FileOp
{
public:
    // Copy flags.
    enum
    {
        // Only when the version texts differ, in either direction.
        COPY_VERSION_DIFFERS = 1,
        // Only when the last-write times differ, in either direction.
        COPY_TIME_DIFFERS = 2,
        // A sharing violation counts as a destination in use.
        COPY_SHARING_IS_IN_USE = 4,
        // A destination in use is asked about once more with both tests.
        COPY_RECHECK_IN_USE = 8,
    };
    // Remove flags.
    enum
    {
        // Never deferred, never scheduled for restart.
        REMOVE_NOW_ONLY = 1,
        // Not tried now: straight to the zombie list or the restart schedule.
        REMOVE_DEFER = 2,
    };

    static bool Copy(const PathObject& source, const PathObject& destination, int flags);
    static bool ShouldCopy(const PathObject& source, const PathObject& destination, int flags);
    static bool Remove(const PathObject& path, int flags);
    static bool RemoveFile(const PathObject& path, int flags);
    // With keepDeferring false, what still cannot go is scheduled for restart.
    static bool RemoveZombieFiles(bool keepDeferring);
    static bool IsScheduledForRemoval(const PathObject& path);
    // A null newPath deletes at restart. False only for an empty existing path.
    static bool replaceOnReboot(const CStdStr& existing, const char* newPath);

    // The path's directory part is made, each missing folder in turn.
    static bool MakePath(const PathObject& path);
    static bool DirectoryExists(const PathObject& path, bool create);
    static bool Exists(const PathObject& path);

    // Empty when the file has no version resource.
    static CStdStr GetFileVersion(const PathObject& path);
    static int CompareFileVersions(const PathObject& a, const PathObject& b);
    // CompareFileTime of the last-write times; 0 when either cannot be read.
    static int IsNewerTime(const PathObject& a, const PathObject& b);

    // The drive and share roots and the system's own folders, which no
    // removal of the installer takes away, whatever a script or a log says.
    static bool IsProtectedRoot(const PathObject& directory);

    static bool IsRebootRequired();
    static void SetRebootRequired(bool required);
    static bool IsZombieMode();
    static void SetZombieMode(bool on);
    static const SortedList<PathObject>& GetZombieList();
    // The state as the library starts with it: no flag set, both lists empty.
    static void ResetState();
};

// Directories, given as paths without a file name.
bool deleteDir(const PathObject& directory);
// 0 holds something, 1 holds only entries of the zombie list, 2 is empty.
int isDirPrettyMuchEmpty(const PathObject& directory);
// True when every entry was on the zombie list or, recursively, an empty
// directory, and the directory went.
bool RemoveEmptyDir(const PathObject& directory, bool recursive);
// True when the tree went now or every part that could not was deferred or
// scheduled.
bool WipeOutDirectory(const PathObject& directory);
// A new empty file in the path's directory; empty on failure.
PathObject get_temp_name(const PathObject& path);
