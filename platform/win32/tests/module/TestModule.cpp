// A tiny shared module for the LoadLibrary tests. Its entry point notes what
// the loader asked of it; TestModuleLate.cpp, linked after this source, holds
// a static object made after this source's ones, which the attach must see.
// QV_TEST_MODULE_JOURNAL names a file the entry appends each call to, which
// outlives the module; QV_TEST_MODULE_REFUSE makes the attach answer FALSE.
#include <cstdio>
#include <cstdlib>

#include "platform/win32/Module.h"

extern bool g_lateObjectMade;

namespace {

int g_attached = 0;
int g_detached = 0;
bool g_lateMadeAtAttach = false;
HINSTANCE g_instance = nullptr;

void Journal(const char* call)
{
    if (const char* path = std::getenv("QV_TEST_MODULE_JOURNAL"))
        if (FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%s\n", call);
            std::fclose(file);
        }
}

BOOL WINAPI Entry(HINSTANCE instance, DWORD reason, LPVOID)
{
    Journal(reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
    if (reason == DLL_PROCESS_ATTACH) {
        ++g_attached;
        g_lateMadeAtAttach = g_lateObjectMade;
        g_instance = instance;
    } else if (reason == DLL_PROCESS_DETACH) {
        ++g_detached;
    }
    return reason == DLL_PROCESS_ATTACH && std::getenv("QV_TEST_MODULE_REFUSE") ? FALSE : TRUE;
}

struct Registration {
    Registration() { QvRegisterDllEntry(Entry, this); }
    ~Registration() { QvUnregisterDllEntry(this); }
} g_registration;

} // namespace

extern "C" __attribute__((visibility("default"))) int QvTestModuleAnswer()
{
    return 42;
}

// Attaches, detaches, whether the late object was made at the attach, and
// whether the attach got the module's own handle.
extern "C" __attribute__((visibility("default"))) void QvTestModuleEntryCalls(int* attached, int* detached,
                                                                               bool* lateMade, HINSTANCE* instance)
{
    *attached = g_attached;
    *detached = g_detached;
    *lateMade = g_lateMadeAtAttach;
    *instance = g_instance;
}
