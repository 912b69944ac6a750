#pragma once
// The engine's side of the front-end channel: a client that writes each
// message whole into the slot and handles nothing.
#include "base/IpcHandler.h"

class IpcEngine : public IpcHandler
{
public:
    ~IpcEngine() override { Close(); }

protected:
    // A text longer than the slot's is cut to fit with its terminator, in
    // the UTF-8 code page before the character that would be split.
    bool Write(ChannelMessage& slot, int kind, const char* text, int value) override;
    bool Handle(const ChannelMessage& message) override;
};
