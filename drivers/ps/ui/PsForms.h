#pragma once
// The papers a printer offers and the forms it can print: the PPD's PageSize
// options, then the user forms of the spooler's forms database that fit its
// custom page size, and the check that rewrites a DEVMODE's paper to one the
// printer has.
//
// Units: the forms database uses thousandths of a millimetre with the origin
// at the top left, a DEVMODE's paper fields and the paper lists tenths of a
// millimetre, the PPD reals in points with the origin at the bottom left.
#include "PpdObj.h"
#include "PsDevMode.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"

enum : WORD { PAPER_NAME_CHARS = 64, FIRST_USER_PAPER = 512, CUSTOM_PAPER_INDEX = 255 };
enum : WORD { PAPER_NOT_FOUND = 0xFFFF };

typedef WCHAR PAPERNAME[PAPER_NAME_CHARS];

// A form as the printer will print it, in PPD reals.
struct PRINTERFORMINFO
{
    WCHAR formName[32];
    CHAR paperName[32];     // the PageSize option's name; empty for a custom size
    PSREAL imageableLeft;
    PSREAL imageableBottom;
    PSREAL imageableRight;
    PSREAL imageableTop;
    PSREAL width;
    PSREAL height;
    DWORD reserved;
    WORD paperIndex;        // CUSTOM_PAPER_INDEX for a custom size and a "Banner" paper
};

// The form a DEVMODE's paper check found; the name points at its own buffer.
struct FORMCHECK
{
    FORM_INFO_1W form;
    WCHAR name[32];
};

// The results of ValidateDevModeForm.
enum : DWORD { FORM_CHECK_PRINTER = 0, FORM_CHECK_USER = 1, FORM_CHECK_NONE = 2 };

// The paper lists: parallel arrays, each optional (null to skip), with room
// for every PageSize option and every database form. Each returns its count.
DWORD PsEnumPaperSizes(const PPDOBJ* ppd, FORM_INFO_1W* forms, DWORD formCount, PAPERNAME* names, WORD* numbers,
                       POINTL* sizes, SHORT* indexes, BOOL fullPage, DWORD reserved);
DWORD PsEnumPPDPaper(const PPDOBJ* ppd, PAPERNAME* names, WORD* numbers, POINTL* sizes, SHORT* indexes);
DWORD PsEnumCustomPaper(const PPDOBJ* ppd, FORM_INFO_1W* forms, DWORD formCount, PAPERNAME* names, WORD* numbers,
                        POINTL* sizes, SHORT* indexes, BOOL fullPage);

// Every form of the printer's forms database in one allocation of the
// process heap (HeapFree), or null.
FORM_INFO_1W* GetDatabaseForms(HANDLE printer, DWORD* count);
LPCWSTR GetDefaultFormName(BOOL metric);

// Whether the printer can print the form, with how when info is given; a
// form that matches its PageSize option by name keeps only FORM_PRINTER.
BOOL FormSupportedOnPrinterEx(const PPDOBJ* ppd, FORM_INFO_1W* form, PRINTERFORMINFO* info, BOOL skipNonUser,
                              BOOL fullPage, WORD paperNumber);
BOOL FormSupportedOnPrinter(const PPDOBJ* ppd, const FORM_INFO_1W* form, PRINTERFORMINFO* info, BOOL skipNonUser,
                            WORD paperNumber);
void FillPrinterFormInfoCommon(PRINTERFORMINFO* info, const FORM_INFO_1W* form);
void FillStandardPrinterFormInfo(PRINTERFORMINFO* info, const FORM_INFO_1W* form, const MEDIAOPTION* option);
void FillCustomPrinterFormInfo(PRINTERFORMINFO* info, const FORM_INFO_1W* form, const PPDOBJ* ppd);

// Checks the DEVMODE's paper against the printer's and rewrites it to the
// paper found: FORM_CHECK_PRINTER, FORM_CHECK_USER, or FORM_CHECK_NONE with
// the DEVMODE left as it was.
DWORD ValidateDevModeForm(HANDLE printer, PSDEVMODE* devMode, FORMCHECK* result, const PPDOBJ* ppd);
DWORD ValidateDevModePPDForm(PSDEVMODE* devMode, FORM_INFO_1W* forms, DWORD formCount, FORMCHECK* result,
                             const PPDOBJ* ppd);
DWORD ValidateDevModeCustomForm(PSDEVMODE* devMode, const FORM_INFO_1W* forms, DWORD formCount, FORMCHECK* result);
// The DEVMODE's paper in a paper list: by number, by form name, then the
// locale's A4 or Letter; PAPER_NOT_FOUND when none.
WORD SearchPaper(const PSDEVMODE* devMode, DWORD count, const PAPERNAME* names, const WORD* numbers);
