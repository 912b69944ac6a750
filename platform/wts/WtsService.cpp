// The session libraries' functions over the machine's session table, its
// processes and the channel sockets; WtsApi.h says where they differ from the
// products.
#include "platform/wts/internal/WtsService.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Account.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/ProcessEnvironment.h"
#include "platform/win32/Security.h"
#include "platform/win32/Token.h"
#include "platform/ui/MessageBox.h"
#include "platform/wts/Session.h"
#include "platform/wts/internal/Channel.h"
#include "platform/wts/internal/SessionTable.h"

namespace {

// Returns FALSE so a caller can set the error and leave in one statement. Give returns bool and
// uses it too, where FALSE converts to false.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Carries no state, since OpenServer accepts just this computer's names. Its type alone matters:
// QvHandleAs uses it to tell a server handle from a channel or another kind of handle.
class ServerObject : public QvHandleObject
{
};

// Sets the last error itself, so callers chain it with || and return at once. It stands first in
// those chains, so a bad server handle is reported before a bad session id or missing rights.
bool CheckServer(HANDLE server)
{
    if (server == WTS_CURRENT_SERVER_HANDLE || QvHandleAs<ServerObject>(server))
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

bool IsThisComputer(std::string name)
{
    // Strips the leading slashes of a UNC-style name, so "\\HOST" is compared as "HOST". A name
    // that is empty, or becomes empty here, counts as this computer.
    while (!name.empty() && (name[0] == '\\' || name[0] == '/'))
        name.erase(0, 1);
    return name.empty() || ::strcasecmp(name.c_str(), QvComputerName().c_str()) == 0
           || ::strcasecmp(name.c_str(), "localhost") == 0;
}

// UTF-16 to UTF-8. Null text and a failed conversion both give an empty string, so a caller cannot
// tell them apart from empty input.
std::string Narrow(LPCWSTR text)
{
    std::string out;
    if (!text)
        return out;
    // The length -1 makes the count include the terminating zero: "abc" gives 4 and empty text
    // gives 1, which is why only sizes above 1 are converted.
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
        out.resize((size_t)size);
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
        // Drops the zero that the conversion wrote, as the string keeps its own; with "abc" the
        // size goes from 4 back to 3.
        out.resize((size_t)size - 1);
    }
    return out;
}

// The reverse of Narrow, with the same two calls and the same trimming. It reads up to the first
// zero, so text behind an embedded zero is lost.
std::u16string Wide(const std::string& text)
{
    std::u16string out;
    int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size > 1) {
        out.resize((size_t)size);
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, (LPWSTR)out.data(), size);
        out.resize((size_t)size - 1);
    }
    return out;
}

// Memory handed to the caller, freed with the library's FreeMemory: records
// first, their texts behind them, all in one block.
class Block
{
public:
    // The flag decides the form in which Text stores its strings; records and raw bytes are not
    // affected by it.
    explicit Block(bool wide) : m_wide(wide) {}

    // Reserves a record area at the start and gives its offset.
    size_t Records(size_t size)
    {
        // Does not align, so the record area has to be reserved before anything else is appended;
        // it then starts at offset 0, where the caller expects the first record.
        size_t at = m_bytes.size();
        // The new bytes are zero, so a pointer field that SetPointer never touches reaches the
        // caller as null.
        m_bytes.resize(at + size);
        return at;
    }
    // Appends a text (narrow or wide, with its zero) and gives its offset.
    size_t Text(const std::string& text)
    {
        // Texts start on a pointer boundary, which also suits the two-byte characters of the wide
        // form. In an empty block no padding is added and the text starts at offset 0, as GiveText
        // needs.
        Align();
        size_t at = m_bytes.size();
        if (m_wide) {
            std::u16string wide = Wide(text);
            const char* bytes = (const char*)wide.c_str();
            // Counts the terminating zero as a character: "ab" takes 6 bytes here and 3 in the
            // narrow form.
            m_bytes.insert(m_bytes.end(), bytes, bytes + (wide.size() + 1) * sizeof(char16_t));
        } else {
            m_bytes.insert(m_bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
        }
        return at;
    }
    // Appends raw data without a terminator and gives its offset. The alignment lets the caller
    // read structures such as a SID in place.
    size_t Bytes(const void* data, size_t size)
    {
        Align();
        size_t at = m_bytes.size();
        m_bytes.insert(m_bytes.end(), (const char*)data, (const char*)data + size);
        return at;
    }
    // The address holds only until the next append, which may move the vector's storage. That is
    // why the other methods deal in offsets.
    char* At(size_t offset) { return m_bytes.data() + offset; }
    size_t Size() const { return m_bytes.size(); }

    // The caller's copy: offsets written into pointer fields with SetPointer
    // become addresses in it.
    char* Release()
    {
        // Comes from malloc because QvWtsFreeMemory calls free. An empty block still asks for one
        // byte, so an empty list gives a real address and a null result means nothing but lack of
        // memory.
        char* memory = (char*)std::malloc(m_bytes.empty() ? 1 : m_bytes.size());
        if (!memory)
            return nullptr;
        std::memcpy(memory, m_bytes.data(), m_bytes.size());
        // Each recorded field still holds an offset. With a field at 8 holding 24, bytes 8 onwards
        // are rewritten to the address memory + 24. This can only happen now, when the final
        // address of the block is known.
        for (size_t field : m_pointers) {
            size_t target;
            std::memcpy(&target, memory + field, sizeof(target));
            char* address = memory + target;
            std::memcpy(memory + field, &address, sizeof(address));
        }
        return memory;
    }
    // Callers pass block.Text(...) or block.Bytes(...) as the target. That argument is evaluated
    // before the body runs, so data() below already sees the storage after it has grown.
    void SetPointer(size_t field, size_t target)
    {
        std::memcpy(m_bytes.data() + field, &target, sizeof(target));
        // Remembers the field so that Release turns its offset into an address. Without this entry
        // the caller would get the bare offset as a pointer.
        m_pointers.push_back(field);
    }

private:
    // Pads with zeros up to the next multiple of the pointer size; with 8-byte pointers a size of
    // 5 becomes 8, and 8 stays 8.
    void Align()
    {
        while (m_bytes.size() % sizeof(void*))
            m_bytes.push_back(0);
    }

    bool m_wide;
    // Grows while the block is built; Release copies it, so the block's own storage goes away with
    // the block and the caller's memory does not.
    std::vector<char> m_bytes;
    std::vector<size_t> m_pointers;
};

// Hands the finished block to the caller, who then owns it. On failure neither output is written.
// The enumerations pass null for bytes, as they report a number of records instead.
bool Give(Block& block, void** buffer, DWORD* bytes)
{
    char* memory = block.Release();
    if (!memory)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *buffer = memory;
    if (bytes)
        *bytes = (DWORD)block.Size();
    return true;
}

// The size reported includes the terminating zero, so an empty text still gives a buffer, of 1
// byte narrow or 2 bytes wide.
bool GiveText(bool wide, const std::string& text, void** buffer, DWORD* bytes)
{
    Block block(wide);
    block.Text(text);
    return Give(block, buffer, bytes);
}

// For fixed-size answers, which are the same in the narrow and wide calls; the false given to
// Block has no effect because no text is stored.
bool GiveValue(const void* value, size_t size, void** buffer, DWORD* bytes)
{
    Block block(false);
    block.Bytes(value, size);
    return Give(block, buffer, bytes);
}

std::string Domain(const TQvSession& session)
{
    // A session with a user but no domain belongs to a local account, so the computer's name
    // stands in as its domain. A session without a user keeps its empty domain.
    if (!session.domain.empty() || session.user.empty())
        return session.domain;
    return QvComputerName();
}

WTS_CLIENT_ADDRESS ClientAddress(const TQvSession& session)
{
    WTS_CLIENT_ADDRESS address;
    // When the client address is no dotted IPv4 text, the caller gets this cleared record, with
    // family 0 and no address bytes.
    std::memset(&address, 0, sizeof(address));
    BYTE bytes[4];
    if (QvParseIpv4(session.clientAddress, bytes)) {
        address.AddressFamily = 2; // AF_INET
        std::memcpy(address.Address + 2, bytes, 4);
    }
    return address;
}

// Resolves the account to its SID and asks whether that SID belongs to the built-in Administrators
// group. A failed lookup counts as no.
bool IsAdministrator(const std::string& account)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    // The lookup needs room for the domain name even though the result is not used here.
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (!LookupAccountNameA(nullptr, account.c_str(), sid, &sidLength, domain, &domainLength, &use))
        return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    // Builds the group's well-known SID, S-1-5-32-544, from two sub-authorities. It is allocated,
    // so it has to be freed after the membership test.
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return false;
    bool member = QvSidIsMember(sid, administrators);
    FreeSid(administrators);
    return member;
}

// The session's own user and administrators may act on a session.
bool MayActOn(const TQvSession& session)
{
    // Account names are compared without regard to case. A session without a user matches nobody
    // by name, which leaves it to administrators.
    std::string caller = QvAccountName();
    if (!session.user.empty() && ::strcasecmp(caller.c_str(), session.user.c_str()) == 0)
        return true;
    if (IsAdministrator(caller))
        return true;
    // Set last, so that callers report the refusal and not an error left behind by the account
    // lookup.
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

// Serves the narrow and wide calls of the three products. The outputs are cleared before any check
// that can fail on the session, so a caller that ignores the result finds null and 0.
BOOL QuerySession(QvWtsProduct product, bool wide, HANDLE server, DWORD sessionId, WTS_INFO_CLASS infoClass,
                  void** buffer, DWORD* bytes)
{
    if (!buffer || !bytes)
        return Fail(ERROR_INVALID_PARAMETER);
    *buffer = nullptr;
    *bytes = 0;
    TQvSession s;
    if (!CheckServer(server) || !QvGetSession(sessionId, &s))
        return FALSE;
    // A session whose VMware protocol is 0 has nothing to report through that product's library,
    // whatever class is asked for.
    if (product == QvWtsVmware && s.vmwareProtocol == 0)
        return Fail(ERROR_NOT_SUPPORTED);
    // Handles the classes that do not depend on the product, apart from the protocol value. A
    // class without a case drops out of the switch to the Citrix checks below, and from there to
    // ERROR_NOT_SUPPORTED.
    switch ((int)infoClass) {
    case WTSInitialProgram:
    case WTSApplicationName:
    // These succeed with an empty text instead of failing, so a caller gets a buffer it must free
    // as usual.
    case WTSWorkingDirectory: return GiveText(wide, "", buffer, bytes);
    case WTSOEMId: return GiveText(wide, s.oemId, buffer, bytes);
    case WTSSessionId: return GiveValue(&s.id, sizeof(ULONG), buffer, bytes);
    case WTSUserName: return GiveText(wide, s.user, buffer, bytes);
    case WTSWinStationName: return GiveText(wide, QvWinStationName(s), buffer, bytes);
    case WTSDomainName: return GiveText(wide, Domain(s), buffer, bytes);
    case WTSConnectState: {
        // Copied into an INT so that the size reported is that of an INT, whatever type the
        // session keeps its state in.
        INT state = s.state;
        return GiveValue(&state, sizeof(state), buffer, bytes);
    }
    case WTSClientBuildNumber: return GiveValue(&s.clientBuildNumber, sizeof(ULONG), buffer, bytes);
    case WTSClientName: return GiveText(wide, s.clientName, buffer, bytes);
    case WTSClientDirectory: return GiveText(wide, s.clientDirectory, buffer, bytes);
    case WTSClientProductId: return GiveValue(&s.clientProductId, sizeof(USHORT), buffer, bytes);
    case WTSClientHardwareId: return GiveValue(&s.clientHardwareId, sizeof(ULONG), buffer, bytes);
    case WTSClientAddress: {
        WTS_CLIENT_ADDRESS address = ClientAddress(s);
        return GiveValue(&address, sizeof(address), buffer, bytes);
    }
    case WTSClientDisplay: {
        WTS_CLIENT_DISPLAY display{s.horizontalResolution, s.verticalResolution, s.colorDepth};
        return GiveValue(&display, sizeof(display), buffer, bytes);
    }
    case WTSClientProtocolType: {
        // The VMware library reports its own protocol value, which is not 0 here because of the
        // check above; the others share protocolType.
        USHORT protocol = product == QvWtsVmware ? s.vmwareProtocol : s.protocolType;
        return GiveValue(&protocol, sizeof(protocol), buffer, bytes);
    }
    }
    if (product == QvWtsCitrix && infoClass == WFClientDrives) {
        WF_CLIENT_DRIVES drives;
        std::memset(&drives, 0, sizeof(drives));
        // Each character of the text is one drive: "CD" gives Count 2, with the letters 67 and 68,
        // both flagged as fixed.
        for (char letter : s.clientFixedDrives) {
            // One entry per letter of the alphabet at most; further characters are dropped so that
            // the loop stays within that number of entries.
            if (drives.Count == 26)
                break;
            drives.Drives[drives.Count].DriveLetter = (ULONG)(unsigned char)letter;
            drives.Drives[drives.Count].Flags = WF_DRIVE_FIXED;
            ++drives.Count;
        }
        return GiveValue(&drives, sizeof(drives), buffer, bytes);
    }
    if (product == QvWtsCitrix && infoClass == WFClientInfo) {
        // The wide and narrow records have the same layout.
        static_assert(sizeof(WF_CLIENT_INFOA) == sizeof(WF_CLIENT_INFOW), "one layout for both forms");
        Block block(wide);
        size_t record = block.Records(sizeof(WF_CLIENT_INFOA));
        WF_CLIENT_INFOA info;
        std::memset(&info, 0, sizeof(info));
        info.BuildNumber = s.clientBuildNumber;
        info.ProductID = s.clientProductId;
        info.HardwareId = s.clientHardwareId;
        info.Address = ClientAddress(s);
        // The record has to be copied in before the pointers are set. Done afterwards, it would
        // overwrite the stored offsets with the nulls of info.
        std::memcpy(block.At(record), &info, sizeof(info));
        block.SetPointer(record + offsetof(WF_CLIENT_INFOA, Name), block.Text(s.clientName));
        block.SetPointer(record + offsetof(WF_CLIENT_INFOA, Directory), block.Text(s.clientDirectory));
        return Give(block, buffer, bytes);
    }
    return Fail(ERROR_NOT_SUPPORTED);
}

// Builds one block with the array of records first and the station names behind it. Info and count
// are written only on success; a caller must not read them after a failure.
BOOL EnumerateSessions(bool wide, HANDLE server, DWORD reserved, DWORD version, void** info, DWORD* count)
{
    if (!info || !count || reserved != 0 || version != 1)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!CheckServer(server))
        return FALSE;
    static_assert(sizeof(WTS_SESSION_INFOA) == sizeof(WTS_SESSION_INFOW), "one layout for both forms");
    std::vector<TQvSession> sessions = QvListSessions();
    Block block(wide);
    // The whole array is reserved at once, before the first name is appended, so the records lie
    // next to each other and can be indexed by the caller.
    size_t records = block.Records(sizeof(WTS_SESSION_INFOA) * sessions.size());
    for (size_t i = 0; i < sessions.size(); ++i) {
        size_t at = records + i * sizeof(WTS_SESSION_INFOA);
        WTS_SESSION_INFOA record{sessions[i].id, nullptr, sessions[i].state};
        // The address from At is used at once and fetched again for each record, because appending
        // a name may move the block.
        std::memcpy(block.At(at), &record, sizeof(record));
        block.SetPointer(at + offsetof(WTS_SESSION_INFOA, pWinStationName), block.Text(QvWinStationName(sessions[i])));
    }
    if (!Give(block, info, nullptr))
        return FALSE;
    *count = (DWORD)sessions.size();
    return TRUE;
}

// Takes the process id as text, the way /proc names its folders. The exe link gives the full file
// name; when it cannot be read, the kernel's comm name is used, and when that fails too the result
// is empty.
std::string ProgramName(const std::string& pid)
{
    char target[4096];
    // readlink adds no terminating zero, so the path is built from the returned length.
    ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof(target) - 1);
    if (n > 0) {
        std::string path(target, (size_t)n);
        const std::string deleted = " (deleted)";
        // Linux adds this suffix to the link when the program's file was removed while it runs:
        // "/opt/app/tool (deleted)" has to give "tool".
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is
        // returned.
        return path.substr(path.rfind('/') + 1);
    }
    std::string name;
    int fd = ::open(("/proc/" + pid + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char comm[64];
        ssize_t got = ::read(fd, comm, sizeof(comm));
        if (got > 0)
            name.assign(comm, (size_t)got);
        ::close(fd);
    }
    // The kernel ends comm with a line feed, which is not part of the name.
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// The account a process runs as, empty when the host does not show it.
std::string ProcessAccount(DWORD pid)
{
    std::string account;
    // Cleared on failure so that nothing the call may have written is mistaken for an account.
    if (!QvProcessAccountName(pid, &account))
        account.clear();
    return account;
}

// The binary form of an account's SID text ("S-1-5-21-...").
std::vector<BYTE> AccountSid(const std::string& account)
{
    std::string text = QvAccountSid(account);
    std::vector<DWORD> parts;
    // Starts behind "S-" and cuts at each dash: "S-1-5-21-7" gives 1, 5, 21, 7, which are the
    // revision, the authority and two sub-authorities. Empty text gives no parts and is turned
    // away by the check below.
    for (size_t start = 2; start < text.size();) {
        size_t end = text.find('-', start);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back((DWORD)std::strtoul(text.c_str() + start, nullptr, 10));
        start = end + 1;
    }
    // Revision, authority and at most eight sub-authorities.
    if (parts.size() < 3 || parts.size() > 10 || parts[0] != 1)
        return {};
    // The authority is six bytes with the highest first, so the number goes into the last one: 5
    // becomes 0, 0, 0, 0, 0, 5.
    SID_IDENTIFIER_AUTHORITY authority{{0, 0, 0, 0, 0, (BYTE)parts[1]}};
    DWORD sub[8] = {};
    for (size_t i = 2; i < parts.size(); ++i)
        sub[i - 2] = parts[i];
    PSID sid = nullptr;
    // The count says how many sub-authorities are used, so the zeros filling the rest of sub do
    // not become part of the SID.
    if (!AllocateAndInitializeSid(&authority, (BYTE)(parts.size() - 2), sub[0], sub[1], sub[2], sub[3], sub[4],
                                  sub[5], sub[6], sub[7], &sid))
        return {};
    // Copies the SID by its own length, because the allocated one is freed on the next line.
    std::vector<BYTE> bytes((BYTE*)sid, (BYTE*)sid + GetLengthSid(sid));
    FreeSid(sid);
    return bytes;
}

BOOL EnumerateProcesses(bool wide, HANDLE server, DWORD reserved, DWORD version, void** info, DWORD* count)
{
    if (!info || !count || reserved != 0 || version != 1)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!CheckServer(server))
        return FALSE;
    // Processes are gathered here first, since the record area must be reserved in full before
    // names and SIDs can follow it, and their number is not known until /proc has been read.
    struct Entry {
        DWORD session;
        DWORD pid;
        std::string name;
        std::vector<BYTE> sid;
    };
    std::vector<Entry> entries;
    // If /proc cannot be opened, the call still succeeds and gives an empty list.
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* e = ::readdir(proc)) {
            std::string pid = e->d_name;
            // Folders named with digits alone are processes; "self", "meminfo" and the like are
            // skipped.
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            Entry entry;
            entry.pid = (DWORD)std::strtoul(pid.c_str(), nullptr, 10);
            // Processes of other machine folders are another machine's;
            // those the host does not show, and those that ended meanwhile,
            // are left out.
            if (!QvProcessOnThisMachine(entry.pid) || !ProcessIdToSessionId(entry.pid, &entry.session))
                continue;
            entry.name = ProgramName(pid);
            std::string account = ProcessAccount(entry.pid);
            // Without an account the SID stays empty, and the process is still listed.
            if (!account.empty())
                entry.sid = AccountSid(account);
            entries.push_back(std::move(entry));
        }
        ::closedir(proc);
    }
    static_assert(sizeof(WTS_PROCESS_INFOA) == sizeof(WTS_PROCESS_INFOW), "one layout for both forms");
    Block block(wide);
    size_t records = block.Records(sizeof(WTS_PROCESS_INFOA) * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = records + i * sizeof(WTS_PROCESS_INFOA);
        WTS_PROCESS_INFOA record{entries[i].session, entries[i].pid, nullptr, nullptr};
        std::memcpy(block.At(at), &record, sizeof(record));
        block.SetPointer(at + offsetof(WTS_PROCESS_INFOA, pProcessName), block.Text(entries[i].name));
        // A process without a SID keeps the null that the record was written with, so callers must
        // expect a null pUserSid.
        if (!entries[i].sid.empty())
            block.SetPointer(at + offsetof(WTS_PROCESS_INFOA, pUserSid),
                             block.Bytes(entries[i].sid.data(), entries[i].sid.size()));
    }
    if (!Give(block, info, nullptr))
        return FALSE;
    *count = (DWORD)entries.size();
    return TRUE;
}

// The list has one entry, this computer. The calls' domain argument is not passed on.
BOOL EnumerateServers(bool wide, DWORD reserved, DWORD version, void** info, DWORD* count)
{
    if (!info || !count || reserved != 0 || version != 1)
        return Fail(ERROR_INVALID_PARAMETER);
    Block block(wide);
    // No record is copied in here: the reserved bytes are already zero, and the name is the one
    // field set.
    size_t record = block.Records(sizeof(WTS_SERVER_INFOA));
    block.SetPointer(record + offsetof(WTS_SERVER_INFOA, pServerName), block.Text(QvComputerName()));
    if (!Give(block, info, nullptr))
        return FALSE;
    *count = 1;
    return TRUE;
}

// Gives a handle for this computer's own names and refuses the rest as unreachable. The handle is
// to be closed with QvWtsCloseServer.
HANDLE OpenServer(const std::string& name)
{
    if (!IsThisComputer(name)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    return QvNewHandle(std::make_shared<ServerObject>());
}

// Common path of disconnect and logoff. The session must exist before rights are checked, because
// MayActOn needs its user.
BOOL ChangeSession(HANDLE server, DWORD sessionId, bool logoff)
{
    TQvSession session;
    if (!CheckServer(server) || !QvGetSession(sessionId, &session) || !MayActOn(session))
        return FALSE;
    if (logoff)
        return QvEndSession(session.id);
    // Changes the local copy; the table sees the new state only through the update that follows.
    session.state = WTSDisconnected;
    return QvUpdateSession(session);
}

// The message is a message box of the calling process (platform/ui), as the
// headless machine has no desktop of the session to show it on.
BOOL SendSessionMessage(HANDLE server, DWORD sessionId, const std::string& title, const std::string& message,
                        DWORD style, DWORD* response, BOOL wait)
{
    // Required even when the caller does not wait, as the answer is written in both cases.
    if (!response)
        return Fail(ERROR_INVALID_PARAMETER);
    *response = 0;
    TQvSession session;
    if (!CheckServer(server) || !QvGetSession(sessionId, &session) || !MayActOn(session))
        return FALSE;
    // The box is shown and answered before this returns, with or without wait. That flag only
    // chooses what is reported: the button's id or IDASYNC.
    int reply = MessageBoxA(nullptr, message.c_str(), title.c_str(), style);
    if (reply == 0)
        return FALSE;
    *response = wait ? (DWORD)reply : IDASYNC;
    return TRUE;
}

} // namespace

// One free is enough for a whole list, since records, names and SIDs share a single block. Callers
// must not free the inner pointers, and null is accepted.
void QvWtsFreeMemory(QvWtsProduct, PVOID memory)
{
    std::free(memory);
}

// Closes only handles made by OpenServer; the current-server value and handles of another kind are
// left as they are.
void QvWtsCloseServer(QvWtsProduct, HANDLE server)
{
    if (server && QvHandleAs<ServerObject>(server))
        CloseHandle(server);
}

BOOL QvWtsTerminateProcess(QvWtsProduct, HANDLE server, DWORD processId, DWORD exitCode)
{
    if (!CheckServer(server))
        return FALSE;
    // Every account's processes are the host user's here, so the host would
    // let anyone end them: only their own account and administrators may.
    std::string caller = QvAccountName();
    std::string owner = ProcessAccount(processId);
    // When the host does not show the owner, the name is empty and does not match a named caller,
    // so such a process takes an administrator.
    if (::strcasecmp(caller.c_str(), owner.c_str()) != 0 && !IsAdministrator(caller))
        return Fail(ERROR_ACCESS_DENIED);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return FALSE;
    BOOL ended = TerminateProcess(process, exitCode);
    // Saved because CloseHandle may change the last error, and the caller needs the one from
    // TerminateProcess.
    DWORD error = GetLastError();
    CloseHandle(process);
    SetLastError(error);
    return ended;
}

// The final flag, which asks for waiting, is not used: the result is that of the table update
// itself.
BOOL QvWtsDisconnectSession(QvWtsProduct, HANDLE server, DWORD sessionId, BOOL)
{
    return ChangeSession(server, sessionId, false);
}

BOOL QvWtsLogoffSession(QvWtsProduct, HANDLE server, DWORD sessionId, BOOL)
{
    return ChangeSession(server, sessionId, true);
}

BOOL QvWtsShutdownSystem(QvWtsProduct, HANDLE, DWORD)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

// Clears the flags before failing, so a caller that looks at them regardless sees no event.
BOOL QvWtsWaitSystemEvent(QvWtsProduct, HANDLE, DWORD, DWORD* eventFlags)
{
    if (eventFlags)
        *eventFlags = 0;
    return Fail(ERROR_NOT_SUPPORTED);
}

HANDLE QvWtsVirtualChannelOpen(QvWtsProduct, HANDLE server, DWORD sessionId, LPSTR virtualName)
{
    if (!virtualName || !*virtualName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    TQvSession session;
    if (!CheckServer(server) || !QvGetSession(sessionId, &session) || !MayActOn(session))
        return nullptr;
    // Channels need a session that is active or connected. Others get the same error as a channel
    // that no peer serves.
    if (session.state != WTSActive && session.state != WTSConnected) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    int fd = QvConnectChannel(session.id, virtualName);
    if (fd < 0)
        return nullptr;
    // The endpoint takes over the socket, so it is closed through the handle from here on. The
    // session's latency is read once, at opening, and stays with this channel.
    return QvNewHandle(std::make_shared<QvChannelEndpoint>(fd, session.channelLatency));
}

// The type check keeps a server handle or another object from being closed through this call.
BOOL QvWtsVirtualChannelClose(QvWtsProduct, HANDLE channel)
{
    if (!QvHandleAs<QvChannelEndpoint>(channel))
        return FALSE;
    return CloseHandle(channel);
}

BOOL QvWtsVirtualChannelRead(QvWtsProduct, HANDLE channel, ULONG timeOut, PCHAR buffer, ULONG bufferSize,
                             PULONG bytesRead)
{
    auto endpoint = QvHandleAs<QvChannelEndpoint>(channel);
    if (!endpoint)
        return FALSE;
    DWORD read = 0;
    // The count goes to a local first because bytesRead may be null; it is passed on after a
    // failure too. A message longer than the buffer stays in the endpoint, so the caller can try
    // again with a larger one.
    BOOL ok = endpoint->ReadMessage(timeOut, buffer, bufferSize, &read);
    if (bytesRead)
        *bytesRead = read;
    return ok;
}

BOOL QvWtsVirtualChannelWrite(QvWtsProduct, HANDLE channel, PCHAR buffer, ULONG length, PULONG bytesWritten)
{
    auto endpoint = QvHandleAs<QvChannelEndpoint>(channel);
    if (!endpoint)
        return FALSE;
    DWORD written = 0;
    // One call sends one message, and the peer receives it with the same boundaries.
    BOOL ok = endpoint->WriteMessage(buffer, length, &written);
    if (bytesWritten)
        *bytesWritten = written;
    return ok;
}

BOOL QvWtsVirtualChannelPurgeInput(QvWtsProduct, HANDLE channel)
{
    auto endpoint = QvHandleAs<QvChannelEndpoint>(channel);
    return endpoint ? endpoint->PurgeInput() : FALSE;
}

BOOL QvWtsVirtualChannelPurgeOutput(QvWtsProduct, HANDLE channel)
{
    // Every write is handed to the peer at once; nothing waits on this side.
    return QvHandleAs<QvChannelEndpoint>(channel) ? TRUE : FALSE;
}

// The block returned holds a copy of the handle's value. Freeing that block does not close the
// channel.
BOOL QvWtsVirtualChannelQuery(QvWtsProduct, HANDLE channel, WTS_VIRTUAL_CLASS virtualClass, PVOID* buffer,
                              DWORD* bytesReturned)
{
    if (!QvHandleAs<QvChannelEndpoint>(channel))
        return FALSE;
    if (!buffer || !bytesReturned)
        return Fail(ERROR_INVALID_PARAMETER);
    if (virtualClass != WTSVirtualFileHandle)
        return Fail(ERROR_NOT_SUPPORTED);
    // The channel handle itself reads and writes messages with ReadFile and
    // WriteFile, and closes with the channel.
    return GiveValue(&channel, sizeof(channel), buffer, bytesReturned);
}

BOOL QvWtsEnumerateServersA(QvWtsProduct, LPSTR, DWORD reserved, DWORD version, PWTS_SERVER_INFOA* serverInfo,
                            DWORD* count)
{
    return EnumerateServers(false, reserved, version, (void**)serverInfo, count);
}

BOOL QvWtsEnumerateServersW(QvWtsProduct, LPWSTR, DWORD reserved, DWORD version, PWTS_SERVER_INFOW* serverInfo,
                            DWORD* count)
{
    return EnumerateServers(true, reserved, version, (void**)serverInfo, count);
}

// A null name becomes an empty one, which stands for this computer.
HANDLE QvWtsOpenServerA(QvWtsProduct, LPSTR serverName)
{
    return OpenServer(serverName ? serverName : "");
}

HANDLE QvWtsOpenServerW(QvWtsProduct, LPWSTR serverName)
{
    return OpenServer(Narrow(serverName));
}

BOOL QvWtsEnumerateSessionsA(QvWtsProduct, HANDLE server, DWORD reserved, DWORD version,
                             PWTS_SESSION_INFOA* sessionInfo, DWORD* count)
{
    // The cast to void** suits both forms, because the narrow and wide records have the same
    // layout and differ only in the texts they point to.
    return EnumerateSessions(false, server, reserved, version, (void**)sessionInfo, count);
}

BOOL QvWtsEnumerateSessionsW(QvWtsProduct, HANDLE server, DWORD reserved, DWORD version,
                             PWTS_SESSION_INFOW* sessionInfo, DWORD* count)
{
    return EnumerateSessions(true, server, reserved, version, (void**)sessionInfo, count);
}

BOOL QvWtsEnumerateProcessesA(QvWtsProduct, HANDLE server, DWORD reserved, DWORD version,
                              PWTS_PROCESS_INFOA* processInfo, DWORD* count)
{
    return EnumerateProcesses(false, server, reserved, version, (void**)processInfo, count);
}

BOOL QvWtsEnumerateProcessesW(QvWtsProduct, HANDLE server, DWORD reserved, DWORD version,
                              PWTS_PROCESS_INFOW* processInfo, DWORD* count)
{
    return EnumerateProcesses(true, server, reserved, version, (void**)processInfo, count);
}

BOOL QvWtsQuerySessionInformationA(QvWtsProduct product, HANDLE server, DWORD sessionId, WTS_INFO_CLASS infoClass,
                                   LPSTR* buffer, DWORD* bytesReturned)
{
    // The product is passed on here, unlike in the enumerations, because it decides which classes
    // are answered and which protocol value is given.
    return QuerySession(product, false, server, sessionId, infoClass, (void**)buffer, bytesReturned);
}

BOOL QvWtsQuerySessionInformationW(QvWtsProduct product, HANDLE server, DWORD sessionId, WTS_INFO_CLASS infoClass,
                                   LPWSTR* buffer, DWORD* bytesReturned)
{
    return QuerySession(product, true, server, sessionId, infoClass, (void**)buffer, bytesReturned);
}

// User settings are not kept here. The outputs are cleared where given, so a caller that frees the
// buffer after the failure passes null.
BOOL QvWtsQueryUserConfigA(QvWtsProduct, LPSTR, LPSTR, WTS_CONFIG_CLASS, LPSTR* buffer, DWORD* bytesReturned)
{
    if (buffer)
        *buffer = nullptr;
    if (bytesReturned)
        *bytesReturned = 0;
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL QvWtsQueryUserConfigW(QvWtsProduct, LPWSTR, LPWSTR, WTS_CONFIG_CLASS, LPWSTR* buffer, DWORD* bytesReturned)
{
    if (buffer)
        *buffer = nullptr;
    if (bytesReturned)
        *bytesReturned = 0;
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL QvWtsSetUserConfigA(QvWtsProduct, LPSTR, LPSTR, WTS_CONFIG_CLASS, LPSTR, DWORD)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL QvWtsSetUserConfigW(QvWtsProduct, LPWSTR, LPWSTR, WTS_CONFIG_CLASS, LPWSTR, DWORD)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL QvWtsSendMessageA(QvWtsProduct, HANDLE server, DWORD sessionId, LPSTR title, DWORD titleLength, LPSTR message,
                       DWORD messageLength, DWORD style, DWORD, DWORD* response, BOOL wait)
{
    // The text is taken by its length and need not end in a zero. The unnamed DWORD before
    // response has no effect.
    return SendSessionMessage(server, sessionId, title ? std::string(title, titleLength) : std::string(),
                              message ? std::string(message, messageLength) : std::string(), style, response, wait);
}

BOOL QvWtsSendMessageW(QvWtsProduct, HANDLE server, DWORD sessionId, LPWSTR title, DWORD titleLength,
                       LPWSTR message, DWORD messageLength, DWORD style, DWORD, DWORD* response, BOOL wait)
{
    // The lengths are in bytes, as for the narrow form.
    std::u16string wideTitle = title ? std::u16string(title, titleLength / sizeof(WCHAR)) : std::u16string();
    // Halves the byte length to get characters: 10 bytes are 5 characters.
    std::u16string wideMessage = message ? std::u16string(message, messageLength / sizeof(WCHAR)) : std::u16string();
    // The copies matter because Narrow reads up to a zero, which the caller's text may lack; the
    // strings above supply one.
    return SendSessionMessage(server, sessionId, Narrow(wideTitle.c_str()), Narrow(wideMessage.c_str()), style,
                              response, wait);
}

BOOL QvWtsShadowSessionA(QvWtsProduct, LPSTR, DWORD, BYTE, USHORT)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL QvWtsShadowSessionW(QvWtsProduct, LPWSTR, DWORD, BYTE, USHORT)
{
    return Fail(ERROR_NOT_SUPPORTED);
}
