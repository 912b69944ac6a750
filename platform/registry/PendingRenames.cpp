// Keeps the moves that wait for the machine's restart where Windows keeps
// them: HKLM's PendingFileRenameOperations, a REG_MULTI_SZ of pairs, each the
// "\??\"-prefixed existing path and the new one, an empty string for a
// delete. Only administrators may add to it, by the machine keys' rule.
#include "platform/registry/PendingRenames.h"

#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"

namespace {

constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";
constexpr const char* kObjectPrefix = "\\??\\";
// The list is read, extended and written in three calls: processes of the
// machine take turns so that none loses another's pair.
constexpr const char* kListMutex = "Global\\QvPendingFileRenameOperations";

class CListLock {
public:
    CListLock() : m_mutex(CreateMutexA(nullptr, FALSE, kListMutex))
    {
        if (m_mutex)
            m_held = WaitForSingleObject(m_mutex, INFINITE) != WAIT_FAILED;
    }
    ~CListLock()
    {
        if (m_held)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;

private:
    HANDLE m_mutex;
    bool m_held = false;
};

std::vector<std::string> SplitMultiString(const std::vector<BYTE>& data)
{
    std::vector<std::string> strings;
    std::string text(data.begin(), data.end());
    // The list ends at the empty string after the last pair's NUL; a delete's
    // empty target is inside the list, so the pairs are counted instead.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        size_t end = text.find('\0', at);
        if (end == std::string::npos)
            end = text.size();
        strings.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (strings.size() % 2)
        strings.push_back(std::string());
    return strings;
}

std::vector<BYTE> JoinMultiString(const std::vector<std::string>& strings)
{
    std::vector<BYTE> data;
    for (const std::string& s : strings) {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back('\0');
    }
    data.push_back('\0');
    return data;
}

LONG OpenList(REGSAM access, HKEY& key)
{
    if (access & KEY_SET_VALUE)
        return RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, nullptr, 0, access, nullptr, &key, nullptr);
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, access, &key);
}

LONG ReadList(HKEY key, std::vector<std::string>& strings)
{
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, kPendingValue, nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<BYTE> data(size);
    rc = RegQueryValueExA(key, kPendingValue, nullptr, &type, data.data(), &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    data.resize(size);
    if (type == REG_MULTI_SZ)
        strings = SplitMultiString(data);
    return ERROR_SUCCESS;
}

std::string StripObjectPrefix(const std::string& path)
{
    return path.rfind(kObjectPrefix, 0) == 0 ? path.substr(4) : path;
}

DWORD RecordPendingMove(const std::string& existing, const std::string& newName)
{
    CListLock lock;
    HKEY key = nullptr;
    LONG rc = OpenList(KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS)
        return (DWORD)rc;
    std::vector<std::string> strings;
    rc = ReadList(key, strings);
    if (rc == ERROR_SUCCESS) {
        strings.push_back(kObjectPrefix + existing);
        strings.push_back(newName.empty() ? std::string() : kObjectPrefix + newName);
        std::vector<BYTE> data = JoinMultiString(strings);
        rc = RegSetValueExA(key, kPendingValue, 0, REG_MULTI_SZ, data.data(), (DWORD)data.size());
    }
    RegCloseKey(key);
    return (DWORD)rc;
}

struct CRecorderRegistration {
    CRecorderRegistration() { QvSetDelayedMoveRecorder(&RecordPendingMove); }
} g_recorderRegistration;

} // namespace

DWORD QvTakePendingFileRenames(std::vector<TPendingFileRename>& renames)
{
    renames.clear();
    CListLock lock;
    HKEY key = nullptr;
    LONG rc = OpenList(KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS)
        return (DWORD)rc;
    std::vector<std::string> strings;
    rc = ReadList(key, strings);
    if (rc == ERROR_SUCCESS) {
        for (size_t i = 0; i + 1 < strings.size(); i += 2)
            renames.push_back({StripObjectPrefix(strings[i]), StripObjectPrefix(strings[i + 1])});
        rc = RegDeleteValueA(key, kPendingValue);
        if (rc == ERROR_FILE_NOT_FOUND)
            rc = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return (DWORD)rc;
}

DWORD QvPendingFileRenames(std::vector<TPendingFileRename>& renames)
{
    renames.clear();
    HKEY key = nullptr;
    LONG rc = OpenList(KEY_QUERY_VALUE, key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS)
        return (DWORD)rc;
    std::vector<std::string> strings;
    rc = ReadList(key, strings);
    RegCloseKey(key);
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
        renames.push_back({StripObjectPrefix(strings[i]), StripObjectPrefix(strings[i + 1])});
    return (DWORD)rc;
}
