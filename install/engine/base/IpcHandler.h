#pragma once
// One side of the one-slot channel between a setup front end and the install
// engine, in named objects of the Windows session: the front end opens it as
// the server and handles each message on a listener thread of its own; the
// engine opens it as a client and sends its messages one at a time. The
// objects are their creator's account's alone, so a name another account
// holds makes Open fail rather than join that account's objects.
#include <atomic>

#include "base/ChannelMessage.h"
#include "platform/win32/Types.h"

class IpcHandler
{
public:
    IpcHandler() = default;
    // Closes what is still open. A server's subclass closes in its own
    // destructor, as its Handle must not run once the subclass is gone.
    virtual ~IpcHandler();
    IpcHandler(const IpcHandler&) = delete;
    IpcHandler& operator=(const IpcHandler&) = delete;

    // A server fails when the session's section exists already (another
    // server runs) or its listener cannot start; a client fails when no
    // server has made the section.
    bool Open(bool client);
    // True only when the message was written and the receiver answered
    // within the time; a receiver that does not answer costs about 500 ms.
    bool Send(int kind, const char* text, int value);
    void Close();

protected:
    // Puts one message into the slot.
    virtual bool Write(ChannelMessage& slot, int kind, const char* text, int value) = 0;
    // One received message, a copy the next sender cannot reach.
    virtual bool Handle(const ChannelMessage& message) = 0;

private:
    static DWORD WINAPI Listen(LPVOID handler);
    void Discard();

    ChannelMessage* m_view = nullptr;
    HANDLE m_request = NULL;
    HANDLE m_done = NULL;
    HANDLE m_sendLock = NULL;
    HANDLE m_mapping = NULL;
    HANDLE m_listener = NULL;
    std::atomic<bool> m_running{false};
};
