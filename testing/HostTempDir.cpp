/*
 * Makes a uniquely named folder with mkdtemp and deletes its whole tree when the object goes;
 * m_path is set only once the folder exists, so an empty one tells the destructor to remove
 * nothing.
 */
#include "testing/HostTempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

HostTempDir::HostTempDir()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvtest-XXXXXX";
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

HostTempDir::~HostTempDir()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::string HostTempDir::Write(const std::string& name, const std::string& text) const
{
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}
