#include "testing/MachineFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"

namespace {

// ODBCINI names the last machine's data sources; the archive names those of
// the machine it then runs on when it first needs them.
void ForgetDataSources()
{
    ::unsetenv("ODBCINI");
}

} // namespace

MachineFolder::MachineFolder()
{
    if (const char* previous = std::getenv("QUORVANE_MACHINE_DIR")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    // TEMP and TMP hold Windows paths here, so the host's own temporary folder
    // comes from TMPDIR alone.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvmachine-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a machine folder");
    m_dir = pattern;
    ::setenv("QUORVANE_MACHINE_DIR", m_dir.c_str(), 1);
    QvInitWindowsEnvironment(true);
    ForgetDataSources();
}

MachineFolder::~MachineFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
    if (m_hadPrevious)
        ::setenv("QUORVANE_MACHINE_DIR", m_previous.c_str(), 1);
    else
        ::unsetenv("QUORVANE_MACHINE_DIR");
    QvInitWindowsEnvironment(true);
    ForgetDataSources();
}

std::string MachineFolder::Host(const char* windowsPath) const
{
    return QvHostPath(windowsPath);
}

void MachineFolder::SetOwnEnvironment(const char* environment)
{
    if (!QvSetMachineEnvironment(environment))
        throw std::runtime_error(std::string("cannot make the machine one of ") + (environment ? environment : "(null)"));
}
