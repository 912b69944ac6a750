#pragma once
// Virtual channels as message-preserving Unix sockets (SOCK_SEQPACKET): the
// workstation's peer listens on <machine>/wts/channels/<session>/<name>, each
// folder private to the machine's owner (0700), and each open of the server's
// side is one connection. Both ends are the same kind of handle.
#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

class QvChannelEndpoint : public QvHandleObject
{
public:
    // Takes the socket. Every message the endpoint reads or writes waits
    // latency milliseconds first, as a slow link would.
    QvChannelEndpoint(int socket, DWORD latency);
    ~QvChannelEndpoint() override;

    BOOL Close() override;
    // ReadFile and WriteFile: one message each, waiting as long as it takes.
    BOOL Read(LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) override;
    BOOL Write(LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) override;

    // One receive per message: a message longer than size stays in the
    // endpoint for the next read.
    BOOL ReadMessage(DWORD milliseconds, void* buffer, DWORD size, DWORD* read);
    BOOL WriteMessage(const void* data, DWORD size, DWORD* written);
    // Drops the messages that have come and were not read.
    BOOL PurgeInput();

private:
    // The message an earlier read found too long, when there is one and it
    // fits now (read not 0); FALSE with ERROR_INSUFFICIENT_BUFFER when it
    // still does not fit.
    BOOL GivePending(void* buffer, DWORD size, DWORD* read);
    // The next message's whole length, -1 with errno (EAGAIN when none came
    // in time).
    ssize_t Receive(DWORD milliseconds, char* into, size_t capacity);
    // A blocking receive waits that long; the socket keeps the last wait set,
    // as the protocols read with the same time-out again and again.
    bool WaitAtMost(DWORD milliseconds);

    int m_socket;
    DWORD m_latency;
    std::atomic<DWORD> m_receiveWait{INFINITE};
    std::mutex m_pendingLock;
    std::vector<char> m_pending;
};

class QvChannelListener : public QvHandleObject
{
public:
    // Takes the socket and the lock that marks the channel as served.
    QvChannelListener(int socket, int lock, std::string path) : m_socket(socket), m_lock(lock), m_path(std::move(path)) {}
    ~QvChannelListener() override;

    BOOL Close() override;
    // A new endpoint handle, or null with WAIT_TIMEOUT.
    HANDLE Accept(DWORD milliseconds);

private:
    int m_socket;
    int m_lock;
    std::string m_path;
};

// A socket connected to the peer that serves the channel; -1 with
// ERROR_FILE_NOT_FOUND when none does.
int QvConnectChannel(DWORD sessionId, const std::string& name);
// A listening socket for the channel, the lock held while it serves and its
// path; -1 with the last error.
int QvListenChannel(DWORD sessionId, const std::string& name, int* lock, std::string* path);
