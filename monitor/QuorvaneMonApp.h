#pragma once
// The monitor module's application object: its start-up and its end run the
// monitor's load and unload.
#include "platform/mfc/WinApp.h"

class CQuorvaneMonApp : public CWinApp
{
public:
    CQuorvaneMonApp();

    // TRUE whatever the load reports: the module stays loaded.
    BOOL InitInstance() override;
    int ExitInstance() override;
};
