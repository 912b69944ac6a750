// The user agent's job header as any writer may send it. What callers rely
// on: a header decodes only when whole, every text it gives ends inside its
// field, and a decoded header encodes back to the bytes it came from.
#include <algorithm>
#include <cstring>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "usrheader/UsrHeaderInfos.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CUsrHeaderReader reader;
    size_t taken = 0;
    // The first byte sets the size of the pieces, as a stream may cut them.
    size_t piece = size > 0 ? data[0] % 64 + 1 : 1;
    while (taken < size) {
        size_t n = reader.Append(data + taken, std::min(piece, size - taken));
        if (n == 0)
            break;
        taken += n;
    }
    QvFuzzExpect(taken == std::min(size, USR_HEADER_SIZE), "the reader takes the header's bytes and no more");
    UsrHeaderInfos header;
    if (!reader.Decode(&header))
        return 0;
    QvFuzzExpect(size >= USR_HEADER_SIZE, "only a whole header decodes");
    QvFuzzExpect(strnlen(header.DocName, sizeof(header.DocName)) < sizeof(header.DocName)
                     && strnlen(header.UserName, sizeof(header.UserName)) < sizeof(header.UserName)
                     && strnlen(header.PrinterName, sizeof(header.PrinterName)) < sizeof(header.PrinterName)
                     && strnlen(header.RemoteHost, sizeof(header.RemoteHost)) < sizeof(header.RemoteHost)
                     && strnlen(header.RemotePrinter, sizeof(header.RemotePrinter)) < sizeof(header.RemotePrinter),
                 "every text ends inside its field");
    BYTE again[USR_HEADER_SIZE];
    UsrEncodeHeader(header, again);
    QvFuzzExpect(std::memcmp(again, data, USR_HEADER_SIZE) == 0, "a decoded header encodes back to its bytes");
    return 0;
}
