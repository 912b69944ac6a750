/*
 * Wraps a Win32 directory search: the constructor already stands on the first entry and the
 * destructor ends the search, so callers test HasEntry, use the entry, then call FindNext.
 */
#include "base/FileFind.h"

#include <cstring>

#include "base/PathNames.h"

FileFind::FileFind(const PathObject& pattern) : m_directory(pattern.GetDirectory())
{
    m_find = FindFirstFileA(pattern.GetFullPath().c_str(), &m_data);
    m_hasEntry = m_find != INVALID_HANDLE_VALUE;
}

FileFind::~FileFind()
{
    if (m_find != INVALID_HANDLE_VALUE)
        FindClose(m_find);
}

bool FileFind::FindNext()
{
    m_hasEntry = m_find != INVALID_HANDLE_VALUE && FindNextFileA(m_find, &m_data);
    return m_hasEntry;
}

bool FileFind::IsDots() const
{
    return std::strcmp(m_data.cFileName, ".") == 0 || std::strcmp(m_data.cFileName, "..") == 0;
}

bool FileFind::IsLink() const
{
    // The search gives what a link points to; only the name's own
    // attributes tell a link.
    const CStdStr path = m_directory + PathNames::Separator + m_data.cFileName;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed query would
    // look like a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

PathObject FileFind::GetFoundPath() const
{
    PathObject path;
    path.SetDirectory(m_directory);
    // A link to a directory comes back as a file name, so code that descends into bare directories
    // does not enter it.
    if (IsDirectory() && !IsLink())
        path.AppendDirectory(m_data.cFileName);
    else
        path.SetFileName(m_data.cFileName);
    return path;
}
