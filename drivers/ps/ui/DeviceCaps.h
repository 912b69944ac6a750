#pragma once
// The printer's capabilities as applications and the spooler ask for them
// (DeviceCapabilities): from its parsed PPD, the forms database, its current
// DEVMODE and PRINTERDATA and, for the media loaded, the printer itself
// through its bidirectional module. The enumerations also fill the sheets'
// lists. Each enumeration writes nothing with a null output and returns its
// count.
#include "PpdObj.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"

enum : DWORD { BIN_NAME_CHARS = 24, MEDIA_READY_CHARS = 64 };
// The first input slot is the form-source bin, the others are numbered from
// the first user bin, and manual feed is last.
enum : WORD { BIN_FORMSOURCE = 15, BIN_MANUAL = 4, BIN_FIRST_USER = 256 };

// The capability's value; DWORD(-1) when it is not supported or cannot be
// computed.
DWORD PsDeviceCapabilities(HANDLE printer, LPCWSTR deviceName, WORD capability, LPVOID output,
                           const DEVMODEW* devMode);

DWORD PsEnumBinNames(WCHAR (*names)[BIN_NAME_CHARS], const PPDOBJ* ppd);
DWORD PsEnumBins(WORD* bins, const PPDOBJ* ppd, BOOL ownNumbers);
// Pairs of horizontal and vertical resolution.
DWORD PsEnumResolutions(LONG* resolutions, const PPDOBJ* ppd);
// The smallest (DC_MINEXTENT) or largest (DC_MAXEXTENT) width and height of
// the papers, each at most 0x7FFF, the width in the low word; DWORD(-1)
// without papers.
DWORD PsCalcMinMaxExtent(const PPDOBJ* ppd, FORM_INFO_1W* forms, DWORD formCount, WORD capability, BOOL fullPage);
// The papers loaded in the printer's trays as it reports them, each once;
// every paper of the PPD when the printer cannot be asked.
DWORD PsEnumMediaReady(HANDLE printer, LPCWSTR deviceName, WCHAR (*names)[MEDIA_READY_CHARS], const PPDOBJ* ppd);
