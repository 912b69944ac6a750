#pragma once
// The progress sink of an engine run: what the engine's flows and the
// components they run report, turned into whatever the front end listens
// to. This base is the transfer that sends nothing at all.
#include "base/StdStr.h"

class GuiEngineTransfer
{
public:
    virtual ~GuiEngineTransfer() = default;

    // The total number of steps of the run.
    virtual void SetRange(int /*steps*/) {}
    // The number of steps just completed.
    virtual void Step(int /*steps*/) {}
    virtual void SetStatus(const CStdStr& /*text*/, int /*value*/) {}
    virtual void ShowMessage(const CStdStr& /*title*/, const CStdStr& /*text*/) {}
    // A raw message of the channel's kinds (base/ChannelMessage.h).
    virtual void Send(int /*kind*/, const CStdStr& /*text*/, int /*value*/) {}
};
