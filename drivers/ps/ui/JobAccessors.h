#pragma once
// The accessor pairs of the job settings that do more than one field:
// print and hold with its user name and PIN, the account-tracking names,
// fax output, and the switches kept in the user's printer key and in the
// printer's data. Setters answer 1 when they stored, 0 when they refused
// and changed nothing.
#include "UiData.h"
#include "platform/win32/Types.h"

// The hold kind (a multiple of 32), without the keep-duplicates bit.
int getPrintHold(const UiData* uiData);
BOOL setPrintHold(UiData* uiData, int kind, BOOL keepDuplicates);

// The hold user name, the logon user's when none is kept yet.
BOOL getPHUserName(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setPHUserName(UiData* uiData, LPCWSTR name);
// The hold PIN: one to four digits, answered only to its own user.
BOOL getPHPssd(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setPHPssd(UiData* uiData, LPCWSTR pin);

BOOL getAcctCmpName(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setAcctCmpName(UiData* uiData, LPCWSTR name);
BOOL getAcctUserName(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setAcctUserName(UiData* uiData, LPCWSTR name);

int getFax(const UiData* uiData);
BOOL setFax(UiData* uiData, int value);

// "EnableSummary" of the user's printer key; 0 when it is not there.
int getJobSummary(const UiData* uiData);
BOOL setJobSummary(UiData* uiData, int value);
// "SWEnable" of the printer's data; on when it cannot be read.
int getShowPrinterStatus(const UiData* uiData);
BOOL setShowPrinterStatus(UiData* uiData, int value);
