// Prints what Debian's libcups reads from each PPD named on the command line,
// for the differential test to compare with the driver's parse: one line per
// record, fields separated by tabs.
//   ppd <path>            (or "failed <path>" when libcups refuses it)
//   group                 a group or subgroup begins
//   option <keyword> <ui> <default> <custom: 1 when a Custom entry exists>
//   choice <name> <translation>
//   sizes <variable> <min width> <min height> <max width> <max height>
//   const <option 1> <choice 1> <option 2> <choice 2>
// It runs outside the sanitized test program, as libcups' many reallocations
// cost ten times more under the sanitizer than the parse itself.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstdio>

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

}

int main(int argc, char** argv)
{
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
