#pragma once
// The machine folder's own folders and files, which hold the machine's state
// (the session table, the event log, the lock and list files): for the
// platform's stand-ins, not exported. Only the machine's owner enters or
// reads them; what other accounts are meant to reach (the spooler's socket)
// its own stand-in opens to them, in the machine folder itself.
#include <string>

// "<machine folder>/<relative>", each missing folder of it made owner-only.
std::string QvMachinePrivateFolder(const std::string& relative);
// Writes the text to a file that only its owner reads, made when missing,
// emptied first unless appending, in one write; false with the last error.
bool QvWritePrivateFile(const std::string& path, const std::string& text, bool append);
