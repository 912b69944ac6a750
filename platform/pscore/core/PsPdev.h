#pragma once
// One printer DC of the PostScript core: its DEVMODE, its plug-in and the
// plug-in's PDEV, and the job the core writes. The job is the core's DSC
// skeleton with the plug-in's text at each injection point, every byte
// going out through the plug-in's write operation (the spooler's
// WritePrinter without a plug-in).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreDevMode.h"
#include "PlugInHost.h"
#include "PpdOptions.h"
#include "PrintCore.h"
#include "platform/pscore/PrintOem.h"

// The record of a POSTSCRIPT_INJECTION escape, its bytes following it.
struct TPsInjectData {
    DWORD DataBytes;
    WORD InjectionPoint;
    WORD PageNumber;
};
static_assert(sizeof(TPsInjectData) == 8);

class CPsPdev
{
public:
    CPsPdev();
    ~CPsPdev();
    CPsPdev(const CPsPdev&) = delete;
    CPsPdev& operator=(const CPsPdev&) = delete;

    // The printer's driver (its plug-in and description) and the DC's
    // DEVMODE over the defaults; FALSE with the error kept.
    BOOL Enable(const DEVMODEW* devMode, LPCWSTR deviceName, HANDLE printer);
    // The document and page state of the PDEV this one replaces.
    BOOL Reset(CPsPdev& old);
    void Disable();

    // The entries GDI calls, each through the plug-in's hook where it has one.
    BOOL StartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId);
    BOOL StartPage(SURFOBJ* surface);
    BOOL SendPage(SURFOBJ* surface);
    BOOL EndDoc(SURFOBJ* surface, ULONG flags);
    ULONG Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    // The description's resident fonts: their number for face 0, else the
    // face's IFIMETRICS, kept while the PDEV lives; null with the error
    // kept for another file or a face past the last.
    PIFIMETRICS QueryFont(ULONG_PTR file, ULONG face, ULONG_PTR* id);

    // The core's own entries, which the plug-in's hooks call on.
    BOOL CoreStartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId);
    ULONG CoreEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

    // The output path of every byte of the job.
    HRESULT WriteSpoolBuf(PVOID buffer, DWORD size, DWORD* written);

    PDEVOBJ DevObj() { return &m_devobj; }
    CCoreDevMode& DevMode() { return m_devMode; }
    const CPpdOptions& Ppd() const { return m_ppd; }
    DWORD GetLastError() const { return m_lastError; }

    static CPsPdev* FromSurface(SURFOBJ* surface);
    static CPsPdev* FromDevObj(PDEVOBJ devobj);

private:
    BOOL Fail(DWORD error);
    BOOL Flush();
    void Write(const std::string& text);
    // The plug-in's text at an injection point, the core's own where the
    // plug-in leaves the point to it, then what the application injected.
    void Inject(DWORD index, const std::string& coreText = std::string());
    void WriteHeader(LPWSTR docName);
    ULONG CountedBytes(ULONG inSize, PVOID in);
    void MakeFonts();

    DEVOBJ m_devobj = {};
    CCoreDevMode m_devMode;
    CPlugInHost m_plugIn;
    CPpdOptions m_ppd;
    // One IFIMETRICS block a resident font, its names after the record.
    std::vector<std::vector<BYTE>> m_fonts;
    std::unique_ptr<CPrintCore> m_core;
    DRVFN m_coreTable[2];
    PFN_DrvStartDoc m_startDocHook = nullptr;
    PFN_DrvEscape m_escapeHook = nullptr;
    bool m_pdevEnabled = false;
    bool m_inDocument = false;
    DWORD m_page = 0;
    std::string m_pending;
    bool m_writeFailed = false;
    // Application injections by point: page 0 stands for every page.
    std::multimap<WORD, std::pair<WORD, std::string>> m_injections;
    DWORD m_lastError = 0;
};
