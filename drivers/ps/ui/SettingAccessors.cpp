#include "SettingAccessors.h"
#include "UiAccess.h"

#include <type_traits>

namespace {

template <class T> int Stored(T value)
{
    return (int)value;
}

// Whole fields take the value as their own width does: a 16-bit field the
// low 16 bits, a byte field the low byte.
template <class T> void Store(T* field, int value)
{
    *field = (T)(std::make_unsigned_t<T>)value;
}

} // namespace

#define QV_BIT(getter, setter, record, field, bit)        \
    int getter(const UiData* uiData)                      \
    {                                                     \
        return (uiData->record.field & (bit)) ? 1 : 0;    \
    }                                                     \
    BOOL setter(UiData* uiData, int value)                \
    {                                                     \
        SetFlag(&uiData->record.field, (bit), value != 0); \
        return TRUE;                                      \
    }
#define QV_BIT_INVERTED(getter, setter, record, field, bit) \
    int getter(const UiData* uiData)                        \
    {                                                       \
        return (uiData->record.field & (bit)) ? 0 : 1;      \
    }                                                       \
    BOOL setter(UiData* uiData, int value)                  \
    {                                                       \
        SetFlag(&uiData->record.field, (bit), value == 0);   \
        return TRUE;                                        \
    }
#define QV_NUMBER(getter, setter, field)             \
    int getter(const UiData* uiData)                 \
    {                                                \
        return Stored(uiData->devMode.field);        \
    }                                                \
    BOOL setter(UiData* uiData, int value)           \
    {                                                \
        Store(&uiData->devMode.field, value);        \
        return TRUE;                                 \
    }
#define QV_FIELD QV_NUMBER
#define QV_FIELD_NONZERO(getter, setter, field)      \
    int getter(const UiData* uiData)                 \
    {                                                \
        return uiData->devMode.field ? 1 : 0;        \
    }                                                \
    BOOL setter(UiData* uiData, int value)           \
    {                                                \
        Store(&uiData->devMode.field, value);        \
        return TRUE;                                 \
    }
#include "SettingAccessors.def"
