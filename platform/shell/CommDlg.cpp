// Stands in for the extended error of the common dialog box library.
#include "platform/shell/CommDlg.h"

namespace {
thread_local DWORD t_commDlgError = 0;
}

extern "C" DWORD WINAPI CommDlgExtendedError()
{
    return t_commDlgError;
}

void QvSetCommDlgExtendedError(DWORD error)
{
    t_commDlgError = error;
}
