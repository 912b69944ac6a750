#include "base/Uncompress.h"

#include <vector>

#include "base/DebugLog.h"
#include "base/FileOp.h"
#include "base/OSInfo.h"
#include "base/PathNames.h"
#include "base/SystemPath.h"
#include "platform/win32/File.h"
#include "platform/win32/LZExpand.h"

namespace {

// Paths this long or longer do not fit the path field of OFSTRUCT.
constexpr int kLongPath = 127;
constexpr DWORD kShortPathSize = 260;
const char kCompressedMark = '_';

// The file opened through the short form of its directory when its path is
// too long for OFSTRUCT; a path that has none is opened as it is.
INT OpenLz(PathObject& path, WORD style)
{
    CStdStr full = path.GetFullPath();
    if (full.Length() >= kLongPath && full.find(PathNames::Separator[0]) != std::string::npos) {
        char shortForm[kShortPathSize] = {};
        const DWORD length = GetShortPathNameA(path.GetDirectory().c_str(), shortForm, kShortPathSize);
        if (length > 0 && length < kShortPathSize) {
            path.SetDirectory(shortForm);
            full = path.GetFullPath();
        }
    }
    OFSTRUCT open = {};
    std::vector<char> name(full.begin(), full.end());
    name.push_back('\0');
    return LZOpenFileA(name.data(), &open, style);
}

// The name the file had before it was compressed, or empty.
CStdStr ExpandedFileName(const PathObject& source)
{
    const CStdStr full = source.GetFullPath();
    std::vector<char> name(full.begin(), full.end());
    name.push_back('\0');
    std::vector<char> expanded(name.size() + 1, '\0');
    if (GetExpandedNameA(name.data(), expanded.data()) != 1)
        return CStdStr();
    // The character comes from the file's header: one that would make the
    // name a stream or a climb is not taken.
    const CStdStr expandedName = PathObject(CStdStr(expanded.data())).GetFileName();
    if (expandedName.find(PathNames::DriveSeparator[0]) != std::string::npos
        || expandedName.find_first_not_of('.') == std::string::npos)
        return CStdStr();
    const OSInfo os;
    if (!os.IsWin9x())
        return expandedName;
    // On Windows 9x the base name is written as the source writes it.
    const CStdStr sourceName = source.GetFileName();
    const size_t sourceDot = sourceName.rfind('.');
    const size_t expandedDot = expandedName.rfind('.');
    return sourceName.substr(0, sourceDot) + (expandedDot == std::string::npos ? CStdStr() : expandedName.substr(expandedDot));
}

bool ShouldInstall(const PathObject& expanded, const PathObject& destination, bool checkVersion)
{
    if (!checkVersion || !FileOp::Exists(destination))
        return true;
    const int versions = FileOp::CompareFileVersions(expanded, destination);
    if (versions != 0)
        return versions > 0;
    return FileOp::IsNewerTime(expanded, destination) >= 0;
}

} // namespace

bool Uncompress::IsCompressedName(const PathObject& path)
{
    const CStdStr name = path.GetFileName();
    return name.Length() > 1 && name.back() == kCompressedMark;
}

bool Uncompress::UncompressFile(const PathObject& source, PathObject& destination, CStdStr& installedName,
                                bool checkVersion)
{
    PathObject temporary = SystemPath(SystemPath::TEMP);
    const CStdStr expandedName = ExpandedFileName(source);
    if (expandedName.empty())
        GetDebugLog() << "Uncompress::UncompressFile: Could not get the uncompressed "
                      << "name of the file " << source.GetFileName() << "." << std::endl;
    destination.SetFileName(expandedName);
    temporary.SetFileName(expandedName);

    PathObject sourceOpened = source;
    const INT from = expandedName.empty() ? LZERROR_BADINHANDLE : OpenLz(sourceOpened, OF_READ);
    if (from < 0) {
        GetDebugLog() << "Uncompress::UncompressFile: Could not open file " << source.GetFullPath() << "."
                      << std::endl;
        return false;
    }
    PathObject temporaryOpened = temporary;
    const INT to = OpenLz(temporaryOpened, OF_CREATE);
    if (to < 0) {
        LZClose(from);
        return false;
    }
    const LONG copied = LZCopy(from, to);
    LZClose(from);
    LZClose(to);
    bool result = true;
    if (copied < 0) {
        GetDebugLog() << "Uncompress::UncompressFile: could not uncompress file " << source.GetFullPath() << "."
                      << std::endl;
        result = false;
    } else if (ShouldInstall(temporary, destination, checkVersion)) {
        if (FileOp::Copy(temporary, destination, FileOp::COPY_SHARING_IS_IN_USE)) {
            installedName = destination.GetFullPath();
        } else {
            GetDebugLog() << "Uncompress::UncompressFile: could not copy file " << source.GetFullPath() << "."
                          << std::endl;
            result = false;
        }
    }
    // A half-expanded file is of no use either.
    if (!FileOp::Remove(temporary, 0))
        GetDebugLog() << "Uncompress::UncompressFile: could not delete temp file " << temporary.GetFullPath() << "."
                      << std::endl;
    return result;
}
