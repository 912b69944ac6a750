#pragma once
// A job's DEVMODE as the PostScript core keeps it: the public DEVMODEW, the
// core's own private part, then one part per plug-in, each opened by the
// published private-part header. The plug-in shapes its part itself: the
// core only asks its DevMode operation for the size, the defaults and the
// merge of a caller's part.
#include <functional>
#include <string>
#include <vector>

#include "platform/pscore/PrintOem.h"

#ifndef DM_COPIES
#define DM_COPIES 0x00000100L
#endif
#ifndef DM_COLOR
#define DM_COLOR 0x00000800L
#endif
#ifndef DM_DUPLEX
#define DM_DUPLEX 0x00001000L
#endif
#ifndef DM_NUP
#define DM_NUP 0x00000040L
#endif

// The core's own private part: the pages laid on one sheet, a booklet
// instead of a count.
struct TCorePrivate {
    OEM_DMEXTRAHEADER header;
    DWORD pagesPerSheet;
    DWORD booklet;
};
static_assert(sizeof(TCorePrivate) == 20);

constexpr DWORD kCorePrivateSignature = 0x51565053;  // "QVPS"
constexpr DWORD kCorePrivateVersion = 1;

// The plug-in's DevMode operation, of either kind of plug-in; empty for none.
using TDevModeCall = std::function<HRESULT(DWORD, POEMDMPARAM)>;

class CCoreDevMode
{
public:
    // The printer's defaults with the plug-in's default part (none without a
    // plug-in); FALSE when the plug-in refuses its size or defaults.
    template <typename PlugIn>
    BOOL MakeDefaults(const std::string& printer, PlugIn* plugIn, HANDLE hPrinter)
    {
        return MakeDefaultsBy(printer, CallOf(plugIn), hPrinter);
    }
    // The caller's DEVMODE over the defaults made: its public fields named in
    // dmFields, the core's part when it is ours, and the plug-in's part
    // through the plug-in's convert (a part of another size) or merge.
    template <typename PlugIn>
    BOOL Merge(const DEVMODEW* in, size_t inSize, PlugIn* plugIn, HANDLE hPrinter)
    {
        return MergeBy(in, inSize, CallOf(plugIn), hPrinter);
    }
    // The plug-in part loses the secret the core knows of it (PrintOem.h),
    // as in every DEVMODE kept as a printer's default.
    void DropSecrets();

    PDEVMODEW Public() { return reinterpret_cast<PDEVMODEW>(m_bytes.data()); }
    TCorePrivate& Core() { return *reinterpret_cast<TCorePrivate*>(m_bytes.data() + sizeof(DEVMODEW)); }
    // The plug-in's part, null when there is none.
    PVOID PlugInPart();
    DWORD PlugInSize() const { return m_plugInSize; }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    DWORD GetLastError() const { return m_lastError; }

private:
    template <typename PlugIn>
    static TDevModeCall CallOf(PlugIn* plugIn)
    {
        if (!plugIn)
            return {};
        return [plugIn](DWORD mode, POEMDMPARAM param) { return plugIn->DevMode(mode, param); };
    }
    BOOL MakeDefaultsBy(const std::string& printer, const TDevModeCall& plugIn, HANDLE hPrinter);
    BOOL MergeBy(const DEVMODEW* in, size_t inSize, const TDevModeCall& plugIn, HANDLE hPrinter);
    BOOL Fail(DWORD error);

    std::vector<BYTE> m_bytes;
    DWORD m_plugInSize = 0;
    DWORD m_lastError = 0;
};
