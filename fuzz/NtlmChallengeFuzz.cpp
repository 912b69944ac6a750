// The NTLM challenge reader on the value of a proxy's Proxy-Authenticate
// header after "NTLM ", then the authenticate message made from it. The
// input's first byte says how the rest arrives: as the header text itself
// (odd), or as the challenge's bytes that the proxy sends in Base64 (even),
// so that the message's own fields are reached as often as the text's.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/Base64.h"
#include "logging/LogLevel.h"
#include "network/NtlmAuthentication.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text;
    if (data[0] & 1) {
        text.assign((const char*)data + 1, size - 1);
    } else {
        text.resize(4 * (size / 3 + 1) + 1);
        text.resize((size_t)Base64Encode(data + 1, (int)(size - 1), text.data()));
    }
    std::vector<BYTE> ntlmv2;
    std::vector<BYTE> lmv2;
    CString error;
    if (ParseNtlmReply(ntlmv2, lmv2, text.c_str(), "jdoe", "DOMAIN", "Secret", error)) {
        CString message;
        MakeNtlmRequest3(message, ntlmv2, lmv2, "jdoe", "DOMAIN", "WORKSTATION");
    }
    return 0;
}
