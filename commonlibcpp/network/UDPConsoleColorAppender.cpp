/*
 * Gives the UDP console colour: DoAppend formats an event, puts the level's escape code before it
 * and the reset code behind it, and passes the whole to the inherited Write. Parameter names go to
 * the base class first, and those it does not answer are looked at here. The inherited Open calls
 * OnOpen, which can clear the screens before the header goes out.
 */
#include "network/UDPConsoleColorAppender.h"

#include "logging/AppenderRegistrar.h"
#include "logging/LoggerUtility.h"

// Kept by the linker as the plain console's registrar is.
extern "C" const CAppenderRegistrar QvUDPConsoleColorAppenderClass{"UDPConsoleColorAppender",
                                                                  CreateAppenderOf<CUDPConsoleColorAppender>};

// Bold blue, cyan, white, yellow, red, magenta and green, in the order ColourOf indexes them.
CUDPConsoleColorAppender::CUDPConsoleColorAppender(LPCTSTR name, int threshold)
    : CUDPConsoleAppender(name, threshold),
      m_colours{"\x1b[01;34m", "\x1b[01;36m", "\x1b[01;37m", "\x1b[01;33m",
                "\x1b[01;31m", "\x1b[01;35m", "\x1b[01;32m"},
      m_reset("\x1b[0m")
{
}

LPCTSTR CUDPConsoleColorAppender::GetClassName() const
{
    return "UDPConsoleColorAppender";
}

CString CUDPConsoleColorAppender::GetParamsText() const
{
    CString text;
    text.Format("%s, ClearScreen:%s, ", (LPCTSTR)CUDPConsoleAppender::GetParamsText(),
                CLoggerUtility::BoolToText(m_clearScreen));
    return text;
}

BOOL CUDPConsoleColorAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CUDPConsoleAppender::SetParam(name, value))
        return TRUE;
    if (CString(name).CompareNoCase("ClearScreen") == 0) {
        m_clearScreen = CLoggerUtility::TextToBool(value);
        return TRUE;
    }
    return FALSE;
}

CString CUDPConsoleColorAppender::GetParam(LPCTSTR name) const
{
    CString value = CUDPConsoleAppender::GetParam(name);
    if (!value.IsEmpty())
        return value;
    if (CString(name).CompareNoCase("ClearScreen") == 0)
        value = CLoggerUtility::BoolToText(m_clearScreen);
    return value;
}

const CString& CUDPConsoleColorAppender::ColourOf(int level) const
{
    switch (level) {
    case LogLevelTrace: return m_colours[0];
    case LogLevelDebug: return m_colours[1];
    case LogLevelInfo: return m_colours[2];
    case LogLevelWarn: return m_colours[3];
    case LogLevelError: return m_colours[4];
    case LogLevelFatal: return m_colours[5];
    case LogLevelForce: return m_colours[6];
    // A level without a colour of its own is shown in the terminal's normal style.
    default: return m_reset;
    }
}

BOOL CUDPConsoleColorAppender::DoAppend(const CLoggingEvent& event)
{
    if (!IsStarted())
        return FALSE;
    // UDPSend locks this same object again below Write, so the lock must let its own thread enter
    // twice.
    CGuard guard(*this);
    CString text;
    if (!FormatEvent(event, text))
        return FALSE;
    Write(ColourOf(event.m_level) + text + m_reset, &event);
    return TRUE;
}

BOOL CUDPConsoleColorAppender::OnOpen()
{
    // The literal is split because the compiler would otherwise take the 4 as a further digit of
    // the hexadecimal escape.
    if (m_clearScreen)
        UDPSend("\x1b" "4");
    return TRUE;
}
