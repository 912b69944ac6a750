/*
 * Reads a whole regular file into memory, refusing links, other kinds of file and files above a
 * size limit.
 */
#include "platform/ui/internal/PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QvPlainFileRead QvReadPlainFile(const std::string& hostPath, off_t maxSize, std::vector<BYTE>& bytes)
{
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QvPlainFileRead::Unreadable;
    struct stat st;
    // Asked of the open descriptor, so the file checked is the one read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxSize) {
        ::close(fd);
        return QvPlainFileRead::NotPlainOrTooLarge;
    }
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A file that shrank meanwhile ends early and gives Unreadable.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return done == bytes.size() ? QvPlainFileRead::Read : QvPlainFileRead::Unreadable;
}
