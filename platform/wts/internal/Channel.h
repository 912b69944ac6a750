#pragma once
// Virtual channels as message-preserving Unix sockets (SOCK_SEQPACKET): the
// workstation's peer listens on <machine>/wts/channels/<session>/<name>, each
// folder private to the machine's owner (0700), and each open of the server's
// side is one connection. Both ends are the same kind of handle.
#include <string>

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

    BOOL ReadMessage(DWORD milliseconds, void* buffer, DWORD size, DWORD* read);
    BOOL WriteMessage(const void* data, DWORD size, DWORD* written);
    // Drops the messages that have come and were not read.
    BOOL PurgeInput();

private:
    int m_socket;
    DWORD m_latency;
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
