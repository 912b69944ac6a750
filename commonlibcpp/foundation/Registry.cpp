#include "Registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "foundation/OrEmpty.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"

namespace {

const TCHAR kCategory[] = "qorlog.common.registry";
const TCHAR kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const TCHAR kHidden[] = "[hidden]";

// Name buffers of the walks, in characters with the NUL.
constexpr DWORD kCountNameSize = 261;
constexpr DWORD kFindNameSize = 200;
constexpr DWORD kCopyNameSize = 1000;
// Text reads.
constexpr DWORD kStringBufferSize = 4001;
constexpr DWORD kStringBytesAsked = 3999;
constexpr DWORD kListBufferSize = 5000;

// Shared by all objects; replaced by ResetLogger.
std::atomic<CLogger*> g_logger{nullptr};

CLogger& Log()
{
    CLogger* logger = g_logger.load(std::memory_order_acquire);
    if (!logger) {
        logger = &CLogFactory::Get().GetLogger(kCategory);
        g_logger.store(logger, std::memory_order_release);
    }
    return *logger;
}




// The words that mark a value holding a password, a pass phrase, a key, a
// token or other credentials: its data stays out of the log, whoever turns
// the trace on. Short forms count ("DBPwd", "SmtpPasswd"); a name that merely
// ends in "key" is a key of some kind as well.
const TCHAR* const kSecretWords[] = {"password", "passwd", "pwd", "passphrase", "pass phrase",
                                     "secret", "credential", "token"};

bool IsSecretName(LPCTSTR name)
{
    CString lower(name);
    lower.MakeLower();
    for (const TCHAR* word : kSecretWords)
        if (lower.Find(word) >= 0)
            return true;
    return lower.Right(3) == "key";
}

CString ErrorText(DWORD code)
{
    return CString(GetSystemErrorText(code));
}

// The first two data bytes for the trace of a binary write, after a space;
// shorter data shows what there is.
CString LeadingBytes(bool secret, const void* data, DWORD size)
{
    if (secret)
        return CString(" ") + kHidden;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    CString text;
    if (bytes && size >= 2)
        text.Format(" %02X %02X ...", bytes[0], bytes[1]);
    else if (bytes && size == 1)
        text.Format(" %02X", bytes[0]);
    return text;
}

void LogStringWrite(bool secret, LPCTSTR name, LPCTSTR text)
{
    if (!QvLogPasses(Log(), LogLevelDebug))
        return;
    const int length = (int)std::strlen(text);
    if (secret)
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (TCHAR *)(%s %s (%d))", OrEmpty(name), kHidden, length);
    else
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (TCHAR *)(%s '%s' (%d))", OrEmpty(name), text, length);
}

// The path without the "\" at either end, for comparing two paths.
CString TrimmedPath(LPCTSTR path)
{
    CString text(path);
    text.Trim('\\');
    return text;
}

// A copy into the source itself or below it would copy its own result again.
bool IsInside(LPCTSTR destination, LPCTSTR source)
{
    const CString inner = TrimmedPath(destination);
    const CString outer = TrimmedPath(source);
    if (inner.GetLength() < outer.GetLength())
        return false;
    if (inner.Left(outer.GetLength()).CompareNoCase(outer) != 0)
        return false;
    return outer.IsEmpty() || inner.GetLength() == outer.GetLength() || inner[outer.GetLength()] == '\\';
}

bool IsStrictlyInside(LPCTSTR destination, LPCTSTR source)
{
    return IsInside(destination, source) && TrimmedPath(destination).CompareNoCase(TrimmedPath(source)) != 0;
}

CString UninstallPath(LPCTSTR keyName)
{
    return CString(kUninstallKey) + "\\" + OrEmpty(keyName);
}

HKEY UninstallRoot(BOOL machine)
{
    return machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

struct RootName {
    HKEY key;
    LPCTSTR name;
};

const RootName kRootNames[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};

} // namespace

RegistryConnect::RegistryConnect(HKEY rootKey, LPCTSTR computerName) : m_rootKey(rootKey), m_computerName(computerName)
{
}

RegistryConnect::~RegistryConnect()
{
    if (m_connectedKey)
        RegCloseKey(m_connectedKey);
}

BOOL RegistryConnect::Connect()
{
    m_error = (DWORD)RegConnectRegistry(m_computerName, m_rootKey, &m_connectedKey);
    return m_error == ERROR_SUCCESS;
}

CString RegistryConnect::GetLastErrorText() const
{
    return ErrorText(m_error);
}

CRegistry::CRegistry(HKEY rootKey, LPCTSTR subKey, LPCTSTR computerName, REGSAM access)
    : m_rootKey(rootKey), m_subKey(subKey), m_access(access), m_computerName(computerName)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::CRegistry (HKEY, TCHAR * %s)", (LPCTSTR)m_subKey);
}

CRegistry::CRegistry(const CRegistry& other)
    : m_rootKey(other.m_connection ? other.m_connection->GetRootKey() : other.m_rootKey),
      m_subKey(other.m_subKey),
      m_access(other.m_access),
      m_computerName(other.m_computerName)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::CRegistry (CRegistry&)");
}

CRegistry::~CRegistry()
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::~CRegistry");
    Close();
}

void CRegistry::SetKey(HKEY rootKey, LPCTSTR subKey, LPCTSTR computerName, REGSAM access)
{
    if (m_key)
        Close();
    m_connection.reset();
    m_rootKey = rootKey;
    m_subKey = subKey;
    m_computerName = computerName;
    m_access = access;
    m_enumIndex = 0;
}

bool CRegistry::IsSecret(LPCTSTR name) const
{
    return m_secretValues || IsSecretName(name);
}

CLogger& CRegistry::ResetLogger()
{
    CLogFactory& factory = CLogFactory::Get();
    factory.RemoveLogger(kCategory);
    CLogger* logger = &factory.GetLogger(kCategory);
    g_logger.store(logger, std::memory_order_release);
    return *logger;
}

BOOL CRegistry::Open(BOOL create)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::Open (subkey=%s)", (LPCTSTR)m_subKey);
    if (!m_computerName.IsEmpty()) {
        if (!m_connection) {
            m_connection.reset(new (std::nothrow) RegistryConnect(m_rootKey, m_computerName));
            if (!m_connection) {
                QV_LOG(Log(), LogLevelDebug, "CRegistry::Open Allocate RegistryConnect == NULL");
                return FALSE;
            }
        }
        // A connection made by an earlier Open stays; its root is already ours.
        if (!m_connection->GetConnectedKey()) {
            QV_LOG(Log(), LogLevelDebug, "CRegistry::Open RegConnect...");
            if (!m_connection->Connect())
                return FALSE;
        }
        m_rootKey = m_connection->GetConnectedKey();
    }
    // Opening again must not lose the handle of the first open.
    if (m_key) {
        RegCloseKey(m_key);
        m_key = NULL;
    }

    m_lastError = (DWORD)RegOpenKeyEx(m_rootKey, m_subKey, 0, m_access, &m_key);
    if (m_lastError == ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::Open Ok!!!");
        return TRUE;
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::Open error (%s)", (LPCTSTR)GetLastErrorText());
    if (!create) {
        QV_LOG(Log(), LogLevelDebug,
               "CRegistry::Open RegOpenKeyEx (%s)(%s)", (LPCTSTR)GetLastErrorText(), (LPCTSTR)m_subKey);
        return FALSE;
    }
    // The plain create of the system: the key comes with full access.
    m_lastError = (DWORD)RegCreateKeyEx(m_rootKey, m_subKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL,
                                        &m_key, NULL);
    if (m_lastError != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::Open RegCreateKey (%s)", (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::Open Ok (Key created)!!!");
    return TRUE;
}

BOOL CRegistry::Close()
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::Close %s", (LPCTSTR)m_subKey);
    if (!m_key) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::Close %s (not opened)", (LPCTSTR)m_subKey);
        return TRUE;
    }
    m_lastError = (DWORD)RegCloseKey(m_key);
    if (m_lastError != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug,
               "CRegistry::Close RegCloseKey %s (%s)", (LPCTSTR)m_subKey, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::Close %s Ok !!!", (LPCTSTR)m_subKey);
    m_key = NULL;
    return TRUE;
}

std::unique_ptr<CRegistry> CRegistry::GetSubKey(LPCTSTR subKey)
{
    std::unique_ptr<CRegistry> child(new CRegistry(m_key, subKey, NULL, KEY_ALL_ACCESS));
    child->Open(TRUE);
    return child;
}

BOOL CRegistry::KeyExists(HKEY rootKey, LPCTSTR subKey)
{
    CRegistry key(rootKey, subKey, NULL, KEY_ALL_ACCESS);
    return key.Open(FALSE);
}

LONG CRegistry::Query(LPCTSTR name, LPDWORD type, void* data, LPDWORD size)
{
    m_lastError = (DWORD)RegQueryValueEx(m_key, name, NULL, type, static_cast<LPBYTE>(data), size);
    return (LONG)m_lastError;
}

LONG CRegistry::Store(LPCTSTR name, DWORD type, const void* data, DWORD size)
{
    m_lastError = (DWORD)RegSetValueEx(m_key, name, 0, type, static_cast<const BYTE*>(data), size);
    return (LONG)m_lastError;
}

BOOL CRegistry::QueryValue(LPCTSTR name, CString& value)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (CString)(%s)", OrEmpty(name));
    TCHAR buffer[kStringBufferSize];
    DWORD size = kStringBytesAsked;
    if (Query(name, NULL, buffer, &size) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue ('%s', CString) RegQueryValueEx (%s)", OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    buffer[size] = '\0';
    value = buffer;
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (CString) - ValVar:%u", (unsigned)size);
    return TRUE;
}

BOOL CRegistry::QueryValue(LPCTSTR name, LPTSTR buffer, DWORD bufferSize)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (TCHAR *)(%s)", OrEmpty(name));
    // No room for the NUL: nothing can be read.
    if (!buffer || bufferSize == 0)
        m_lastError = ERROR_INVALID_PARAMETER;
    else {
        DWORD size = bufferSize - 1;
        if (Query(name, NULL, buffer, &size) == ERROR_SUCCESS) {
            buffer[size] = '\0';
            return TRUE;
        }
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue ('%s', TCHAR *) RegQueryValueEx (%s)", OrEmpty(name),
           (LPCTSTR)GetLastErrorText());
    return FALSE;
}

template <class T>
BOOL CRegistry::QueryFixed(LPCTSTR name, T& value, LPCTSTR kind)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (%s)(%s)", kind, OrEmpty(name));
    DWORD size = sizeof(T);
    if (Query(name, NULL, &value, &size) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue ('%s', %s) RegQueryValueEx (%s)", OrEmpty(name), kind,
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::QueryValue(LPCTSTR name, DWORD& value)
{
    return QueryFixed(name, value, "DWORD");
}

BOOL CRegistry::QueryValue(LPCTSTR name, int& value)
{
    return QueryFixed(name, value, "int");
}

BOOL CRegistry::QueryValue(LPCTSTR name, long& value)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (long)(%s)", OrEmpty(name));
    // The stored form is 32 bits; a shorter value keeps the other bytes.
    int32_t stored = (int32_t)value;
    DWORD size = sizeof(stored);
    if (Query(name, NULL, &stored, &size) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue ('%s', long) RegQueryValueEx (%s)", OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    value = stored;
    return TRUE;
}

BOOL CRegistry::QueryValue(LPCTSTR name, WORD& value)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (WORD)(%s)", OrEmpty(name));
    // Bytes the value does not fill keep what the variable held.
    DWORD stored = value;
    if (!QueryValue(name, stored))
        return FALSE;
    value = (WORD)stored;
    return TRUE;
}

BOOL CRegistry::QueryValue(LPCTSTR name, BYTE& value)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (BYTE)(%s)", OrEmpty(name));
    DWORD stored = value;
    if (!QueryValue(name, stored))
        return FALSE;
    value = (BYTE)stored;
    return TRUE;
}

BOOL CRegistry::QueryValue(LPCTSTR name, double& value)
{
    return QueryFixed(name, value, "double");
}

BOOL CRegistry::QueryValue(LPCTSTR name, DWORD64& value)
{
    return QueryFixed(name, value, "DWORD64");
}

BOOL CRegistry::QueryValue(LPCTSTR name, void* buffer, LPDWORD size)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (void *)(%s)", OrEmpty(name));
    if (Query(name, NULL, buffer, size) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue ('%s', void *) RegQueryValueEx (%s)", OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::QueryValue(LPCTSTR name, LPDWORD type, void* buffer, LPDWORD size)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue (%s)", OrEmpty(name));
    if (Query(name, type, buffer, size) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::QueryValue RegQueryValueEx ('%s') (%s)", OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::ExistValue(LPCTSTR name)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::ExistValue (%s)", OrEmpty(name));
    if (Query(name, NULL, NULL, NULL) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::ExistValue RegQueryValueEx (%s)", (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::ValueContains(LPCTSTR name, LPCTSTR text)
{
    TCHAR buffer[kListBufferSize];
    if (!QueryValue(name, buffer, sizeof(buffer)))
        return FALSE;
    return FindSubString(buffer, text, TRUE) != NULL;
}

BOOL CRegistry::ValueContains(HKEY rootKey, LPCTSTR subKey, LPCTSTR name, LPCTSTR text)
{
    CRegistry key(rootKey, subKey, NULL, KEY_READ);
    if (!key.Open(FALSE))
        return FALSE;
    return key.ValueContains(name, text);
}

BOOL CRegistry::SetValue(LPCTSTR name, LPCTSTR text)
{
    text = OrEmpty(text);
    LogStringWrite(IsSecret(name), name, text);
    if (Store(name, REG_SZ, text, (DWORD)std::strlen(text) + 1) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue ('%s', TCHAR *) RegSetValueEx (%s)", OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::SetValue(LPCTSTR name, const CString& text)
{
    if (Store(name, REG_SZ, text.GetString(), (DWORD)text.GetLength() + 1) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug,
               "CRegistry::SetValue ('%s', CString (%s)", OrEmpty(name), (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

template <class T, class Shown>
BOOL CRegistry::StoreFixed(LPCTSTR name, DWORD type, const T& stored, LPCTSTR kind, Shown shown)
{
    if (QvLogPasses(Log(), LogLevelDebug)) {
        CString text = kHidden;
        if (!IsSecret(name))
            shown(text);
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (%s)(%s %s)", kind, OrEmpty(name), (LPCTSTR)text);
    }
    if (Store(name, type, &stored, sizeof(stored)) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (%s) RegSetValueEx (%s)", kind, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::SetValue(LPCTSTR name, DWORD value)
{
    const auto stored = value;
    return StoreFixed(name, REG_DWORD, stored, "DWORD", [&](CString& text) { text.Format("%lu", (unsigned long)value); });
}

BOOL CRegistry::SetValue(LPCTSTR name, int value)
{
    const auto stored = value;
    return StoreFixed(name, REG_DWORD, stored, "int", [&](CString& text) { text.Format("%d", value); });
}

BOOL CRegistry::SetValue(LPCTSTR name, long value)
{
    const auto stored = (int32_t)value;
    return StoreFixed(name, REG_DWORD, stored, "long", [&](CString& text) { text.Format("%ld", value); });
}

BOOL CRegistry::SetValue(LPCTSTR name, WORD value)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (WORD)(%s)", OrEmpty(name));
    return SetValue(name, (DWORD)value);
}

BOOL CRegistry::SetValue(LPCTSTR name, BYTE value)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (BYTE)(%s)", OrEmpty(name));
    return SetValue(name, (DWORD)value);
}

BOOL CRegistry::SetValue(LPCTSTR name, double value)
{
    if (QvLogPasses(Log(), LogLevelDebug)) {
        if (IsSecret(name))
            QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (double)(%s %s)", OrEmpty(name), kHidden);
        else
            QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (double)(%s %lf)", OrEmpty(name), value);
    }
    if (Store(name, REG_BINARY, &value, sizeof(value)) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue ('%s', double) RegSetValueEx (%s)", OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::SetValue(LPCTSTR name, DWORD64 value)
{
    const auto stored = value;
    return StoreFixed(name, REG_QWORD, stored, "DWORD64", [&](CString& text) { text.Format("%llu", (unsigned long long)value); });
}

BOOL CRegistry::SetBytes(LPCTSTR name, DWORD type, const void* data, DWORD size, LPCTSTR kind)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::%s (void *)(%s %lu%s)", kind, OrEmpty(name), (unsigned long)size,
           (LPCTSTR)LeadingBytes(IsSecret(name), data, size));
    if (Store(name, type, data, size) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue ('%s', void *) RegSetValueEx (%s)", OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::SetValue(LPCTSTR name, const void* data, DWORD size)
{
    return SetBytes(name, REG_BINARY, data, size, "SetValue");
}

BOOL CRegistry::SetValueExpandSZ(LPCTSTR name, const void* data, DWORD size)
{
    return SetBytes(name, REG_EXPAND_SZ, data, size, "SetValueExpandSZ");
}

BOOL CRegistry::SetValueMultiSZ(LPCTSTR name, const void* data, DWORD size)
{
    return SetBytes(name, REG_MULTI_SZ, data, size, "SetValueMultiSZ");
}

BOOL CRegistry::SetValue(LPCTSTR name, DWORD type, const void* data, DWORD size)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue (%s)", OrEmpty(name));
    if (Store(name, type, data, size) != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::SetValue RegSetValueEx (%s)", (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::DeleteValue(LPCTSTR name)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteValue (LPCTSTR)(%s)", OrEmpty(name));
    m_lastError = (DWORD)RegDeleteValue(m_key, name);
    if (m_lastError != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteValue RegDeleteValue (%s)", (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::DeleteAllValues()
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteAllValues");
    TCHAR name[kCountNameSize] = "";
    const DWORD count = GetValueCount();
    // Always the first value: each deletion moves the next one up. A fixed
    // number of rounds, so a value that will not go cannot hold the loop.
    for (DWORD round = 0; round < count; ++round) {
        DWORD size = kCountNameSize;
        m_lastError = (DWORD)RegEnumValue(m_key, 0, name, &size, NULL, NULL, NULL, NULL);
        if (m_lastError != ERROR_SUCCESS) {
            QV_LOG(Log(), LogLevelDebug,
                   "CRegistry::EnumValue RegEnumValue(%u)(%s) (%s)", 0u, name, (LPCTSTR)GetLastErrorText());
            continue;
        }
        DeleteValue(name);
    }
    return TRUE;
}

BOOL CRegistry::DeleteKey(LPCTSTR subKey)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteKey(LPCTSTR)(%s)", OrEmpty(subKey));
    m_lastError = (DWORD)RegDeleteKey(m_key, subKey);
    if (m_lastError != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteKey RegDeleteKey (%s)", (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

DWORD CRegistry::GetValueCount()
{
    TCHAR name[kCountNameSize] = "";
    DWORD index = 0;
    for (;; ++index) {
        DWORD size = kCountNameSize;
        m_lastError = (DWORD)RegEnumValue(m_key, index, name, &size, NULL, NULL, NULL, NULL);
        if (m_lastError != ERROR_SUCCESS)
            break;
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::EnumValue RegEnumValue(%u)(%s) (%s)", (unsigned)index, name,
           (LPCTSTR)GetLastErrorText());
    return index;
}

DWORD CRegistry::GetSubKeyCount()
{
    TCHAR name[kCountNameSize] = "";
    DWORD index = 0;
    for (;; ++index) {
        DWORD size = kCountNameSize;
        m_lastError = (DWORD)RegEnumKeyEx(m_key, index, name, &size, NULL, NULL, NULL, NULL);
        if (m_lastError != ERROR_SUCCESS)
            break;
    }
    QV_LOG(Log(), LogLevelDebug,
           "CRegistry::EnumKey RegEnumKey Index:%lu (%s)", (unsigned long)index, (LPCTSTR)GetLastErrorText());
    return index;
}

BOOL CRegistry::EnumValue(DWORD index, LPTSTR name, DWORD nameSize, LPDWORD type, LPBYTE data, LPDWORD dataSize,
                          LONG* error)
{
    // A failed call leaves the buffer as it was; the trace must not read
    // whatever the caller had there.
    if (name && nameSize > 0)
        name[0] = '\0';
    DWORD size = nameSize;
    const LONG result = RegEnumValue(m_key, index, name, &size, NULL, type, data, dataSize);
    m_lastError = (DWORD)result;
    if (error)
        *error = result;
    if (result != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::EnumValue RegEnumValue(%u)(%s) (%s)", (unsigned)index, OrEmpty(name),
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::EnumKey(DWORD index, LPTSTR name, DWORD nameSize)
{
    DWORD size = nameSize;
    m_lastError = (DWORD)RegEnumKeyEx(m_key, index, name, &size, NULL, NULL, NULL, NULL);
    if (m_lastError != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::EnumKey RegEnumKey Index:%lu (%s)", (unsigned long)index,
               (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistry::EnumNextBinaryValue(LPTSTR name, DWORD nameSize)
{
    for (;;) {
        DWORD size = nameSize;
        DWORD type = REG_NONE;
        m_lastError = (DWORD)RegEnumValue(m_key, (DWORD)m_enumIndex++, name, &size, NULL, &type, NULL, NULL);
        if (m_lastError != ERROR_SUCCESS)
            return FALSE;
        if (type == REG_BINARY)
            return TRUE;
    }
}

BOOL CRegistry::FindSubKey(LPCTSTR name, CString* found)
{
    TCHAR subKey[kFindNameSize];
    for (DWORD index = 0;; ++index) {
        DWORD size = kFindNameSize;
        m_lastError = (DWORD)RegEnumKeyEx(m_key, index, subKey, &size, NULL, NULL, NULL, NULL);
        if (m_lastError != ERROR_SUCCESS) {
            QV_LOG(Log(), LogLevelDebug, "CRegistry::EnumKey RegEnumKey Index:%lu (%s)", (unsigned long)index,
                   (LPCTSTR)GetLastErrorText());
            return FALSE;
        }
        if (CString(subKey).CompareNoCase(name) == 0) {
            if (found)
                *found = subKey;
            return TRUE;
        }
    }
}

HKEY CRegistry::GetRootKeyFromName(LPCTSTR name)
{
    for (const RootName& root : kRootNames)
        if (CString(root.name).CompareNoCase(OrEmpty(name)) == 0)
            return root.key;
    return NULL;
}

CString CRegistry::GetRootKeyName(HKEY rootKey)
{
    for (const RootName& root : kRootNames)
        if (root.key == rootKey)
            return root.name;
    return "Unknown HKEYRoot";
}

CString CRegistry::GetLastErrorText() const
{
    return ErrorText(m_lastError);
}

BOOL CRegistry::CopyKey(LPCTSTR destination, LPCTSTR source)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::CopyKey this=%s src=%s dst=%s", (LPCTSTR)m_subKey, OrEmpty(source),
           OrEmpty(destination));
    return CopyKey(destination, *this, source);
}

BOOL CRegistry::CopyKey(LPCTSTR destination, CRegistry& source, LPCTSTR sourceSubKey)
{
    if (source.m_key == m_key && IsStrictlyInside(destination, sourceSubKey)) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // The source first, so that a missing one leaves no empty destination.
    CRegistry from(source.m_key, sourceSubKey, NULL, KEY_ALL_ACCESS);
    if (!from.Open(FALSE))
        return FALSE;
    CRegistry to(m_key, destination, NULL, KEY_ALL_ACCESS);
    if (!to.Open(TRUE))
        return FALSE;
    to.CopyValues(from);
    TCHAR name[kCopyNameSize];
    DWORD index = 0;
    for (;; ++index) {
        DWORD size = kCopyNameSize;
        from.m_lastError = (DWORD)RegEnumKeyEx(from.m_key, index, name, &size, NULL, NULL, NULL, NULL);
        if (from.m_lastError != ERROR_SUCCESS)
            break;
        to.CopyKey(name, from, name);
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::EnumKey RegEnumKey Index:%lu (%s)", (unsigned long)index,
           (LPCTSTR)from.GetLastErrorText());
    QV_LOG(Log(), LogLevelTrace, "EnumKey: %d", (int)from.m_lastError);
    from.Close();
    to.Close();
    return TRUE;
}

BOOL CRegistry::CopyKey(HKEY destinationRoot, LPCTSTR destinationPath, HKEY sourceRoot, LPCTSTR sourcePath)
{
    if (destinationRoot == sourceRoot && IsStrictlyInside(destinationPath, sourcePath)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CRegistry source(sourceRoot, sourcePath, NULL, KEY_ALL_ACCESS);
    if (!source.Open(FALSE))
        return FALSE;
    CRegistry destination(destinationRoot, destinationPath, NULL, KEY_ALL_ACCESS);
    if (!destination.Open(TRUE))
        return FALSE;
    return destination.CopySubKeys(source);
}

BOOL CRegistry::CopyValues(CRegistry& source)
{
    TCHAR name[kCopyNameSize] = "";
    DWORD index = 0;
    for (;; ++index) {
        DWORD nameSize = kCopyNameSize;
        DWORD type = REG_NONE;
        DWORD dataSize = 0;
        source.m_lastError = (DWORD)RegEnumValue(source.m_key, index, name, &nameSize, NULL, &type, NULL, &dataSize);
        if (source.m_lastError != ERROR_SUCCESS)
            break;
        // At least one byte, so that an empty value still has a buffer.
        std::vector<BYTE> data(dataSize ? dataSize : 1);
        QV_LOG(Log(), LogLevelTrace, "Value=%s dwType=%d dwSizeofDatas=%d", name, (int)type, (int)dataSize);
        DWORD readSize = dataSize;
        // A value changed or gone since it was listed is not copied.
        if (!source.QueryValue(name, &type, data.data(), &readSize))
            continue;
        if (!SetValue(name, type, data.data(), readSize)) {
            QV_LOG(Log(), LogLevelTrace, "CopyValues SetValue(%s): %s", name, (LPCTSTR)GetLastErrorText());
        }
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::EnumValue RegEnumValue(%u)(%s) (%s)", (unsigned)index, name,
           (LPCTSTR)source.GetLastErrorText());
    QV_LOG(Log(), LogLevelTrace, "LastError=%d", (int)source.m_lastError);
    return TRUE;
}

BOOL CRegistry::CopySubKeys(CRegistry& source)
{
    CopyValues(source);
    TCHAR name[kCopyNameSize];
    DWORD index = 0;
    LONG result;
    for (;; ++index) {
        DWORD size = kCopyNameSize;
        result = RegEnumKeyEx(source.m_key, index, name, &size, NULL, NULL, NULL, NULL);
        if (result != ERROR_SUCCESS)
            break;
        CopyKey(name, source, name);
    }
    QV_LOG(Log(), LogLevelDebug, "CRegistry::EnumKey RegEnumKey Index:%lu (%s)", (unsigned long)index,
           (LPCTSTR)ErrorText((DWORD)result));
    QV_LOG(Log(), LogLevelTrace, "!error: CopySubKeys EnumKey: %d", (int)result);
    return TRUE;
}

BOOL CRegistry::RenameKey(LPCTSTR oldSubKey, LPCTSTR newSubKey)
{
    if (QvLogPasses(Log(), LogLevelDebug)) {
        QV_LOG(Log(), LogLevelDebug, "CRegistry::RenameKey this=%s old=%s new=%s", (LPCTSTR)m_subKey,
               OrEmpty(oldSubKey), OrEmpty(newSubKey));
        QV_LOG(Log(), LogLevelDebug, "CRegistry::CopyKey this=%s src=%s dst=%s", (LPCTSTR)m_subKey, OrEmpty(oldSubKey),
               OrEmpty(newSubKey));
    }
    // The same key under another letter case, or a place inside the old one,
    // would lose the key with the deletion that ends the rename.
    if (IsInside(newSubKey, oldSubKey)) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (!CopyKey(newSubKey, *this, oldSubKey))
        return FALSE;
    return DeleteKeyAndSubKeys(oldSubKey);
}

BOOL CRegistry::DeleteSubKeys()
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteSubKeys");
    const DWORD count = GetSubKeyCount();
    TCHAR name[kCountNameSize];
    // Depth first, always the first subkey, a fixed number of rounds.
    for (DWORD round = 0; round < count; ++round) {
        DWORD size = kCountNameSize;
        m_lastError = (DWORD)RegEnumKeyEx(m_key, 0, name, &size, NULL, NULL, NULL, NULL);
        if (m_lastError != ERROR_SUCCESS) {
            QV_LOG(Log(), LogLevelDebug,
                   "CRegistry::EnumKey RegEnumKey Index:%lu (%s)", 0ul, (LPCTSTR)GetLastErrorText());
            continue;
        }
        CRegistry child(m_key, name, NULL, KEY_ALL_ACCESS);
        if (child.Open(FALSE))
            child.DeleteSubKeys();
        DeleteKey(name);
    }
    return TRUE;
}

BOOL CRegistry::DeleteKeyAndSubKeys(LPCTSTR subKey)
{
    QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteKeyAndSubKeys(LPCTSTR)(%s)", OrEmpty(subKey));
    CRegistry child(m_key, subKey, NULL, KEY_ALL_ACCESS);
    if (!child.Open(FALSE)) {
        ::SetLastError(child.GetLastError());
        return FALSE;
    }
    child.DeleteAllValues();
    child.DeleteSubKeys();
    child.Close();
    if (!DeleteKey(subKey))
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, "CRegistry::DeleteKeyAndSubKeys(LPCTSTR)(%s) ok!!!", OrEmpty(subKey));
    return TRUE;
}

BOOL CRegistry::DeleteKeyAndSubKeys(HKEY rootKey, LPCTSTR path)
{
    const CString fullPath(path);
    const int last = fullPath.ReverseFind('\\');
    // No parent, or no name after the last "\".
    if (last < 0 || last == fullPath.GetLength() - 1)
        return FALSE;
    CRegistry parent(rootKey, fullPath.Left(last), NULL, KEY_ALL_ACCESS);
    if (!parent.Open(TRUE))
        return FALSE;
    return parent.DeleteKeyAndSubKeys(fullPath.Mid(last + 1));
}

BOOL CRegistry::UpdateListValue(BOOL remove, LPCTSTR name, LPCTSTR item, LPCTSTR separator)
{
    if (!item || !*item)
        return TRUE;
    separator = OrEmpty(separator);
    TCHAR value[kListBufferSize];
    if (!QueryValue(name, value, sizeof(value)))
        return remove ? TRUE : SetValue(name, item);

    const TCHAR* found = std::strstr(value, item);
    if ((found != NULL) != (remove != FALSE))
        return TRUE;

    const size_t valueLength = std::strlen(value);
    const size_t itemLength = std::strlen(item);
    const size_t separatorLength = std::strlen(separator);
    if (remove) {
        const size_t position = (size_t)(found - value);
        size_t from = position;
        size_t to = position + itemLength;
        if (position == 0)
            to = std::min(valueLength, to + separatorLength);
        else
            from = position > separatorLength ? position - separatorLength : 0;
        std::memmove(value + from, value + to, valueLength - to + 1);
    } else {
        // What does not fit is cut.
        size_t used = valueLength;
        for (const TCHAR* part : {separator, item}) {
            const size_t length = std::min(std::strlen(part), (size_t)kListBufferSize - 1 - used);
            std::memcpy(value + used, part, length);
            used += length;
        }
        value[used] = '\0';
    }
    return SetValue(name, value);
}

BOOL CRegistry::UpdateListValue(HKEY rootKey, LPCTSTR subKey, BOOL remove, LPCTSTR name, LPCTSTR item,
                                LPCTSTR separator)
{
    CRegistry key(rootKey, subKey, NULL, KEY_ALL_ACCESS);
    if (!key.Open(FALSE))
        return FALSE;
    return key.UpdateListValue(remove, name, item, separator);
}

BOOL CRegistry::GetUninstallEntry(BOOL machine, LPCTSTR keyName, LPCTSTR expectedDisplayName,
                                  TUninstallEntry& entry)
{
    CRegistry key(UninstallRoot(machine), UninstallPath(keyName), NULL, KEY_ALL_ACCESS);
    if (!key.Open(FALSE))
        return FALSE;
    if (expectedDisplayName) {
        CString displayName;
        if (!key.QueryValue("DisplayName", displayName) || displayName != expectedDisplayName)
            return FALSE;
    }
    key.QueryValue("DisplayName", entry.DisplayName);
    key.QueryValue("UninstallString", entry.UninstallString);
    key.QueryValue("DisplayIcon", entry.DisplayIcon);
    key.QueryValue("DisplayVersion", entry.DisplayVersion);
    key.QueryValue("InstallLocation", entry.InstallLocation);
    key.QueryValue("QuietUninstallString", entry.QuietUninstallString);
    key.QueryValue("Publisher", entry.Publisher);
    key.QueryValue("URLInfoAbout", entry.URLInfoAbout);
    key.QueryValue("URLUpdateInfo", entry.URLUpdateInfo);
    key.QueryValue("EstimatedSize", entry.EstimatedSize);
    key.Close();
    return TRUE;
}

BOOL CRegistry::SetUninstallEntry(BOOL machine, LPCTSTR keyName, LPCTSTR displayName, LPCTSTR uninstallCommand,
                                  const TUninstallEntry& entry)
{
    CRegistry key(UninstallRoot(machine), UninstallPath(keyName), NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE))
        return FALSE;
    if (!key.SetValue("DisplayName", displayName) || !key.SetValue("UninstallString", uninstallCommand))
        return FALSE;
    const std::pair<LPCTSTR, const CString*> optional[] = {
        {"DisplayIcon", &entry.DisplayIcon},
        {"DisplayVersion", &entry.DisplayVersion},
        {"InstallLocation", &entry.InstallLocation},
        {"QuietUninstallString", &entry.QuietUninstallString},
        {"Publisher", &entry.Publisher},
        {"URLInfoAbout", &entry.URLInfoAbout},
        {"URLUpdateInfo", &entry.URLUpdateInfo},
    };
    for (const auto& [name, text] : optional)
        if (!text->IsEmpty())
            key.SetValue(name, *text);
    if (entry.EstimatedSize != 0)
        key.SetValue("EstimatedSize", entry.EstimatedSize);
    return TRUE;
}

BOOL CRegistry::DeleteUninstallEntry(BOOL machine, LPCTSTR keyName, LPCTSTR expectedDisplayName)
{
    const HKEY root = UninstallRoot(machine);
    {
        CRegistry key(root, UninstallPath(keyName), NULL, KEY_ALL_ACCESS);
        if (!key.Open(TRUE))
            return FALSE;
        if (expectedDisplayName) {
            CString displayName;
            if (!key.QueryValue("DisplayName", displayName) || displayName != expectedDisplayName)
                return FALSE;
        }
    }
    CRegistry uninstall(root, kUninstallKey, NULL, KEY_ALL_ACCESS);
    if (!uninstall.Open(TRUE))
        return FALSE;
    return uninstall.DeleteKeyAndSubKeys(keyName);
}
