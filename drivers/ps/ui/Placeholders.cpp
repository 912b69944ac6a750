// Every service here gives way to its page's own code; the caption they
// share finds those still left.
#include "Placeholders.h"

#include "platform/ui/MessageBox.h"

namespace {

int Record(const char* service, UINT type)
{
    return MessageBoxA(nullptr, service, PLACEHOLDER_CAPTION, type);
}

} // namespace

INT_PTR showManualDuplexDlg(HWND, HINSTANCE, int, LPCWSTR)
{
    return Record("showManualDuplexDlg", MB_OKCANCEL);
}
