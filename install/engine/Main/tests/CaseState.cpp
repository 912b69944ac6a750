// The engine's process-wide state, made fresh for every case as the test
// main makes the machine folder: no case reports through an earlier case's
// transfer, nor writes into its debug log, nor do its defines read an
// earlier case's product description, language texts, driver list,
// platform, program folder or text limits, nor does it make actions with
// an earlier case's makers or find an earlier case's reboot flag and
// uninstall log items.
#include <gtest/gtest.h>

#include "Main/ActionKeywords.h"
#include "Main/EngineTransfer.h"
#include "Main/ProductIni.h"
#include "base/DebugLog.h"
#include "base/DriversIni.h"
#include "base/FileOp.h"
#include "base/NlsFile.h"
#include "base/OSInfo.h"
#include "base/SystemPath.h"
#include "base/TextLimits.h"
#include "base/UninstallLog.h"

namespace {

class FreshEngineStatePerCase : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        SetEngineTransfer(nullptr);
        DebugLog& log = GetDebugLog();
        log.flush();
        log.clear();
        log.SetFileName("");
        GetProductIni().Clear();
        ResetLanguageTexts();
        DriversIni::Reset();
        OSInfo::ForgetDetection();
        SetEngineWorkingDirectory(CStdStr());
        SetTextLimits(TextLimits());
        ResetActionMakers();
        FileOp::ResetState();
        ResetUninstallLog();
    }
};

// Appended once the program runs, behind the test main's machine folder, so
// a transfer's channel closes before its folder goes.
class EngineStateListener : public ::testing::Environment
{
public:
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new FreshEngineStatePerCase); }
};

[[maybe_unused]] ::testing::Environment* const g_listener =
    ::testing::AddGlobalTestEnvironment(new EngineStateListener);

} // namespace
