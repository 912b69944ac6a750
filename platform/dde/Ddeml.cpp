// Stands in for the DDEML's instances, string and data handles and its client
// side (see Ddeml.h); the server side is in DdeServer.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/dde/internal/DdeObjects.h"
#include "platform/dde/internal/DdeWire.h"

namespace {

// How long a server has to answer a connection.
const DWORD kConnectAnswerMilliseconds = 5000;

// One text shared by the whole process. references is the sum of the counts that the instances
// keep in their own strings maps, and the entry goes when it reaches zero.
struct TString {
    std::string text;
    size_t references = 0;
};

// The bytes behind a data handle. instance is the owner, which gets the errors about the handle
// and whose end frees it.
struct TData {
    DWORD instance = 0;
    std::vector<BYTE> bytes;
    UINT format = 0;
};

// The tables behind the handles, read and changed under lock. strings and stringIds mirror each
// other: each id in strings has its lower-case key in stringIds, so entries are added and removed
// in both together.
struct TObjects {
    std::mutex lock;
    // Starts above zero, so no handle equals NULL, and above 1, so none equals the TRUE that
    // DdeClientTransaction returns for success.
    UINT_PTR nextHandle = 0x1000;
    // Instance ids also start above zero, because 0 means "no instance" to DdeInitializeA and
    // QvDdeFail.
    DWORD nextInstance = 0x100;
    std::map<DWORD, std::unique_ptr<TQvDdeInstance>> instances;
    std::map<UINT_PTR, TString> strings;
    std::map<std::string, UINT_PTR> stringIds;
    std::map<UINT_PTR, TData> data;
    std::map<UINT_PTR, std::shared_ptr<TQvDdeConversation>> conversations;
};

// Never destroyed: a server thread may still run when the process exits.
TObjects& Objects()
{
    static TObjects* objects = new TObjects;
    return *objects;
}

// The form under which texts are compared: "System" and "SYSTEM" both give "system". The cast to
// unsigned char is needed because tolower is undefined for negative char values other than EOF.
std::string Key(const std::string& text)
{
    std::string key;
    for (char c : text)
        key += char(std::tolower((unsigned char)c));
    return key;
}

// The socket files that offer the service, of this account only.
std::vector<std::string> ServiceEntries(int folder, const std::string& service)
{
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the listing works on a duplicate and the
    // caller's folder stays open for the connections that follow.
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : NULL;
    // When fdopendir fails it has not taken over the descriptor, which must then be closed here.
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    const std::string prefix = QvDdeServicePrefix(service);
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info;
        // With AT_SYMLINK_NOFOLLOW a link is judged as itself, not by its target, so it fails the
        // socket test. An entry that vanishes during the listing fails fstatat and is skipped.
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 &&
            ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(info.st_mode) &&
            info.st_uid == ::geteuid())
            names.push_back(entry->d_name);
    }
    ::closedir(entries);
    // readdir promises no order; sorting makes the servers be tried in the same order for the same
    // set of names.
    std::sort(names.begin(), names.end());
    return names;
}

// A socket connected to a server that accepted the topic, or -1.
int OpenConversation(int folder, const std::string& service, const std::string& topic, DWORD instance)
{
    // The first server that accepts wins. One that refuses, breaks off or stays silent only moves
    // the search on, so each silent server can add its full answer time to the wait.
    for (const std::string& name : ServiceEntries(folder, service)) {
        const int socket = QvDdeNewSocket();
        if (socket < 0)
            return -1;
        // errno is examined before close, which could overwrite it.
        if (!QvDdeConnectTo(socket, folder, name)) {
            // Servers listen before their file gets its name, so nobody
            // listening means the server ended without withdrawing it.
            if (errno == ECONNREFUSED)
                ::unlinkat(folder, name.c_str(), 0);
            ::close(socket);
            continue;
        }
        // The process id goes along with the instance id because each process counts its instances
        // from the same start, so the id alone would not tell two clients apart.
        TQvDdeMessage request;
        request.kind = EQvDdeMessage::Connect;
        request.process = DWORD(::getpid());
        request.instance = instance;
        request.topic = topic;
        request.service = service;
        TQvDdeMessage answer;
        if (QvDdeSend(socket, request) && QvDdeReceive(socket, kConnectAnswerMilliseconds, &answer) == 1 &&
            answer.kind == EQvDdeMessage::Accept)
            return socket;
        ::close(socket);
    }
    return -1;
}

// The server ended the conversation, or left it broken.
bool PeerGone(int socket)
{
    // POLLRDHUP has to be asked for, while POLLHUP and POLLERR are reported unasked. POLLIN is
    // left out, so a late answer still waiting to be read does not count as an end. The zero
    // time-out makes this a check, not a wait.
    pollfd entry{socket, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Takes the lock itself, so it must not be called with the lock held: std::mutex is not recursive.
// It returns NULL so that a caller can fail in one statement.
HDDEDATA Fail(DWORD instance, UINT error)
{
    std::lock_guard<std::mutex> guard(QvDdeLock());
    QvDdeFail(instance, error);
    return NULL;
}

} // namespace

std::mutex& QvDdeLock()
{
    return Objects().lock;
}

// The pointer stays good while other instances come and go, since the map holds each one by
// unique_ptr. It ends when DdeUninitialize erases the id.
TQvDdeInstance* QvDdeInstance(DWORD id)
{
    auto found = Objects().instances.find(id);
    return found == Objects().instances.end() ? nullptr : found->second.get();
}

void QvDdeFail(DWORD id, UINT error)
{
    if (TQvDdeInstance* instance = QvDdeInstance(id)) {
        instance->lastError = error;
        return;
    }
    // With no instance to blame, the error goes to each instance that the calling thread
    // initialised, which may be several or none.
    for (auto& entry : Objects().instances)
        if (entry.second->owner == std::this_thread::get_id())
            entry.second->lastError = error;
}

// Numbers are not handed out again when their object goes, so a stale handle is not found instead
// of naming a newer object.
UINT_PTR QvDdeNewHandle()
{
    return Objects().nextHandle++;
}

// Counts each call twice, for the process and for the instance. If A adds "Sys" twice and B adds
// "SYS" once, they share one id with references 3, A's count is 2 and B's is 1.
HSZ QvDdeAddString(TQvDdeInstance& instance, const std::string& text)
{
    if (text.empty())
        return NULL;
    TObjects& objects = Objects();
    const std::string key = Key(text);
    auto found = objects.stringIds.find(key);
    UINT_PTR id;
    if (found != objects.stringIds.end()) {
        id = found->second;
    } else {
        id = QvDdeNewHandle();
        objects.stringIds[key] = id;
        // The first spelling is kept while the entry lives; a later one that differs only in case
        // gets the same handle and reads back as the first.
        objects.strings[id].text = text;
    }
    ++objects.strings[id].references;
    ++instance.strings[id];
    return reinterpret_cast<HSZ>(id);
}

// Undoes one QvDdeAddString. An instance can release only what it holds itself, so it cannot use
// up another instance's references.
bool QvDdeReleaseString(TQvDdeInstance& instance, HSZ hsz)
{
    TObjects& objects = Objects();
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(hsz);
    auto held = instance.strings.find(id);
    if (held == instance.strings.end())
        return false;
    if (--held->second == 0)
        instance.strings.erase(held);
    auto string = objects.strings.find(id);
    if (string != objects.strings.end() && --string->second.references == 0) {
        // The key is computed from the stored text, so this must come before the entry in strings
        // is erased.
        objects.stringIds.erase(Key(string->second.text));
        objects.strings.erase(string);
    }
    return true;
}

bool QvDdeStringKnown(HSZ hsz)
{
    return Objects().strings.count(reinterpret_cast<UINT_PTR>(hsz)) != 0;
}

std::string QvDdeText(HSZ hsz)
{
    auto found = Objects().strings.find(reinterpret_cast<UINT_PTR>(hsz));
    return found == Objects().strings.end() ? std::string() : found->second.text;
}

HDDEDATA QvDdeAddData(DWORD instance, std::vector<BYTE> bytes, UINT format)
{
    const UINT_PTR id = QvDdeNewHandle();
    TData& data = Objects().data[id];
    data.instance = instance;
    data.bytes = std::move(bytes);
    data.format = format;
    return reinterpret_cast<HDDEDATA>(id);
}

void QvDdeFreeData(HDDEDATA data)
{
    Objects().data.erase(reinterpret_cast<UINT_PTR>(data));
}

HCONV QvDdeAddConversation(std::shared_ptr<TQvDdeConversation> conversation)
{
    const UINT_PTR id = QvDdeNewHandle();
    Objects().conversations[id] = std::move(conversation);
    return reinterpret_cast<HCONV>(id);
}

// Hands out a shared owner, so a caller can go on using the socket without the lock even if
// another thread removes the conversation meanwhile.
std::shared_ptr<TQvDdeConversation> QvDdeConversation(HCONV conversation)
{
    auto found = Objects().conversations.find(reinterpret_cast<UINT_PTR>(conversation));
    return found == Objects().conversations.end() ? nullptr : found->second;
}

void QvDdeRemoveConversation(HCONV conversation)
{
    Objects().conversations.erase(reinterpret_cast<UINT_PTR>(conversation));
}

// Only empties the table; the caller gets the owners and can shut the sockets down after giving up
// the lock.
std::vector<std::shared_ptr<TQvDdeConversation>> QvDdeTakeConversations(DWORD instance)
{
    std::vector<std::shared_ptr<TQvDdeConversation>> taken;
    auto& conversations = Objects().conversations;
    for (auto entry = conversations.begin(); entry != conversations.end();) {
        if (entry->second->instance == instance) {
            taken.push_back(entry->second);
            entry = conversations.erase(entry);
        } else {
            ++entry;
        }
    }
    return taken;
}

extern "C" UINT WINAPI DdeInitializeA(LPDWORD pidInst, PFNCALLBACK callback, DWORD afCmd, DWORD ulRes)
{
    // Errors here are returned and not stored, as there is no instance yet to store them on.
    if (!pidInst || *pidInst != 0 || !callback || ulRes != 0 || (afCmd & ~DWORD(APPCMD_CLIENTONLY)) != 0)
        return DMLERR_INVALIDPARAMETER;
    TObjects& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    auto instance = std::make_unique<TQvDdeInstance>();
    instance->callback = callback;
    instance->flags = afCmd;
    // Remembered so that QvDdeFail can find this thread's instances when a handle names none.
    instance->owner = std::this_thread::get_id();
    const DWORD id = objects.nextInstance++;
    objects.instances[id] = std::move(instance);
    *pidInst = id;
    return DMLERR_NO_ERROR;
}

// Works in three steps: check under the lock, stop the server thread without it, then take the
// instance apart under it again. The id stays known until the last step.
extern "C" BOOL WINAPI DdeUninitialize(DWORD idInst)
{
    TObjects& objects = Objects();
    TQvDdeInstance* instance;
    {
        std::lock_guard<std::mutex> guard(objects.lock);
        instance = QvDdeInstance(idInst);
        if (!instance)
            return FALSE;
        // The server thread cannot wait for its own end. Without a server the thread id is the
        // empty one, which no running thread has.
        if (instance->server.get_id() == std::this_thread::get_id()) {
            instance->lastError = DMLERR_REENTRANCY;
            return FALSE;
        }
    }
    // Called without the lock because the server thread takes it while answering and could
    // otherwise never finish.
    QvDdeStopServer(*instance);
    std::vector<std::shared_ptr<TQvDdeConversation>> conversations;
    {
        std::lock_guard<std::mutex> guard(objects.lock);
        conversations = QvDdeTakeConversations(idInst);
        // Each pass drops one count and the entry goes at zero, so the loop ends: counts of 2 and
        // 1 take three passes. Strings that other instances hold too survive with their remaining
        // references.
        while (!instance->strings.empty())
            QvDdeReleaseString(*instance, reinterpret_cast<HSZ>(instance->strings.begin()->first));
        for (auto entry = objects.data.begin(); entry != objects.data.end();)
            entry = entry->second.instance == idInst ? objects.data.erase(entry) : std::next(entry);
        // Destroys the instance, so it comes after the last use of the pointer. Its std::thread
        // must no longer be joinable by then, or its destructor would terminate the process.
        objects.instances.erase(idInst);
    }
    // A transaction another thread still waits in ends at once.
    for (const auto& conversation : conversations)
        ::shutdown(conversation->socket, SHUT_RDWR);
    return TRUE;
}

extern "C" UINT WINAPI DdeGetLastError(DWORD idInst)
{
    std::lock_guard<std::mutex> guard(QvDdeLock());
    TQvDdeInstance* instance = QvDdeInstance(idInst);
    if (!instance)
        return DMLERR_DLL_NOT_INITIALIZED;
    const UINT error = instance->lastError;
    instance->lastError = DMLERR_NO_ERROR;
    return error;
}

extern "C" HSZ WINAPI DdeCreateStringHandleA(DWORD idInst, LPCSTR text, int codePage)
{
    std::lock_guard<std::mutex> guard(QvDdeLock());
    TQvDdeInstance* instance = QvDdeInstance(idInst);
    if (!instance)
        return NULL;
    if (!text || (codePage != 0 && codePage != CP_WINANSI) || std::strlen(text) > kQvDdeMaxName) {
        instance->lastError = DMLERR_INVALIDPARAMETER;
        return NULL;
    }
    // Empty text gives NULL without setting an error, so NULL alone does not mean failure.
    return QvDdeAddString(*instance, text);
}

extern "C" BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz)
{
    std::lock_guard<std::mutex> guard(QvDdeLock());
    TQvDdeInstance* instance = QvDdeInstance(idInst);
    if (!instance)
        return FALSE;
    if (!QvDdeReleaseString(*instance, hsz)) {
        instance->lastError = DMLERR_INVALIDPARAMETER;
        return FALSE;
    }
    return TRUE;
}

extern "C" int WINAPI DdeCmpStringHandles(HSZ hsz1, HSZ hsz2)
{
    // Equal texts share one handle while either is held.
    const UINT_PTR first = reinterpret_cast<UINT_PTR>(hsz1), second = reinterpret_cast<UINT_PTR>(hsz2);
    // The order is that of the handle numbers, not alphabetical; only the 0 says something about
    // the texts.
    return first == second ? 0 : first < second ? -1 : 1;
}

extern "C" HCONV WINAPI DdeConnect(DWORD idInst, HSZ service, HSZ topic, PCONVCONTEXT context)
{
    // Copies of the texts, so the string handles may be freed by another thread while the servers
    // are being asked.
    std::string serviceText, topicText;
    {
        std::lock_guard<std::mutex> guard(QvDdeLock());
        TQvDdeInstance* instance = QvDdeInstance(idInst);
        if (!instance)
            return NULL;
        // A null handle is refused here as well, since no string has the id 0.
        if (context || !QvDdeStringKnown(service) || !QvDdeStringKnown(topic)) {
            instance->lastError = DMLERR_INVALIDPARAMETER;
            return NULL;
        }
        serviceText = QvDdeText(service);
        topicText = QvDdeText(topic);
    }
    // No lock while servers answer: one of this process answers on its own
    // thread, and takes the lock to do so.
    const int folder = QvDdeOpenFolder();
    if (folder < 0) {
        Fail(idInst, DMLERR_SYS_ERROR);
        return NULL;
    }
    const int socket = OpenConversation(folder, serviceText, topicText, idInst);
    ::close(folder);
    if (socket < 0) {
        Fail(idInst, DMLERR_NO_CONV_ESTABLISHED);
        return NULL;
    }
    auto conversation = std::make_shared<TQvDdeConversation>();
    conversation->instance = idInst;
    // From here on the conversation owns the socket and closes it in its destructor.
    conversation->socket = socket;
    conversation->topic = topicText;
    std::lock_guard<std::mutex> guard(QvDdeLock());
    // The instance may have been uninitialised during the wait. The new conversation is then
    // dropped, which closes its socket, and no error is kept because nobody is left to hold it.
    if (!QvDdeInstance(idInst))
        return NULL;
    return QvDdeAddConversation(std::move(conversation));
}

extern "C" BOOL WINAPI DdeDisconnect(HCONV conversation)
{
    std::shared_ptr<TQvDdeConversation> found;
    {
        std::lock_guard<std::mutex> guard(QvDdeLock());
        found = QvDdeConversation(conversation);
        if (!found) {
            QvDdeFail(0, DMLERR_INVALIDPARAMETER);
            return FALSE;
        }
        // Taken out under the lock, so a second call with the same handle fails as unknown.
        QvDdeRemoveConversation(conversation);
    }
    // The partner sees the end at once; the socket closes with its last user.
    ::shutdown(found->socket, SHUT_RDWR);
    return TRUE;
}

extern "C" HDDEDATA WINAPI DdeCreateDataHandle(DWORD idInst, LPBYTE source, DWORD cb, DWORD cbOff, HSZ item,
                                               UINT format, UINT afCmd)
{
    std::lock_guard<std::mutex> guard(QvDdeLock());
    TQvDdeInstance* instance = QvDdeInstance(idInst);
    if (!instance)
        return NULL;
    // The item is only checked; it is not kept with the data.
    if (afCmd != 0 || (item && !QvDdeStringKnown(item))) {
        instance->lastError = DMLERR_INVALIDPARAMETER;
        return NULL;
    }
    // Added in 64 bits so that the sum cannot wrap: a cb of 0xFFFFFFFF with a cbOff of 2 would
    // come to 1 in 32 bits and pass.
    if (ULONGLONG(cb) + cbOff > kQvDdeMaxData) {
        instance->lastError = DMLERR_MEMORY_ERROR;
        return NULL;
    }
    // Zero-filled first, so the room in front is defined: cb 3 with cbOff 2 gives five bytes, two
    // zeros and then the source.
    std::vector<BYTE> bytes(size_t(cb) + cbOff, 0);
    if (source && cb)
        std::memcpy(bytes.data() + cbOff, source, cb);
    return QvDdeAddData(idInst, std::move(bytes), format);
}

extern "C" DWORD WINAPI DdeGetData(HDDEDATA data, LPBYTE destination, DWORD cbMax, DWORD cbOff)
{
    std::lock_guard<std::mutex> guard(QvDdeLock());
    auto found = Objects().data.find(reinterpret_cast<UINT_PTR>(data));
    if (found == Objects().data.end()) {
        QvDdeFail(0, DMLERR_INVALIDPARAMETER);
        return 0;
    }
    const std::vector<BYTE>& bytes = found->second.bytes;
    // The size query ignores cbMax and cbOff and gives the whole size, including the room in
    // front.
    if (!destination)
        return DWORD(bytes.size());
    // An offset equal to the size passes and copies nothing. Larger ones must stop here, because
    // the subtraction below would wrap.
    if (cbOff > bytes.size()) {
        QvDdeFail(found->second.instance, DMLERR_INVALIDPARAMETER);
        return 0;
    }
    // Of 10 bytes, offset 6 and cbMax 8 give min(8, 4), so 4 are copied.
    const size_t count = std::min(size_t(cbMax), bytes.size() - cbOff);
    if (count)
        std::memcpy(destination, bytes.data() + cbOff, count);
    return DWORD(count);
}

extern "C" HDDEDATA WINAPI DdeClientTransaction(LPBYTE data, DWORD cbData, HCONV conversation, HSZ item,
                                                UINT format, UINT type, DWORD timeout, LPDWORD result)
{
    if (result)
        *result = 0;
    std::shared_ptr<TQvDdeConversation> found;
    TQvDdeMessage request;
    request.kind = EQvDdeMessage::Execute;
    request.format = format;
    {
        std::lock_guard<std::mutex> guard(QvDdeLock());
        found = QvDdeConversation(conversation);
        // A data handle passes to the system, whatever comes of the transaction.
        const bool handleGiven = cbData == DWORD(-1);
        DWORD dataInstance = 0;
        bool handleKnown = false;
        if (handleGiven) {
            // The handle is taken out before any check can return, so it is used up on the failing
            // paths too. Its own format replaces the one passed in.
            auto handle = Objects().data.find(reinterpret_cast<UINT_PTR>(data));
            if (handle != Objects().data.end()) {
                handleKnown = true;
                dataInstance = handle->second.instance;
                request.data = std::move(handle->second.bytes);
                request.format = handle->second.format;
                Objects().data.erase(handle);
            }
        }
        if (!found) {
            // dataInstance is still 0 when no known data handle came along, and the error then
            // goes to the calling thread's instances.
            QvDdeFail(dataInstance, DMLERR_INVALIDPARAMETER);
            return NULL;
        }
        // Only the client end may send. A given handle must exist and belong to the conversation's
        // instance, and null bytes are accepted only with a length of 0.
        if (found->server || type != XTYP_EXECUTE || timeout == TIMEOUT_ASYNC ||
            (handleGiven && (!handleKnown || dataInstance != found->instance)) ||
            (!handleGiven && !data && cbData != 0)) {
            QvDdeFail(found->instance, DMLERR_INVALIDPARAMETER);
            return NULL;
        }
        if (!handleGiven) {
            if (cbData > kQvDdeMaxData) {
                QvDdeFail(found->instance, DMLERR_MEMORY_ERROR);
                return NULL;
            }
            request.data.assign(data, data + cbData);
        }
        // Numbered under the lock, so two threads using one conversation get different numbers to
        // match their answers by.
        request.transaction = found->nextTransaction++;
    }
    // Runs without the lock; found keeps the socket open. Checking first lets a server that left
    // before the transaction be told from one that dies during it.
    if (PeerGone(found->socket) || !QvDdeSend(found->socket, request))
        return Fail(found->instance, DMLERR_NO_CONV_ESTABLISHED);
    // One deadline serves all passes, so dropped answers do not extend the wait: with a time-out
    // of 1000, a late answer after 300 ms leaves about 700 for the next receive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        TQvDdeMessage answer;
        // Time already overrun counts as 0; a negative count cast to DWORD would become a very
        // long wait.
        const int got = QvDdeReceive(found->socket, left.count() > 0 ? DWORD(left.count()) : 0, &answer);
        if (got < 0)
            return Fail(found->instance, DMLERR_SERVER_DIED);
        if (got == 0)
            return Fail(found->instance, DMLERR_EXECACKTIMEOUT);
        // The answer to a transaction that timed out earlier comes late.
        if (answer.kind != EQvDdeMessage::Ack || answer.transaction != request.transaction)
            continue;
        if (answer.flags & DDE_FACK) {
            if (result)
                *result = answer.flags;
            // A plain success mark, not a data handle: there is nothing behind it to read or free.
            return reinterpret_cast<HDDEDATA>(UINT_PTR(TRUE));
        }
        // Reached only without DDE_FACK: flags 0x4000 give DMLERR_BUSY and 0 gives
        // DMLERR_NOTPROCESSED, while 0xC000 has already counted as success above.
        return Fail(found->instance, (answer.flags & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED);
    }
}
