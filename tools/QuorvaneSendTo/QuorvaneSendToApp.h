#pragma once
// The send-to program: hands one PDF file to the user agent of the session,
// which prints it on the user's workstation. It has no window and no message
// loop; InitInstance does the one request and ends the program.
#include "platform/mfc/WinApp.h"

class CQuorvaneSendToApp : public CWinApp
{
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
