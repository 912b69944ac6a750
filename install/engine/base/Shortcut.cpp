/*
 * Writes shell link files through the COM link object and deletes links and the folders left empty
 * around them. A caller sets the link's location with SetLinkLocation, fills the public fields and
 * then calls CreateLink, which copies them into the link object and saves it. RemoveLink does the
 * deleting for single paths and refuses the shell's own folders. RemoveEmptyParentDirs climbs from
 * a folder upwards through RemoveLink, so the same refusal also ends the climb.
 */
#include "base/Shortcut.h"

#include <vector>

#include "base/DebugLog.h"
#include "base/FileFind.h"
#include "base/FileOp.h"
#include "base/PathNames.h"
#include "base/ShortcutNames.h"
#include "base/SystemPath.h"
#include "platform/shell/Com.h"
#include "platform/shell/Shell.h"
#include "platform/win32/CodePage.h"

namespace {

const char kAllEntries[] = "*.*";

// The path with one form for a folder, whether it came as a directory or as
// a directory and a name.
CStdStr Normalized(const PathObject& path)
{
    PathObject whole(path.GetFullPath());
    if (!whole.HasFileName())
        return whole.GetDirectory();
    // The last part was taken for a file name; setting the whole path as a directory makes it part
    // of the folder again.
    PathObject folder;
    folder.SetDirectory(whole.GetFullPath());
    return folder.GetDirectory();
}

bool IsShellRoot(const PathObject& path)
{
    const CStdStr given = Normalized(path);
    for (int kind : {SystemPath::DESKTOP, SystemPath::PROGRAMS_MENU})
        for (bool allUsers : {false, true}) {
            // Four folders are compared: desktop and programs menu, each for the user and for all
            // users. One without a directory is passed over, so it cannot match an empty path.
            const SystemPath folder(kind, allUsers);
            if (folder.HasDirectory() && Normalized(folder).CompareNoCase(given.c_str()) == 0)
                return true;
        }
    return false;
}

// Accepts null and leaves null behind, so a second call on the same pointer does nothing.
template <typename Interface>
void Release(Interface*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace

void Shortcut::SetLinkLocation(const PathObject& folder, const CStdStr& name)
{
    m_folder = folder;
    // Starts from an empty path so that no part of an earlier location remains. The name "Tool"
    // gives the file "Tool.LNK".
    m_linkFile = PathObject();
    m_linkFile.SetDirectory(folder.GetFullPath());
    m_linkFile.SetFileName(name + ShortcutNames::LinkExtension);
}

bool Shortcut::CreateLink()
{
    if (!FileOp::DirectoryExists(m_linkFile, true))
        return false;
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<LPVOID*>(&link)))) {
        return false;
    }
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // The link object holds its own reference and must be given back although the second
        // interface was not obtained.
        Release(link);
        return false;
    }
    // A property that fails does not stop the ones after it, so the log names each failure; one is
    // enough to keep the link from being saved.
    bool ok = true;
    const CStdStr target = m_target.GetFullPath();
    if (FAILED(link->SetPath(target.c_str()))) {
        GetDebugLog() << "Shortcut::CreateLink: failed to set shortcut path: " << target << std::endl;
        ok = false;
    }
    if (!m_arguments.empty() && FAILED(link->SetArguments(m_arguments.c_str()))) {
        GetDebugLog() << "Shortcut::CreateLink: failed to set shortcut arguments: " << m_arguments << std::endl;
        ok = false;
    }
    // A bare drive is the current folder of that drive, not its root.
    CStdStr directory = m_target.GetDirectory();
    if (directory.Length() == 2 && directory[1] == PathNames::DriveSeparator[0])
        directory += PathNames::Separator;
    if (FAILED(link->SetWorkingDirectory(directory.c_str()))) {
        GetDebugLog() << "Shortcut::CreateLink: failed to set working directory: " << directory << std::endl;
        ok = false;
    }
    if (!m_comment.empty() && FAILED(link->SetDescription(m_comment.c_str()))) {
        GetDebugLog() << "Shortcut::CreateLink: failed to set comment: " << m_comment << std::endl;
        ok = false;
    }
    // Without an icon file the link keeps the shell's default, the icon of its target.
    if (m_iconFile.HasFileName()) {
        const CStdStr icon = m_iconFile.GetFullPath();
        if (FAILED(link->SetIconLocation(icon.c_str(), m_iconNumber))) {
            GetDebugLog() << "Shortcut::CraeteLink: failed to set icon path: " << icon << "\twith icon number: "
                          << m_iconNumber << std::endl;
            ok = false;
        }
    }
    if (ok) {
        const CStdStr linkPath = m_linkFile.GetFullPath();
        // IPersistFile takes only wide paths. The length of -1 converts the final zero too, which
        // the extra element holds.
        std::vector<WCHAR> wide(linkPath.size() + 1);
        ok = MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide.data(), (int)wide.size()) > 0
          && SUCCEEDED(file->Save(wide.data(), TRUE));
        if (ok) {
            const CStdStr folder = m_linkFile.GetDirectory();
            // Tells the shell that the folder changed, so open windows and menus show the new
            // link.
            SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, folder.c_str(), NULL);
        }
    }
    Release(file);
    Release(link);
    return ok;
}

// A folder is deleted with everything in it, so a caller that wants only empty ones gone must look
// first, as RemoveEmptyParentDirs does.
bool RemoveLink(const PathObject& path)
{
    if (IsShellRoot(path) || (!path.HasFileName() && FileOp::IsProtectedRoot(path)))
        return false;
    const CStdStr full = path.GetFullPath();
    // Attributes set through a link would reach what it points to.
    const DWORD attributes = GetFileAttributesA(full.c_str());
    // Setting the archive attribute alone drops read-only, hidden and system, which could hinder
    // the delete.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    // pFrom is a list of names, each ended by a zero and the list by one more: the 8 characters of
    // "C:\a.LNK" take 10 bytes.
    std::vector<char> names(full.begin(), full.end());
    names.push_back('\0');
    names.push_back('\0');
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = names.data();
    // No dialog may appear, and without FOF_ALLOWUNDO nothing is asked to go to the recycle bin.
    operation.fFlags = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;
    const int error = SHFileOperationA(&operation);
    if (error != 0) {
        GetDebugLog() << "RemoveLink: SHFileOperation returned error code " << error << " for file " << full
                      << std::endl;
        return false;
    }
    return true;
}

// Only the directory part counts. From C:\P\App\Menu\x.LNK it tries Menu, then App, then P, and
// stops at the first that holds an entry or cannot be removed.
void RemoveEmptyParentDirs(const PathObject& directory)
{
    PathObject current;
    current.SetDirectory(directory.GetDirectory());
    while (current.HasDirectory()) {
        PathObject pattern = current;
        pattern.SetFileName(kAllEntries);
        for (FileFind find(pattern); find.HasEntry(); find.FindNext())
            if (!find.IsDots())
                return;
        if (!RemoveLink(current))
            return;
        current = current.GetParent();
    }
}
