#include "StandInJournal.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/Machine.h"

namespace {

std::string PathOf(const std::string& name)
{
    return QvMachineDir() + "/" + name;
}

} // namespace

namespace qvjournal {

bool Append(const std::string& name, const std::string& text)
{
    const std::string path = PathOf(name);
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        struct stat held = {}, named = {};
        const bool locked = ::flock(fd, LOCK_EX) == 0;
        // A journal taken while this writer waited for its lock is no longer
        // under the name: the writer then starts the new one.
        if (locked && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            bool written = true;
            for (size_t at = 0; written && at < text.size();) {
                const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
                written = n > 0;
                at += written ? size_t(n) : 0;
            }
            ::close(fd);
            return written;
        }
        ::close(fd);
        if (!locked)
            return false;
    }
}

bool AppendLine(const std::string& name, const std::string& line)
{
    return Append(name, line + '\n');
}

std::vector<std::string> Take(const std::string& name, const std::string& taken)
{
    std::vector<std::string> lines;
    const std::string path = PathOf(name), moved = PathOf(taken);
    if (std::rename(path.c_str(), moved.c_str()) != 0)
        return lines;
    const int fd = ::open(moved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return lines;
    ::flock(fd, LOCK_EX);
    std::string text, line;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    // Removed before the lock is let go, so a writer that waited sees the
    // file is no longer the journal.
    ::unlink(moved.c_str());
    ::close(fd);
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

} // namespace qvjournal
