#pragma once
// A search of one directory for a pattern: the installer's walk over the
// entries of a folder, one at a time, with the dot entries easy to skip.
#include "base/PathObject.h"
#include "platform/win32/File.h"

class FileFind
{
public:
    explicit FileFind(const PathObject& pattern);
    ~FileFind();
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;

    // True while the current entry is valid.
    bool HasEntry() const { return m_hasEntry; }
    bool FindNext();
    bool IsDots() const;
    // Sub-directories come as a directory without a file name, so they can
    // be compared with the paths of the zombie list.
    PathObject GetFoundPath() const;
    CStdStr GetFileName() const { return m_data.cFileName; }
    bool IsDirectory() const { return m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }
    // A symbolic link, whatever it points to: never walked into.
    bool IsLink() const;

private:
    CStdStr m_directory;
    HANDLE m_find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA m_data = {};
    bool m_hasEntry = false;
};
