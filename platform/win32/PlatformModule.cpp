// Loads the platform's own modules (platform/win32/PlatformModule.h) through
// LoadLibrary, so that a machine without one (QvRemoveModuleExport) lacks it
// as it lacks any other module.
#include "platform/win32/PlatformModule.h"

#include <dlfcn.h>

#include <string>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"

namespace {

// The folder of libqvplatform.so, where the build and every tree put its
// modules.
std::string PlatformFolder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&PlatformFolder), &info) || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

typedef void*(WINAPI* Factory)();

} // namespace

CPlatformModule::CPlatformModule(const char* name, const char* factory) : m_name(name), m_factory(factory) {}

void* CPlatformModule::Interface()
{
    std::call_once(m_once, [this] { Load(); });
    if (!m_interface)
        SetLastError(m_loadError);
    return m_interface;
}

void CPlatformModule::Load()
{
    const std::string path = PlatformFolder() + "/" + m_name + ".so";
    // The module stays loaded for the rest of the process, as its interface does.
    HMODULE module = LoadLibraryA(path.c_str());
    FARPROC address = module ? GetProcAddress(module, m_factory) : nullptr;
    Factory factory = reinterpret_cast<Factory>(reinterpret_cast<void*>(address));
    if (factory) {
        m_interface = factory();
        return;
    }
    m_loadError = GetLastError();
    OutputDebugStringA(
        ("qvplatform: cannot load the module " + path + " (error " + std::to_string(m_loadError) + ")\n").c_str());
}
