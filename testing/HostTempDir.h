#pragma once
// A host folder of a test's own under TMPDIR (or /tmp), removed with all it
// holds when the object goes. TEMP and TMP hold Windows paths inside our
// processes, so the host's temporary folder comes from TMPDIR alone.
#include <string>

class HostTempDir
{
public:
    HostTempDir();
    ~HostTempDir();
    HostTempDir(const HostTempDir&) = delete;
    HostTempDir& operator=(const HostTempDir&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Writes the file anew and gives its path.
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};
