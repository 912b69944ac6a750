#pragma once
// The items of a "LISTBOX" or of a "COMBOBOX"'s list, inside the platform
// library only: texts or item data, the selection, the heights an owner-drawn
// list asked its owner for, and the first item shown. Texts compare without
// regard to case, as the Windows lists compare them: sorted lists insert a
// new text before the first greater one, FINDSTRING matches a prefix and
// FINDSTRINGEXACT the whole text, both searching from the item after the given
// one and wrapping round. An owner-drawn list without LBS_HASSTRINGS
// (CBS_HASSTRINGS) keeps the value given as the item's data, sorts through
// WM_COMPAREITEM and finds by that value.
#include <string>
#include <vector>

#include "platform/ui/internal/Control.h"

// What the style of the control makes of its list.
struct QvListKind {
    UINT ctlType;        // ODT_LISTBOX or ODT_COMBOBOX
    bool hasStrings;
    bool sorted;
    bool measureEach;    // owner-drawn with items of their own heights
    bool measureOnce;    // owner-drawn with one height for all items

    bool OwnerDrawn() const { return measureEach || measureOnce; }
};

struct QvListItem {
    std::string text;
    ULONG_PTR data = 0;
    UINT height = 0;          // of an item of its own height
    bool selected = false;    // in a multiple-selection list box
};

// The height of the items of a list that is not owner-drawn, and what an
// owner-drawn one starts from before its owner answers.
const UINT kQvDefaultItemHeight = 13;

class QvItemList
{
public:
    int Count() const { return int(m_items.size()); }
    bool Valid(WPARAM index) const { return index < m_items.size(); }
    QvListItem& At(WPARAM index) { return m_items[index]; }
    const QvListItem& At(WPARAM index) const { return m_items[index]; }

    // The owner's height for all items of a fixed owner-drawn list, asked
    // once as the control is made.
    void MeasureFixed(const QvControl& owner, const QvListKind& kind);

    LRESULT Add(const QvControl& owner, const QvListKind& kind, LPARAM value);
    LRESULT Insert(const QvControl& owner, const QvListKind& kind, WPARAM index, LPARAM value);
    // The count of items left.
    LRESULT Delete(const QvControl& owner, const QvListKind& kind, WPARAM index);
    void Reset(const QvControl& owner, const QvListKind& kind);

    LRESULT Find(const QvListKind& kind, WPARAM start, LPARAM value, bool exact) const;
    // The item's text (or, without strings, its data) into the caller's
    // buffer, which Windows assumes large enough: callers ask the length first.
    LRESULT GetText(const QvListKind& kind, WPARAM index, LPARAM buffer) const;
    LRESULT GetTextLength(const QvListKind& kind, WPARAM index) const;
    int FindText(const std::string& text) const;

    // An item's height: its own in a list of variable heights, else the one
    // of every item. The index matters only to a list of variable heights,
    // where one that is not an item gives -1 (LB_ERR).
    LRESULT GetItemHeight(const QvListKind& kind, WPARAM index) const;
    // -1 (LB_ERR) for a height of 0 or above 255 or, in a list of variable
    // heights, an index that is not an item.
    LRESULT SetItemHeight(const QvListKind& kind, WPARAM index, UINT height);

    int Top() const { return m_top; }
    // Makes the item the first shown, as far as a page of this height lets
    // the list scroll; -1 (LB_ERR) for an index that is not an item.
    LRESULT SetTop(const QvListKind& kind, WPARAM index, int pageHeight);
    // Scrolls as little as shows the item whole in a page of this height.
    void Show(const QvListKind& kind, int index, int pageHeight);
    // The item shown this far below the top of the page; -1 past the last.
    int ItemAt(const QvListKind& kind, int y) const;

    // The item a navigation key moves the caret to in a page of this
    // height, within the list; -1 for any other key or an empty list.
    int StepByKey(const QvListKind& kind, int caret, UINT key, int pageHeight) const;

    int Selection() const { return m_selection; }
    void Select(int index) { m_selection = index; }
    std::string Describe() const;
    // The selected items' texts, joined by ",".
    std::string DescribeMarked() const;

    // Marks the items from first to last (clipped to the list) selected or not.
    void Mark(int first, int last, bool selected);
    int MarkedCount() const;
    // Up to size indexes of the selected items into indexes; how many.
    int Marked(int size, int* indexes) const;

private:
    UINT Height(const QvListKind& kind, size_t index) const;
    QvListItem Make(const QvListKind& kind, LPARAM value) const;
    int Compare(const QvControl& owner, const QvListKind& kind, const QvListItem& item, const QvListItem& other,
                size_t at) const;
    LRESULT Put(const QvControl& owner, const QvListKind& kind, QvListItem item, size_t at);
    void Deleted(const QvControl& owner, const QvListKind& kind, const QvListItem& item, UINT index) const;

    std::vector<QvListItem> m_items;
    int m_selection = -1;
    int m_top = 0;
    UINT m_itemHeight = kQvDefaultItemHeight;
};
