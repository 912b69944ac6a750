/*
 * Generates the registry and JSON functions of the settings from a table of macro rows, included
 * at the very end once the macros it uses are defined. Each row becomes a constant location, and
 * the generated functions are thin wrappers that hand this location to the shared templates above
 * them. Reads fall back to a default, and the session read tries the user's hive, then the
 * machine's, then the default. For JSON, machine values are put into an object, and members of an
 * object are written back to the machine's hive. Nothing is cached: a call that reaches the
 * registry opens its own key.
 */
#include "settings/QuorvaneSettings.h"

#include <cjson/cJSON.h>

#include "foundation/Registry.h"
#include "platform/registry/WinReg.h"
#include "settings/SettingsDefaults.h"

namespace {

// Where one setting lives, the same under both hives, and whether its value
// is a secret that its writes must keep out of the registry's trace.
struct TSettingRow {
    // Path below the hive; the hive is passed separately, which is how one row serves both
    // HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
    LPCTSTR key;
    LPCTSTR value;
    BOOL secret;
};

using namespace QvSettingDefaults;

// The stored value, or the fallback (computed only when it is needed).
template <class T, class Fallback>
T GetOr(HKEY root, const TSettingRow& row, Fallback fallback)
{
    // A missing key, a missing value and a failed query all end in the fallback, so the caller
    // cannot tell a stored value from a default that happens to equal it. The ReadInto functions
    // report that difference. The fallback may be a plain function or a lambda, as long as it
    // takes no arguments and its result converts to T.
    CRegistry registry(root, row.key, NULL, KEY_READ);
    T value{};
    if (registry.Open(FALSE) && registry.QueryValue(row.value, value))
        return value;
    return fallback();
}

// The default goes into out before the key is touched; a failed read never
// leaves part of a value there.
template <class T>
BOOL ReadInto(HKEY root, const TSettingRow& row, T& out, const T& byDefault)
{
    // The result tells where out came from: TRUE for the registry, FALSE for the default. With a
    // default of 10 and nothing stored, the caller gets FALSE and 10, and can use the 10 without a
    // further check. Unlike in GetOr, the default has already been computed by the caller, even
    // when a stored value is then found.
    out = byDefault;
    CRegistry registry(root, row.key, NULL, KEY_READ);
    if (!registry.Open(FALSE))
        return FALSE;
    T value{};
    if (!registry.QueryValue(row.value, value))
        return FALSE;
    out = value;
    return TRUE;
}

// Creates the key when it is missing, so the first write of a setting needs no preparation. FALSE
// covers both a key that cannot be opened or created and a value that cannot be stored. Under
// HKEY_LOCAL_MACHINE the full access asked for normally needs administrator rights, so the same
// call may work for the user's hive and fail for the machine's.
template <class T>
BOOL Write(HKEY root, const TSettingRow& row, const T& value)
{
    CRegistry registry(root, row.key, NULL, KEY_ALL_ACCESS);
    // Has to come before SetValue, since the mark must be in place when the value passes through
    // the registry's trace.
    registry.SetSecretValues(row.secret);
    return registry.Open(TRUE) && registry.SetValue(row.value, value);
}

// Opens without creating, so deleting a setting never leaves a new empty key behind. Afterwards
// reads of that hive fall back again: a deleted user value makes the session read return the
// machine's value.
BOOL Delete(HKEY root, const TSettingRow& row)
{
    CRegistry registry(root, row.key, NULL, KEY_ALL_ACCESS);
    return registry.Open(FALSE) && registry.DeleteValue(row.value);
}

// The hive is left out, so the text is the same for the user's and the machine's entry.
CString ValuePath(const TSettingRow& row)
{
    CString path;
    path.Format("%s\\%s", row.key, row.value);
    return path;
}

// The machine getter serves as the fallback, so the machine's hive is read only when the user's
// value cannot be. With no user value, 3 for the machine and a default of 1, the result is 3; with
// neither stored it is 1. The parameter type also matters: printer name formats have two overloads
// of the machine getter, and a pointer to a function without arguments picks the right one.
template <class T>
T Session(const TSettingRow& row, T (*machineValue)())
{
    return GetOr<T>(HKEY_CURRENT_USER, row, machineValue);
}

// A member of that name, whatever its JSON type.
BOOL HasMember(const CJSon& json, LPCTSTR name)
{
    // cJSON_IsObject is false for a null node as well, so an empty CJSon simply has no members.
    const cJSON* node = json.GetNode();
    // A member holding JSON null counts as present, because cJSON returns a node for it.
    // cJSON_GetObjectItem compares names without regard to case.
    return cJSON_IsObject(node) && cJSON_GetObjectItem(node, name) != nullptr;
}

// How each setting type sits in a settings JSON object.
struct JsonString {
    // The three structs offer the same Get, Add and Replace, which lets the macros below use any
    // of them without knowing the setting's type.
    static CString Get(const CJSon& json, LPCTSTR name) { return json.GetString(name); }
    static void Add(CJSon& json, LPCTSTR name, const CString& value) { json.AddString(name, value); }
    static void Replace(CJSon& json, LPCTSTR name, const CString& value) { json.ReplaceString(name, value); }
};

// The setting is an int but travels as true or false. Any non-zero number becomes true, so a
// stored 5 does not survive a trip through the object as 5.
struct JsonBool {
    static int Get(const CJSon& json, LPCTSTR name) { return json.GetBool(name); }
    static void Add(CJSon& json, LPCTSTR name, int value) { json.AddBool(name, value != 0 ? TRUE : FALSE); }
    static void Replace(CJSon& json, LPCTSTR name, int value) { json.ReplaceBool(name, value != 0 ? TRUE : FALSE); }
};

// Numbers travel as signed 32 bits: a DWORD above 2147483647 is negative in
// the object and comes back whole; a WORD is extended with zeros.
template <class T>
struct JsonNumber {
    // Undoes the cast made by Add and Replace: a DWORD of 4294967295 is written as -1 and read
    // back as 4294967295, and a WORD of 65535 stays 65535 both ways.
    static T Get(const CJSon& json, LPCTSTR name) { return (T)json.GetInt(name); }
    static void Add(CJSon& json, LPCTSTR name, T value) { json.AddInt(name, (int)value); }
    static void Replace(CJSon& json, LPCTSTR name, T value) { json.ReplaceInt(name, (int)value); }
};

// Maps the type word of a table row to its JSON struct: uint gives JsonNumber<DWORD>. The word is
// pasted into a macro name, so only the words listed here compile. A new type needs a line here, a
// struct or template with Get, Add and Replace, and a matching C++ type in QV_SETTING_T.
#define QV_SETTING_JSON_string JsonString
#define QV_SETTING_JSON_bool JsonBool
#define QV_SETTING_JSON_int JsonNumber<int>
#define QV_SETTING_JSON_uint JsonNumber<DWORD>
#define QV_SETTING_JSON_word JsonNumber<WORD>
#define QV_SETTING_JSON(type) QV_SETTING_JSON_##type

// A member that the object lacks leaves the stored value alone: importing a
// partial object must not reset the settings it does not name.
template <class Json, class T>
BOOL WriteFromJson(const CJSon& json, LPCTSTR name, const TSettingRow& row)
{
    // FALSE is also the result of a failed write, so a caller that must tell the two apart has to
    // look for the member itself.
    if (!HasMember(json, name))
        return FALSE;
    // T is the setting's own type, which makes Write store the value in the same registry form as
    // the direct setters do.
    const T value = Json::Get(json, name);
    return Write(HKEY_LOCAL_MACHINE, row, value);
}

} // namespace

// The names between percent signs are returned as they stand; nothing here replaces them. A
// non-zero argument gives the bare printer name, zero the long form with server and session
// number.
CString CQuorvaneCommon::GetDefaultAutoCreatedPrinterNameFormat(int printerNameOnly)
{
    return printerNameOnly ? "%PRINTER_NAME%"
                           : "Quorvane-%PRINTER_NAME% (on %QUORVANES_SERVER%) in session %SESSION_NUM%";
}

// Must be expanded before the other definition macros, which refer to the row and to the default
// function by name. The default is an expression evaluated anew at each call, not a stored
// constant. The unnamed namespace keeps both names private to this source. A default with a comma
// outside parentheses would be split into two macro arguments.
#define QV_SETTING_ROW(member, key, valueName, type, def, secret)                                                      \
    namespace {                                                                                                        \
    const TSettingRow s_row##member = {QV_SETTINGS_KEY_##key, valueName, secret};                                      \
    QV_SETTING_T(type) Default##member()                                                                               \
    {                                                                                                                  \
        return def;                                                                                                    \
    }                                                                                                                  \
    }

// Get returns a value and hides where it came from, while Read also reports whether it was stored.
// Get passes the default function uncalled, to be run only if needed; Read calls it first and
// passes the result. Session is the one reader here that looks at both hives, and the setters and
// deleters touch just the hive in their name. To undo a user's override, delete the user value
// rather than storing the machine's value there, or later changes for the machine will not reach
// that user.
#define QV_SETTING_REGISTRY_DEFINITIONS(member, type)                                                                  \
    BOOL CQuorvaneCommon::RegDeleteHKCU##member()                                                                      \
    {                                                                                                                  \
        return Delete(HKEY_CURRENT_USER, s_row##member);                                                               \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegDeleteHKLM##member()                                                                      \
    {                                                                                                                  \
        return Delete(HKEY_LOCAL_MACHINE, s_row##member);                                                              \
    }                                                                                                                  \
    QV_SETTING_T(type) CQuorvaneCommon::RegGetHKCU##member()                                                           \
    {                                                                                                                  \
        return GetOr<QV_SETTING_T(type)>(HKEY_CURRENT_USER, s_row##member, Default##member);                           \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegReadHKCU##member(QV_SETTING_T(type) & value)                                              \
    {                                                                                                                  \
        return ReadInto(HKEY_CURRENT_USER, s_row##member, value, Default##member());                                   \
    }                                                                                                                  \
    QV_SETTING_T(type) CQuorvaneCommon::RegGetHKLM##member()                                                           \
    {                                                                                                                  \
        return GetOr<QV_SETTING_T(type)>(HKEY_LOCAL_MACHINE, s_row##member, Default##member);                          \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegReadHKLM##member(QV_SETTING_T(type) & value)                                              \
    {                                                                                                                  \
        return ReadInto(HKEY_LOCAL_MACHINE, s_row##member, value, Default##member());                                  \
    }                                                                                                                  \
    CString CQuorvaneCommon::RegValuePath##member()                                                                    \
    {                                                                                                                  \
        return ValuePath(s_row##member);                                                                               \
    }                                                                                                                  \
    QV_SETTING_T(type) CQuorvaneCommon::SessionValue##member()                                                         \
    {                                                                                                                  \
        return Session<QV_SETTING_T(type)>(s_row##member, &CQuorvaneCommon::RegGetHKLM##member);                       \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegSetHKCU##member(const QV_SETTING_T(type) & value)                                         \
    {                                                                                                                  \
        return Write(HKEY_CURRENT_USER, s_row##member, value);                                                         \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegSetHKLM##member(const QV_SETTING_T(type) & value)                                         \
    {                                                                                                                  \
        return Write(HKEY_LOCAL_MACHINE, s_row##member, value);                                                        \
    }

// The member name itself is the JSON key, independent of the registry value name. Renaming a
// member therefore changes the JSON format, and objects made under the old name no longer match on
// import, so those settings are left as stored. JsonGet does not check that the member is present;
// RegSetHKLMFromJson does, and it writes to the machine's hive only.
#define QV_SETTING_JSON_DEFINITIONS(member, type)                                                                      \
    LPCTSTR CQuorvaneCommon::JsonKey##member()                                                                         \
    {                                                                                                                  \
        return #member;                                                                                                \
    }                                                                                                                  \
    QV_SETTING_T(type) CQuorvaneCommon::JsonGet##member(const CJSon& json)                                             \
    {                                                                                                                  \
        return QV_SETTING_JSON(type)::Get(json, #member);                                                              \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegSetHKLMFromJson##member(const CJSon& json)                                                \
    {                                                                                                                  \
        return WriteFromJson<QV_SETTING_JSON(type), QV_SETTING_T(type)>(json, #member, s_row##member);                 \
    }                                                                                                                  \
    void CQuorvaneCommon::JsonSet##member(CJSon& json, const QV_SETTING_T(type) & value)                               \
    {                                                                                                                  \
        QV_SETTING_JSON(type)::Replace(json, #member, value);                                                          \
    }

// Joins the parts of an ordinary setting, with the row first because the rest depends on it.
// JsonPutHKLM adds the value in effect, so a setting with nothing stored goes out with its
// default. Importing such an object then stores that default explicitly: with no value and a
// default of 10, an export and import leave 10 in the registry, and a later change of the built-in
// default no longer shows on that machine.
#define QV_SETTING_PLAIN_OR_SECRET(member, key, valueName, type, def, secret)                                        \
    QV_SETTING_ROW(member, key, valueName, type, def, secret)                                                          \
    QV_SETTING_REGISTRY_DEFINITIONS(member, type)                                                                      \
    QV_SETTING_JSON_DEFINITIONS(member, type)                                                                          \
    void CQuorvaneCommon::JsonPutHKLM##member(CJSon& json)                                                             \
    {                                                                                                                  \
        QV_SETTING_JSON(type)::Add(json, #member, RegGetHKLM##member());                                               \
    }

#define QV_SETTING(member, key, valueName, type, def)                                                                  \
    QV_SETTING_PLAIN_OR_SECRET(member, key, valueName, type, def, FALSE)
// Differs from a plain setting only in the row's flag, which Write hands to the registry object;
// reads, deletes and JSON go the same way as for other settings.
#define QV_SETTING_SECRET(member, key, valueName, type, def)                                                           \
    QV_SETTING_PLAIN_OR_SECRET(member, key, valueName, type, def, TRUE)

// For the printer name format, whose default can depend on the caller. The functions without the
// extra argument use the table's default, and those with it use
// GetDefaultAutoCreatedPrinterNameFormat. The argument matters only when nothing is stored: a
// stored "X" comes back as "X" either way, while a missing value with argument 1 gives
// "%PRINTER_NAME%". The WithDefault forms forward to the int overloads. JsonPutHKLM takes the
// argument too, so callers that export settings must pass it for this kind of row.
#define QV_SETTING_FORMAT(member, key, valueName, type, def)                                                           \
    QV_SETTING_ROW(member, key, valueName, type, def, FALSE)                                                           \
    QV_SETTING_REGISTRY_DEFINITIONS(member, type)                                                                      \
    QV_SETTING_JSON_DEFINITIONS(member, type)                                                                          \
    QV_SETTING_T(type) CQuorvaneCommon::RegGetHKCU##member(int printerNameOnly)                                        \
    {                                                                                                                  \
        return GetOr<QV_SETTING_T(type)>(HKEY_CURRENT_USER, s_row##member, [printerNameOnly] {                         \
            return GetDefaultAutoCreatedPrinterNameFormat(printerNameOnly);                                            \
        });                                                                                                            \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegReadHKCU##member(QV_SETTING_T(type) & value, int printerNameOnly)                         \
    {                                                                                                                  \
        return ReadInto(HKEY_CURRENT_USER, s_row##member, value,                                                       \
                        GetDefaultAutoCreatedPrinterNameFormat(printerNameOnly));                                      \
    }                                                                                                                  \
    QV_SETTING_T(type) CQuorvaneCommon::RegGetHKLM##member(int printerNameOnly)                                        \
    {                                                                                                                  \
        return GetOr<QV_SETTING_T(type)>(HKEY_LOCAL_MACHINE, s_row##member, [printerNameOnly] {                        \
            return GetDefaultAutoCreatedPrinterNameFormat(printerNameOnly);                                            \
        });                                                                                                            \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegReadHKLM##member(QV_SETTING_T(type) & value, int printerNameOnly)                         \
    {                                                                                                                  \
        return ReadInto(HKEY_LOCAL_MACHINE, s_row##member, value,                                                      \
                        GetDefaultAutoCreatedPrinterNameFormat(printerNameOnly));                                      \
    }                                                                                                                  \
    QV_SETTING_T(type) CQuorvaneCommon::RegGetHKLM##member##WithDefault(BOOL printerNameOnly)                          \
    {                                                                                                                  \
        return RegGetHKLM##member((int)printerNameOnly);                                                               \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RegReadHKLM##member##WithDefault(QV_SETTING_T(type) & value, BOOL printerNameOnly)           \
    {                                                                                                                  \
        return RegReadHKLM##member(value, (int)printerNameOnly);                                                       \
    }                                                                                                                  \
    void CQuorvaneCommon::JsonPutHKLM##member(CJSon& json, int printerNameOnly)                                        \
    {                                                                                                                  \
        QV_SETTING_JSON(type)::Add(json, #member, RegGetHKLM##member##WithDefault(printerNameOnly));                   \
    }

// Gives a setting a second JSON name. On export, the member carries the machine value of the
// target, or the target's default when none is stored. On import, the value goes to the key and
// value name given in this row. No registry getters, setters or deleters are generated for the
// alias, so code that needs the value directly uses the target's functions. The target must have a
// machine getter without arguments.
#define QV_SETTING_ALIAS(member, key, valueName, type, def, target)                                                    \
    namespace {                                                                                                        \
    const TSettingRow s_row##member = {QV_SETTINGS_KEY_##key, valueName, FALSE};                                       \
    }                                                                                                                  \
    QV_SETTING_JSON_DEFINITIONS(member, type)                                                                          \
    void CQuorvaneCommon::JsonPutHKLM##member(CJSon& json)                                                             \
    {                                                                                                                  \
        QV_SETTING_JSON(type)::Add(json, #member, RegGetHKLM##target());                                               \
    }

#include "settings/QuorvaneSettings.def"
