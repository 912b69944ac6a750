// The HTTP client's reply head as WinINet hands it over: NUL-terminated
// strings within a byte count, parsed into the status line and the header
// array, the status code read, and a second parse appended.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "web/HTTPEx.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelDebug);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw((const char*)data, size);
    CHTTPEx::CHTTPHeaders headers;
    headers.Parse(raw.data(), (DWORD)raw.size());
    headers.GetStatusCode();
    const int count = headers.Headers.GetSize();
    headers.Parse(raw.data(), (DWORD)raw.size());
    QvFuzzExpect(headers.Headers.GetSize() == 2 * count, "a second parse appends the same headers");
    return 0;
}
