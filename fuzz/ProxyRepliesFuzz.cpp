// The proxy negotiation against a proxy whose replies are one stream of the
// input's bytes. The first byte picks the proxy (HTTP with Basic credentials
// or none, HTTP with NTLMv2, SOCKS4, SOCKS5 with and without user and
// password); the rest is what the proxy sends: HTTP heads read to their blank
// line, SOCKS replies by their sizes, until the tunnel stands or a reply is
// refused. Once it stands, the tunnel's bytes start right after the reply
// that accepted it: nothing of them was read.
#include <sys/socket.h>

#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "network/ProxyConnection.h"

namespace {

const char* const kProxies[] = {
    "http://proxy:3128",
    "http://jdoe:Secret@proxy:3128",
    "http://DOMAIN\\jdoe:Secret@proxy:3128#ntlm2",
    "socks4://u1@proxy:1080",
    "socks://proxy:1080",
    "socks://alice:secret@proxy:1080",
};
const size_t kProxyCount = sizeof kProxies / sizeof kProxies[0];
// The three HTTP proxies come first, then SOCKS4, then SOCKS5.
const size_t kSocks4 = 3;
// Every negotiation ends within this many replies: each moves it one step
// on (at most three for SOCKS5) or ends it.
const int kMaxReplies = 8;

// What the proxy sent that is still unread.
size_t Unread(SOCKET socket)
{
    size_t count = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv((int)socket, (void*)buffer, sizeof buffer, 0);
        if (got <= 0)
            return count;
        count += (size_t)got;
    }
}

// The bytes of the replies up to the one that accepted the tunnel, as the
// protocol delimits them; the SOCKS5 connect reply's size comes from the
// type of the address it carries.
bool EndsTheAcceptingReply(size_t proxy, const uint8_t* sent, size_t read)
{
    if (proxy < kSocks4)
        return read >= 4 && std::string((const char*)sent + read - 4, 4) == "\r\n\r\n";
    if (proxy == kSocks4)
        return read == 8;
    const size_t reply = read >= 2 && sent[1] == 2 ? 4 : 2;
    if (read < reply + 5)
        return false;
    switch (sent[reply + 3]) {
    case 1: return read == reply + 10;
    case 3: return read == reply + 7 + sent[reply + 4];
    case 4: return read == reply + 22;
    default: return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelTrace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t proxy = data[0] % kProxyCount;
    CProxyParameters parameters;
    parameters.SetFromString(kProxies[proxy]);
    CFuzzPeer peer(data + 1, size - 1);
    CProxyConnection connection;
    if (!connection.Start(peer.Local(), "10.1.2.3", "443", parameters))
        return 0;
    for (int reply = 0; connection.State != ProxyStatusConnected; ++reply) {
        QvFuzzExpect(reply < kMaxReplies, "a negotiation ends within a few replies");
        peer.Drain();
        CString error;
        if (!connection.ReadReply(peer.Local(), error))
            break;
    }
    if (connection.State == ProxyStatusConnected) {
        const size_t read = size - 1 - Unread(peer.Local());
        QvFuzzExpect(EndsTheAcceptingReply(proxy, data + 1, read), "the tunnel starts after the accepting reply");
    }
    return 0;
}
