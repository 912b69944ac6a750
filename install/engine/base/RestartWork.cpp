#include "base/RestartWork.h"

#include <vector>

#include "base/DebugLog.h"
#include "base/FileOp.h"
#include "base/PathNames.h"
#include "base/Registry.h"
#include "base/RegistryValue.h"
#include "base/RestartNames.h"
#include "base/SystemPath.h"
#include "base/TextFile.h"
#include "platform/win32/File.h"

namespace {

// The short form of a path is asked into this many characters.
constexpr DWORD kShortPathSize = 250;
constexpr DWORD kReadPiece = 4096;

CStdStringList& WinInitList()
{
    static CStdStringList list;
    return list;
}

bool IsLink(const CStdStr& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A path with no short form, or one longer than the buffer, is written as it
// is: a line that names another file would move the wrong one at restart.
CStdStr ShortForm(const CStdStr& path)
{
    char buffer[kShortPathSize] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, kShortPathSize);
    return length > 0 && length < kShortPathSize ? CStdStr(buffer) : path;
}

// Every line of the file, each without its line end, whatever its length.
bool ReadAllLines(const CStdStr& path, std::vector<CStdStr>& lines)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CStdStr text;
    char piece[kReadPiece];
    DWORD read = 0;
    while (ReadFile(file, piece, sizeof piece, &read, NULL) && read > 0)
        text.append(piece, read);
    CloseHandle(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        CStdStr line = text.substr(start, end - start);
        line.TrimRight("\r");
        lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// The new content goes into a fresh file of the same folder, which then
// takes the name: a link in the name's place is replaced, never written
// through, and a reader never sees half a file.
bool ReplaceFile(const CStdStr& path, const std::vector<CStdStr>& lines, int encoding)
{
    PathObject target(path);
    const PathObject temporary = get_temp_name(target);
    if (!temporary.HasFileName())
        return false;
    const CStdStr fresh = temporary.GetFullPath();
    bool written;
    {
        TextFile file;
        written = file.Open(fresh, TextFile::MODE_WRITE, encoding);
        for (const CStdStr& line : lines)
            written = written && file.WriteString(line + "\n");
    }
    if (written && MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(fresh.c_str());
    return false;
}

// The batch interpreter expands nothing, but a quote would end the name
// early and a percent sign means a variable to any other reader of the
// file: such a name is not written.
bool IsSafeBatchName(const CStdStr& path)
{
    return path.find_first_of("\"%\r\n") == std::string::npos;
}

} // namespace

const CStdStringList& GetWinInitList() { return WinInitList(); }

void ClearWinInitList() { WinInitList().clear(); }

void addToWinInitList(const CStdStr& line)
{
    for (const CStdStr& entry : WinInitList())
        if (entry.CompareNoCase(line.c_str()) == 0)
            return;
    WinInitList().push_back(line);
}

bool FileOp::replaceOnReboot(const CStdStr& existing, const char* newPath)
{
    if (existing.empty())
        return false;
    GetDebugLog() << "Attempting to move " << existing << " to " << (newPath ? newPath : "NULL") << " on reboot."
                  << std::endl;
    // A replacement must replace: without the flag the move at restart
    // would find the old file in its way.
    const DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (newPath ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(existing.c_str(), newPath, flags)) {
        GetDebugLog() << "! Reboot Required: To replace locked file. Inside FileOp::replaceOnReboot; MoveFileEx call."
                      << std::endl;
        SetRebootRequired(true);
        return true;
    }
    const PathObject path(existing);
    if (!path.HasDirectory() || path.HasFileName()) {
        GetDebugLog() << " file : " << existing << " is a file" << std::endl;
        CStdStr line;
        line.Format(RestartNames::WinInitLine, newPath ? ShortForm(newPath).c_str() : RestartNames::NoNewName,
                    ShortForm(existing).c_str());
        GetDebugLog() << line << std::endl;
        addToWinInitList(line);
    } else {
        GetDebugLog() << " file : " << existing << " is a dir" << std::endl;
        addToRebootBatFile(path.GetDirectory());
    }
    GetDebugLog() << "! Reboot Required: To replace locked file. Inside FileOp::replaceOnReboot; wininit.ini change."
                  << std::endl;
    SetRebootRequired(true);
    return true;
}

void CommitWinInitFile()
{
    CStdStringList& list = WinInitList();
    if (list.empty())
        return;
    PathObject file = SystemPath(SystemPath::WINDOWS);
    file.SetFileName(RestartNames::WinInitFile);
    const CStdStr path = file.GetFullPath();
    std::vector<CStdStr> lines;
    std::vector<CStdStr> earlier;
    std::vector<CStdStr> existing;
    if (!IsLink(path) && ReadAllLines(path, existing)) {
        bool inRename = false;
        for (CStdStr line : existing) {
            line.Trim();
            if (line.empty())
                continue;
            if (line.CompareNoCase(RestartNames::RenameSection) == 0) {
                inRename = true;
                continue;
            }
            if (inRename && line[0] != '[') {
                earlier.push_back(line);
                continue;
            }
            inRename = false;
            lines.push_back(line);
        }
    }
    lines.push_back(RestartNames::RenameSection);
    lines.insert(lines.end(), list.begin(), list.end());
    lines.insert(lines.end(), earlier.begin(), earlier.end());
    if (!ReplaceFile(path, lines, TextFile::ENCODING_ANSI)) {
        GetDebugLog() << "CommitWinInitFile: could not open " << path << " for writing." << std::endl;
        return;
    }
    list.clear();
}

void addToRebootBatFile(const CStdStr& directory)
{
    PathObject batch = SystemPath(SystemPath::TEMP);
    batch.SetFileName(RestartNames::BatchFile);
    const CStdStr path = batch.GetFullPath();
    if (!IsSafeBatchName(directory) || !IsSafeBatchName(path)) {
        GetDebugLog() << "addToRebootBatFile: " << directory << " holds a character a batch file cannot carry."
                      << std::endl;
        return;
    }
    std::vector<CStdStr> lines;
    if (!IsLink(path) && FileOp::Exists(batch)) {
        TextFile file;
        if (file.Open(path, TextFile::MODE_READ, TextFile::ENCODING_NONE)) {
            CStdStr line;
            while (file.ReadString(line))
                lines.push_back(line);
        }
        if (!lines.empty() && lines.back().find(RestartNames::BatchDeleteWord) != std::string::npos)
            lines.pop_back();
    }
    CStdStr line;
    line.Format(RestartNames::BatchRemoveLine, directory.c_str());
    lines.push_back(line);
    line.Format(RestartNames::BatchDeleteLine, path.c_str());
    lines.push_back(line);
    if (!ReplaceFile(path, lines, TextFile::ENCODING_ANSI)) {
        GetDebugLog() << "addToRebootBatFile: file " << path << " could not be saved!" << std::endl;
        return;
    }
    PathObject interpreter = SystemPath(SystemPath::WINDOWS);
    interpreter.SetFileName(RestartNames::CommandInterpreter);
    RegistryValue value;
    value.kind = RegistryValue::KindString;
    value.text.Format(RestartNames::RunOnceCommand, interpreter.GetFullPath().c_str(), path.c_str());
    Registry registry;
    registry.CreateKey(RestartNames::RunOnceRoot, RestartNames::RunOnceKey, false);
    registry.WriteValue(RestartNames::RunOnceRoot, RestartNames::RunOnceKey, RestartNames::RunOnceValue, value);
}
