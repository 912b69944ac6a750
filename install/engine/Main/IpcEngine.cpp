#include "IpcEngine.h"

#include <cstring>

#include "platform/win32/CodePage.h"

namespace {

size_t FittingLength(const char* text)
{
    size_t length = std::strlen(text);
    if (length <= kChannelTextLimit)
        return length;
    length = kChannelTextLimit;
    if (GetACP() == CP_UTF8) {
        // Back to the start of the character the limit would split.
        size_t lead = length;
        while (lead > 0 && ((unsigned char)text[lead] & 0xC0) == 0x80)
            --lead;
        length = lead;
    }
    return length;
}

} // namespace

bool IpcEngine::Write(ChannelMessage& slot, int kind, const char* text, int value)
{
    // Built whole and copied at once, so no byte of an earlier, longer
    // message stays behind the terminator.
    ChannelMessage message = {};
    message.kind = kind;
    std::memcpy(message.text, text, FittingLength(text));
    message.value = value;
    std::memcpy(&slot, &message, sizeof message);
    return true;
}

bool IpcEngine::Handle(const ChannelMessage&)
{
    return false;
}
