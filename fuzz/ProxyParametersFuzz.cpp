// A proxy string as a setting or a command line gives it, read into the proxy
// parameters and written back in each of its forms; parameters that are not
// set write nothing, and the empty text sets none.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "network/ProxyParameters.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    CProxyParameters parameters;
    parameters.SetFromString(text.c_str());
    parameters.IsSet();
    parameters.GetDescription();
    parameters.GetTypeText(TRUE);
    QvFuzzExpect(parameters.IsSet() || parameters.ToString(FALSE).IsEmpty(), "parameters not set write nothing");
    parameters.ToString(TRUE);
    parameters.SetFromString("");
    QvFuzzExpect(!parameters.IsSet(), "the empty text leaves no proxy set");
    return 0;
}
