#pragma once
// Shell shortcuts of an installed product, and the removal of links and of
// the folders they leave empty. The caller's thread has initialised COM.
#include "base/PathObject.h"

class Shortcut
{
public:
    Shortcut() = default;

    // The link file becomes folder, name and ".LNK".
    void SetLinkLocation(const PathObject& folder, const CStdStr& name);
    // True only when every property was set and the link saved.
    bool CreateLink();

    PathObject m_folder;
    PathObject m_target;
    PathObject m_linkFile;
    CStdStr m_arguments;
    CStdStr m_comment;
    PathObject m_iconFile;
    int m_iconNumber = 0;
};

// The desktop and programs folders, the user's and all users', are never
// removed.
bool RemoveLink(const PathObject& path);
// The directory when it is empty, then each parent it leaves empty.
void RemoveEmptyParentDirs(const PathObject& directory);
// The path's folder and each folder above it while it is empty, up to the
// first that cannot go: what a removed shortcut leaves behind.
inline void RemoveEmptyFolders(const PathObject& path) { RemoveEmptyParentDirs(path); }
