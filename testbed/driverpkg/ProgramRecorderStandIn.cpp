// Stands in for a program of the driver package that the driver starts: the
// post-install utility "ZAVOVAV.EXE", the status window "KQstat.exe" and the
// toner monitor "KQTONER.EXE" are each this recorder, built with its own
// journal's name (QV_RECORDER_JOURNAL). It appends one line per run to that
// journal in the machine folder, the account it runs as and then each
// argument it was given (the program's own name left out), separated by
// tabs, and exits 0.
#include <string>

#include "StandInJournal.h"
#include "platform/win32/Machine.h"

int main(int argc, char** argv)
{
    std::string line = QvAccountName();
    for (int i = 1; i < argc; ++i)
        line += std::string("\t") + argv[i];
    qvjournal::AppendLine(QV_RECORDER_JOURNAL, line);
    return 0;
}
