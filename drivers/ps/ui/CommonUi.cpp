/*
 * Connects the driver to a component that draws its property sheets. LoadCommonUI makes a binding
 * around the component's object, the two sheet calls run a stage through it, and UnloadCommonUI
 * ends it. The binding's flags remember that the request handler is in place. Without a binding
 * the sheet calls answer FALSE.
 */
#include "CommonUi.h"

#include "ModuleInit.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"

namespace {

// The handler goes in once per binding, before the component's first stage.
void InstallHandler(CommonUiBinding* binding, UiData* uiData, PFN_RequestHandler handler)
{
    // Once the flag is set, a different handler or UiData passed to a later stage is ignored.
    if (binding->flags & COMMONUI_HANDLER_INSTALLED)
        return;
    binding->object->SetRequestHandler(handler, uiData);
    binding->flags |= COMMONUI_HANDLER_INSTALLED;
}

} // namespace

CommonUiBinding* LoadCommonUI()
{
    HMODULE module = GetCommonUiModule();
    if (!module)
        return nullptr;
    auto getDevIC = reinterpret_cast<PFN_getDevIC>(reinterpret_cast<void*>(GetProcAddress(module, "getDevIC")));
    CommonUiObject* object = getDevIC ? getDevIC() : nullptr;
    if (!object)
        return nullptr;
    // Zeroed memory leaves the flags clear, so the first stage installs the handler.
    auto* binding = static_cast<CommonUiBinding*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(CommonUiBinding)));
    if (!binding) {
        // The object is already held here, so it must be released when no binding can own it.
        object->Release();
        return nullptr;
    }
    binding->module = module;
    binding->object = object;
    return binding;
}

void UnloadCommonUI(CommonUiBinding* binding)
{
    if (!binding)
        return;
    binding->object->Release();
    GlobalFree(binding);
}

BOOL UIDocumentPropertySheets(CommonUiBinding* binding, UiData* uiData, PFN_RequestHandler handler,
                              PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!binding)
        return FALSE;
    InstallHandler(binding, uiData, handler);
    return binding->object->DocumentPropertySheets(info, lParam) == 0;
}

BOOL UIDevicePropertySheets(CommonUiBinding* binding, UiData* uiData, PFN_RequestHandler handler,
                            PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!binding)
        return FALSE;
    InstallHandler(binding, uiData, handler);
    return binding->object->DevicePropertySheets(info, lParam) == 0;
}
