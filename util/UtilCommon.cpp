/*
 * Gives command handlers their common frame, option parsing, console input and logging. A handler
 * declares its options, then BeginCommand prints the usage or parses, and only after a successful
 * parse do the option readers have values to return. The run options feed state shared by the
 * whole program: the verbose option raises the logger's level, the log file option restarts the
 * file appender, and the pause flag is read once the command has ended.
 */
#include "UtilCommon.h"

#include <cstdio>

#include "foundation/DateTime.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "foundation/ValueEncryption.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/Conio.h"
#include "platform/win32/Time.h"

CIndWtsCtxApiQuorvane* UtilSessionApi = NULL;
DWORD PauseOnErrorFlag = 0;
CString ApnsClientCertificateFile;

CLogger& UtilLog()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUtil");
    return logger;
}

TFileHandle OpenFile(LPCTSTR path, DWORD access, DWORD share, DWORD disposition)
{
    HANDLE handle = CreateFileA(path, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, which is not null; turned into NULL it
    // makes the owner test as empty and keeps the closer from running on it.
    return TFileHandle(handle == INVALID_HANDLE_VALUE ? NULL : handle);
}

namespace {

void LogCommandUsage(const CCommandLineParser& parser, const CCommand& command)
{
    // A logger set below the info level would drop the text, so the usage is not even built.
    if (UtilLog().GetPriority() < LogLevelInfo)
        return;
    CString header;
    header.Format("%s %s %s", GetProgramName(), command.name, command.syntax);
    UtilLog().Log(LogLevelInfo, parser.PrintUsage(header));
}

BOOL IsHelpSwitch(LPCTSTR argument)
{
    const CString text(argument);
    return text.CompareNoCase("-?") == 0 || text.CompareNoCase("-h") == 0 || text.CompareNoCase("-help") == 0;
}

} // namespace

BOOL BeginCommand(CCommandLineParser& parser, int count, LPCTSTR* arguments, const CCommand& command, int& result)
{
    // A help switch counts only as the sole argument; "-h" beside others goes to the parser. No
    // arguments at all is an error only if the parser finds one, and only for a command without
    // parameters.
    if ((count == 1 && IsHelpSwitch(arguments[0])) || (count == 0 && parser.GetParameterCount() > 0)) {
        LogCommandUsage(parser, command);
        result = 0;
        return FALSE;
    }
    if (!parser.Parse(count, arguments)) {
        QV_LOG(UtilLog(), LogLevelInfo, "Error: %s\n", (LPCTSTR)parser.GetLastErrorText());
        QV_LOG(UtilLog(), LogLevelInfo, "%s %s %s", GetProgramName(), command.name, command.syntax);
        result = 1;
        return FALSE;
    }
    // The index is negative for a parser that never declared the option, so it is checked before
    // it is used.
    const int verbose = parser.FindOption("verbose");
    if (verbose >= 0 && parser.GetOption(verbose).m_set)
        UtilLog().SetPriority(LogLevelDebug);
    return TRUE;
}

void AddVerboseOption(CCommandLineParser& parser)
{
    parser.AddOption("verbose", "Enable verbose mode (more trace)", FALSE, FALSE, "v", "vvv");
}

void SplitHostPortArgument(LPCTSTR argument, LPCTSTR defaultPort, CString& host, CString& port)
{
    // The default goes in first and is replaced only when a second piece exists: "srv:9100" gives
    // "srv" and "9100", while "srv" alone keeps the default.
    port = defaultPort;
    CStringSplitter pieces(argument, ':');
    host = pieces.GetAt(0);
    if (pieces.GetSize() >= 2)
        port = pieces.GetAt(1);
}

CString GetDecryptedValue(const CString& value)
{
    // A value that does not decipher is shown as stored: it was never ours.
    CString plain = value;
    DecryptValue(value, plain);
    return plain;
}

CAppenderSkeleton* FindFileAppender()
{
    CLogFactory& factory = CLogFactory::Get();
    for (int i = 0; i < factory.GetAppenderCount(); ++i) {
        CAppenderSkeleton& appender = factory.GetAppenderAt(i);
        if (CString(appender.GetClassName()).CompareNoCase("FileAppender") == 0)
            return &appender;
    }
    return NULL;
}

BOOL PauseOnFailure(int result)
{
    if (result == 0 || !PauseOnErrorFlag)
        return FALSE;
    UtilLog().Info("An error occured, waiting for hitting a key...");
    _getch();
    return TRUE;
}

int ReadKey()
{
    // _getch blocks until a key comes, so _kbhit is asked first and polling loops never stall
    // here.
    return _kbhit() ? _getch() : 0;
}

void ShowWaitingLines()
{
    std::fflush(stdout);
}

BOOL IsOptionSet(const CCommandLineParser& parser, LPCTSTR name)
{
    // The index from FindOption is used unchecked, so the name must be one the parser declared.
    return parser.GetOption(parser.FindOption(name)).m_set;
}

BOOL ParseCount(const CString& text, DWORD limit, DWORD& value)
{
    if (text.IsEmpty())
        return FALSE;
    unsigned long long number = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return FALSE;
        number = number * 10 + (unsigned)(text[i] - '0');
        // Checked after each digit, so the 64-bit number cannot wrap however long the text is.
        // With limit 65535, "70000" passes at 7000 and fails at 70000; value is then left
        // untouched.
        if (number > limit)
            return FALSE;
    }
    value = (DWORD)number;
    return TRUE;
}

DWORD GetNumberOption(const CCommandLineParser& parser, LPCTSTR name, DWORD defaultValue)
{
    if (!IsOptionSet(parser, name))
        return defaultValue;
    DWORD value = 0;
    return ParseCount(parser.GetOptionValue(name), 0xFFFFFFFF, value) ? value : 0;
}

CString FormatEndTime(DWORD seconds)
{
    const CDateTime now(-1);
    CDateTime end(now);
    end.SetFromSeconds(now.GetTotalSeconds() + seconds);
    return end.Format(0);
}

void WaitSecondsForEscape(LPCTSTR what, DWORD seconds)
{
    if (seconds == 0)
        return;
    QV_LOG(UtilLog(), LogLevelInfo, "Waiting for %u seconds before %s (till %s), hit ESC key for exiting loop...",
           (unsigned)seconds, what, (LPCTSTR)FormatEndTime(seconds));
    ShowWaitingLines();
    // Keys are polled once before each one-second sleep, so Escape may take up to a second to be
    // noticed. For 3 seconds there are three polls and three sleeps.
    for (DWORD step = 0; step < seconds; ++step) {
        if (ReadKey() == kEscapeKey)
            return;
        Sleep(1000);
    }
}

void AddRunOptions(CCommandLineParser& parser)
{
    parser.AddOption("logfile", "Log file name", TRUE, FALSE);
    parser.AddOption("logappend", "Append to log file", FALSE, FALSE);
    parser.AddOption("pauseonerror", "Pause at the end of the command if an error occured", FALSE, FALSE);
    AddVerboseOption(parser);
}

void ApplyRunOptions(const CCommandLineParser& parser)
{
    // The append option matters only together with a log file; given alone it changes nothing.
    if (IsOptionSet(parser, "logfile"))
        OpenLogFile(parser.GetOptionValue("logfile"), IsOptionSet(parser, "logappend"));
    if (IsOptionSet(parser, "pauseonerror"))
        PauseOnErrorFlag = 1;
}

void OpenLogFile(const CString& name, BOOL append)
{
    CAppenderSkeleton* appender = FindFileAppender();
    if (!appender)
        return;
    const CString path = ExpandEnvironmentVars(name);
    // Parameters are set before Start, which is the step that reports whether the file could be
    // opened.
    appender->SetParam("File", path);
    if (append)
        appender->SetParam("Append", "true");
    QV_LOG(UtilLog(), LogLevelInfo, "Messages will also be logged in '%s'", (LPCTSTR)path);
    CString errorText;
    if (!appender->Start(errorText))
        QV_LOG(UtilLog(), LogLevelError, "Unable to open log file (%s)", (LPCTSTR)errorText);
}

BOOL ReadSecretText(LPCTSTR prompt, CString& text)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    text.Empty();
    int key;
    while ((key = _getch()) != '\r' && key != '\n' && key != EOF && key != 3) {
        // Backspace arrives as 8 or 127 and removes the last character: "a", "b", 8, "c" yields
        // "ac". On an empty text it does nothing.
        if (key == 8 || key == 127)
            text = text.Left(text.GetLength() > 0 ? text.GetLength() - 1 : 0);
        else
            text += (TCHAR)key;
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
    // Ctrl+C arrives as the character 3; the part already typed is discarded, so a cancelled entry
    // never leaves a partial secret with the caller.
    if (key == 3) {
        text.Empty();
        return FALSE;
    }
    // What came before the end of a piped input is still the whole secret.
    return key != EOF || !text.IsEmpty();
}
