#pragma once
// What Debian's libcups reads from real PPDs, through the test's reader program.
#include <map>
#include <set>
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

// What libcups answers for one set of marks: every option's marked choice,
// the selections ppdConflicts finds in conflict and the choices
// cupsGetConflicts finds in conflict with the other marks, each
// "option=choice", and the conflicting pairs of marks, each
// "option=choice|other=choice" in both orders.
struct TCupsCheck
{
    std::map<std::string, std::string> marked;
    std::set<std::string> conflicted;
    std::set<std::string> forbidden;
    std::set<std::string> pairs;
};

// Plays a script of the reader's "--conflicts" form; the checks in script order.
std::vector<TCupsCheck> CupsConflicts(const std::string& script);
