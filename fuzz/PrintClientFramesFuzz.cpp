// The print protocol client against a peer whose replies are one stream of
// the input's bytes: requests of each kind in turn, each taking the next
// frame that arrives as its reply (texts, printers lists, acknowledgements,
// file chunks, JSON replies), until the stream ends. A refused frame fails
// its request and the next request reads on, as callers do.
#include <memory>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/registry/WinReg.h"
#include "printconfig/PrintSvcClient.h"

namespace {

void Request(CPrintSvcClient& client, size_t turn, BYTE* buffer)
{
    CString text, other, third;
    DWORD number = 0;
    switch (turn % 9) {
    case 0:
        client.GetVersion(text, other, third, number);
        break;
    case 1: {
        TPrinterArray printers;
        client.GetPrintersList(printers);
        break;
    }
    case 2:
        client.CloseRemoteFile();
        break;
    case 3: {
        DWORD count = 4096;
        client.ReadRemoteFile(buffer, count);
        break;
    }
    case 4:
        client.GetUserName(text);
        break;
    case 5: {
        int id = 0;
        CStringArray texts;
        client.RegisterUser("S-1-5-21-1", "user", "device", "text", 1033, id, text, texts);
        break;
    }
    case 6:
        client.ZOdozeVIdent("id", "127.0.0.1", "4558", text);
        break;
    case 7:
        client.GetRegistryDword(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane", "Value", KEY_READ, number);
        break;
    default:
        client.GetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane", "Value", KEY_READ, text);
        break;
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
    // One client serves every input, as its buffers are large: each input
    // comes over a socket of its own, read from a fresh receive state.
    static CPrintSvcClient client;
    static std::unique_ptr<BYTE[]> buffer(new BYTE[PRINT_FRAME_MAX_DATA]);
    CFuzzPeer peer(data, size);
    if (!client.Attach(peer.Local()))
        return 0;
    peer.TakeLocal();
    client.InitRecvFrame();
    client.SetReplyTimeout(5);
    for (size_t turn = 0; !QvFuzzStreamEnded(client.GetSocket()); ++turn) {
        peer.Drain();
        Request(client, turn, buffer.get());
    }
    client.Close();
    return 0;
}
