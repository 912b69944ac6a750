/*
 * Passes each progress call on as one channel message, its kind telling what was reported.
 */
#include "IpcTransfer.h"

IpcTransfer::IpcTransfer()
{
    m_channel.Open(true);
}

void IpcTransfer::SetRange(int steps)
{
    m_channel.Send(ChannelRange, "", steps);
}

void IpcTransfer::Step(int steps)
{
    m_channel.Send(ChannelStep, "", steps);
}

void IpcTransfer::SetStatus(const CStdStr& text, int value)
{
    m_channel.Send(ChannelStatus, text.c_str(), value);
}

void IpcTransfer::ShowMessage(const CStdStr& title, const CStdStr& text)
{
    // A message has a single text, so title and body share it, parted by a line feed.
    m_channel.Send(ChannelUserMessage, (title + '\n' + text).c_str(), -1);
}

void IpcTransfer::Send(int kind, const CStdStr& text, int value)
{
    m_channel.Send(kind, text.c_str(), value);
}
