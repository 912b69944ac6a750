#pragma once
// Work left for the next restart when MoveFileEx cannot schedule it: file
// replacements and deletes as WinInit.INI [Rename] lines, directory removals
// as lines of a batch file that the RunOnce key runs once. The rename list is
// process-wide, in the order the lines were added.
#include "base/SortedList.h"
#include "base/StdStr.h"

// A line equal (ignoring case) to one already listed is not added again.
void addToWinInitList(const CStdStr& line);
// Writes the listed lines, then the earlier file's own, as the file's last
// section; the list is emptied once the file is written.
void CommitWinInitFile();
// The directory, without a trailing backslash, is removed by the batch
// before the batch deletes itself.
void addToRebootBatFile(const CStdStr& directory);

const CStdStringList& GetWinInitList();
void ClearWinInitList();
