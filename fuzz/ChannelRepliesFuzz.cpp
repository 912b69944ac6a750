// A reply of the workstation's client as it comes from a channel, read for
// both protocols' payload buffers: the length word never takes the reader
// past the bytes that came or the buffer; the texts, the command outcome
// and the mount list taken from the payload stay inside it.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "channels/ChannelFrame.h"
#include "channels/ChannelReplies.h"
#include "logging/LogLevel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > ChannelHeaderSize + QvChanPayloadSize)
        return 0;
    // The reply lands in a record of exactly the protocol's size, as a read does.
    for (DWORD capacity : {QorPrtPayloadSize, QvChanPayloadSize}) {
        if (size > ChannelHeaderSize + capacity)
            continue;
        std::vector<BYTE> record(data, data + size);
        TChannelHeader header;
        CString error;
        if (!CheckChannelReply(record.data(), DWORD(record.size()), capacity, header, error))
            continue;
        QvFuzzExpect(ChannelHeaderSize + header.Length <= size && header.Length <= capacity,
                     "an accepted length lies inside the reply and the buffer");
        const BYTE* payload = record.data() + ChannelHeaderSize;
        const CString text = GetChannelReplyText(payload, header.Length);
        QvFuzzExpect(DWORD(text.GetLength()) <= header.Length, "a reply text ends inside the payload");
        const TCommandOutcome outcome = ParseCommandOutcome(text);
        (void)outcome;
        UsbMountEntryArray mounts;
        ParseUsbMountList(text, mounts);
        QvFuzzExpect(mounts.GetSize() <= text.GetLength(), "each mount comes from a piece of the text");
    }
    return 0;
}
