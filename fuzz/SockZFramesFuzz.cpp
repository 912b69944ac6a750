// The framed remote-operations protocol's receive state machine on one stream
// of a peer's bytes. The input's first byte picks the protocol version (its
// low bit: 1 or 2), the rest is the stream; frames may be compressed and
// enciphered under the built-in key. Every ready frame is taken in pieces of
// the sizes callers ask for; after a failure the reader goes on until the
// stream ends or the connection is dropped as broken. A failure leaves the
// receive waiting for a header, and the peer counts as gone only once the
// stream has ended.
#include <memory>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "network/SockZ.h"

namespace {

// Small, so that inputs of a few kilobytes reach every limit of a frame.
const DWORD kMaxFrameSize = 4096;
const DWORD kTakes[] = {511, 1, 4096, 100};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelTrace);
    CSockZ::SetMaxFrameSize(kMaxFrameSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each connection makes its buffers and reads its key once, so one of
    // each version serves every input.
    static CSockZ version1(1);
    static CSockZ version2(2);
    static std::unique_ptr<BYTE[]> buffer(new BYTE[kMaxFrameSize]);
    if (size == 0)
        return 0;
    CSockZ& sockz = (data[0] & 1) ? version1 : version2;
    CFuzzPeer peer(data + 1, size - 1);
    sockz.InitRecvFrame();
    if (!sockz.Attach(peer.Local()))
        return 0;
    peer.TakeLocal();
    size_t frames = 0;
    while (sockz.HasSocket()) {
        BOOL closed = FALSE;
        if (!sockz.PumpReceive(1, 0, closed))
            QvFuzzExpect(sockz.GetFrameStatus() == SockZFrameHeaderStatus,
                         "after a failure the receive starts again from a header");
        if (closed) {
            QvFuzzExpect(QvFuzzStreamEnded(sockz.GetSocket()),
                         "closed only once the peer has ended the stream");
            break;
        }
        if (!sockz.IsFrameReady())
            continue;
        const DWORD take = kTakes[frames++ % (sizeof kTakes / sizeof kTakes[0])];
        int command = SockzCmdNoCommand;
        while (sockz.IsFrameReady() && sockz.RecvFrame(command, buffer.get(), take) != 0) {
        }
    }
    sockz.Close();
    return 0;
}
