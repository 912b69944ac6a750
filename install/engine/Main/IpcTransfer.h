#pragma once
// The transfer that reports over the front-end channel, one message per
// operation. The channel is opened once, when the transfer is made: a front
// end that was not serving by then receives nothing of this transfer.
#include "Main/GuiEngineTransfer.h"
#include "Main/IpcEngine.h"

class IpcTransfer : public GuiEngineTransfer
{
public:
    IpcTransfer();

    void SetRange(int steps) override;
    void Step(int steps) override;
    void SetStatus(const CStdStr& text, int value) override;
    void ShowMessage(const CStdStr& title, const CStdStr& text) override;
    void Send(int kind, const CStdStr& text, int value) override;

private:
    // Nobody is told when the front end did not answer.
    IpcEngine m_channel;
};
