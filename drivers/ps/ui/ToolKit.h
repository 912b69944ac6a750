#pragma once
// The driver's calls into the package's toolkit UI module "REDUVAR.DLL" of
// its own folder, which downloads overlays to the printer and keeps the
// printer's overlay list: the driver hands it a tag list that describes the
// printer and the job, and the module changes the list through the
// feedback export.
#include "DocumentData.h"
#include "PpdObj.h"
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/win32/Types.h"

#include <cstddef>

// The call kinds.
enum : WORD {
    TOOLKIT_DOWNLOAD_JOB_OVERLAY = 1,
    TOOLKIT_DOWNLOAD_OVERLAY = 2,
    TOOLKIT_UPDATE_OVERLAY_LIST = 3,
    TOOLKIT_KIND_4 = 4,
};

// The feedback commands.
enum : WORD {
    FEEDBACK_DELETE_OVERLAYS = 9,
    FEEDBACK_DELETE_ALL_OVERLAYS = 10,
    FEEDBACK_ADD_OVERLAYS = 11,
    FEEDBACK_IS_NAME_FREE = 12,
};

// GetDownloadDevices' answer.
enum : DWORD { DOWNLOAD_FLASH = 0x1, DOWNLOAD_DISK = 0x100 };

// The module's entry "KQToolKit": the caller's window, the driver's module
// and the locked tag list.
typedef int(WINAPI* PFN_KQToolKit)(HWND window, HINSTANCE driver, LPBYTE tagList);
// The driver's export the module calls back: reserved, a tag list.
typedef BOOL(WINAPI* PFN_KQToolKitFeedBack)(LPVOID reserved, LPVOID tagList);

// 1 when the entry was called with the kind's list; 0 without the module or
// its entry (each with its warning box) or without a list.
int CallToolKit(HWND window, WORD kind, const PPDOBJ* ppd, const UiData* uiData, LPCSTR port);
// The kind's list in a movable global block (GlobalFree); null without a
// PPD or a UiData, for an unknown kind, or when a tag cannot be added.
HGLOBAL CreateTagList(WORD kind, const PPDOBJ* ppd, const UiData* uiData, LPCSTR port);
// Which download devices the printer has: its own answer through the
// bidirectional module, else its installed options "Flash" and "HardDisk".
DWORD GetDownloadDevices(const PPDOBJ* ppd, const UiData* uiData, LPCSTR port);

// The feedback: the command of the list applied to the overlay list of the
// printer it names. The list is another module's: it is read no further
// than its global block's size when it is one, else TAGLIST_MAX_BYTES.
BOOL PsToolKitFeedBack(LPVOID reserved, LPVOID tagList);

// Downloads the job's overlay when its DEVMODE asks for it (option flags
// 0x8): the toolkit's result, then the job's overlay file removed. Any
// non-zero value when there is nothing to download; -1 without a UiData.
int PsOneStepDloadOverlay(const DOCUMENTDATA* documentData);

// Whether the file the DEVMODE's print-to-file name gives is this job's
// overlay output, which the download may remove: the name is the overlay
// output file the driver writes (GetOverlayOutputFile), and the file is a
// regular file, no link, of the calling account.
BOOL IsJobOverlayFile(const PSDEVMODE* devMode);
