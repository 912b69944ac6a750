// The body of Google's reply to a notification, as the send endpoint gives
// it: any bytes, read for the success and failure counts and the first
// result's error.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "web/GoogleApis.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelDebug);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body((const char*)data, size);
    int success = 0;
    int failure = 0;
    CString error;
    CGoogleApis::ParseReply(body, success, failure, error);
    QvFuzzExpect(error.GetLength() <= (int)size, "the error is a text of the reply");
    return 0;
}
