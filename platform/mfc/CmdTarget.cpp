#include "platform/mfc/CmdTarget.h"

#include "platform/mfc/Wnd.h"

CCmdTarget::~CCmdTarget() = default;

const TMessageMap* CCmdTarget::GetThisMessageMap()
{
    static const TMessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const TMessageMap map = {nullptr, entries};
    return &map;
}

const TMessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::DispatchMapEntry(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const bool routed = message == WM_COMMAND || message == WM_NOTIFY;
    for (const TMessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr)
        for (const TMessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != message)
                continue;
            if (routed && (id < entry->firstId || id > entry->lastId))
                continue;
            // A menu command and an accelerator (code 1) both reach ON_COMMAND;
            // a control's code 1 (CBN_SELCHANGE, STN_DBLCLK...) comes with the
            // control's window and is a notification of its own.
            const bool accelerator = message == WM_COMMAND && code == 1 && lParam == 0;
            if (routed && entry->code != code && !(entry->code == 0 && accelerator))
                continue;
            return entry->handler(*this, message, wParam, lParam, result);
        }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    return DispatchMapEntry(WM_COMMAND, UINT(code), id, wParam, lParam, result);
}
