#pragma once
// How configuration data names a PPD option: by the DrvCfg numbers of the
// maker's extension data, never by keyword, so one block fits every model
// whose options carry the same numbers. A lookup number names a feature by
// the kind of setting it stands for, trying the keywords models use for it.
#include <functional>

#include "DrvCfgData.h"
#include "PpdObj.h"

struct PSDEVMODE;
struct PRINTERDATA;

// Where the current option of a feature is read.
#define DRVCFG_SOURCE_DEVMODE 1
#define DRVCFG_SOURCE_PRINTERDATA 2

// The printer's PPD for one tag or record, released when it is done.
class CDrvCfgPpd
{
public:
    explicit CDrvCfgPpd(HANDLE printer);
    ~CDrvCfgPpd();
    CDrvCfgPpd(const CDrvCfgPpd&) = delete;
    CDrvCfgPpd& operator=(const CDrvCfgPpd&) = delete;

    const PPDOBJ* Get() const { return m_ppd; }

private:
    PPDOBJ* m_ppd;
};

// Number n of the option's DrvCfg numbers; 0 at or beyond their count.
DWORD DrvCfgNumber(const EXTOPTION* extension, DWORD n);
// Whether the option carries DrvCfg numbers at all.
bool HasDrvCfgNumbers(const EXTOPTION* extension);
// Selects the feature's first option with numbers that the test accepts;
// whether there was one.
bool SelectFirstNumberedOption(CFGDATAPARSECNTRL* config, const PPDOBJ* ppd, const UIGROUP* feature,
                               const std::function<bool(const EXTOPTION*)>& accepts);
// The feature a lookup number gives on this PPD, or none.
UIGROUP* FindCurOptFeat(HANDLE printer, const PPDOBJ* ppd, DWORD lookup, DWORD selector);
// The extension data of the feature's current option, or none.
EXTOPTION* GetPPDExtensionCurSetting(CFGDATACREATECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD source,
                                     DWORD selector);
EXTOPTION* GetPPDExtensionCurSetting(CFGDATAPARSECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD source,
                                     DWORD selector);
// Selects the first option of the feature whose D1 is the value (and, with
// filter 179, whose D0 is 179); nothing changes when none is.
void RestorePPDFeatureCurSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD lookup, DWORD filter);
