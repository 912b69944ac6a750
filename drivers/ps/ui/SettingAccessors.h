#pragma once
// The accessor pairs of the document and printer settings that are one
// field or one bit of the UiData's records (SettingAccessors.def).
#include "UiData.h"
#include "platform/win32/Types.h"

#define QV_BIT(getter, setter, record, field, bit) \
    int getter(const UiData* uiData);              \
    BOOL setter(UiData* uiData, int value);
#define QV_BIT_INVERTED QV_BIT
#define QV_NUMBER(getter, setter, field) QV_BIT(getter, setter, devMode, field, 0)
#define QV_FIELD QV_NUMBER
#define QV_FIELD_NONZERO QV_NUMBER
#include "SettingAccessors.def"
#undef QV_BIT
#undef QV_BIT_INVERTED
#undef QV_NUMBER
#undef QV_FIELD
#undef QV_FIELD_NONZERO
