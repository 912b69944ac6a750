#pragma once
// What Debian's libcups reads from real PPDs, through the test's reader program.
#include <map>
#include <string>
#include <vector>

struct TCupsOption
{
    std::string keyword;
    int ui = 0;
    std::string defaultChoice;
    bool custom = false;
    std::vector<std::string> choices;
    std::vector<std::string> texts;   // the choices' translations
};

struct TCupsPpd
{
    bool read = false;
    std::vector<std::vector<TCupsOption>> groups;
    int variableSizes = 0;
    double customMin[2] = {}, customMax[2] = {};
    std::vector<std::string> constraints;   // "option1 choice1 option2 choice2"
};

// Keyed by path.
std::map<std::string, TCupsPpd> CupsRead(const std::vector<std::string>& paths);
