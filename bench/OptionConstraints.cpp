// The marks of the option controls against Debian's libcups, on the sampled
// PPD with the most constraints and the selections libcups marks as its
// defaults: UpdateMCSBConstraints on a filled grid for the rows of every
// group section of both kinds of feature, with UpdateHLV_CBConstraints on a
// filled combo box for each feature that has a control of its own, so that
// every feature's forbidden options are marked once, against ppdMarkOption
// and ppdConflicts for every choice of every option (best wall time of
// several rounds each). Ratio printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DriverBench.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"
#include "ui/HlvComboBox.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionControls.h"
#include "ui/OptionLists.h"
#include "ui/SheetClasses.h"
#include "ui/UiData.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Picks one PPD, loads it both as the driver's object and through libcups, and gives both the same
// starting selections. MakeControls builds the page once; TimeDriverMarks then updates those
// controls repeatedly, and TimeCupsConflicts walks the choices in libcups. UiData is the shared
// record: it holds the PPD, the selections and the heap, and has to outlive the controls filled
// from it. The window classes must be registered and the selections made before the controls are
// built.
const int kSample = 200;
const int kRounds = 5;
// Grids take the ids 2052 to 2061, five sections for each of the two kinds, so they stay clear of
// the combo boxes, which count up from 3000.
enum : int { FIRST_GRID = 2052, FIRST_COMBO = 3000, SECTIONS = 5 };

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the path of the file with the most constraints and stores their number. Only a larger
// count replaces the current one, so the first file wins a tie, and the result stays empty when no
// file has a constraint.
std::string MostConstrained(const std::string& folder, const std::vector<std::string>& names, DWORD* constraints)
{
    std::string found;
    *constraints = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        PPDOBJ* ppd = PPDOBJ_Create(QvUtf16(path).c_str());
        // A PPD that does not load counts as having none, so it is never chosen.
        const DWORD count = ppd ? LISTOBJ_Count(ppd->constraints) : 0;
        if (count > *constraints) {
            *constraints = count;
            found = path;
        }
        PPDOBJ_Delete(ppd);
    }
    return found;
}

// libcups' marked defaults as the record's selections.
void SelectAsMarked(UiData* uiData, ppd_file_t* cups)
{
    // Every feature starts without a selection, so those skipped in the loop below stay at
    // PPD_NO_OPTION.
    memset(uiData->devMode.features, PPD_NO_OPTION, sizeof(uiData->devMode.features));
    memset(uiData->printerData.features, PPD_NO_OPTION, sizeof(uiData->printerData.features));
    for (UIGROUP* group = uiData->ppd->features; group; group = (UIGROUP*)group->list.next) {
        const std::string name = group->list.name;
        // The driver's record calls this feature VMOption where libcups is asked for
        // InstalledMemory; all other names are passed on as they are.
        ppd_choice_t* marked = ppdFindMarkedChoice(cups, name == "VMOption" ? "InstalledMemory" : name.c_str());
        WORD index = PPD_NO_OPTION;
        // A feature is skipped when libcups has marked nothing, its index lies outside the
        // selection array, or the marked choice is not among its options. Selections are single
        // bytes and PPD_NO_OPTION means none, so an index at or above it cannot be stored.
        if (!marked || group->classIndex >= FEATURE_SELECTIONS ||
            !LISTOBJ_FindItemIndex((LISTOBJ*)group->options, marked->choice, &index) || index >= PPD_NO_OPTION)
            continue;
        (group->printerFeature ? uiData->printerData.features : uiData->devMode.features)[group->classIndex] =
            (BYTE)index;
    }
}

// A grid for each group section of each kind of feature, a combo box for
// each feature with a control of its own, filled as the pages fill them.
struct TControls {
    HWND page = nullptr;
    std::vector<std::pair<const UIGROUP*, int>> combos;   // feature and control id
};

// The features that are not the printer's come first: section 3 gives 2055 for them and 2060 for
// the printer's.
int GridId(BOOL printer, WORD section)
{
    return FIRST_GRID + (printer ? SECTIONS : 0) + section;
}

// Creates all controls as children of one page, so they can be found by id and go away together
// with it.
TControls MakeControls(UiData* uiData)
{
    TControls controls;
    controls.page =
        CreateWindowExA(0, "STATIC", "page", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    for (BOOL printer : {FALSE, TRUE}) {
        for (WORD section = 0; section < SECTIONS; ++section) {
            const int id = GridId(printer, section);
            CreateWindowExA(0, "multiplecatbox", "", WS_CHILD, 0, 0, 300, 200, controls.page, (HMENU)(INT_PTR)id,
                            nullptr, nullptr);
            // Finds the grid by its id on the page, so the window has to be created first.
            InitOptFeatCntrl(controls.page, id, printer, section, 0, uiData);
        }
    }
    int id = FIRST_COMBO;
    for (const UIGROUP* group = uiData->ppd->features; group; group = (const UIGROUP*)group->list.next) {
        // Only features flagged for a control of their own get a combo box; the rest are left to
        // the grids.
        if (!(group->flags & UIGROUP_OWN_CONTROL))
            continue;
        CreateWindowExA(0, "hlv_combobox", "", WS_CHILD, 0, 0, 150, 20, controls.page, (HMENU)(INT_PTR)id, nullptr,
                        nullptr);
        InitHLV_CBCntrl(controls.page, id, group, uiData);
        // The id is recorded before it is raised, so the pair holds the id the window was created
        // with, and ids stay without gaps.
        controls.combos.emplace_back(group, id++);
    }
    return controls;
}

// Counts the items whose constrained flag is set. The items sit in the inner box, each with a
// pointer to its THlvCBItem as item data.
size_t MarkedOptions(HWND combo)
{
    size_t marked = 0;
    HWND inner = GetDlgItem(combo, HLVCB_INNER_BOX);
    // The count is signed, so CB_ERR, which is -1, makes the loop run zero times.
    const LRESULT count = SendMessageA(inner, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageA(inner, CB_GETITEMDATA, WPARAM(i), 0);
        // CB_ERR is not null, so it has to be ruled out separately before the value is used as a
        // pointer.
        marked += data != CB_ERR && data && reinterpret_cast<const THlvCBItem*>(data)->constrained;
    }
    return marked;
}

// The options the controls show forbidden.
size_t MarksShown(const TControls& controls)
{
    size_t marks = 0;
    for (BOOL printer : {FALSE, TRUE}) {
        for (WORD section = 0; section < SECTIONS; ++section) {
            // The grid's child with id 2 holds the combo boxes of the rows.
            HWND list = GetDlgItem(GetDlgItem(controls.page, GridId(printer, section)), 2);
            // Rows are numbered from 0 without gaps, so the first id that is not found ends the
            // grid.
            for (int row = 0; HWND combo = GetDlgItem(list, row); ++row)
                marks += MarkedOptions(combo);
        }
    }
    for (const auto& combo : controls.combos)
        marks += MarkedOptions(GetDlgItem(controls.page, combo.second));
    return marks;
}

// One marking of every feature's forbidden options; the features and the
// marks of one round.
double TimeDriverMarks(const TControls& controls, UiData* uiData, int* features, size_t* marks)
{
    // Starts far above any real time, so the first round replaces it.
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        *features = 0;
        // The clock covers the updates of grids and combo boxes and the walk that counts the
        // features. Reading the marks back comes after it has been stopped and costs the result
        // nothing.
        const Clock::time_point start = Clock::now();
        for (BOOL printer : {FALSE, TRUE}) {
            for (WORD section = 0; section < SECTIONS; ++section)
                UpdateMCSBConstraints(controls.page, GridId(printer, section), printer, section, uiData,
                                      &uiData->devMode);
        }
        for (const UIGROUP* group = uiData->ppd->features; group; group = (const UIGROUP*)group->list.next)
            ++*features;
        for (const auto& combo : controls.combos)
            UpdateHLV_CBConstraints(controls.page, combo.second, combo.first, uiData, &uiData->devMode);
        best = std::min(best, SecondsSince(start));
        *marks = MarksShown(controls);
    }
    return best;
}

double TimeCupsConflicts(ppd_file_t* ppd, int* checks)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        *checks = 0;
        // Each round starts from the defaults again, set before the clock starts.
        ppdMarkDefaults(ppd);
        const Clock::time_point start = Clock::now();
        for (int g = 0; g < ppd->num_groups; ++g) {
            for (int i = 0; i < ppd->groups[g].num_options; ++i) {
                ppd_option_t* option = &ppd->groups[g].options[i];
                for (int c = 0; c < option->num_choices; ++c) {
                    // Each choice is marked and then checked for conflicts. The returned number is
                    // not used, since only the time matters here; an option with 4 choices adds 4
                    // checks and 5 markings.
                    ppdMarkOption(ppd, option->keyword, option->choices[c].choice);
                    ++*checks;
                    ppdConflicts(ppd);
                }
                // Puts the option back to its default, so the next one is tried against the
                // defaults and not against the last choice tried here.
                ppdMarkOption(ppd, option->keyword, option->defchoice);
            }
        }
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

} // namespace

int main()
{
    const std::string folder = OwnX86Machine("qvbench-constraints");
    if (folder.empty())
        return 1;
    const std::vector<std::string> names = PpdSample(QV_PPD_SAMPLE_SCRIPT, kSample, QV_PPD_SAMPLE_DIR);
    // At least half of the sample, 100 names, must be found.
    if (names.size() < (size_t)kSample / 2) {
        std::fprintf(stderr, "bench_OptionConstraints: too few sampled PPDs (are the printer-driver packages installed?)\n");
        return 1;
    }
    DWORD constraints = 0;
    const std::string most = MostConstrained(QV_PPD_SAMPLE_DIR, names, &constraints);
    // Both sides load this one copy in the bench's own folder, which is removed at the end.
    const std::string copy = folder + "/constrained.ppd";
    std::filesystem::copy_file(most, copy);
    PPDOBJ* ppd = PpdCreate(QvUtf16(copy).c_str());
    ppd_file_t* cups = ppdOpenFile(copy.c_str());
    // The record lives in a heap of its own, so destroying the heap also frees the record.
    HANDLE heap = HeapCreate(0, UIDATA_HEAP_SIZE, 0);
    UiData* uiData = heap ? (UiData*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(UiData)) : nullptr;
    if (!ppd || !cups || !uiData) {
        std::fprintf(stderr, "bench_OptionConstraints: %s did not load\n", most.c_str());
        return 1;
    }
    // Both marks hold the record's own address; fields not set here stay zero from
    // HEAP_ZERO_MEMORY.
    uiData->startMark = uiData->endMark = uiData;
    uiData->ppd = ppd;
    uiData->heap = heap;
    // Has to come before SelectAsMarked, which reads the choices marked here.
    ppdMarkDefaults(cups);
    SelectAsMarked(uiData, cups);

    // CreateWindowExA needs these classes, so they are registered before MakeControls runs.
    RegisterMCSBClass(nullptr);
    RegisterLCBClass(nullptr);
    RegisterHlvCBClass(nullptr);
    const TControls controls = MakeControls(uiData);

    int features = 0, checks = 0;
    size_t marks = 0;
    const double ours = TimeDriverMarks(controls, uiData, &features, &marks);
    // Changes the marks in libcups, which no longer affects the driver's side, as its selections
    // were copied earlier.
    const double theirs = TimeCupsConflicts(cups, &checks);
    std::printf("forbidden options of every feature marked, %s (%u constraints)\n",
                std::filesystem::path(most).filename().c_str(), constraints);
    std::printf("  UpdateMCSBConstraints and UpdateHLV_CBConstraints %8.3f ms (%d features, %zu options marked)\n", ours * 1e3, features, marks);
    std::printf("  ppdMarkOption and ppdConflicts per choice          %8.3f ms (%d choices)\n", theirs * 1e3, checks);
    // Below 1 the driver's marking is faster: 2 ms against 8 ms prints 0.250.
    std::printf("  ratio ours / libcups                               %8.3f\n", ours / theirs);

    // The controls go first, while the record, its heap and the PPD they were filled from still
    // exist.
    DestroyWindow(controls.page);
    HeapDestroy(heap);
    PpdDelete(ppd);
    ppdClose(cups);
    std::filesystem::remove_all(folder);
    return 0;
}
