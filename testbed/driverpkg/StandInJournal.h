#pragma once
// A stand-in's journal in the machine folder, one call a line, which a test
// takes by moving it aside and reading it. The two sides meet on the file's
// lock: a writer appends only while it holds the lock of the file still
// named as the journal, and a taker reads the moved file under its lock, so
// a line is neither lost to a journal already read nor cut in half.
#include <string>
#include <vector>

namespace qvjournal {

// Appends text (whole lines, each ending in '\n') to the journal name; false
// when the journal could not be written.
bool Append(const std::string& name, const std::string& text);
bool AppendLine(const std::string& name, const std::string& line);

// The journal's lines, the journal removed; taken is a name of this take
// alone in the machine folder.
std::vector<std::string> Take(const std::string& name, const std::string& taken);

} // namespace qvjournal
