#pragma once
// The Windows platform the installer runs on, as the small code, service pack
// and names that install scripts test ("95", "98SE", "NT_XP", "2K_XP", ...),
// read from the registry's version values.
#include <vector>

#include "base/StdStr.h"

class OSInfo
{
public:
    enum
    {
        UNKNOWN = -1,
        WIN95 = 0,
        WIN98 = 1,
        WIN98SE = 2,
        WINME = 3,
        WINNT4 = 4,
        WIN2000 = 5,
        WINXP = 6,
    };

    // The running system. Its registry is read once per process; the
    // result is kept until ForgetDetection.
    OSInfo();
    // Another platform to ask questions about: service pack 0, no detection.
    explicit OSInfo(int platform);
    OSInfo(const OSInfo& other) = default;
    OSInfo& operator=(const OSInfo& other) = default;

    int GetPlatform() const { return m_platform; }
    int GetServicePack() const { return m_servicePack; }
    bool IsWin9x() const { return m_platform >= WIN95 && m_platform <= WINME; }
    bool IsNT() const { return m_platform >= WINNT4 && m_platform <= WINXP; }
    bool IsWin2000OrXP() const { return m_platform == WIN2000 || m_platform == WINXP; }

    // Appends the platform's names behind what the list holds, then, with a
    // service pack, the first name and "SP" and the number ("XPSP2").
    void GetPlatformNames(std::vector<CStdStr>& names) const;

    // The next detection reads the registry again: for a process whose
    // machine changed under it, as each test case's does.
    static void ForgetDetection();

private:
    void initialize();

    int m_platform = UNKNOWN;
    int m_servicePack = 0;
    // The computer whose registry is read; empty for the local one.
    CStdStr m_machineName;
};
