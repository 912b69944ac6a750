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

    // Makes this machine one whose own environment is "Windows NT x86" (the
    // package's 32-bit terminal server) or "Windows x64"; the setting is the
    // folder's, so the next case starts on "Windows x64" again.
    static void SetOwnEnvironment(const char* environment);

private:
    std::string m_dir;
    std::string m_previous;
    bool m_hadPrevious = false;
};
