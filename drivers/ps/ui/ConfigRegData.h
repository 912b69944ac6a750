#pragma once
// The small stores the list tags share: the administrator's records in the
// printer's data, the user's in "Software\Hallvik\Printers" of the user.
#include "DrvCfgData.h"

#define CFG_STORE_PRINTER 1
#define CFG_STORE_USER 2

// 1 when the value exists with a nonzero size and its data is in the buffer.
int GetCFGRegData(CFGDATACREATECNTRL* build, CFGDATAPARSECNTRL* apply, HANDLE printer, LPCWSTR name, DWORD* type,
                  BYTE* buffer, DWORD* size, DWORD source);
// The write's status (0 on success); 0 for an unknown destination.
DWORD SetCFGRegData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size, DWORD destination);

// The printer the restorers write to: opened again by name with full
// access, so that printer data and forms may be written, which the apply
// control's handle may not allow; that handle when the opening fails.
class CRestorePrinter
{
public:
    explicit CRestorePrinter(const CFGDATAPARSECNTRL* config);
    ~CRestorePrinter();
    CRestorePrinter(const CRestorePrinter&) = delete;
    CRestorePrinter& operator=(const CRestorePrinter&) = delete;

    HANDLE Handle() const { return m_handle; }

private:
    HANDLE m_handle;
    bool m_opened = false;
};
