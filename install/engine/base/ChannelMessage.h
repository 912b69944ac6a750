#pragma once
// The one message slot of the channel to a setup front end: the whole shared
// section, little-endian, read as these bytes by front ends outside the
// system too.
#include <cstddef>
#include <cstdint>

struct ChannelMessage {
    int32_t kind;
    // Zero-terminated, in the ANSI code page.
    char text[512];
    int32_t value;
};

static_assert(sizeof(ChannelMessage) == 520);
static_assert(offsetof(ChannelMessage, kind) == 0);
static_assert(offsetof(ChannelMessage, text) == 4);
static_assert(offsetof(ChannelMessage, value) == 516);

// The longest text the slot carries with its terminator.
inline constexpr size_t kChannelTextLimit = sizeof(ChannelMessage::text) - 1;
