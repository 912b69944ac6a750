// The attach loads the companions from the module's own folder by absolute
// path, never through the search order, as a driver running in the spooler
// must not pick up a file of the same name elsewhere. The two resource
// modules are taken as data files: their resources are all the driver needs
// of them, and no code of theirs runs under the loader lock.
#include "ModuleInit.h"

#include <cstring>
#include <string>

#include "CompanionFiles.h"
#include "PpdCache.h"
#include "SheetClasses.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"
#include "platform/win32/Time.h"

namespace {

enum : DWORD { RETRY_WAIT_MS = 5000 };
enum : UINT { IDS_REQUIRED_FILE_MISSING = 1000 };

HINSTANCE g_ownModule = nullptr;
HINSTANCE g_langResModule = nullptr;
HINSTANCE g_fontResModule = nullptr;
HMODULE g_commonUiModule = nullptr;
// Whether the attach went through, so that the detach the loader sends after
// a refused attach frees nothing that was never made.
BOOL g_attached = FALSE;

HINSTANCE LoadResourceCompanion(LPCWSTR fileName)
{
    WCHAR path[MAX_PATH];
    if (!GetCompanionPath(fileName, path, MAX_PATH))
        return nullptr;
    return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

HMODULE LoadCodeCompanion(LPCWSTR fileName)
{
    WCHAR path[MAX_PATH];
    if (!GetCompanionPath(fileName, path, MAX_PATH))
        return nullptr;
    return LoadLibraryW(path);
}

// The message's text with its one "%s" replaced by the file name. The text
// comes from a resource file, so it is never used as a format: any other
// "%" stays as it is.
std::string FillFileName(const char* text, const char* fileName)
{
    std::string filled = text;
    const size_t at = filled.find("%s");
    if (at != std::string::npos)
        filled.replace(at, 2, fileName);
    return filled;
}

void ReportMissingLangRes()
{
    char text[512] = {};
    if (LoadStringA(g_ownModule, IDS_REQUIRED_FILE_MISSING, text, sizeof(text)) <= 0)
        text[0] = '\0';
    // Without a desktop, as in the spooler, the box answers by itself.
    MessageBoxA(nullptr, FillFileName(text, GetFileName_DrvUIHandlerLangResDLL_A()).c_str(),
                GetFileName_DrvUIHandlerDLL_A(), MB_OK | MB_ICONSTOP);
}

} // namespace

HINSTANCE GetOwnModule()
{
    return g_ownModule;
}

HINSTANCE GetLangResModule()
{
    return g_langResModule;
}

HINSTANCE GetFontResModule()
{
    return g_fontResModule;
}

HMODULE GetCommonUiModule()
{
    return g_commonUiModule;
}

BOOL GetCompanionPath(LPCWSTR fileName, LPWSTR path, DWORD size)
{
    WCHAR own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_ownModule, own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    std::u16string folder(own, length);
    const size_t slash = folder.rfind(u'\\');
    folder.resize(slash == std::u16string::npos ? 0 : slash + 1);
    const std::u16string full = folder + fileName;
    if (full.size() + 1 > size)
        return FALSE;
    std::memcpy(path, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL DrvProcessAttach(HINSTANCE ownModule)
{
    g_ownModule = ownModule;
    g_langResModule = LoadResourceCompanion(GetFileName_DrvUIHandlerLangResDLL());
    if (!g_langResModule) {
        // An installer may still be copying the package's files.
        Sleep(RETRY_WAIT_MS);
        g_langResModule = LoadResourceCompanion(GetFileName_DrvUIHandlerLangResDLL());
    }
    if (!g_langResModule) {
        ReportMissingLangRes();
        return FALSE;
    }
    g_fontResModule = LoadResourceCompanion(GetFileName_DrvFontResDLL());
    g_commonUiModule = LoadCodeCompanion(GetFileName_UiDLL());
    RegisterSheetClasses(g_langResModule);
    InitPpdCache(g_fontResModule);
    g_attached = TRUE;
    return TRUE;
}

void DrvProcessDetach()
{
    if (!g_attached)
        return;
    UnregisterSheetClasses(g_langResModule);
    FreePpdCache();
    for (HMODULE* module : {&g_langResModule, &g_fontResModule, &g_commonUiModule}) {
        if (*module)
            FreeLibrary(*module);
        *module = nullptr;
    }
    g_attached = FALSE;
}
