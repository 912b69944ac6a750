#pragma once
// The one rule that splits an INI line into its name and value.
#include "StdStr.h"

// False for a line that begins with "="; a line without "=" is a name alone.
// The value loses one pair of double quotes around it, the name never does.
bool SplitIniLine(const CStdStr& line, CStdStr& name, CStdStr& value);
