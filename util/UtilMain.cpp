// The administration utility's program entry: one command per start, between
// the run's start-up and its clean-up.
#include <cstdio>

#include "CommandTable.h"
#include "UtilWorkDir.h"
#include "foundation/Registry.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "network/Sock.h"
#include "printconfig/MonitorUtilities.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneCommonLogConfig.h"
#include "settings/QuorvaneSettings.h"

namespace {

const TCHAR kProgramName[] = "QuorvaneUtil";

void DestroySessionApi()
{
    if (UtilSessionApi == NULL)
        return;
    UtilSessionApi->Cleanup();
    delete UtilSessionApi;
    UtilSessionApi = NULL;
}

// Also when a command ends by an exception.
struct CSessionApiGuard {
    ~CSessionApiGuard() { DestroySessionApi(); }
};

void AppendError(CString& errorText, const CString& text)
{
    if (!errorText.IsEmpty())
        errorText += "\r\n";
    errorText += text;
}

} // namespace

int UtilMain(int count, LPCTSTR* arguments)
{
    // A failure is logged by the network library; commands that need the
    // network fail in their own way.
    CSock::StartupWinsock(NULL, 1, 1);
    CLogFactory& factory = CLogFactory::Get();
    CString errorText;
    if (!factory.LoadConfiguration(kProgramName, CQuorvaneCommon::GetUtilDefaultLogConfig(), errorText, TRUE)) {
        std::printf("Error: unable to load logging factory : %s\n", (LPCTSTR)errorText);
        return 1;
    }
    if (!factory.StartAppenders(errorText)) {
        std::printf("Error: unable to start logging factory: %s\n", (LPCTSTR)errorText);
        return 1;
    }
    CRegistry::ResetLogger();
    CQuorvaneCommon::SetCommonModuleName(kProgramName);
    UtilLog();
    // The utility is a wide program: it opens printers without the client's cache.
    LoadNewSystemCallsW();

    CString workErrors;
    CString workDirectory;
    if (!CreateUtilWorkDir(workDirectory, errorText))
        AppendError(workErrors, errorText);
    ApnsClientCertificateFile = CQuorvaneCommon::RegGetHKLMQuorvaneApnsClientCertificateFile();

    int result = 1;
    {
        CSessionApiGuard guard;
        UtilSessionApi = new CIndWtsCtxApiQuorvane();
        PauseOnErrorFlag = 0;
        result = ExecuteCommand(count, arguments);
        PauseOnFailure(result);

        if (!workDirectory.IsEmpty() && !RemoveUtilWorkDir(workDirectory, errorText))
            AppendError(workErrors, errorText);
        if (!workErrors.IsEmpty())
            QV_LOG(UtilLog(), LogLevelError, "Unable to drop all working resources (%s)", (LPCTSTR)workErrors);
        FreeNewSystemCalls();
    }
    factory.StopAppenders(errorText);
    return result;
}

int main(int argc, char** argv)
{
    return UtilMain(argc, const_cast<LPCTSTR*>(argv));
}
