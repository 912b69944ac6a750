#pragma once
// The $NAME$ system variables of script and language texts: folders of the
// running system, the computer name, the current and the user's languages.
#include "base/StdStr.h"

// The variable's value, the name compared ignoring case; empty for a name
// that is no variable.
CStdStr GetSystemVariable(const CStdStr& name);
// The text with every variable replaced by its value (a name that is no
// variable by nothing), scanned once from the start: a value holding "$"
// comes out as it is.
CStdStr ExpandSystemVariables(const CStdStr& text);
// Where the variable opened by the "$" at `at` closes: the position of its
// closing "$", or npos when letters, digits and "_" do not lead from there
// to one, as in the share "\\server\C$\" (that "$" stays as written).
size_t FindVariableEnd(const CStdStr& text, size_t at);
