#pragma once
// The one message slot of the channel to a setup front end: the whole shared
// section, little-endian, read as these bytes by front ends outside the
// system too.
#include <cstddef>
#include <cstdint>

// What a message's kind tells the receiver.
enum ChannelKind : int32_t {
    // The run has the value's number of steps in all.
    ChannelRange = 0,
    // The value's number of steps is done.
    ChannelStep = 1,
    // A status text to show.
    ChannelStatus = 2,
    // The title, a line feed and the message for the user; value -1.
    ChannelUserMessage = 3,
    // A command line the front end starts when it ends; it is only handed
    // on, and the front end checks it before it starts anything.
    ChannelExitCommand = 4,
};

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
