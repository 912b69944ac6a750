#pragma once
// The platform's batch interpreter, which runs the ".bat" and ".cmd" files
// that CreateProcess is given (platform/win32/Process.h): the few commands
// restart work and uninstallers write. A line is a label (":name"), blank,
// `del "file"`, `rmdir "folder"` (an empty one) or `if exist "path" goto
// name`; the names are taken as written, nothing in them is expanded, and a
// del or rmdir that fails goes on with the next line as cmd does. Any other
// line, a goto to a label the file lacks, or more steps than a batch of this
// kind ever needs end the run with exit code 1 and a log line.
#include <string>
#include <vector>

#include "platform/win32/Types.h"

// Lines a run carries out at most: a loop that waits for a file to go away
// ends there instead of spinning for good.
constexpr DWORD kQvBatchStepLimit = 10000;

// Runs the batch file of the Windows path; its exit code (0, or 1 with the
// reason in log). A file that cannot be read is 1 too.
QVAPI DWORD QvRunBatchFile(const std::string& windowsPath, std::vector<std::string>& log);

// Whether a ".bat" or ".cmd" host file is one for the host's shell instead: its
// first line begins with "#" (a "#!" line or a shell comment).
QVAPI bool QvIsHostScript(const std::string& hostPath);
