#pragma once
// The core's services to its plug-in on one PDEV: the write of the job's
// bytes, the job's options ("%PagePerSheet" from the DEVMODE, the others
// the description's defaults) and the features and attributes of the
// printer's description.
#include "platform/pscore/PrintOem.h"

class CPsPdev;

class CPrintCore final : public IPrintCorePS2
{
public:
    explicit CPrintCore(CPsPdev& pdev) : m_pdev(pdev) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The PDEV owns the object: the counts only answer the plug-in.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) override;
    HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ pdevobj, DWORD flags, PCSTR features, DWORD featuresSize,
                                         PSTR options, DWORD size, DWORD* needed) override;
    HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ pdevobj, DWORD flags, PCSTR feature, PCSTR attribute,
                                                  DWORD* dataType, PBYTE data, DWORD size, DWORD* needed) override;
    HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ pdevobj, DWORD flags, PCSTR attribute, DWORD* dataType,
                                                 PBYTE data, DWORD size, DWORD* needed) override;
    HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ pdevobj, DWORD flags, PCSTR feature, PSTR options, DWORD size,
                                          DWORD* needed) override;

private:
    CPsPdev& m_pdev;
    ULONG m_refs = 1;
};
