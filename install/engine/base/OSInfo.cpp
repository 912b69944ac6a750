/*
 * Works out the Windows platform and service pack from version values in the registry, and lists
 * the names that scripts test for them. The default constructor runs initialize, which tries the
 * 9x key first and then the NT key. The local system's result is kept in g_detection under
 * g_detectionLock, and later objects copy it until ForgetDetection clears it. An object made with
 * a platform code skips the registry.
 */
#include "base/OSInfo.h"

#include <cstdlib>
#include <mutex>

#include "base/DebugLog.h"
#include "base/PlatformNames.h"
#include "base/Registry.h"
#include "base/StringTokenizer.h"

namespace {

const char kMachineRoot[] = "HKLM";
const char kWin9xKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kNtKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";

// The names scripts test, per platform code from 0, in the order they are listed.
const char* const kPlatformNames[][3] = {
    {PlatformNames::Win95, PlatformNames::Win9X, nullptr},
    {PlatformNames::Win98, PlatformNames::Win9X, nullptr},
    {PlatformNames::Win98, PlatformNames::Win98SE, PlatformNames::Win9X},
    {PlatformNames::WinME, PlatformNames::Win9X, nullptr},
    {PlatformNames::WinNT, PlatformNames::NtToXp, nullptr},
    {PlatformNames::Win2K, PlatformNames::NtToXp, PlatformNames::Win2KToXp},
    {PlatformNames::WinXP, PlatformNames::NtToXp, PlatformNames::Win2KToXp},
};
// Taken from the table, so the range check in GetPlatformNames follows it when rows are added. The
// platform code is the row index, so the rows must stay in the order of the codes.
constexpr int kPlatformCount = (int)(sizeof(kPlatformNames) / sizeof(kPlatformNames[0]));

// The local system's detection, kept for the process: the registry's
// version values do not change while it runs, and the engine asks at every
// turn.
struct TDetection {
    bool done = false;
    int platform = OSInfo::UNKNOWN;
    int servicePack = 0;
};

std::mutex g_detectionLock;
TDetection g_detection;

// The first two fields of a dotted version.
void SplitVersion(const CStdStr& version, int& major, int& minor)
{
    StringTokenizer fields(version, '.', 0);
    CStdStr field;
    // A field that is missing or not a number counts as 0: "4.10.1998" gives 4 and 10, and "5"
    // gives 5 and 0.
    major = fields.NextToken(field) ? std::atoi(field.c_str()) : 0;
    minor = fields.NextToken(field) ? std::atoi(field.c_str()) : 0;
}

// "Service Pack 2, v.2180" gives 2: the number after the last blank before a comma.
int ServicePackNumber(CStdStr text)
{
    // The comma part has to go first: in "Service Pack 2, v.2180" the last blank would otherwise
    // be the one before "v.2180", which reads as 0. A text without a blank is read from its start.
    const size_t comma = text.find(',');
    if (comma != CStdStr::npos)
        text.resize(comma);
    const size_t blank = text.rfind(' ');
    return std::atoi(text.c_str() + (blank == CStdStr::npos ? 0 : blank + 1));
}

} // namespace

OSInfo::OSInfo()
{
    initialize();
}

OSInfo::OSInfo(int platform) : m_platform(platform)
{
}

void OSInfo::ForgetDetection()
{
    std::lock_guard<std::mutex> guard(g_detectionLock);
    g_detection = TDetection();
}

void OSInfo::GetPlatformNames(std::vector<CStdStr>& names) const
{
    // A code without a row adds nothing, and names already in the vector stay as they are.
    if (m_platform < 0 || m_platform >= kPlatformCount)
        return;
    for (const char* name : kPlatformNames[m_platform])
        if (name)
            names.push_back(name);
    // The name with the pack is built on the row's first name, so pack 2 adds that name followed
    // by "SP2". Zero means no pack and adds nothing.
    if (m_servicePack != 0) {
        CStdStr withPack;
        withPack.Format("%sSP%d", kPlatformNames[m_platform][0], m_servicePack);
        names.push_back(withPack);
    }
}

void OSInfo::initialize()
{
    // Held through the whole detection, so threads that ask at the same time wait for one reading
    // of the registry and then copy its result.
    std::lock_guard<std::mutex> guard(g_detectionLock);
    // Only the local system uses the kept result. For a named machine the registry is read each
    // time, and what it gives is not kept.
    const bool local = m_machineName.empty();
    if (local && g_detection.done) {
        m_platform = g_detection.platform;
        m_servicePack = g_detection.servicePack;
        return;
    }
    // Set before the reading, because the branches that only log an error rely on these values.
    m_platform = UNKNOWN;
    m_servicePack = 0;
    Registry registry(m_machineName);
    int major = 0;
    int minor = 0;
    // This value alone picks the family: once it is found the NT key is not read, even if the
    // version is then rejected.
    const CStdStr version9x = registry.ReadStringValue(kMachineRoot, kWin9xKey, "VersionNumber");
    if (!version9x.empty()) {
        SplitVersion(version9x, major, minor);
        // The minor number tells the 9x systems apart: 4.0 is 95, 4.10 is 98 and 4.90 is ME.
        // Anything from 10 to 89 goes on to the 98 branch.
        if (major != 4) {
            GetDebugLog() << "OSInfo::initialize: invalid 9X version (major: " << major << ", minor: " << minor
                          << ")" << std::endl;
        } else if (minor >= 90) {
            m_platform = WINME;
        } else if (minor < 10) {
            m_platform = WIN95;
        } else {
            CStdStr subVersion = registry.ReadStringValue(kMachineRoot, kWin9xKey, "SubVersionNumber");
            // Blanks around the letter do not count, so " A " is the second edition too. Any other
            // text, or none, is plain 98.
            m_platform = subVersion.Trim() == "A" ? WIN98SE : WIN98;
        }
    } else {
        const CStdStr versionNt = registry.ReadStringValue(kMachineRoot, kNtKey, "CurrentVersion");
        if (versionNt.empty()) {
            GetDebugLog() << "OSInfo::initialize: could not locate version info in the registry!" << std::endl;
        } else {
            SplitVersion(versionNt, major, minor);
            // Windows 10 and its servers keep CurrentVersion at 6.3 and give
            // their own numbers apart.
            const CStdStr majorNumber = registry.ReadStringValue(kMachineRoot, kNtKey, "CurrentMajorVersionNumber");
            // Both numbers are replaced together: "6.3" with 10 and 0 beside it becomes 10.0.
            // Older systems lack the separate values and keep the pair just split.
            if (!majorNumber.empty()) {
                major = std::atoi(majorNumber.c_str());
                minor = std::atoi(registry.ReadStringValue(kMachineRoot, kNtKey, "CurrentMinorVersionNumber").c_str());
            }
            if (major == 4) {
                m_platform = WINNT4;
            } else if (major == 5) {
                // 5.0 is Windows 2000, and every other 5.x, such as 5.1 and 5.2, counts as XP.
                m_platform = minor == 0 ? WIN2000 : WINXP;
            } else if (major > 5) {
                // Every later system installs as XP does: the scripts know
                // no newer platform, and refusing it would refuse them all.
                m_platform = WINXP;
                GetDebugLog() << "OSInfo::initialize: NT version " << major << "." << minor
                              << " is later than XP; taken as XP" << std::endl;
            } else {
                GetDebugLog() << "OSInfo::initialize: invalid NT version (major: " << major << ", minor " << minor
                              << ")" << std::endl;
            }
            // The service pack is read only for a recognised NT system, so on the 9x branch it
            // stays 0.
            if (m_platform != UNKNOWN) {
                const CStdStr servicePack = registry.ReadStringValue(kMachineRoot, kNtKey, "CSDVersion");
                if (!servicePack.empty())
                    m_servicePack = ServicePackNumber(servicePack);
            }
        }
    }
    // A failed detection is kept as well, with UNKNOWN as its platform, so the registry is not
    // asked again until ForgetDetection is called.
    if (local)
        g_detection = TDetection{true, m_platform, m_servicePack};
}
