// Placeholder until the simple-text tags are built: nothing is stored.
#include "ConfigRegData.h"

int GetCFGRegData(CFGDATACREATECNTRL*, CFGDATAPARSECNTRL*, HANDLE, LPCWSTR, DWORD*, BYTE*, DWORD*, DWORD)
{
    return 0;
}

DWORD SetCFGRegData(HANDLE, LPCWSTR, DWORD, const BYTE*, DWORD, DWORD)
{
    return 0;
}
