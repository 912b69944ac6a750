/*
 * Turns the features of a printer's description and the core's settings into option items, and
 * writes their selections back. Build makes each item through Add, whose structures point into the
 * deques kept beside the item array, so they last only as long as the page object. Apply hands
 * every item to ApplyItem, which finds the setting again by the keyword in UserData. Both
 * directions read the same table of page counts, which keeps a list position and its count in
 * step.
 */
#include "StandardPage.h"

#include <algorithm>

#include "platform/win32/Utf16.h"

namespace {

const char kPagePerSheet[] = "%PagePerSheet";
const char kPageOrder[] = "%PageOrder";

}

const std::vector<DWORD>& CStandardPage::PagesPerSheet()
{
    // An index here is the item's selection, and the index one past the end means the booklet:
    // with these six counts, selection 3 is 6 pages and selection 6 the booklet. A change here
    // shifts the string ids the choices need.
    static const std::vector<DWORD> counts = {1, 2, 4, 6, 9, 16};
    return counts;
}

void CStandardPage::Add(const std::string& keyword, const std::u16string& name, BYTE pubId,
                        std::vector<std::u16string> choices, LONG selection, bool stringIds)
{
    m_keywords.push_back(keyword);
    m_texts.push_back(name);
    // The pointer stays good while choices are pushed behind it, because growing a deque at its
    // end moves no element; a vector would move short strings with their characters.
    LPWSTR itemName = reinterpret_cast<LPWSTR>(m_texts.back().data());
    std::vector<OPTPARAM>& params = m_params.emplace_back(choices.size());
    for (size_t i = 0; i < choices.size(); ++i) {
        params[i].cbSize = sizeof(OPTPARAM);
        if (stringIds) {
            // The ids run from 100 in step with the index, so the choice strings passed in serve
            // only for their number.
            params[i].pData = reinterpret_cast<LPWSTR>(uintptr_t(IDS_PSCORE_NUP_FIRST + i));
        } else {
            m_texts.push_back(std::move(choices[i]));
            params[i].pData = reinterpret_cast<LPWSTR>(m_texts.back().data());
        }
    }
    OPTTYPE& type = m_types.emplace_back();
    type.cbSize = sizeof(OPTTYPE);
    type.Type = TVOT_LISTBOX;
    type.Count = WORD(params.size());
    type.pOptParam = params.data();
    OPTITEM item = {};
    item.cbSize = sizeof(OPTITEM);
    item.Level = 1;
    item.UserData = reinterpret_cast<ULONG_PTR>(m_keywords.back().c_str());
    item.pName = itemName;
    item.Sel = selection;
    item.pOptType = &type;
    item.DMPubID = pubId;
    m_items.push_back(item);
}

void CStandardPage::Build(CPsUi& ui, bool device)
{
    m_items.clear();
    for (const TPpdFeature& feature : ui.Ppd().Features()) {
        if (feature.installable != device)
            continue;
        std::vector<std::u16string> choices;
        // A current option that matches no choice leaves the first one selected.
        LONG selection = 0;
        const std::string current = ui.CurrentOption(feature.keyword);
        for (size_t i = 0; i < feature.choices.size(); ++i) {
            choices.push_back(QvUtf16(feature.choices[i].second));
            if (feature.choices[i].first == current)
                selection = LONG(i);
        }
        Add(feature.keyword, QvUtf16(feature.text), DMPUB_NONE, std::move(choices), selection, false);
    }
    if (device)
        return;
    const TCorePrivate& core = ui.DevMode().Core();
    const std::vector<DWORD>& counts = PagesPerSheet();
    // An unknown count, such as 5, gives index 6, which is the booklet's, so the next test turns
    // it back to 0 unless the booklet is really set.
    LONG perSheet = LONG(std::find(counts.begin(), counts.end(), core.pagesPerSheet) - counts.begin());
    if (core.booklet || size_t(perSheet) >= counts.size())
        perSheet = core.booklet ? LONG(counts.size()) : 0;
    // The counts and the booklet, by the core's string ids.
    Add(kPagePerSheet, u"Pages per sheet", DMPUB_NUP, std::vector<std::u16string>(counts.size() + 1), perSheet, true);
    const bool reverse = ui.CurrentOption("OutputOrder") == "Reverse";
    Add(kPageOrder, u"Page order", DMPUB_PAGEORDER, {u"Front to back", u"Back to front"}, reverse ? 1 : 0, false);
}

void CStandardPage::Apply(CPsUi& ui) const
{
    for (const OPTITEM& item : m_items)
        ApplyItem(ui, item);
}

bool CStandardPage::ApplyItem(CPsUi& ui, const OPTITEM& item)
{
    if (!item.UserData || item.Sel < 0)
        return false;
    const std::string keyword = reinterpret_cast<const char*>(item.UserData);
    if (keyword == kPagePerSheet) {
        const std::vector<DWORD>& counts = PagesPerSheet();
        // The index equal to the size is let through, as it is the booklet; 7 is refused.
        if (size_t(item.Sel) > counts.size())
            return false;
        TCorePrivate& core = ui.DevMode().Core();
        core.booklet = size_t(item.Sel) == counts.size() ? 1 : 0;
        core.pagesPerSheet = size_t(item.Sel) < counts.size() ? counts[size_t(item.Sel)] : 1;
        return true;
    }
    if (keyword == kPageOrder) {
        if (item.Sel > 1)
            return false;
        ui.Choose("OutputOrder", item.Sel == 1 ? "Reverse" : "Normal");
        return true;
    }
    for (const TPpdFeature& feature : ui.Ppd().Features())
        if (feature.keyword == keyword) {
            if (size_t(item.Sel) >= feature.choices.size())
                return false;
            ui.Choose(keyword, feature.choices[size_t(item.Sel)].first);
            return true;
        }
    return false;
}
