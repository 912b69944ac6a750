#pragma once
// Install scripts of setups older than 10.3.0 name their install switches,
// languages, port protocols and tool sections differently; the engine reads
// them only after they are rewritten in memory to the current names.
#include "base/IniFile.h"

// Changes the script in place; the file it came from is left as it is.
void ConvertLegacyScript(IniFile& script);
