// The base library's process-wide state, made fresh for every case as the
// test main makes the machine folder: no case sees an earlier case's log
// lines, log file, text limits, detected platform or working directory, nor
// its zombie list, reboot flag, rename list or zip bound, nor its language,
// texts, uninstall log and driver list.
#include <gtest/gtest.h>

#include "base/DebugLog.h"
#include "base/DriversIni.h"
#include "base/FileOp.h"
#include "base/NlsFile.h"
#include "base/OSInfo.h"
#include "base/SystemPath.h"
#include "base/TextLimits.h"
#include "base/UninstallLog.h"
#include "base/Zip.h"

namespace {

class FreshInstallerStatePerCase : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        DebugLog& log = GetDebugLog();
        log.flush();
        log.clear();
        log.SetFileName("");
        SetTextLimits(TextLimits());
        OSInfo::ForgetDetection();
        SetEngineWorkingDirectory(CStdStr());
        FileOp::ResetState();
        SetZipLimits(ZipLimits());
        ResetLanguageTexts();
        ResetUninstallLog();
        DriversIni::Reset();
    }
};

// Appended once the program runs, behind the test main's machine folder, so
// a case's last line still reaches its log before its folder goes.
class InstallerStateListener : public ::testing::Environment
{
public:
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new FreshInstallerStatePerCase); }
};

[[maybe_unused]] ::testing::Environment* const g_listener =
    ::testing::AddGlobalTestEnvironment(new InstallerStateListener);

} // namespace
