// Every service here gives way to its page's own code; the caption they
// share finds those still left.
#include "Placeholders.h"

#include "platform/ui/MessageBox.h"

namespace {

int Record(const char* service, UINT type)
{
    return MessageBoxA(nullptr, service, PLACEHOLDER_CAPTION, type);
}

INT_PTR ModalDialog(const char* service, HWND dialog, UINT message)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    EndDialog(dialog, Record(service, MB_OKCANCEL));
    return TRUE;
}

} // namespace

#define QV_DIALOG_PLACEHOLDER(name)                                   \
    INT_PTR CALLBACK name(HWND dialog, UINT message, WPARAM, LPARAM)  \
    {                                                                 \
        return ModalDialog(#name, dialog, message);                   \
    }
QV_DIALOG_PLACEHOLDER(fnFileDlg)

INT_PTR showManualDuplexDlg(HWND, HINSTANCE, int, LPCWSTR)
{
    return Record("showManualDuplexDlg", MB_OKCANCEL);
}
