#pragma once
// A UDP console appender that colours each line by its level with terminal
// escape codes, and can clear the console's screen when it opens.
#include "network/UDPConsoleAppender.h"

class CUDPConsoleColorAppender : public CUDPConsoleAppender
{
public:
    CUDPConsoleColorAppender(LPCTSTR name, int threshold);

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // ClearScreen besides the UDP console's parameters.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    // The level's colour code, the text and the reset code, sent as one text.
    BOOL DoAppend(const CLoggingEvent& event) override;

protected:
    // Sends ESC '4' to every host when ClearScreen is set.
    BOOL OnOpen() override;

private:
    const CString& ColourOf(int level) const;

    // Trace, Debug, Info, Warn, Error, Fatal and Force, in this order.
    CString m_colours[7];
    CString m_reset;
    BOOL m_clearScreen = FALSE;
};
