#include "SimpleTextStamp.h"

void CheckSimpleTextSetting(UiData*, DWORD, LPWSTR) {}

void SimpleTextSetup(PSDEVMODE*, const DWORD*, HANDLE, HDC) {}

void OutputSimpleText(PSDEVMODE*, const DWORD*, HANDLE, HDC, LPCWSTR, DWORD, BOOL) {}
