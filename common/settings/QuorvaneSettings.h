#pragma once
// The settings store: one function per setting and access kind, named by the
// kind's prefix and the setting name, all made from the one table in
// QuorvaneSettings.def. Every call opens its key through its own CRegistry,
// does its one access and closes the key: nothing is cached, so a change made
// by any process is seen at the next call. Readers never fail: they give the
// setting's default, the same for both hives; no accessor expands environment
// references.
//
//   RegDeleteHKCU / RegDeleteHKLM    () -> BOOL         delete the value
//   RegGetHKCU / RegGetHKLM          () -> T            value or default
//   RegReadHKCU / RegReadHKLM        (T&) -> BOOL       default first; TRUE when read
//   RegValuePath                     () -> CString      "<key path>\<value name>"
//   SessionValue                     () -> T            user value, else RegGetHKLM
//   RegSetHKCU / RegSetHKLM          (const T&) -> BOOL key created when missing
//   JsonKey                          () -> LPCTSTR      the setting name
//   JsonGet                          (json) -> T        member of that name
//   JsonPutHKLM                      (json)             appends the machine value
//   RegSetHKLMFromJson               (json) -> BOOL     member into the machine value;
//                                                      FALSE, nothing written, without one
//   JsonSet                          (json, const T&)   replaces an existing member
//
// T is CString (string), int (int and bool), DWORD (uint) or WORD (word).
#include "foundation/JSon.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#define QV_SETTINGS_KEY_Root "Software\\Maltro\\Quorvane"
#define QV_SETTINGS_KEY_Archive QV_SETTINGS_KEY_Root "\\QuorvaneArchive"
#define QV_SETTINGS_KEY_Svc QV_SETTINGS_KEY_Root "\\QuorvaneSvc"
#define QV_SETTINGS_KEY_Thin QV_SETTINGS_KEY_Root "\\QuorvaneThin"
#define QV_SETTINGS_KEY_Mon QV_SETTINGS_KEY_Root "\\QuorvaneMon"

#define QV_SETTING_TYPE_string CString
#define QV_SETTING_TYPE_int int
#define QV_SETTING_TYPE_bool int
#define QV_SETTING_TYPE_uint DWORD
#define QV_SETTING_TYPE_word WORD
#define QV_SETTING_T(type) QV_SETTING_TYPE_##type

namespace CQuorvaneCommon {

// "%PRINTER_NAME%" for a non-zero flag, the long form naming server and
// session for 0.
CString GetDefaultAutoCreatedPrinterNameFormat(int printerNameOnly);

#define QV_SETTING_REGISTRY_DECLARATIONS(member, type)                                                                 \
    BOOL RegDeleteHKCU##member();                                                                                      \
    BOOL RegDeleteHKLM##member();                                                                                      \
    QV_SETTING_T(type) RegGetHKCU##member();                                                                           \
    BOOL RegReadHKCU##member(QV_SETTING_T(type) & value);                                                              \
    QV_SETTING_T(type) RegGetHKLM##member();                                                                           \
    BOOL RegReadHKLM##member(QV_SETTING_T(type) & value);                                                              \
    CString RegValuePath##member();                                                                                    \
    QV_SETTING_T(type) SessionValue##member();                                                                         \
    BOOL RegSetHKCU##member(const QV_SETTING_T(type) & value);                                                         \
    BOOL RegSetHKLM##member(const QV_SETTING_T(type) & value);

#define QV_SETTING_JSON_DECLARATIONS(member, type)                                                                     \
    LPCTSTR JsonKey##member();                                                                                         \
    QV_SETTING_T(type) JsonGet##member(const CJSon& json);                                                             \
    BOOL RegSetHKLMFromJson##member(const CJSon& json);                                                                \
    void JsonSet##member(CJSon& json, const QV_SETTING_T(type) & value);

#define QV_SETTING(member, key, valueName, type, def)                                                                  \
    QV_SETTING_REGISTRY_DECLARATIONS(member, type)                                                                     \
    QV_SETTING_JSON_DECLARATIONS(member, type)                                                                         \
    void JsonPutHKLM##member(CJSon& json);

// The flag forms default to GetDefaultAutoCreatedPrinterNameFormat(flag); the
// export always takes the flag.
#define QV_SETTING_FORMAT(member, key, valueName, type, def)                                                           \
    QV_SETTING_REGISTRY_DECLARATIONS(member, type)                                                                     \
    QV_SETTING_JSON_DECLARATIONS(member, type)                                                                         \
    QV_SETTING_T(type) RegGetHKCU##member(int printerNameOnly);                                                        \
    BOOL RegReadHKCU##member(QV_SETTING_T(type) & value, int printerNameOnly);                                         \
    QV_SETTING_T(type) RegGetHKLM##member(int printerNameOnly);                                                        \
    BOOL RegReadHKLM##member(QV_SETTING_T(type) & value, int printerNameOnly);                                         \
    QV_SETTING_T(type) RegGetHKLM##member##WithDefault(BOOL printerNameOnly);                                          \
    BOOL RegReadHKLM##member##WithDefault(QV_SETTING_T(type) & value, BOOL printerNameOnly);                           \
    void JsonPutHKLM##member(CJSon& json, int printerNameOnly);

#define QV_SETTING_ALIAS(member, key, valueName, type, def, target)                                                    \
    QV_SETTING_JSON_DECLARATIONS(member, type)                                                                         \
    void JsonPutHKLM##member(CJSon& json);

#include "settings/QuorvaneSettings.def"

#undef QV_SETTING_REGISTRY_DECLARATIONS
#undef QV_SETTING_JSON_DECLARATIONS

} // namespace CQuorvaneCommon
