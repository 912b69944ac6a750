#pragma once
// The machine settings of a print server, read and written through its print
// service: one getter and one setter per setting of the settings table, named
// RemoteRegGetHKLM / RemoteRegSetHKLM and the setting name. They address the
// server's HKEY_LOCAL_MACHINE at the key path and value name the local
// machine accessors use, on a connection the caller opened and keeps.
//
//   RemoteRegGetHKLM  (logger, client) -> T          the server's value; the
//                     setting's built-in default, computed on this computer,
//                     when the client is not connected or the read fails
//   RemoteRegSetHKLM  (logger, client, const T&) -> BOOL   TRUE when the
//                     service confirmed the write
//
// T as in QuorvaneSettings.h. On failure one Error line goes to logger (none
// when it is NULL). The printer-name format has neither; the thin client's
// second name of the PDF path has both, on the PDF path's value.
#include "settings/QuorvaneSettings.h"

class CLogger;
class CPrintSvcClient;

namespace CQuorvaneCommon {

#define QV_REMOTE_DECLARATIONS(member, type)                                                                           \
    QV_SETTING_T(type) RemoteRegGetHKLM##member(CLogger* logger, CPrintSvcClient& client);                             \
    BOOL RemoteRegSetHKLM##member(CLogger* logger, CPrintSvcClient& client, const QV_SETTING_T(type) & value);

#define QV_SETTING(member, key, valueName, type, def) QV_REMOTE_DECLARATIONS(member, type)
#define QV_SETTING_FORMAT(member, key, valueName, type, def)
#define QV_SETTING_ALIAS(member, key, valueName, type, def, target) QV_REMOTE_DECLARATIONS(member, type)

#include "settings/QuorvaneSettings.def"

#undef QV_REMOTE_DECLARATIONS

} // namespace CQuorvaneCommon
