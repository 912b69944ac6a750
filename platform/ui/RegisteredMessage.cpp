// Stands in for RegisterWindowMessage: the names live in the machine folder
// ("ui/messages", one name a line, the line's index giving the number from
// 0xC000 on), taken under an exclusive lock of the file, so every process of
// the machine gets the same number for the same name.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/ui/Window.h"
#include "platform/win32/MachineFiles.h"

namespace {

const UINT kFirst = 0xC000;
const UINT kLast = 0xFFFF;
// Longer names are none that a program registers; the file stays sane.
const size_t kLongestName = 255;

} // namespace

extern "C" UINT WINAPI RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name || std::string(name).find_first_of("\r\n") != std::string::npos ||
        std::string(name).size() > kLongestName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string folder = QvMachinePrivateFolder("ui");
    const int fd = ::open((folder + "/messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string content;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        content.append(chunk, size_t(got));
    UINT number = kFirst;
    size_t at = 0;
    for (size_t end; (end = content.find('\n', at)) != std::string::npos; at = end + 1, ++number)
        if (::strcasecmp(content.substr(at, end - at).c_str(), name) == 0) {
            ::close(fd);
            return number;
        }
    UINT result = 0;
    if (number > kLast) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
        // A torn line of a crashed writer is finished first, so numbers stay put.
        std::string line;
        if (at < content.size())
            line += '\n';
        line += name;
        line += '\n';
        if (at < content.size())
            ++number;
        if (number <= kLast && ::write(fd, line.data(), line.size()) == ssize_t(line.size()))
            result = number;
        else
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    ::close(fd);
    return result;
}
