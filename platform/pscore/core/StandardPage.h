#pragma once
// The core's own page of a printer's sheets as option items: one item per
// feature of the description (the installable options on the device sheet,
// the others on the document sheet) and, on the document sheet, the core's
// items for pages per sheet (DMPUB_NUP, whose last choice is the booklet)
// and for the page order (DMPUB_PAGEORDER). An item of a feature has the
// address of the feature's keyword as UserData; the core's items name
// "%PagePerSheet" and "%PageOrder" there. The choices of the pages-per-sheet
// item are string ids of the core's module (OPTPARAM pData below 64 K).
#include <deque>
#include <string>
#include <vector>

#include "PsUi.h"
#include "platform/compstui/CompStui.h"

// The string ids of the pages-per-sheet choices in the core's resources.
#define IDS_PSCORE_NUP_FIRST 100

class CStandardPage
{
public:
    void Build(CPsUi& ui, bool device);
    POPTITEM Items() { return m_items.data(); }
    DWORD Count() const { return DWORD(m_items.size()); }
    // The items' selections into the settings: the features' options and
    // the core's part of the DEVMODE.
    void Apply(CPsUi& ui) const;
    // One item's selection into the settings; false for a selection that is
    // none of the item's choices or an item that is none of the core's.
    static bool ApplyItem(CPsUi& ui, const OPTITEM& item);

    static const std::vector<DWORD>& PagesPerSheet();

private:
    void Add(const std::string& keyword, const std::u16string& name, BYTE pubId, std::vector<std::u16string> choices,
             LONG selection, bool stringIds);

    std::vector<OPTITEM> m_items;
    std::deque<OPTTYPE> m_types;
    std::deque<std::vector<OPTPARAM>> m_params;
    std::deque<std::u16string> m_texts;
    std::deque<std::string> m_keywords;
};
