#pragma once
// One printer's user-interface side of the core, on a printer handle the
// caller keeps open: its driver's description and user-interface plug-in,
// the DEVMODE the sheets and conversions work on, and what the plug-in is
// given: the core's interface, its user-interface object and its heap.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreDevMode.h"
#include "PlugInHost.h"
#include "PpdOptions.h"
#include "platform/compstui/CompStui.h"
#include "platform/pscore/PrintOemUI.h"

class CPrintCoreUI;

class CPsUi
{
public:
    CPsUi();
    ~CPsUi();
    CPsUi(const CPsUi&) = delete;
    CPsUi& operator=(const CPsUi&) = delete;

    // The printer's driver: its description and plug-in, published to; FALSE
    // with the error kept.
    BOOL Open(HANDLE printer, const std::u16string& printerName);
    // The DEVMODE worked on: the defaults, the printer's default DEVMODE over
    // them, then the caller's (none for null).
    BOOL Settle(const DEVMODEW* in);
    // The printer's default becomes the DEVMODE, without its secret.
    BOOL StoreAsDefault();

    // A feature's current option: the sheet's choice, else the description's
    // default; empty for a feature the description lacks.
    std::string CurrentOption(const std::string& feature) const;
    void Choose(const std::string& feature, const std::string& option);

    IPrintOemUI2* PlugIn() const { return m_plugIn.UiPlugIn(); }
    CCoreDevMode& DevMode() { return m_devMode; }
    const CPpdOptions& Ppd() const { return m_ppd; }
    POEMUIOBJ UiObj() { return &m_uiObj.obj; }
    HANDLE Printer() const { return m_printer; }
    LPWSTR PrinterName() { return reinterpret_cast<LPWSTR>(m_printerName.data()); }
    HANDLE Heap() const { return m_heap; }
    const std::string& ConfigFile() const { return m_configFile; }
    DWORD GetLastError() const { return m_lastError; }

    // The core's own option items on the sheet, the only ones the plug-in
    // may report a change of; null for any other address.
    void RecordItems(POPTITEM items, DWORD count);
    POPTITEM RecordedItem(PVOID item) const;
    // Whether a reported change is still to be shown, cleared by asking.
    bool TakeItemsChanged();
    void ItemsChanged() { m_itemsChanged = true; }

    static CPsUi* FromUiObj(PVOID uiObj);
    // The name of the printer of a handle; empty when it cannot be read.
    static std::u16string NameOf(HANDLE printer);

private:
    BOOL Fail(DWORD error);

    struct TUiObj {
        OEMUIOBJ obj;
        CPsUi* owner;
    };

    HANDLE m_printer = nullptr;
    std::u16string m_printerName;
    std::string m_configFile;
    CPlugInHost m_plugIn;
    CPpdOptions m_ppd;
    CCoreDevMode m_devMode;
    std::unique_ptr<CPrintCoreUI> m_core;
    OEMUIPROCS m_procs = {};
    TUiObj m_uiObj = {};
    HANDLE m_heap = nullptr;
    std::map<std::string, std::string> m_chosen;
    POPTITEM m_items = nullptr;
    DWORD m_itemCount = 0;
    bool m_itemsChanged = false;
    DWORD m_lastError = 0;
};
