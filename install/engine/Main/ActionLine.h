#pragma once
// The words of an action line: split at commas, each word without blanks at
// its ends; a word that begins with a double quote runs to the next one, so
// its commas stay, and a quoted word loses its quotes. Two commas in a row
// give an empty word, a comma at the end none. Backslashes are plain text.
#include <vector>

#include "base/StdStr.h"

std::vector<CStdStr> SplitActionLine(const CStdStr& text);
