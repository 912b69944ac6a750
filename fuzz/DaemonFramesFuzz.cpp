// The daemon's frame socket on one stream of a client's bytes, read as its
// server loop reads it: a frame at a time, each handed out in place in pieces
// of at most one request buffer, until the client closes or a receive fails,
// which ends the connection. The client counts as gone only once the stream
// has ended: anything else is a failure with its own text.
#include <cstring>

#include "FuzzSupport.h"
#include "daemon/SockQuorvaneLightServer.h"
#include "logging/LogLevel.h"

namespace {

// One connection object serves every input, as its buffers are large: each
// input comes over a socket of its own, read from a fresh receive state.
class CFuzzConnection : public CSockQuorvaneLight
{
public:
    void Take(SOCKET socket)
    {
        m_socket = socket;
        m_connected = TRUE;
        InitRecvFrame();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelTrace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BYTE request[CSockQuorvaneLightServer::RequestBufferSize];
    CFuzzPeer peer(data, size);
    static CFuzzConnection connection;
    connection.Take(peer.TakeLocal());
    for (;;) {
        BOOL closed = FALSE;
        if (!connection.IsFrameReady() && !connection.PumpReceive(1, 0, closed))
            break;
        if (closed) {
            QvFuzzExpect(QvFuzzStreamEnded(connection.GetSocket()),
                         "closed only once the client has ended the stream");
            break;
        }
        if (!connection.IsFrameReady())
            continue;
        int command = PrintSvcNoCommand;
        const BYTE* piece = nullptr;
        const DWORD count = connection.RecvFrameInPlace(command, piece, sizeof request);
        // What a command does with its data starts with reading all of it.
        if (count != 0)
            std::memcpy(request, piece, count);
    }
    connection.Close();
    return 0;
}
