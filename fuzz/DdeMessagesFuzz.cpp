// The packets of a DDE conversation as the platform reads them from whoever
// reaches the session's service folder. What the client and the server rely
// on: a packet is taken only as one whole message of a known kind, its names
// fit a string handle and its data a data handle, and a message taken is
// sent on as the very bytes it came as.
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/dde/internal/DdeWire.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TQvDdeMessage message;
    if (!QvDdeDecode(data, size, &message))
        return 0;
    QvFuzzExpect(message.topic.size() <= kQvDdeMaxName && message.service.size() <= kQvDdeMaxName,
                 "names fit a string handle");
    QvFuzzExpect(message.data.size() <= kQvDdeMaxData, "data fit a data handle");
    QvFuzzExpect(QvDdeEncode(message) == std::vector<BYTE>(data, data + size),
                 "a message taken is sent on as the same bytes");
    return 0;
}
