// Stands in for the server side of the DDEML (see Ddeml.h): registered
// services listen in the session's folder, and a thread of the instance
// accepts conversations and runs the callback for each connection and
// execute, one at a time.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>

#include "platform/dde/internal/DdeObjects.h"
#include "platform/dde/internal/DdeWire.h"

namespace {

// One conversation as the server thread keeps it. The shared pointer keeps the object alive while
// the thread uses its socket without holding the lock, whatever happens to the instance's own
// table meanwhile.
struct TServed {
    HCONV handle;
    std::shared_ptr<TQvDdeConversation> conversation;
};

// Compares byte by byte without regard to case. The casts matter because tolower is undefined for
// negative values, which a plain char above 127 can be.
bool SameName(const std::string& first, const std::string& second)
{
    if (first.size() != second.size())
        return false;
    for (size_t i = 0; i < first.size(); ++i)
        if (std::tolower((unsigned char)first[i]) != std::tolower((unsigned char)second[i]))
            return false;
    return true;
}

// Ends the poll in Serve so that it looks at the instance again. Without an eventfd there is no
// thread to wake. A failed write does no harm: the counter is then full and so already readable.
void Wake(const TQvDdeInstance& instance)
{
    if (instance.wake >= 0) {
        const uint64_t one = 1;
        (void)!::write(instance.wake, &one, sizeof one);
    }
}

// Asks the callback about a connection; the socket becomes a conversation
// of the instance when it agrees, else it is refused and closed.
void Connect(DWORD id, TQvDdeInstance& instance, int socket, const TQvDdeMessage& request,
             std::vector<TServed>& served)
{
    HSZ topic, service;
    {
        // The lock covers only the string table. It must be free during the callback, which may
        // call DDE functions that take this same non-recursive mutex.
        std::lock_guard<std::mutex> guard(QvDdeLock());
        topic = QvDdeAddString(instance, request.topic);
        service = QvDdeAddString(instance, request.service);
    }
    // Both numbers are needed, as instances in two processes can have the same id.
    const bool sameInstance = request.process == DWORD(::getpid()) && request.instance == id;
    const HDDEDATA answer = instance.callback(XTYP_CONNECT, 0, NULL, topic, service, NULL, 0, sameInstance ? 1 : 0);
    {
        std::lock_guard<std::mutex> guard(QvDdeLock());
        if (topic)
            QvDdeReleaseString(instance, topic);
        if (service)
            QvDdeReleaseString(instance, service);
    }
    TQvDdeMessage reply;
    reply.kind = answer ? EQvDdeMessage::Accept : EQvDdeMessage::Refuse;
    // The reply goes out before a conversation exists, so a client that left in the meantime
    // leaves nothing behind in the instance.
    if (!QvDdeSend(socket, reply) || !answer) {
        ::close(socket);
        return;
    }
    auto conversation = std::make_shared<TQvDdeConversation>();
    conversation->instance = id;
    conversation->socket = socket;
    conversation->server = true;
    conversation->topic = request.topic;
    std::lock_guard<std::mutex> guard(QvDdeLock());
    served.push_back(TServed{QvDdeAddConversation(conversation), conversation});
}

// Runs the callback on one execute and answers with its flags; FALSE when
// the client is gone.
bool Execute(DWORD id, TQvDdeInstance& instance, const TServed& conversation, TQvDdeMessage& request)
{
    HDDEDATA data;
    HSZ topic;
    {
        std::lock_guard<std::mutex> guard(QvDdeLock());
        // Takes the bytes out of the request; only its format and transaction number are used
        // after this.
        data = QvDdeAddData(id, std::move(request.data), request.format);
        topic = QvDdeAddString(instance, conversation.conversation->topic);
    }
    const HDDEDATA answer =
        instance.callback(XTYP_EXECUTE, request.format, conversation.handle, topic, NULL, data, 0, 0);
    {
        // The data handle is good only during the callback, and is freed here whatever the answer
        // was.
        std::lock_guard<std::mutex> guard(QvDdeLock());
        QvDdeFreeData(data);
        if (topic)
            QvDdeReleaseString(instance, topic);
    }
    TQvDdeMessage ack;
    ack.kind = EQvDdeMessage::Ack;
    // Echoed so that the client can tell which of its executes this answers.
    ack.transaction = request.transaction;
    // The callback returns its flags in the place of a handle, and only these two bits go back. An
    // answer of 0x8001, for example, is sent as 0x8000, DDE_FACK.
    ack.flags = WORD(reinterpret_cast<UINT_PTR>(answer) & (DDE_FACK | DDE_FBUSY));
    return QvDdeSend(conversation.conversation->socket, ack);
}

// The thread's loop. Each round copies the descriptors to watch under the lock, polls without it,
// then takes new sockets, first requests and executes in that order. Callbacks run on this thread,
// so a slow one holds up all other conversations of the instance.
void Serve(DWORD id, TQvDdeInstance* instance)
{
    // Sockets that were accepted but have not sent their Connect request yet. Polling them with
    // the rest keeps a silent client from blocking the thread.
    std::vector<int> pending;
    std::vector<TServed> served;
    for (;;) {
        std::vector<pollfd> watched;
        size_t listeners = 0;
        {
            std::lock_guard<std::mutex> guard(QvDdeLock());
            if (instance->stopping)
                break;
            // Closed here, where no poll is running on them. Closed elsewhere, their numbers could
            // be reused while this thread still watched them.
            for (int socket : instance->retired)
                ::close(socket);
            instance->retired.clear();
            // The order is fixed and relied on below: the wake descriptor at 0, then listeners,
            // pending sockets and conversations.
            watched.push_back(pollfd{instance->wake, POLLIN, 0});
            for (const TQvDdeListener& listener : instance->listeners)
                watched.push_back(pollfd{listener.socket, POLLIN, 0});
            // Remembered, because the listeners can change as soon as the lock is released and the
            // positions in watched must still be found.
            listeners = instance->listeners.size();
        }
        for (int socket : pending)
            watched.push_back(pollfd{socket, POLLIN, 0});
        for (const TServed& conversation : served)
            watched.push_back(pollfd{conversation.conversation->socket, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            break;

        // Reading sets the counter back to zero; otherwise each later poll would return at once.
        if (watched[0].revents) {
            uint64_t count;
            (void)!::read(instance->wake, &count, sizeof count);
        }
        // Accepted sockets wait for their request from the next round on.
        std::vector<int> stillPending;
        for (size_t i = 1; i <= listeners; ++i) {
            if (!(watched[i].revents & POLLIN))
                continue;
            const int socket = ::accept4(watched[i].fd, NULL, NULL, SOCK_CLOEXEC);
            if (socket >= 0)
                stillPending.push_back(socket);
        }
        // Runs on through both loops and must advance for idle sockets too. With 2 listeners, 1
        // pending socket and 3 conversations it starts at 3 for the pending one, and the
        // conversations use 4 to 6.
        size_t at = 1 + listeners;
        // Collected now and answered at the end of the round, since Connect appends to served,
        // whose entries must match watched until the loop over them is done.
        std::vector<std::pair<int, TQvDdeMessage>> requests;
        for (int socket : pending) {
            TQvDdeMessage request;
            if (!watched[at++].revents)
                stillPending.push_back(socket);
            else if (QvDdeReceive(socket, 0, &request) == 1 && request.kind == EQvDdeMessage::Connect)
                requests.emplace_back(socket, std::move(request));
            else
                ::close(socket);
        }
        std::vector<TServed> stillServed;
        for (const TServed& conversation : served) {
            const short events = watched[at++].revents;
            TQvDdeMessage request;
            bool keep = true;
            if (events) {
                const int got = QvDdeReceive(conversation.conversation->socket, 0, &request);
                // Nothing to read keeps the conversation. A closed or broken connection, a message
                // other than Execute, or an answer that cannot be delivered ends it.
                keep = got == 0 || (got == 1 && request.kind == EQvDdeMessage::Execute &&
                                    Execute(id, *instance, conversation, request));
            }
            if (keep) {
                stillServed.push_back(conversation);
            } else {
                std::lock_guard<std::mutex> guard(QvDdeLock());
                QvDdeRemoveConversation(conversation.handle);
            }
        }
        served.swap(stillServed);
        pending.swap(stillPending);
        for (auto& request : requests)
            Connect(id, *instance, request.first, request.second, served);
    }
    for (int socket : pending)
        ::close(socket);
    std::lock_guard<std::mutex> guard(QvDdeLock());
    // The shutdown makes the client see the end at once, even if the conversation object is still
    // held elsewhere.
    for (const TServed& conversation : served) {
        QvDdeRemoveConversation(conversation.handle);
        ::shutdown(conversation.conversation->socket, SHUT_RDWR);
    }
}

// A socket file named after the service, unique to this process and call.
std::string NewFileName(const std::string& service)
{
    // Atomic, so the number stays unique without a lock. For the prefix "printer#", process 41 and
    // the first call the name is "printer#41-1".
    static std::atomic<unsigned> counter{0};
    return QvDdeServicePrefix(service) + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// The caller holds QvDdeLock. A name already registered, in any case, counts as success and gets
// no second listener. The folder, the eventfd and the thread are made at the first registration
// and kept for the later ones.
HDDEDATA Register(DWORD id, TQvDdeInstance& instance, const std::string& service)
{
    for (const TQvDdeListener& listener : instance.listeners)
        if (SameName(listener.service, service))
            return reinterpret_cast<HDDEDATA>(UINT_PTR(TRUE));
    if (instance.folder < 0)
        instance.folder = QvDdeOpenFolder();
    if (instance.wake < 0)
        instance.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    TQvDdeListener listener;
    listener.service = service;
    listener.fileName = NewFileName(service);
    listener.socket = QvDdeNewSocket();
    // Clients find the file only once it listens: a file nobody listens at
    // is a server that ended.
    const std::string temporary = "." + listener.fileName;
    const bool listening = instance.folder >= 0 && instance.wake >= 0 && listener.socket >= 0 &&
                           QvDdeListen(listener.socket, instance.folder, temporary);
    if (!listening ||
        ::renameat(instance.folder, temporary.c_str(), instance.folder, listener.fileName.c_str()) != 0) {
        if (listening)
            ::unlinkat(instance.folder, temporary.c_str(), 0);
        if (listener.socket >= 0)
            ::close(listener.socket);
        instance.lastError = DMLERR_SYS_ERROR;
        return NULL;
    }
    // Added before the thread starts, so that its first round already watches it. The new thread
    // waits at the lock until DdeNameService returns.
    instance.listeners.push_back(listener);
    if (!instance.server.joinable())
        instance.server = std::thread(Serve, id, &instance);
    else
        Wake(instance);
    return reinterpret_cast<HDDEDATA>(UINT_PTR(TRUE));
}

// With the file gone, new clients no longer find the service. The socket is only set aside,
// because the thread may be polling it; the caller holds the lock and wakes the thread.
void Withdraw(TQvDdeInstance& instance, const TQvDdeListener& listener)
{
    ::unlinkat(instance.folder, listener.fileName.c_str(), 0);
    instance.retired.push_back(listener.socket);
}

} // namespace

extern "C" HDDEDATA WINAPI DdeNameService(DWORD idInst, HSZ service, HSZ reserved, UINT afCmd)
{
    std::lock_guard<std::mutex> guard(QvDdeLock());
    TQvDdeInstance* instance = QvDdeInstance(idInst);
    if (!instance)
        return NULL;
    if (instance->flags & APPCMD_CLIENTONLY) {
        instance->lastError = DMLERR_DLL_USAGE;
        return NULL;
    }
    // A null service is accepted only for DNS_UNREGISTER, where it means all services of the
    // instance.
    if (reserved || (afCmd != DNS_REGISTER && afCmd != DNS_UNREGISTER) ||
        ((afCmd == DNS_REGISTER || service) && !QvDdeStringKnown(service))) {
        instance->lastError = DMLERR_INVALIDPARAMETER;
        return NULL;
    }
    const std::string name = QvDdeText(service);
    if (afCmd == DNS_REGISTER)
        return Register(idInst, *instance, name);
    std::vector<TQvDdeListener> kept;
    for (const TQvDdeListener& listener : instance->listeners) {
        if (!service || SameName(listener.service, name))
            Withdraw(*instance, listener);
        else
            kept.push_back(listener);
    }
    instance->listeners.swap(kept);
    // Makes the thread drop the withdrawn sockets from its poll and close them. Conversations
    // already open go on.
    Wake(*instance);
    return reinterpret_cast<HDDEDATA>(UINT_PTR(TRUE));
}

// Call it without QvDdeLock held and not from the server thread, which cannot join itself. The
// thread needs the lock to see the flag, so the lock is released before the join; the descriptors
// are closed only after it, when nothing polls them any more.
void QvDdeStopServer(TQvDdeInstance& instance)
{
    {
        std::lock_guard<std::mutex> guard(QvDdeLock());
        instance.stopping = true;
        Wake(instance);
    }
    if (instance.server.joinable())
        instance.server.join();
    std::lock_guard<std::mutex> guard(QvDdeLock());
    for (const TQvDdeListener& listener : instance.listeners)
        Withdraw(instance, listener);
    instance.listeners.clear();
    for (int socket : instance.retired)
        ::close(socket);
    instance.retired.clear();
    if (instance.folder >= 0)
        ::close(instance.folder);
    if (instance.wake >= 0)
        ::close(instance.wake);
    // Marks them as closed, so that Wake does nothing from here on.
    instance.folder = instance.wake = -1;
}
