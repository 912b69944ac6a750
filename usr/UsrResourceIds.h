#pragma once
// The agent's resource ids, from the list that its resource text names them
// by too (UsrResourceIds.def).
#include "platform/win32/Types.h"

#define QV_RESOURCE_ICON(name, value) constexpr UINT name = value;
#define QV_RESOURCE_BITMAP(name, value) constexpr UINT name = value;
#define QV_RESOURCE_DIALOG(name, value) constexpr UINT name = value;
#define QV_RESOURCE_CONTROL(name, value) constexpr int name = value;
#include "UsrResourceIds.def"
#undef QV_RESOURCE_ICON
#undef QV_RESOURCE_BITMAP
#undef QV_RESOURCE_DIALOG
#undef QV_RESOURCE_CONTROL
