// The proxy negotiation against a proxy whose replies are one stream of the
// input's bytes. The first byte picks the proxy (HTTP with Basic credentials
// or none, HTTP with NTLMv2, SOCKS4, SOCKS5 with and without user and
// password); the rest is what the proxy sends: HTTP heads read to their blank
// line, SOCKS replies by their sizes, until the tunnel stands or a reply is
// refused.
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
// Every negotiation ends within this many replies: each moves it one step
// on (at most three for SOCKS5) or ends it.
const int kMaxReplies = 8;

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
    CProxyParameters parameters;
    parameters.SetFromString(kProxies[data[0] % kProxyCount]);
    CFuzzPeer peer(data + 1, size - 1);
    CProxyConnection connection;
    if (!connection.Start(peer.Local(), "10.1.2.3", "443", parameters))
        return 0;
    for (int reply = 0; connection.State != ProxyStatusConnected; ++reply) {
        if (reply == kMaxReplies)
            __builtin_trap();
        peer.Drain();
        CString error;
        if (!connection.ReadReply(peer.Local(), error))
            break;
    }
    return 0;
}
