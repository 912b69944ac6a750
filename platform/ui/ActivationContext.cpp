#include "platform/ui/ActivationContext.h"

#include <mutex>
#include <set>

#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// A context carries nothing: there is only one version of the controls.
struct TActCtx {};

std::mutex gLock;
std::set<TActCtx*> gContexts;
std::set<ULONG_PTR> gActive;
ULONG_PTR gNextCookie = 1;

} // namespace

extern "C" HANDLE WINAPI CreateActCtxW(PCACTCTXW actCtx)
{
    const bool hasSource = actCtx && (actCtx->lpSource || ((actCtx->dwFlags & ACTCTX_FLAG_HMODULE_VALID) &&
                                                           actCtx->hModule));
    if (!actCtx || actCtx->cbSize != sizeof(ACTCTXW) || !hasSource) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    TActCtx* context = new TActCtx{};
    std::lock_guard<std::mutex> lock(gLock);
    gContexts.insert(context);
    return context;
}

extern "C" BOOL WINAPI ActivateActCtx(HANDLE actCtx, ULONG_PTR* cookie)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (!cookie || !gContexts.count(static_cast<TActCtx*>(actCtx))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *cookie = gNextCookie++;
    gActive.insert(*cookie);
    return TRUE;
}

extern "C" BOOL WINAPI DeactivateActCtx(DWORD, ULONG_PTR cookie)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (!gActive.erase(cookie)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

extern "C" void WINAPI ReleaseActCtx(HANDLE actCtx)
{
    TActCtx* context = static_cast<TActCtx*>(actCtx);
    std::lock_guard<std::mutex> lock(gLock);
    if (gContexts.erase(context))
        delete context;
}
