#pragma once
// The private printer escapes the rendering plug-in answers on the printer
// DC, which the user-interface plug-in (or any holder of the DC) sends.
#include "platform/win32/Types.h"

enum PlugInEscapeCode : DWORD {
    EscGetPublicDevMode = 0x10001,
    EscGetPlugInDevMode = 0x10002,
    EscNextPage = 0x10003,
    EscResetPages = 0x10004,
    EscPageCounter = 0x10005,
    EscGetRenderPDev = 0x10006,
    EscFaxCover = 0x10008,
    EscSheetCount = 0x10009,
    EscSetPlugInDevMode = 0x1000A,
    EscSetRenderPDev = 0x1000B,
    EscSetPublicDevMode = 0x1000C,
    EscJobId = 0x1000D,
    EscStartTime = 0x10010,
    EscReserved65559 = 0x10017,
    EscDuplexMode1 = 0x10018,
    EscDuplexMode2 = 0x10019,
    EscHasManualDuplex = 0x10020,
    EscEraseOn = 0x10021,
    EscEraseMode = 0x10022,
    EscEraseOff = 0x10023,
    EscSetEscapeValue = 0x10024,
};
