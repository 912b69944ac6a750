#pragma once
// The document sheet's personal profiles page: the named sets of document
// settings of the printer, the two built in (the driver's defaults and the
// defaults installed with the printer) and those the profile utility
// "KQDRVPU.DLL" keeps, shared by an administrator or the user's own; which
// of them the current settings came from, and loading, saving, changing,
// renaming and deleting them. The page's own changes keep the settings'
// profile reference; any other page's change clears it.
#include "ProfileRequests.h"
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_PROFILES = 317,
    IDD_CREATE_PROFILE = 318,
    IDD_RENAME_PROFILE = 319,
    IDC_PROFILES_LABEL = 3997,
    IDC_PROFILES_LIST = 3998,
    IDC_PROFILES_LOAD = 3999,
    IDC_PROFILES_SAVE = 4000,
    IDC_PROFILES_DELETE = 4001,
    IDC_PROFILES_LOADED = 4003,
    IDC_PROFILES_WIZARD = 4004,
    IDC_PROFILES_RENAME = 4005,
    IDC_PROFILES_CHANGE = 4006,
    IDC_PROFILES_LOADED_LABEL = 4007,
    IDC_PROFILES_LIST_NOTE = 4008,
    IDC_PROFILES_RENAME_NAME = 4009,
    IDC_PROFILES_WIZARD_NOTE = 4010,
    IDC_PROFILES_CREATE_TEXT = 4011,
    IDC_PROFILES_CREATE_LABEL = 4012,
    IDC_PROFILES_CREATE_NAME = 4013,
    IDC_PROFILES_LAST = 4014,
    IDC_PROFILES_RENAME_LABEL = 4015,
};

// A list entry's kind bits and the kinds in use.
enum : DWORD {
    PP_KIND_SHARED = 0x1,
    PP_KIND_PERSONAL = 0x2,
    PP_KIND_BUILT_IN = 0x4,
    PP_BUILT_IN = PP_KIND_BUILT_IN | PP_KIND_SHARED,
    PP_ADMINISTRATOR = PERPROF_MAX_ADMIN,
    PP_USER = PERPROF_MAX_USER,
};
enum : DWORD { PP_FACTORY_ID = 1, PP_INSTALLED_ID = 2 };

// The operation under way, which decides where LBN_SELCHANGE sends the focus.
enum : DWORD {
    PP_OP_NONE = 0,
    PP_OP_ACTIVATE = 2,
    PP_OP_SAVE = 30,
    PP_OP_RENAME = 40,
    PP_OP_CHANGE = 50,
    PP_OP_DELETE = 60,
    PP_OP_LOAD_BUILT_IN = 70,
    PP_OP_LOAD_STORED = 71,
};

// The button states of EnableDisablePPButtons.
enum : int {
    PP_BUTTONS_UNKNOWN = 10,
    PP_BUTTONS_BUILT_IN = 11,
    PP_BUTTONS_PERSONAL = 12,
    PP_BUTTONS_SHARED_USER = 13,
    PP_BUTTONS_SHARED_ADMIN = 14,
    PP_BUTTONS_BUILT_IN_LOADED = 15,
    PP_BUTTONS_PERSONAL_LOADED = 16,
    PP_BUTTONS_SHARED_USER_LOADED = 17,
    PP_BUTTONS_SHARED_ADMIN_LOADED = 18,
    PP_BUTTONS_NO_UTILITY_LOADED = 19,
    PP_BUTTONS_NO_UTILITY = 20,
};

// The item data of an entry of the list.
struct TPerProfEntry
{
    DWORD kind;
    DWORD id[PERPROF_ID_WORDS];
};

// The page's own record, in the dialog's user long.
struct TPerProfDlg
{
    UiData* uiData;
    DWORD operation;
    BOOL doNotAsk;
    BOOL administrator;
    CFIUTILITY utility;
    BOOL focusToSave;
};

INT_PTR CALLBACK fnDrvProfilesDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The create and rename dialogs take a TPPNameRequest: the page's record,
// the old name (rename) and the name the user chose.
INT_PTR CALLBACK fnCreatePPDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnRenamePPDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A name as the dialogs read it, with its end; the edits take fewer.
enum : int { PP_NAME_CHARS = 256, PP_NAME_EDIT_CHARS = 60 };
struct TPPNameRequest
{
    TPerProfDlg* record;
    WCHAR oldName[PP_NAME_CHARS];
    WCHAR name[PP_NAME_CHARS];
};

// The utility from the driver directory's folder of the system's version,
// by that absolute path only; without every export the page goes on with
// none. TRUE when it is there.
BOOL LoadCFIUtilityForDlgs(TPerProfDlg* record);
void UnloadCFIUtilityForDlgs(TPerProfDlg* record);

void ON_PP_Dlg_SetActive(HWND page, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode);
void ON_PP_Dlg_LBN_SELCHANGE_ShortDesc_LB(HWND page, WORD command, LPARAM lParam, TPerProfDlg* record,
                                          UiData* uiData, PSDEVMODE* devMode);
void ON_PP_Dlg_Load(HWND page, WORD command, LPARAM lParam, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode);
void ON_PP_Dlg_Save(HWND page, WORD command, LPARAM lParam, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode);
void ON_PP_Dlg_Change(HWND page, WORD command, LPARAM lParam, TPerProfDlg* record, UiData* uiData,
                      PSDEVMODE* devMode);
void ON_PP_Dlg_Rename(HWND page, WORD command, LPARAM lParam, TPerProfDlg* record, UiData* uiData,
                      PSDEVMODE* devMode);
void ON_PP_Dlg_Delete(HWND page, WORD command, LPARAM lParam, TPerProfDlg* record, UiData* uiData,
                      PSDEVMODE* devMode);
void ON_PP_Dlg_Adv(HWND page, WORD command, LPARAM lParam, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode);

// The name added with a new entry of that kind and identifier; its index,
// or -1 when it could not be added.
int AddPPToLB(HWND page, LPCWSTR name, DWORD kind, const DWORD* id);
void DeletePPFromLB(HWND page, int index);
// The entry the settings' reference names, or -1.
int GetPPIndexInLBByID(HWND page, const PSDEVMODE* devMode);
void AddStandardPPsToLB(HWND page, UiData* uiData);
void ResetListboxContents(HWND page, TPerProfDlg* record);
void ResetListboxScrollExtents(HWND page);
void FreeAllItemDataInPerProfCntrl(HWND page);
void EnableDisablePPButtons(HWND page, int state);
void SetUIInUnknownState(HWND page, PSDEVMODE* devMode);

// The profile written by the utility and added to the list; the utility's
// result.
DWORD CreateNewPP(HWND page, TPerProfDlg* record, LPCWSTR name);
DWORD RenamePP(HWND page, TPerProfDlg* record, int index, LPCWSTR newName);
// TRUE, after telling the user, when the utility knows a profile of that name.
BOOL DoesPPAlreadyExist(HWND dialog, TPerProfDlg* record, LPCWSTR name);
// TRUE when the name may be a profile's; else the user is told why not.
BOOL ValidatePPShortDesc(HWND dialog, LPCWSTR name);
BOOL DoesStrBeginOREndWithSpaceChar(LPCWSTR text);
// The language module's text for a utility error code, 0 when it has none.
UINT GetCFIErrorMessage(DWORD code);
// 1 when the selected entry is not the one the settings came from and the
// user (when asked) wants to stay; else 0.
int CheckIfSelectedAndLoadedPPsOutOfSynch(HWND page, BOOL ask, BOOL remember, TPerProfDlg* record);
