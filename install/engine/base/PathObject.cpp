#include "base/PathObject.h"

#include "base/PathNames.h"

namespace {

const char kSeparators[] = "\\/";

void NormalizeSlashes(CStdStr& text)
{
    text.ReplaceChar('/', PathNames::Separator[0]);
}

void RemoveTrailingSeparator(CStdStr& text)
{
    if (!text.empty() && text.back() == PathNames::Separator[0])
        text.pop_back();
}

// The drive and folders of a path as the C run-time's path splitter gives
// them (a drive when the second character is ":", folders up to the last
// separator), and the rest as the file name.
struct SplitPath {
    CStdStr drive;
    CStdStr folders;
    CStdStr fileName;

    explicit SplitPath(const CStdStr& path)
    {
        size_t start = path.size() >= 2 && path[1] == PathNames::DriveSeparator[0] ? 2 : 0;
        drive = path.substr(0, start);
        size_t last = path.find_last_of(kSeparators);
        size_t end = last == std::string::npos || last < start ? start : last + 1;
        folders = path.substr(start, end - start);
        fileName = path.substr(end);
    }
};

int Sign(int value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

} // namespace

PathObject::PathObject(const CStdStr& fullPath)
{
    SetFullPath(fullPath);
}

bool PathObject::SetFullPath(const CStdStr& fullPath)
{
    CStdStr text(fullPath);
    text.Trim();
    if (text.empty())
        return false;
    SplitPath split(text);
    SetDirectory(split.drive + split.folders);
    m_fileName = split.fileName;
    return true;
}

void PathObject::SetDirectory(const CStdStr& directory)
{
    m_directory = directory;
    NormalizeSlashes(m_directory);
    RemoveTrailingSeparator(m_directory);
}

void PathObject::AppendDirectory(const CStdStr& subDirectory)
{
    if (subDirectory.empty())
        return;
    CStdStr sub(subDirectory);
    NormalizeSlashes(sub);
    if (sub[0] != PathNames::Separator[0])
        m_directory += PathNames::Separator;
    m_directory += sub;
    RemoveTrailingSeparator(m_directory);
}

CStdStr PathObject::GetFullPath() const
{
    if (m_fileName.empty())
        return m_directory;
    return m_directory + PathNames::Separator + m_fileName;
}

PathObject PathObject::GetParent() const
{
    // A drive or a name alone has no folder above it; going up from it gives
    // the empty path, so a walk upwards ends.
    SplitPath split(m_directory);
    if (split.folders.empty())
        return PathObject();
    return PathObject(split.drive + split.folders);
}

int PathObject::Compare(const PathObject& other) const
{
    if (int directories = m_directory.CompareNoCase(other.m_directory.c_str()))
        return Sign(directories);
    return Sign(m_fileName.CompareNoCase(other.m_fileName.c_str()));
}
