#include "IniLine.h"

bool SplitIniLine(const CStdStr& line, CStdStr& name, CStdStr& value)
{
    const size_t equals = line.find('=');
    if (equals == 0)
        return false;
    if (equals == CStdStr::npos) {
        name = line;
        value.clear();
        return true;
    }
    name = line.substr(0, equals);
    name.TrimRight();
    value = line.substr(equals + 1);
    value.Trim();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return true;
}
