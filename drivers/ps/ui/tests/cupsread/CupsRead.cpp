// Prints what Debian's libcups reads from each PPD named on the command line,
// for the differential test to compare with the driver's parse: one line per
// record, fields separated by tabs.
//   ppd <path>            (or "failed <path>" when libcups refuses it)
//   group                 a group or subgroup begins
//   option <keyword> <ui> <default> <custom: 1 when a Custom entry exists>
//   choice <name> <translation>
//   sizes <variable> <min width> <min height> <max width> <max height>
//   const <option 1> <choice 1> <option 2> <choice 2>
// With "--conflicts <script>" it plays the script's lines instead, each a
// record of tab-separated fields:
//   ppd <path>            opens the PPD and marks its defaults
//   mark <option> <choice>  ppdMarkOption
//   check                 prints what the marks make:
//     marked <option> <choice>            every option's marked choice
//     conflicted <option> <choice>        every option ppdConflicts finds
//                                         in conflict
//     forbid <option> <choice>            every choice cupsGetConflicts finds
//                                         in conflict with the other marks
//     pair <option> <choice> <other> <its choice>
//                                         every marked choice with each
//                                         other mark cupsGetConflicts finds
//                                         in conflict with it
//     end
// It runs outside the sanitized test program, as libcups' many reallocations
// cost ten times more under the sanitizer than the parse itself.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void PrintGroup(ppd_file_t* ppd, ppd_group_t* group)
{
    printf("group\n");
    for (int i = 0; i < group->num_options; ++i) {
        ppd_option_t* option = &group->options[i];
        printf("option\t%s\t%d\t%s\t%d\n", option->keyword, (int)option->ui, option->defchoice,
               ppdFindCustomOption(ppd, option->keyword) ? 1 : 0);
        for (int c = 0; c < option->num_choices; ++c)
            printf("choice\t%s\t%s\n", option->choices[c].choice, option->choices[c].text);
    }
    for (int i = 0; i < group->num_subgroups; ++i)
        PrintGroup(ppd, &group->subgroups[i]);
}

// The options of the groups and their subgroups: cupsGetConflicts moves
// the iterator of ppdFirstOption and ppdNextOption, so no walk relies on it.
void CollectOptions(ppd_group_t* group, std::vector<ppd_option_t*>& options)
{
    for (int i = 0; i < group->num_options; ++i)
        options.push_back(&group->options[i]);
    for (int i = 0; i < group->num_subgroups; ++i)
        CollectOptions(&group->subgroups[i], options);
}

void PrintMarks(ppd_file_t* ppd)
{
    std::vector<ppd_option_t*> options;
    for (int g = 0; g < ppd->num_groups; ++g)
        CollectOptions(&ppd->groups[g], options);
    for (ppd_option_t* option : options) {
        ppd_choice_t* marked = ppdFindMarkedChoice(ppd, option->keyword);
        if (marked)
            printf("marked\t%s\t%s\n", option->keyword, marked->choice);
    }
    ppdConflicts(ppd);
    for (ppd_option_t* option : options) {
        ppd_choice_t* marked = ppdFindMarkedChoice(ppd, option->keyword);
        if (option->conflicted && marked)
            printf("conflicted\t%s\t%s\n", option->keyword, marked->choice);
    }
    for (ppd_option_t* option : options) {
        for (int c = 0; c < option->num_choices; ++c) {
            cups_option_t* others = nullptr;
            const int count = cupsGetConflicts(ppd, option->keyword, option->choices[c].choice, &others);
            if (count > 0)
                printf("forbid\t%s\t%s\n", option->keyword, option->choices[c].choice);
            cupsFreeOptions(count, others);
        }
    }
    for (ppd_option_t* option : options) {
        ppd_choice_t* marked = ppdFindMarkedChoice(ppd, option->keyword);
        if (!marked)
            continue;
        cups_option_t* others = nullptr;
        const int count = cupsGetConflicts(ppd, option->keyword, marked->choice, &others);
        for (int i = 0; i < count; ++i)
            if (strcmp(others[i].name, option->keyword) != 0)
                printf("pair\t%s\t%s\t%s\t%s\n", option->keyword, marked->choice, others[i].name, others[i].value);
        cupsFreeOptions(count, others);
    }
    printf("end\n");
}

int PlayConflicts(const char* script)
{
    FILE* in = fopen(script, "r");
    if (!in)
        return 1;
    ppd_file_t* ppd = nullptr;
    char line[4096];
    while (fgets(line, sizeof(line), in)) {
        line[strcspn(line, "\n")] = 0;
        char* fields[3] = {};
        char* cursor = line;
        for (int f = 0; f < 3 && cursor; ++f) {
            fields[f] = cursor;
            cursor = strchr(cursor, '\t');
            if (cursor)
                *cursor++ = 0;
        }
        if (strcmp(fields[0], "ppd") == 0 && fields[1]) {
            if (ppd)
                ppdClose(ppd);
            ppd = ppdOpenFile(fields[1]);
            if (ppd)
                ppdMarkDefaults(ppd);
            printf("%s\t%s\n", ppd ? "ppd" : "failed", fields[1]);
        } else if (strcmp(fields[0], "mark") == 0 && ppd && fields[1] && fields[2]) {
            ppdMarkOption(ppd, fields[1], fields[2]);
        } else if (strcmp(fields[0], "check") == 0 && ppd) {
            PrintMarks(ppd);
        }
    }
    if (ppd)
        ppdClose(ppd);
    fclose(in);
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--conflicts") == 0)
        return PlayConflicts(argv[2]);
    for (int a = 1; a < argc; ++a) {
        ppd_file_t* ppd = ppdOpenFile(argv[a]);
        if (!ppd) {
            printf("failed\t%s\n", argv[a]);
            continue;
        }
        printf("ppd\t%s\n", argv[a]);
        for (int g = 0; g < ppd->num_groups; ++g)
            PrintGroup(ppd, &ppd->groups[g]);
        printf("sizes\t%d\t%.3f\t%.3f\t%.3f\t%.3f\n", ppd->variable_sizes, ppd->custom_min[0], ppd->custom_min[1],
               ppd->custom_max[0], ppd->custom_max[1]);
        for (int i = 0; i < ppd->num_consts; ++i) {
            const ppd_const_t& c = ppd->consts[i];
            printf("const\t%s\t%s\t%s\t%s\n", c.option1, c.choice1, c.option2, c.choice2);
        }
        ppdClose(ppd);
    }
    return 0;
}
