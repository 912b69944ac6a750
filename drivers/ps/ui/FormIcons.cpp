// Placeholder until the form icons are built: every form is a sheet.
#include "FormIcons.h"

DWORD GetFormIconID(LPCWSTR)
{
    return FORM_ICON_SHEET;
}
