#pragma once
// What the fuzz targets share: a machine folder of the run's own under TMPDIR,
// removed when the run ends; logging that formats every line a target's code
// makes but writes none; and a peer that sends one input through a connected
// socket pair, as the bytes of a peer reach the code.
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

// Once, from LLVMFuzzerInitialize: the machine folder and the Windows
// environment that follows it, Winsock, and every logger at the priority.
void QvFuzzStart(int logPriority);

// Nothing more will come on the socket: the peer has ended the stream and
// all of it has been read.
bool QvFuzzStreamEnded(SOCKET socket);
// A finding when the code broke a promise its callers rely on, though no
// sanitizer saw a fault: the text says which.
void QvFuzzExpect(bool kept, const char* promise);

// A stream socket pair whose peer end sends the input and then ends the
// stream, and takes in whatever the code sends so that the code never waits
// on a full socket.
class CFuzzPeer
{
public:
    CFuzzPeer(const uint8_t* data, size_t size);
    ~CFuzzPeer();
    CFuzzPeer(const CFuzzPeer&) = delete;
    CFuzzPeer& operator=(const CFuzzPeer&) = delete;

    // The code's end, which the taker closes from then on; the pair closes it
    // otherwise.
    SOCKET TakeLocal();
    SOCKET Local() const { return m_local; }
    // Drops what the code has sent so far.
    void Drain();

private:
    int m_peer = -1;
    SOCKET m_local = INVALID_SOCKET;
    bool m_ownsLocal = true;
    // Sends what did not fit the socket at once, as the code reads.
    std::thread m_sender;
};
