#include "SimpleTextStore.h"

DWORD SetRegData(UiData*, LPCWSTR, const BYTE*, DWORD, DWORD, DWORD)
{
    return ERROR_CALL_NOT_IMPLEMENTED;
}

int FindSimpleTextInReg(UiData*, LPCWSTR, LPVOID, DWORD*, DWORD)
{
    return 0;
}

int BuildSimpleTextInfoStr(LPWSTR, DWORD, const SimpleTextRecord*)
{
    return 0;
}

int AddSimpleTextInfoToReg(UiData*, PSDEVMODE*, const SimpleTextRecord*, DWORD)
{
    return 0;
}

int EditSimpleTextInfoInReg(UiData*, PSDEVMODE*, const SimpleTextRecord*, LPCWSTR, DWORD)
{
    return 0;
}

void DeleteSimpleTextInfoFromReg(UiData*, LPCWSTR, PSDEVMODE*, DWORD) {}
