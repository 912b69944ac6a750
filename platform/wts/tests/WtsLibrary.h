#pragma once
// One of the three session libraries as its callers reach it: loaded by name
// and its functions looked up under the product's prefix.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/Module.h"
#include "platform/wts/WtsApi.h"

namespace {

struct WtsProduct {
    const char* library;
    const char* prefix;
};

const WtsProduct kMicrosoft{"WTSAPI32.DLL", "WTS"};
const WtsProduct kCitrix{"WFAPI64.DLL", "WF"};
const WtsProduct kVmware{"vdp_rdpvcbridge.dll", "VDP_"};

inline std::ostream& operator<<(std::ostream& out, const WtsProduct& product)
{
    return out << product.library;
}

class WtsLibrary
{
public:
    explicit WtsLibrary(const WtsProduct& product) : m_prefix(product.prefix)
    {
        ::setenv("QUORVANE_LIB_PATH", QV_WTS_LIB_DIR, 1);
        m_module = LoadLibraryA(product.library);
    }
    ~WtsLibrary()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    WtsLibrary(const WtsLibrary&) = delete;
    WtsLibrary& operator=(const WtsLibrary&) = delete;

    HMODULE Module() const { return m_module; }
    // The product's function of that name without prefix, as the Microsoft
    // library's pointer type: the three share their signatures.
    template <class F>
    F Get(const char* name) const
    {
        return m_module ? (F)(void (*)())GetProcAddress(m_module, (m_prefix + name).c_str()) : nullptr;
    }

    HANDLE Open(DWORD session, const char* name) const
    {
        auto open = Get<PFN_WTSVirtualChannelOpen>("VirtualChannelOpen");
        return open ? open(WTS_CURRENT_SERVER_HANDLE, session, const_cast<LPSTR>(name)) : nullptr;
    }
    BOOL Read(HANDLE channel, ULONG timeOut, void* buffer, ULONG size, ULONG* read) const
    {
        return Get<PFN_WTSVirtualChannelRead>("VirtualChannelRead")(channel, timeOut, (PCHAR)buffer, size, read);
    }
    BOOL Write(HANDLE channel, const void* data, ULONG size, ULONG* written) const
    {
        return Get<PFN_WTSVirtualChannelWrite>("VirtualChannelWrite")(channel, (PCHAR)data, size, written);
    }
    BOOL Close(HANDLE channel) const { return Get<PFN_WTSVirtualChannelClose>("VirtualChannelClose")(channel); }

private:
    std::string m_prefix;
    HMODULE m_module = nullptr;
};

} // namespace
