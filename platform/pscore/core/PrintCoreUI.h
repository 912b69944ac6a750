#pragma once
// The core's services to its user-interface plug-in on one printer: the
// current options of the sheet and the features and attributes of the
// printer's description.
#include "platform/pscore/PrintOemUI.h"

class CPsUi;

class CPrintCoreUI final : public IPrintCoreUI2
{
public:
    explicit CPrintCoreUI(CPsUi& ui) : m_ui(ui) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The session owns the object: the counts only answer the plug-in.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                                  PDWORD optionsReturned) override;
    HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ poemuiobj, DWORD flags, PCSTR feature, PSTR options, DWORD size,
                                          PDWORD needed) override;
    HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ poemuiobj, DWORD flags, PCSTR features, DWORD featuresSize,
                                         PSTR options, DWORD size, PDWORD needed) override;
    HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD flags, PCSTR attribute, PDWORD dataType,
                                                 PBYTE data, DWORD size, PDWORD needed) override;

    // The user-interface object's two procedures.
    static BOOL GetDriverSetting(PVOID pdriverobj, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                 PDWORD optionsReturned);
    static BOOL UpdateUISetting(PVOID pdriverobj, PVOID optItem, DWORD previousSelection, DWORD mode);

private:
    CPsUi& m_ui;
    ULONG m_refs = 1;
};
