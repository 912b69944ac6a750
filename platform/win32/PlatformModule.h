#pragma once
// The platform's own modules, for its parts that stand on heavy host
// libraries (GDI's drawing on cairo and pango, WinINet's transfers on
// libcurl): each is a shared object beside libqvplatform.so, loaded by name
// on its first use, so a program that never draws or fetches never maps
// those libraries (not exported).
#include <mutex>

#include "platform/win32/Types.h"

class CPlatformModule
{
public:
    // The module "<name>.so" beside the platform library and the one
    // function it exports, which gives the module's interface.
    CPlatformModule(const char* name, const char* factory);

    // The factory's result, from the first call on; null when the module
    // cannot be loaded, with GetLoadError() as the last error. The load is
    // tried once and its failure written once to the debug output.
    void* Interface();
    DWORD GetLoadError() const { return m_loadError; }

private:
    void Load();

    const char* m_name;
    const char* m_factory;
    std::once_flag m_once;
    void* m_interface = nullptr;
    DWORD m_loadError = 0;
};
