#pragma once
// What the cases against libcups share: the PPD's constraints as libcups
// lists them, the marks that set both sides of some of them, the sampled
// PPD loaded into a UiData that holds no printer, and whether a listed
// constraint holds for the marks, as libcups or as the driver reads a side
// that names no option.
#include "CupsRead.h"
#include "PpdSample.h"

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"
#include "ui/UiData.h"

struct TConstraint {
    std::string option1, choice1, option2, choice2;
};

inline bool CupsNone(const std::string& choice)
{
    return strcasecmp(choice.c_str(), "None") == 0 || strcasecmp(choice.c_str(), "Off") == 0 ||
           strcasecmp(choice.c_str(), "False") == 0;
}

inline std::vector<TConstraint> Constraints(const TCupsPpd& cups)
{
    std::vector<TConstraint> constraints;
    for (const std::string& line : cups.constraints) {
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
            f.push_back(line.substr(start, space - start));
        f.push_back(line.substr(start));
        if (f.size() == 4)
            constraints.push_back(TConstraint{f[0], f[1], f[2], f[3]});
    }
    return constraints;
}

inline const TCupsOption* CupsOption(const TCupsPpd& cups, const std::string& keyword)
{
    for (const auto& group : cups.groups)
        for (const TCupsOption& option : group)
            if (option.keyword == keyword)
                return &option;
    return nullptr;
}

// The choice that makes a side hold in libcups: the named one, or for a side
// that names none, the first choice that is not a None.
inline std::string Holding(const TCupsPpd& cups, const std::string& option, const std::string& choice)
{
    if (!choice.empty())
        return choice;
    const TCupsOption* found = CupsOption(cups, option);
    if (found)
        for (const std::string& c : found->choices)
            if (!CupsNone(c) && c != "Custom")
                return c;
    return std::string();
}

// The script's marks: none for the defaults, then both sides of three of
// the PPD's constraints, spread over its list, one constraint a set.
inline std::vector<std::vector<std::pair<std::string, std::string>>> MarkSets(const TCupsPpd& cups)
{
    std::vector<std::vector<std::pair<std::string, std::string>>> sets(1);
    const std::vector<TConstraint> constraints = Constraints(cups);
    for (size_t k = 0; k < 3 && !constraints.empty(); ++k) {
        const TConstraint& c = constraints[constraints.size() * k / 3];
        sets.push_back({{c.option1, Holding(cups, c.option1, c.choice1)},
                        {c.option2, Holding(cups, c.option2, c.choice2)}});
    }
    return sets;
}

// The memory installed is the driver's VMOption.
inline std::string CupsName(const UIGROUP* group)
{
    const std::string name = group->list.name;
    return name == "VMOption" ? "InstalledMemory" : name;
}

// The sampled PPD in this case's machine, loaded, with a UiData around it
// that holds no printer: the checks read its PPD, selections and heap.
class TLoadedPpd
{
public:
    explicit TLoadedPpd(const TSamplePpd& sample)
    {
        const std::string name = std::filesystem::path(sample.path).filename().string();
        const std::string windowsPath = "C:\\Drivers\\W32X86\\3\\" + name;
        const std::string host = QvHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(sample.path, host, std::filesystem::copy_options::overwrite_existing);
        m_ppd = PpdCreate(QvUtf16(windowsPath.c_str()).c_str());
        m_heap = HeapCreate(0, UIDATA_HEAP_SIZE, 0);
        m_uiData = (UiData*)HeapAlloc(m_heap, HEAP_ZERO_MEMORY, sizeof(UiData));
        m_uiData->startMark = m_uiData->endMark = m_uiData;
        m_uiData->ppd = m_ppd;
        m_uiData->heap = m_heap;
    }
    ~TLoadedPpd()
    {
        HeapDestroy(m_heap);
        PpdDelete(m_ppd);
    }
    TLoadedPpd(const TLoadedPpd&) = delete;
    TLoadedPpd& operator=(const TLoadedPpd&) = delete;

    UiData* Get() const { return m_uiData; }

    // The marks as the record's selections; those it could take, by libcups' names.
    std::map<std::string, std::string> Select(const std::map<std::string, std::string>& marked) const
    {
        std::map<std::string, std::string> applied;
        memset(m_uiData->devMode.features, PPD_NO_OPTION, sizeof(m_uiData->devMode.features));
        memset(m_uiData->printerData.features, PPD_NO_OPTION, sizeof(m_uiData->printerData.features));
        for (UIGROUP* group = m_ppd->features; group; group = (UIGROUP*)group->list.next) {
            auto mark = marked.find(CupsName(group));
            WORD index = PPD_NO_OPTION;
            if (mark == marked.end() || group->classIndex >= FEATURE_SELECTIONS ||
                !LISTOBJ_FindItemIndex((LISTOBJ*)group->options, mark->second.c_str(), &index) ||
                index >= PPD_NO_OPTION)
                continue;
            BYTE* selections = group->printerFeature ? m_uiData->printerData.features : m_uiData->devMode.features;
            selections[group->classIndex] = (BYTE)index;
            applied[mark->first] = mark->second;
        }
        return applied;
    }

private:
    PPDOBJ* m_ppd = nullptr;
    HANDLE m_heap = nullptr;
    UiData* m_uiData = nullptr;
};

inline std::string OptionOf(const std::string& selection)
{
    return selection.substr(0, selection.find('='));
}
inline std::string ChoiceOf(const std::string& selection)
{
    return selection.substr(selection.find('=') + 1);
}

typedef std::map<std::string, std::string> TMarks;

// Whether a side of a listed constraint holds for the marks, as libcups or
// as the driver reads a side that names no option.
inline bool SideHolds(const TMarks& marks, const std::string& option, const std::string& choice, bool driverRule)
{
    auto mark = marks.find(option);
    if (mark == marks.end())
        return false;
    if (!choice.empty())
        return mark->second == choice;
    return driverRule ? mark->second != "None" && mark->second != "False" : !CupsNone(mark->second);
}

// Whether a listed constraint whose first side holds for the marks forbids
// the selection (from the given first option only, when one is given).
typedef std::multimap<std::string, TConstraint> TBySecond;

inline TBySecond BySecond(const std::vector<TConstraint>& constraints)
{
    TBySecond bySecond;
    for (const TConstraint& c : constraints)
        bySecond.insert({c.option2, c});
    return bySecond;
}

inline bool Listed(const TBySecond& constraints, const TMarks& marks, const std::string& first,
                   const std::string& option, const std::string& choice, bool driverRule)
{
    const auto range = constraints.equal_range(option);
    for (auto it = range.first; it != range.second; ++it) {
        const TConstraint& c = it->second;
        if ((!first.empty() && c.option1 != first) || c.option1 == "PageRegion")
            continue;
        const bool second = c.choice2.empty() ? (driverRule ? choice != "None" && choice != "False" : !CupsNone(choice))
                                              : c.choice2 == choice;
        if (second && SideHolds(marks, c.option1, c.choice1, driverRule))
            return true;
    }
    return false;
}

// Whether a listed constraint between the selection and another one of the
// marks holds as the driver reads it, PageRegion's aside.
inline bool InListedConflict(const std::vector<TConstraint>& constraints, const TMarks& marks,
                             const std::string& selection)
{
    const std::string option = selection.substr(0, selection.find('='));
    for (const TConstraint& c : constraints) {
        if ((c.option1 != option && c.option2 != option) || c.option1 == "PageRegion" || c.option2 == "PageRegion")
            continue;
        if (SideHolds(marks, c.option1, c.choice1, true) && SideHolds(marks, c.option2, c.choice2, true))
            return true;
    }
    return false;
}
