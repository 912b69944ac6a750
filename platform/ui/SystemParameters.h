#pragma once
// SystemParametersInfo of the Windows API, for the fonts of the non-client
// metrics alone: those of a default Windows desktop at 96 dots per inch. The
// record's sizes are all 0 (nothing here draws by them), and no parameter can
// be set.
#include "platform/gdi/WinGdi.h"

#define SPI_GETNONCLIENTMETRICS 0x0029

typedef struct tagNONCLIENTMETRICSA {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTA lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTA lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTA lfMenuFont;
    LOGFONTA lfStatusFont;
    LOGFONTA lfMessageFont;
    int iPaddedBorderWidth;
} NONCLIENTMETRICSA, *PNONCLIENTMETRICSA, *LPNONCLIENTMETRICSA;
typedef NONCLIENTMETRICSA NONCLIENTMETRICS;

extern "C" {
// SPI_GETNONCLIENTMETRICS: uiParam and the record's cbSize are its size, with
// or without iPaddedBorderWidth. FALSE with ERROR_INVALID_PARAMETER for
// another action or size.
QVAPI BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
}
inline BOOL SystemParametersInfo(UINT action, UINT uiParam, PVOID pvParam, UINT winIni)
{
    return SystemParametersInfoA(action, uiParam, pvParam, winIni);
}
