#pragma once
// Descriptors up to 1100 taken, so that the next socket's number lies above
// FD_SETSIZE (1024); they are closed again with the object.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace {

class HighDescriptors
{
public:
    HighDescriptors()
    {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return;
        if (limit.rlim_cur < 1200) {
            if (limit.rlim_max < 1200)
                return;
            limit.rlim_cur = 1200;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return;
        }
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
            m_fds.push_back(fd);
            if (fd >= 1100) {
                m_ok = true;
                break;
            }
        }
    }
    ~HighDescriptors()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    HighDescriptors(const HighDescriptors&) = delete;
    HighDescriptors& operator=(const HighDescriptors&) = delete;

    // False when the descriptor limit stays below 1200.
    bool Ok() const { return m_ok; }

private:
    std::vector<int> m_fds;
    bool m_ok = false;
};

} // namespace
