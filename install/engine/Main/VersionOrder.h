#pragma once
// Versions of components as dot-separated decimal fields.
#include "base/StdStr.h"

// Whether the script's version is not older than the installed one, so the
// install is an upgrade: true when either is empty; a field that is no
// number counts as 0; a version with more fields than an equal-led other
// is the newer, so "10.3" is older than "10.3.0".
bool IsVersionNotOlder(const CStdStr& scriptVersion, const CStdStr& loggedVersion);
