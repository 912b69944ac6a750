#pragma once
// The plain split of requirement statements and define-function calls: every
// separator ends a word, each word loses its blanks at both ends, and
// nothing quotes or escapes a separator.
#include <vector>

#include "base/StdStr.h"

std::vector<CStdStr> SplitWords(const CStdStr& text, char separator);

// The text without blanks (spaces and tabs) at both ends.
CStdStr TrimBlanks(const CStdStr& text);
