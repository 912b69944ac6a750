#pragma once
// The text form of the session table in the machine folder: a first line
// naming the format, then one line per session of tab-separated key=value
// fields whose values escape backslash, tab and line ends. Unknown keys are
// skipped, so an older reader keeps working on a newer table; a line without
// a valid id is dropped.
#include <string>
#include <vector>

#include "platform/wts/Session.h"

QVAPI std::string QvFormatSessionTable(const std::vector<TQvSession>& sessions);
// False when the text is no session table at all (the first line is not the
// format's); the sessions then stay empty.
QVAPI bool QvParseSessionTable(const std::string& text, std::vector<TQvSession>* sessions);
// The four address bytes of dotted IPv4 text; false for anything else.
QVAPI bool QvParseIpv4(const std::string& text, BYTE address[4]);
