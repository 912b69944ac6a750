#pragma once
// A console appender that stands for a slow output device: each event holds
// the appender's lock for the time-out, half of it before the output and half
// after, so loggers on other threads wait for it too.
#include "logging/ConsoleAppender.h"

class CSlowResAppender : public CConsoleAppender
{
public:
    CSlowResAppender(LPCTSTR name, int threshold);

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // TimeOut: signed decimal milliseconds.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    // TRUE when started, also when the event gave no text.
    BOOL DoAppend(const CLoggingEvent& event) override;

protected:
    // One of the two halves of the device's delay, spent with the lock held.
    virtual void Wait(DWORD milliseconds);

private:
    int m_timeOut = 100;
};
