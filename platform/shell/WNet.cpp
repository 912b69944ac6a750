// Stands in for the enumeration of network connections of the Windows API;
// see WNet.h.
#include "platform/shell/WNet.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace {

struct Connection {
    std::string localName;
    std::string remoteName;
    std::string provider;
};

// What an enumeration handle stands for: the connections as they were when it was opened, and how
// far they have been read.
class ConnectionEnum : public QvHandleObject
{
public:
    explicit ConnectionEnum(std::vector<Connection> connections) : m_connections(std::move(connections)) {}

    std::vector<Connection> m_connections;
    // Index of the first connection not handed out yet. It only moves forward, so reading again
    // from the start takes a new handle.
    size_t m_next = 0;
};

// The functions here return their error code directly; this also leaves it as the last error, for
// callers that ask there.
DWORD Fail(DWORD error)
{
    SetLastError(error);
    return error;
}

// A value that is missing, is not text or exceeds 1023 bytes gives an empty string. REG_EXPAND_SZ
// text is returned unexpanded.
std::string TextValue(HKEY key, const char* name)
{
    char data[1024];
    // One byte is held back for the zero set at data[size], as the stored text may lack its own.
    DWORD size = sizeof data - 1, type = 0;
    if (RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<LPBYTE>(data), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    data[size] = '\0';
    return data;
}

DWORD DwordValue(HKEY key, const char* name, DWORD missing)
{
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return missing;
    return value;
}

// The user's persistent drive connections: one key per drive letter.
std::vector<Connection> DiskConnections()
{
    std::vector<Connection> connections;
    HKEY network = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Network", 0, KEY_READ, &network) != ERROR_SUCCESS)
        return connections;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // Must be set anew each round, because the call replaces it with the length of the name it
        // found.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(network, index, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        // The length does not count the ending zero, so 1 means a single letter: a key "z" becomes
        // the drive "Z:", and keys with longer names are passed over.
        if (length != 1 || !std::isalpha(static_cast<unsigned char>(name[0])))
            continue;
        HKEY drive = NULL;
        if (RegOpenKeyExA(network, name, 0, KEY_READ, &drive) != ERROR_SUCCESS)
            continue;
        Connection connection;
        connection.localName = std::string(1, char(std::toupper(static_cast<unsigned char>(name[0])))) + ":";
        connection.remoteName = TextValue(drive, "RemotePath");
        connection.provider = TextValue(drive, "ProviderName");
        // Without a ConnectionType value the connection counts as a disk.
        const DWORD type = DwordValue(drive, "ConnectionType", RESOURCETYPE_DISK);
        RegCloseKey(drive);
        // A drive without a remote path is left out, as is one of another type. The key is already
        // closed, so both ways go on cleanly to the next index.
        if (!connection.remoteName.empty() && type == RESOURCETYPE_DISK)
            connections.push_back(std::move(connection));
    }
    RegCloseKey(network);
    return connections;
}

// An empty text takes no room, because its pointer in the record is NULL. Otherwise the ending
// zero is counted.
size_t TextSize(const std::string& text)
{
    return text.empty() ? 0 : text.size() + 1;
}

// Has to agree with what WNetEnumResourceA writes for one entry, or its check for room would be
// wrong. "Z:" takes 3 bytes, \\srv\data 11 and an empty provider none: 14 bytes besides the
// record.
size_t EntrySize(const Connection& connection)
{
    return sizeof(NETRESOURCEA) + TextSize(connection.localName) + TextSize(connection.remoteName) +
           TextSize(connection.provider);
}

} // namespace

// The usage is ignored. Asking for printers alone succeeds with an empty enumeration, whose first
// read reports ERROR_NO_MORE_ITEMS.
extern "C" DWORD WINAPI WNetOpenEnumA(DWORD scope, DWORD type, DWORD, LPNETRESOURCEA resource, LPHANDLE handle)
{
    if (!handle || resource)
        return Fail(ERROR_INVALID_PARAMETER);
    *handle = NULL;
    if (scope != RESOURCE_CONNECTED)
        return Fail(ERROR_NOT_SUPPORTED);
    // Printer connections are not kept with the drives.
    std::vector<Connection> connections;
    // RESOURCETYPE_ANY is 0 and has no bit to test, so it is compared by itself.
    if (type == RESOURCETYPE_ANY || (type & RESOURCETYPE_DISK))
        connections = DiskConnections();
    *handle = QvNewHandle(std::make_shared<ConnectionEnum>(std::move(connections)));
    return NO_ERROR;
}

extern "C" DWORD WINAPI WNetEnumResourceA(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize)
{
    // The shared pointer keeps the enumeration alive until this call ends.
    std::shared_ptr<ConnectionEnum> enumeration = QvHandleAs<ConnectionEnum>(handle);
    if (!enumeration)
        return ERROR_INVALID_HANDLE;
    if (!count || !buffer || !bufferSize)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::vector<Connection>& connections = enumeration->m_connections;
    if (enumeration->m_next >= connections.size())
        return Fail(ERROR_NO_MORE_ITEMS);

    const size_t wanted = *count == 0xFFFFFFFFu ? connections.size() : size_t(*count);
    BYTE* const start = static_cast<BYTE*>(buffer);
    // Both are offsets into the caller's buffer; the room left for further entries is the gap
    // between them.
    size_t recordsEnd = 0;              // the records grow from the start...
    size_t textsStart = *bufferSize;    // ...and their texts from the end
    size_t taken = 0;
    while (taken < wanted && enumeration->m_next + taken < connections.size()) {
        const Connection& connection = connections[enumeration->m_next + taken];
        // With a 48-byte record and 14 bytes of text, an entry needs 62 bytes. In a buffer of 100
        // the first leaves the records ending at 48 and the texts starting at 86; a second would
        // reach 110, so one entry is returned.
        if (recordsEnd + EntrySize(connection) > textsStart) {
            if (taken == 0) {
                *bufferSize = DWORD(EntrySize(connection));
                // m_next has not moved, so the caller can repeat the call with a buffer of the
                // reported size and get this same entry.
                return Fail(ERROR_MORE_DATA);
            }
            break;
        }
        // Copies a text with its ending zero to just below the previous one. The pointer returned
        // leads into the caller's buffer and is valid only as long as that buffer.
        auto place = [&](const std::string& text) -> LPSTR {
            if (text.empty())
                return NULL;
            textsStart -= text.size() + 1;
            std::memcpy(start + textsStart, text.c_str(), text.size() + 1);
            return reinterpret_cast<LPSTR>(start + textsStart);
        };
        NETRESOURCEA record{};
        record.dwScope = RESOURCE_CONNECTED;
        record.dwType = RESOURCETYPE_DISK;
        record.dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
        record.dwUsage = RESOURCEUSAGE_CONNECTABLE;
        record.lpLocalName = place(connection.localName);
        record.lpRemoteName = place(connection.remoteName);
        record.lpProvider = place(connection.provider);
        // Copied bytewise, so the buffer needs no particular alignment. lpComment stays NULL from
        // the initialisation.
        std::memcpy(start + recordsEnd, &record, sizeof record);
        recordsEnd += sizeof record;
        ++taken;
    }
    // The position moves only past entries that were written; the next call starts with the first
    // that did not fit.
    enumeration->m_next += taken;
    *count = DWORD(taken);
    return NO_ERROR;
}

extern "C" DWORD WINAPI WNetCloseEnum(HANDLE handle)
{
    // The type is checked first, so that a handle of another kind is refused and not closed.
    if (!QvHandleAs<ConnectionEnum>(handle))
        return ERROR_INVALID_HANDLE;
    CloseHandle(handle);
    return NO_ERROR;
}
