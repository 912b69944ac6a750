// The file requests of the print service stand-in, on its work directory
// <dir>/work. Only paths under the unexpanded "%QUORVANESVCWORKDIR%\" or
// "%TEMP%\" (the stand-in's temporary folder is its work folder) are served,
// so that no request reaches a file outside that folder.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "PrintService.h"
#include "PrintServiceState.h"

// MoveWorkFile and CopyWorkFile also give this answer when their text does not split into exactly
// two paths.
const char kOutsideWorkDir[] = "Path outside the work directory";

namespace {

const char kWorkVariable[] = "%QUORVANESVCWORKDIR%\\";
const char kTempVariable[] = "%TEMP%\\";

std::string SystemText()
{
    return std::strerror(errno);
}

// A directory does not count: fopen can open one for reading, and std::remove would delete an
// empty one.
bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// With '|', "a|b" gives "a" and "b", and "a|" gives "a" and an empty field, so the result has one
// field more than there are separators. MoveWorkFile and CopyWorkFile rely on that to reject a
// missing or extra path by the count.
std::vector<std::string> SplitFields(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return fields;
        start = at + 1;
    }
}

std::string WorkReference(const std::string& name)
{
    return kWorkVariable + name;
}

// Turns a service path into a host path by text alone, without looking at the disk:
// "%temp%\sub\x.ps" matches the 7 characters of "%TEMP%\" and gives <dir>/work/sub/x.ps. On false,
// hostPath is left as it was.
bool MapWorkPath(const std::string& servicePath, std::string& hostPath)
{
    size_t prefix = 0;
    for (const char* variable : {kWorkVariable, kTempVariable}) {
        const size_t length = std::strlen(variable);
        // The path must be longer than the variable, so the bare "%TEMP%\" matches nothing.
        if (servicePath.size() > length && strncasecmp(servicePath.c_str(), variable, length) == 0)
            prefix = length;
    }
    if (prefix == 0)
        return false;
    std::string rest = servicePath.substr(prefix);
    // Windows takes "/" for a separator as well; either may hide a "..".
    for (char& c : rest) {
        if (c == '\\')
            c = '/';
    }
    // At least one component must be a real name; a rest such as ".\" would otherwise name the
    // work directory itself.
    bool named = false;
    for (const std::string& component : SplitFields(rest, '/')) {
        // The comparison is on whole components, so "a..b" is still a valid name.
        if (component == "..")
            return false;
        named = named || (!component.empty() && component != ".");
    }
    if (!named)
        return false;
    hostPath = ServiceState().dir + "/work/" + rest;
    return true;
}

// Replaces any existing content; empty content leaves an empty file. A false return can leave a
// partly written file behind.
bool WriteHostFile(const std::string& path, const std::string& content)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose stands first so that the file is closed even after a short write; its own result
    // counts because buffered data may fail only then.
    return std::fclose(file) == 0 && written;
}

// Brings the session back to "no work file" and can be called when none is open. It also forgets a
// failed write, so a client that wants to hear of one must send the close request before it
// creates or opens another file.
void CloseWorkFile(TSession& session)
{
    if (session.file)
        std::fclose(session.file);
    session.file = nullptr;
    session.writing = false;
    session.writeFailed = false;
    session.filePath.clear();
}

TAnswer CreateWorkFile(TSession& session, const std::string& text)
{
    std::string path;
    if (!MapWorkPath(text, path))
        return Ko(kOutsideWorkDir);
    // The previous work file is closed only once the path is accepted: a bad path leaves it open,
    // while a failing fopen leaves the session with none.
    CloseWorkFile(session);
    session.file = std::fopen(path.c_str(), "wb");
    if (!session.file)
        return Ko("Unable to create file '" + text + "' (" + SystemText() + ")");
    session.writing = true;
    // The service's form of the path is kept, since CloseWorkFileRequest quotes it back to the
    // client.
    session.filePath = text;
    return Ok();
}

TAnswer OpenWorkFile(TSession& session, const std::string& text)
{
    std::string path;
    if (!MapWorkPath(text, path))
        return Ko(kOutsideWorkDir);
    // As in CreateWorkFile, an accepted path ends the previous file, even if the new one then
    // turns out to be missing.
    CloseWorkFile(session);
    if (!IsRegularFile(path))
        return Ko("Unable to open file '" + text + "' (No such file)");
    session.file = std::fopen(path.c_str(), "rb");
    if (!session.file)
        return Ko("Unable to open file '" + text + "' (" + SystemText() + ")");
    session.filePath = text;
    return Ok();
}

TAnswer CloseWorkFileRequest(TSession& session, const std::string&)
{
    if (!session.file)
        return Ko("No file opened");
    // Copied because CloseWorkFile clears it before the message is built.
    const std::string path = session.filePath;
    // The writes were not acknowledged: a lost one is reported here.
    bool failed = session.writeFailed;
    // fwrite may only have filled the buffer, so a full disk can first show at this flush. The
    // flush comes before "|| failed" so that it runs even when a write has already failed.
    if (session.writing)
        failed = std::fflush(session.file) != 0 || failed;
    CloseWorkFile(session);
    if (failed)
        return Ko("Unable to write file '" + path + "'");
    return Ok();
}

// Data that arrive with no file open for writing are dropped in silence.
TAnswer WriteWorkFile(TSession& session, const std::string& data)
{
    if (session.file && session.writing && std::fwrite(data.data(), 1, data.size(), session.file) != data.size())
        session.writeFailed = true;
    return NoReply();
}

TAnswer ReadWorkFile(TSession& session, const std::string&)
{
    if (!session.file || session.writing)
        return Ko("No file opened for reading");
    std::string piece(kMaxFrameData, '\0');
    // Cut to what was read: a file of 300000 bytes comes as 262144, then 37856, then an empty
    // piece, which tells the client that the end is reached.
    piece.resize(std::fread(piece.data(), 1, piece.size(), session.file));
    return OkData(piece);
}

TAnswer MoveWorkFile(TSession&, const std::string& text)
{
    const std::vector<std::string> paths = SplitFields(text, '|');
    std::string source, destination;
    if (paths.size() != 2 || !MapWorkPath(paths[0], source) || !MapWorkPath(paths[1], destination))
        return Ko(kOutsideWorkDir);
    // As on Windows, a move does not replace a file.
    struct stat status;
    // std::rename would replace an existing file on POSIX systems, hence the check beforehand.
    if (stat(destination.c_str(), &status) == 0)
        return Ko("Unable to move file '" + paths[0] + "' to '" + paths[1] + "' (File exists)");
    if (std::rename(source.c_str(), destination.c_str()) != 0)
        return Ko("Unable to move file '" + paths[0] + "' to '" + paths[1] + "' (" + SystemText() + ")");
    return Ok();
}

TAnswer DeleteWorkFile(TSession&, const std::string& text)
{
    std::string path;
    if (!MapWorkPath(text, path))
        return Ko(kOutsideWorkDir);
    if (!IsRegularFile(path))
        return Ko("Unable to delete file '" + text + "' (No such file)");
    if (std::remove(path.c_str()) != 0)
        return Ko("Unable to delete file '" + text + "' (" + SystemText() + ")");
    return Ok();
}

// Unlike MoveWorkFile, this replaces an existing destination.
TAnswer CopyWorkFile(TSession&, const std::string& text)
{
    const std::vector<std::string> paths = SplitFields(text, '|');
    std::string source, destination;
    if (paths.size() != 2 || !MapWorkPath(paths[0], source) || !MapWorkPath(paths[1], destination))
        return Ko(kOutsideWorkDir);
    const std::string failure = "Unable to copy file '" + paths[0] + "' to '" + paths[1] + "'";
    if (!IsRegularFile(source))
        return Ko(failure + " (No such file)");
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        return Ko(failure + " (" + SystemText() + ")");
    // The source is read whole and closed before the destination is opened, so copying a file onto
    // itself does not empty it first.
    std::string content;
    char buffer[65536];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        content.append(buffer, count);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before the file is closed.
    const bool read = !std::ferror(in);
    std::fclose(in);
    if (!read || !WriteHostFile(destination, content))
        return Ko(failure + " (" + SystemText() + ")");
    return Ok();
}
