#pragma once
// What the administration utility's commands share: the entry of the command
// table, the frame every handler follows around its command-line parser, the
// utility's logger and the program-wide objects of one run.
#include <memory>

#include "channels/IndWtsCtxApiQuorvane.h"
#include "cmdline/CommandLineParser.h"
#include "logging/AppenderSkeleton.h"
#include "logging/Logger.h"
#include "platform/mfc/String.h"
#include "platform/win32/File.h"
#include "platform/win32/Types.h"

struct CCommand;

// A command's work: the arguments after the command name and the command's
// own entry; 0 for success, else the failure's exit code.
typedef int (*TCommandHandler)(int count, LPCTSTR* arguments, const CCommand& command);

// One entry of the command table; a group header has a title in help and no
// name, syntax or handler. A help beginning with "#" marks a hidden command.
struct CCommand {
    LPCTSTR name;
    LPCTSTR syntax;
    LPCTSTR help;
    TCommandHandler handler;
};

struct THandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// An open file, closed with its owner; empty when the file did not open.
using TFileHandle = std::unique_ptr<void, THandleCloser>;

// CreateFileA with no security attributes, normal attributes and no template;
// an empty handle (the error in GetLastError) when it fails.
TFileHandle OpenFile(LPCTSTR path, DWORD access, DWORD share, DWORD disposition);

// The category "qorlog.Quorvane.QuorvaneUtil": every text the user sees.
CLogger& UtilLog();

// The session and channel interface of the run (the channel "QORPRT"); set
// while a command runs.
extern CIndWtsCtxApiQuorvane* UtilSessionApi;
// The version of the product the utility belongs to, as its banner shows it.
extern const TCHAR UtilCoreVersion[];
// Set by a command's option pauseonerror: a failure then waits for a key.
extern DWORD PauseOnErrorFlag;
// The push gateway's client certificate file, from its setting.
extern CString ApnsClientCertificateFile;

// The handler frame's first steps: the usage for a help switch (or for no
// argument when the command has parameters), the parse with its error text,
// and the option verbose. FALSE when the handler is to end at once with
// result; TRUE when its own work follows.
BOOL BeginCommand(CCommandLineParser& parser, int count, LPCTSTR* arguments, const CCommand& command, int& result);
// Declares the option verbose as most commands have it.
void AddVerboseOption(CCommandLineParser& parser);

// "Host[:port]": the host, and the port or the default one.
void SplitHostPortArgument(LPCTSTR argument, LPCTSTR defaultPort, CString& host, CString& port);
// The plain text of a setting value that may be stored enciphered.
CString GetDecryptedValue(const CString& value);
// The logging factory's first appender of class "FileAppender"; none when
// there is none.
CAppenderSkeleton* FindFileAppender();

// The end of a failed run with PauseOnErrorFlag set waits for a key; TRUE
// when it waited.
BOOL PauseOnFailure(int result);
// The Escape key as ReadKey and _getch give it.
const int kEscapeKey = 27;
// The key pressed, or 0 when none is waiting.
int ReadKey();
// The console appender's lines reach a piped output only when flushed: the
// operator sees what the run waits for before it waits.
void ShowWaitingLines();
// Whether the declared option was given.
BOOL IsOptionSet(const CCommandLineParser& parser, LPCTSTR name);
// A count of decimal digits no larger than the limit; FALSE for anything
// else, a negative text above all, which would wrap to a huge count.
BOOL ParseCount(const CString& text, DWORD limit, DWORD& value);
// A number option's value: decimal digits only, anything else (a sign above
// all, which would wrap to a huge count) counts as 0; the default when the
// option is not given.
DWORD GetNumberOption(const CCommandLineParser& parser, LPCTSTR name, DWORD defaultValue);
// The local time that many seconds from now, as "YYYY/MM/DD hh:mm:ss".
CString FormatEndTime(DWORD seconds);
// "Waiting for %u seconds before <what> (till <end time>), hit ESC key for
// exiting loop...", then the seconds in steps of one, ended at once by Escape
// (other keys are consumed); nothing for 0 seconds.
void WaitSecondsForEscape(LPCTSTR what, DWORD seconds);
// A command's option logfile: the file appender (FindFileAppender) reopened
// on the file named, its %NAME% references expanded, appending to it with
// append; nothing without such an appender.
void OpenLogFile(const CString& name, BOOL append);
// The options of the commands that run long, declared last: logfile,
// logappend, pauseonerror and verbose; and what the first three ask for.
void AddRunOptions(CCommandLineParser& parser);
void ApplyRunOptions(const CCommandLineParser& parser);
// A secret the command line gives as "-": read from the console without
// echo, or from standard input, up to the end of the line, after the prompt
// on standard output. FALSE when the input ended or was cancelled (Ctrl+C)
// before a line.
BOOL ReadSecretText(LPCTSTR prompt, CString& text);
