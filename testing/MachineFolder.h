#pragma once
// A fresh machine folder for one test, removed again at the end; the Windows
// environment of the process follows it while it lives.
#include <string>

class MachineFolder
{
public:
    MachineFolder();
    ~MachineFolder();
    MachineFolder(const MachineFolder&) = delete;
    MachineFolder& operator=(const MachineFolder&) = delete;

    const std::string& Dir() const { return m_dir; }
    // Host path of a Windows path on this machine.
    std::string Host(const char* windowsPath) const;

private:
    std::string m_dir;
    std::string m_previous;
    bool m_hadPrevious = false;
};
