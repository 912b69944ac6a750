#pragma once
// A file-system path of the installer kept as its directory and its file
// name, so that one part can change, sub-directories be appended and paths be
// compared without parsing the text again.
#include "base/StdStr.h"

class PathObject
{
public:
    PathObject() = default;
    PathObject(const PathObject& other) = default;
    PathObject& operator=(const PathObject& other) = default;
    // Both parts stay empty when the text is blank.
    explicit PathObject(const CStdStr& fullPath);

    // False, the object unchanged, for a text that is empty once trimmed.
    bool SetFullPath(const CStdStr& fullPath);
    // Taken as given but for the separators: every "/" becomes "\" and one
    // trailing "\" goes.
    void SetDirectory(const CStdStr& directory);
    void SetFileName(const CStdStr& fileName) { m_fileName = fileName; }
    void AppendDirectory(const CStdStr& subDirectory);

    CStdStr GetDirectory() const { return m_directory; }
    CStdStr GetFileName() const { return m_fileName; }
    CStdStr GetFullPath() const;
    // The directory above this one's directory, without a file name.
    PathObject GetParent() const;
    bool HasDirectory() const { return !m_directory.empty(); }
    bool HasFileName() const { return !m_fileName.empty(); }

    // 1, -1 or 0: the directories ignoring case, then the file names so.
    int Compare(const PathObject& other) const;
    bool operator==(const PathObject& other) const { return Compare(other) == 0; }
    bool operator<(const PathObject& other) const { return Compare(other) < 0; }

private:
    CStdStr m_directory;   // drive and folders, "\" between them and none at the end
    CStdStr m_fileName;
};
