/*
 * Generates, from the settings table, the functions that read and write a print server's machine
 * settings over an already open client connection. Each table entry becomes a constant row of
 * names plus a getter and a setter, which pass that row to the shared templates RemoteGet and
 * RemoteSet. The templates check the connection, let the setting's C++ type pick a ReadRemote or
 * WriteRemote overload, and log a failure. A failed read ends in the setting's default and a
 * failed write in FALSE. Nothing is cached, so every call goes to the client again.
 */
#include "printconfig/RemoteSettings.h"

#include "logging/LogIf.h"
#include "logging/LogLevel.h"
#include "logging/Logger.h"
#include "platform/registry/WinReg.h"
#include "printconfig/PrintSvcClient.h"
#include "settings/SettingsDefaults.h"

namespace {

// A default stands in for a value the server could not give, so it is this
// computer's; nothing the server holds goes into it.
using namespace QvSettingDefaults;

// One setting on the server, and the name its accessors report under.
struct TRemoteRow {
    // The accessor names serve only the log lines; key and value locate the setting under the
    // server's HKEY_LOCAL_MACHINE.
    LPCTSTR getter;
    LPCTSTR setter;
    LPCTSTR key;
    LPCTSTR value;
};

// Starts with a full stop because it is appended straight after the key path; a request that fails
// on a live connection appends an empty text instead, which tells the two cases apart in the log.
const char kNotConnected[] = ". Socket not connected";

// The line names the key alone: the value name is the accessor's own.
void LogUnable(CLogger* logger, LPCTSTR accessor, LPCTSTR what, LPCTSTR key, LPCTSTR reason)
{
    QV_LOG(logger, LogLevelError, "%s: unable to %s HKLM\\%s%s", accessor, what, key, reason);
}

// The ReadRemote overloads are picked by the type of the output argument, so a setting of a new
// type needs a matching overload here and in WriteRemote. Each leaves turning a failure into a
// default to RemoteGet.
BOOL ReadRemote(CPrintSvcClient& client, const TRemoteRow& row, CString& value)
{
    return client.GetRegistryString(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_READ, value);
}

// The conversions cross on purpose: the settings typed int read the server's
// text as unsigned and those typed DWORD read it as signed, as the family has
// always read them. The two differ only for texts outside the signed range,
// where a DWORD reads at most 2147483647.
BOOL ReadRemote(CPrintSvcClient& client, const TRemoteRow& row, int& value)
{
    DWORD number = 0;
    if (!client.GetRegistryDword(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_READ, number))
        return FALSE;
    // Undoes the conversion made when writing: -1 is stored as 4294967295, read here as unsigned,
    // and becomes -1 again.
    value = (int)number;
    return TRUE;
}

BOOL ReadRemote(CPrintSvcClient& client, const TRemoteRow& row, DWORD& value)
{
    int number = 0;
    // Read into a local first, so value changes only when the read succeeds.
    if (!client.GetRegistryInt(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_READ, number))
        return FALSE;
    value = (DWORD)number;
    return TRUE;
}

BOOL ReadRemote(CPrintSvcClient& client, const TRemoteRow& row, WORD& value)
{
    return client.GetRegistryWord(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_READ, value);
}

BOOL WriteRemote(CPrintSvcClient& client, const TRemoteRow& row, const CString& value)
{
    return client.SetRegistryString(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_ALL_ACCESS, value);
}

// Every number goes as a DWORD: -1 arrives as 4294967295.
BOOL WriteRemote(CPrintSvcClient& client, const TRemoteRow& row, int value)
{
    return client.SetRegistryDword(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_ALL_ACCESS, (DWORD)value);
}

BOOL WriteRemote(CPrintSvcClient& client, const TRemoteRow& row, DWORD value)
{
    return client.SetRegistryDword(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_ALL_ACCESS, value);
}

BOOL WriteRemote(CPrintSvcClient& client, const TRemoteRow& row, WORD value)
{
    return client.SetRegistryWord(HKEY_LOCAL_MACHINE, row.key, row.value, KEY_ALL_ACCESS, value);
}

// The caller cannot tell a default from a value the server really holds, except by the Error line.
// The default comes as a function so that it is computed only when it is needed.
template <class T>
T RemoteGet(CLogger* logger, CPrintSvcClient& client, const TRemoteRow& row, T (*byDefault)())
{
    if (!client.IsConnected()) {
        LogUnable(logger, row.getter, "get", row.key, kNotConnected);
        return byDefault();
    }
    // Separate from the default, so whatever a failed read leaves here is dropped.
    T value{};
    if (ReadRemote(client, row, value))
        return value;
    LogUnable(logger, row.getter, "get", row.key, "");
    return byDefault();
}

// T is deduced from the value, and it decides which WriteRemote overload, and so which client
// call, carries the setting.
template <class T>
BOOL RemoteSet(CLogger* logger, CPrintSvcClient& client, const TRemoteRow& row, const T& value)
{
    if (!client.IsConnected()) {
        LogUnable(logger, row.setter, "set", row.key, kNotConnected);
        return FALSE;
    }
    if (WriteRemote(client, row, value))
        return TRUE;
    LogUnable(logger, row.setter, "set", row.key, "");
    return FALSE;
}

} // namespace

// Expands at file scope, since it opens unnamed namespaces of its own and defines the accessors by
// their qualified names. The row and the default function are therefore private to this source,
// and the member name keeps them distinct. The default expression is compiled here, where the
// using directive above makes the names of QvSettingDefaults visible.
#define QV_REMOTE_DEFINITIONS(member, key, valueName, type, def)                                                       \
    namespace {                                                                                                        \
    const TRemoteRow s_remote##member = {"RemoteRegGetHKLM" #member, "RemoteRegSetHKLM" #member,                       \
                                         QV_SETTINGS_KEY_##key, valueName};                                            \
    QV_SETTING_T(type) RemoteDefault##member()                                                                         \
    {                                                                                                                  \
        return def;                                                                                                    \
    }                                                                                                                  \
    }                                                                                                                  \
    QV_SETTING_T(type) CQuorvaneCommon::RemoteRegGetHKLM##member(CLogger* logger, CPrintSvcClient& client)             \
    {                                                                                                                  \
        return RemoteGet<QV_SETTING_T(type)>(logger, client, s_remote##member, RemoteDefault##member);                 \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::RemoteRegSetHKLM##member(CLogger* logger, CPrintSvcClient& client,                           \
                                                   const QV_SETTING_T(type) & value)                                   \
    {                                                                                                                  \
        return RemoteSet(logger, client, s_remote##member, value);                                                     \
    }

// These three macros decide what each kind of table entry turns into when the table is included
// below; they must match the choices in the header, or a declared accessor has no definition.
#define QV_SETTING(member, key, valueName, type, def) QV_REMOTE_DEFINITIONS(member, key, valueName, type, def)
// Empty on purpose: a format entry gets no remote accessors, as in the header.
#define QV_SETTING_FORMAT(member, key, valueName, type, def)
// An alias gets full accessors of its own, built from the key and value name in its entry; target
// is not used.
#define QV_SETTING_ALIAS(member, key, valueName, type, def, target)                                                    \
    QV_REMOTE_DEFINITIONS(member, key, valueName, type, def)

#include "settings/QuorvaneSettings.def"
