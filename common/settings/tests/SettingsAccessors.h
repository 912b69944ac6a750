/*
 * Turns each row of the settings table into a record of plain function pointers, so that a loop
 * can drive a setting it knows only by name. AllSettings expands the table on its first call and
 * keeps the list until the process ends; FamilySettings and FindSetting hand out pointers into
 * that list, so callers must not free them. The records hold no setting values: a call goes to the
 * CQuorvaneCommon function of that setting, with ToText and FromText converting on the way out and
 * in. Pointers that do not apply to a row stay null, so code that walks the list must test the
 * row's flags before it calls a registry function.
 */
#pragma once
// Every setting's accessors behind one text interface, made from the same
// table as the accessors, so a test can reach them by setting name: numbers
// travel as decimal text ("%d" for int and bool, "%u" for uint and word).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/QuorvaneSettings.h"

namespace settings_test {

inline std::string ToText(const CString& value)
{
    return value.GetString();
}
inline std::string ToText(int value)
{
    return std::to_string(value);
}
// An overload of its own keeps the value unsigned: 0xFFFFFFFF becomes "4294967295", not "-1". With
// only the int and WORD overloads, a DWORD argument would be ambiguous and the call would not
// compile.
inline std::string ToText(DWORD value)
{
    return std::to_string(value);
}
inline std::string ToText(WORD value)
{
    return std::to_string(value);
}

// The result type cannot be deduced from the argument, so callers name it. The general template
// has no body: a setting type without a specialization below fails to build instead of being
// converted in some default way.
template <class T>
T FromText(const std::string& text);
template <>
inline CString FromText<CString>(const std::string& text)
{
    return CString(text.c_str());
}
// Parsing stops at the first character that is no digit and gives 0 where no number starts, so
// "12x" is 12 and "x" is the same as "0". No error is reported to the caller.
template <>
inline int FromText<int>(const std::string& text)
{
    return (int)std::strtol(text.c_str(), nullptr, 10);
}
// Uses the unsigned parser because "4294967295" does not fit a signed 32-bit long, where strtol
// would stop at 2147483647. A minus sign is accepted and wraps: "-1" gives 0xFFFFFFFF.
template <>
inline DWORD FromText<DWORD>(const std::string& text)
{
    return (DWORD)std::strtoul(text.c_str(), nullptr, 10);
}
// The cast keeps the low 16 bits without a range check: "65535" stays 65535, "65537" becomes 1.
template <>
inline WORD FromText<WORD>(const std::string& text)
{
    return (WORD)std::strtoul(text.c_str(), nullptr, 10);
}

// One table row. Every pointer starts as null, so a row fills in just the groups it supports.
struct SettingAccessors {
    std::string name;
    // The type word of the row as text; the C++ type used for conversions comes from QV_SETTING_T
    // instead.
    std::string typeName;
    // Set for a second JSON name. On such a row the registry pointers below are null and only the
    // JSON group may be called.
    bool alias = false;
    // A program's own value: all kinds, but outside the family's export.
    bool own = false;
    // Registry kinds; null for a second JSON name of another setting's value.
    CString (*valuePath)() = nullptr;
    std::string (*getHKLM)() = nullptr;
    std::string (*getHKCU)() = nullptr;
    std::string (*session)() = nullptr;
    // The readers tell a stored value from an absent one through their result, which the getters
    // above cannot do. The text is overwritten in both cases.
    bool (*readHKLM)(std::string&) = nullptr;
    bool (*readHKCU)(std::string&) = nullptr;
    BOOL (*setHKLM)(const std::string&) = nullptr;
    BOOL (*setHKCU)(const std::string&) = nullptr;
    BOOL (*deleteHKLM)() = nullptr;
    BOOL (*deleteHKCU)() = nullptr;
    // JSON kinds; the printer-name format's export is given flag 1.
    LPCTSTR (*jsonKey)() = nullptr;
    // The JSON group is filled for alias rows too, which read and write under their own JSON name.
    std::string (*jsonGet)(const CJSon&) = nullptr;
    void (*jsonPut)(CJSon&) = nullptr;
    // Writes the machine hive from the object; FALSE when the object does not name the setting.
    BOOL (*setFromJson)(const CJSon&) = nullptr;
    void (*jsonSet)(CJSon&, const std::string&) = nullptr;
};

// Wraps a reader that fills a typed reference into one that fills text. The value starts as zero
// or empty, so the text is defined even if the reader leaves it untouched, and the comparison with
// FALSE turns any nonzero BOOL into true.
#define QV_TEST_READ(kind, member, type)                                                                               \
    [](std::string& out) {                                                                                             \
        QV_SETTING_T(type) value{};                                                                                    \
        const bool found = CQuorvaneCommon::kind##member(value) != FALSE;                                              \
        out = ToText(value);                                                                                           \
        return found;                                                                                                  \
    }

// Needs a local SettingAccessors named a at the place of use. The lambdas capture nothing, which
// is what lets them convert to function pointers; adding a capture would break that. Function
// names are pasted from the member name, so a row that lacks one of these functions stops the
// build.
#define QV_TEST_REGISTRY(member, type)                                                                                 \
    a.valuePath = [] { return CQuorvaneCommon::RegValuePath##member(); };                                              \
    a.getHKLM = [] { return ToText(CQuorvaneCommon::RegGetHKLM##member()); };                                          \
    a.getHKCU = [] { return ToText(CQuorvaneCommon::RegGetHKCU##member()); };                                          \
    a.session = [] { return ToText(CQuorvaneCommon::SessionValue##member()); };                                        \
    a.readHKLM = QV_TEST_READ(RegReadHKLM, member, type);                                                              \
    a.readHKCU = QV_TEST_READ(RegReadHKCU, member, type);                                                              \
    a.setHKLM = [](const std::string& text) {                                                                          \
        return CQuorvaneCommon::RegSetHKLM##member(FromText<QV_SETTING_T(type)>(text));                                \
    };                                                                                                                 \
    a.setHKCU = [](const std::string& text) {                                                                          \
        return CQuorvaneCommon::RegSetHKCU##member(FromText<QV_SETTING_T(type)>(text));                                \
    };                                                                                                                 \
    a.deleteHKLM = [] { return CQuorvaneCommon::RegDeleteHKLM##member(); };                                            \
    a.deleteHKCU = [] { return CQuorvaneCommon::RegDeleteHKCU##member(); };

// Kept apart from the registry group because alias rows take this part alone. It leaves out
// jsonPut, since that call has a different argument list for the printer-name format.
#define QV_TEST_JSON(member, type)                                                                                     \
    a.jsonKey = [] { return CQuorvaneCommon::JsonKey##member(); };                                                     \
    a.jsonGet = [](const CJSon& json) { return ToText(CQuorvaneCommon::JsonGet##member(json)); };                      \
    a.setFromJson = [](const CJSon& json) { return CQuorvaneCommon::RegSetHKLMFromJson##member(json); };               \
    a.jsonSet = [](CJSon& json, const std::string& text) {                                                             \
        CQuorvaneCommon::JsonSet##member(json, FromText<QV_SETTING_T(type)>(text));                                    \
    };

// The list follows the order of the table and is not changed after it is built, so addresses of
// its elements stay valid for the whole run.
inline const std::vector<SettingAccessors>& AllSettings()
{
    // Building inside a lambda that is called at once lets the finished vector be const although
    // it is filled by push_back.
    static const std::vector<SettingAccessors> all = [] {
        std::vector<SettingAccessors> rows;
// The braces give each row its own variable a, so that many rows can expand one after another in
// the same function.
#define QV_TEST_PLAIN(member, type, isOwn)                                                                             \
    {                                                                                                                  \
        SettingAccessors a;                                                                                            \
        a.name = #member;                                                                                              \
        a.typeName = #type;                                                                                            \
        a.own = isOwn;                                                                                                 \
        QV_TEST_REGISTRY(member, type)                                                                                 \
        QV_TEST_JSON(member, type)                                                                                     \
        a.jsonPut = [](CJSon& json) { CQuorvaneCommon::JsonPutHKLM##member(json); };                                   \
        rows.push_back(a);                                                                                             \
    }
#define QV_SETTING(member, key, valueName, type, def) QV_TEST_PLAIN(member, type, false)
#define QV_SETTING_OWN(member, key, valueName, type, def) QV_TEST_PLAIN(member, type, true)
// Differs from a plain row in its export call, which takes a second argument. The own flag keeps
// its default, so the row counts as a family member.
#define QV_SETTING_FORMAT(member, key, valueName, type, def)                                                           \
    {                                                                                                                  \
        SettingAccessors a;                                                                                            \
        a.name = #member;                                                                                              \
        a.typeName = #type;                                                                                            \
        QV_TEST_REGISTRY(member, type)                                                                                 \
        QV_TEST_JSON(member, type)                                                                                     \
        a.jsonPut = [](CJSon& json) { CQuorvaneCommon::JsonPutHKLM##member(json, 1); };                                \
        rows.push_back(a);                                                                                             \
    }
// Skips the registry group, which leaves those pointers null, and does not use the target
// argument: the row calls the JSON functions pasted from its own name.
#define QV_SETTING_ALIAS(member, key, valueName, type, def, target)                                                    \
    {                                                                                                                  \
        SettingAccessors a;                                                                                            \
        a.name = #member;                                                                                              \
        a.typeName = #type;                                                                                            \
        a.alias = true;                                                                                                \
        QV_TEST_JSON(member, type)                                                                                     \
        a.jsonPut = [](CJSon& json) { CQuorvaneCommon::JsonPutHKLM##member(json); };                                   \
        rows.push_back(a);                                                                                             \
    }
#include "settings/QuorvaneSettings.def"
        return rows;
    }();
    return all;
}

#undef QV_TEST_PLAIN
#undef QV_TEST_READ
#undef QV_TEST_REGISTRY
#undef QV_TEST_JSON

// The members of the family alone, in its order: what a settings JSON object
// made from the registry holds.
inline std::vector<const SettingAccessors*> FamilySettings()
{
    // Alias rows are included because their own flag is false, so a caller that wants registry
    // values still has to check alias.
    std::vector<const SettingAccessors*> family;
    for (const SettingAccessors& setting : AllSettings())
        if (!setting.own)
            family.push_back(&setting);
    return family;
}

// Compares the exact spelling, unlike the JSON lookup, which ignores case: "quorvanealertfrom"
// finds nothing here. An unknown name gives null, to be checked before use.
inline const SettingAccessors* FindSetting(const std::string& member)
{
    for (const SettingAccessors& setting : AllSettings())
        if (setting.name == member)
            return &setting;
    return nullptr;
}

} // namespace settings_test
