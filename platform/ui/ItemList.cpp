// The items of the list controls (see internal/ItemList.h).
#include "platform/ui/internal/ItemList.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/Keyboard.h"

namespace {

// The value of both LB_ERR and CB_ERR, so either kind of control can return it as it is.
const LRESULT kErr = -1;
// SetItemHeight refuses more than this; heights that an owner answers to WM_MEASUREITEM are not
// held to it.
const UINT kMaxItemHeight = 255;

} // namespace

// Asks the owner once for the height that all items share. An owner that leaves the record alone
// gets the default filled in here.
void QvItemList::MeasureFixed(const QvControl& owner, const QvListKind& kind)
{
    MEASUREITEMSTRUCT measure{kind.ctlType, UINT(owner.ControlId()), 0, 0, kQvDefaultItemHeight, 0};
    owner.SendParent(WM_MEASUREITEM, WPARAM(owner.ControlId()), reinterpret_cast<LPARAM>(&measure));
    m_itemHeight = measure.itemHeight;
}

LRESULT QvItemList::Add(const QvControl& owner, const QvListKind& kind, LPARAM value)
{
    QvListItem item = Make(kind, value);
    size_t at = m_items.size();
    if (kind.sorted) {
        // Stops at the first item that sorts after the new one, so equals keep the order they came
        // in: "b" added to a, B, c lands at index 2.
        for (at = 0; at < m_items.size(); ++at)
            if (Compare(owner, kind, item, m_items[at], at) < 0)
                break;
    }
    return Put(owner, kind, std::move(item), at);
}

LRESULT QvItemList::Insert(const QvControl& owner, const QvListKind& kind, WPARAM index, LPARAM value)
{
    // An index of -1 appends and one equal to the count is allowed too. The place is taken as
    // given, even in a sorted list.
    const size_t at = (int(index) == -1) ? m_items.size() : size_t(index);
    if (at > m_items.size())
        return kErr;
    return Put(owner, kind, Make(kind, value), at);
}

LRESULT QvItemList::Delete(const QvControl& owner, const QvListKind& kind, WPARAM index)
{
    if (!Valid(index))
        return kErr;
    // Copied because the owner is told after the item has left the list, with the index it used to
    // have.
    const QvListItem removed = m_items[index];
    m_items.erase(m_items.begin() + long(index));
    // The selection follows its item: with 3 selected, deleting 1 makes it 2, and deleting 3
    // leaves none.
    if (m_selection == int(index))
        m_selection = -1;
    else if (m_selection > int(index))
        --m_selection;
    // For a list that has become empty the inner result is -1, which the outer max turns into 0.
    m_top = std::max(0, std::min(m_top, Count() - 1));
    Deleted(owner, kind, removed, UINT(index));
    return Count();
}

void QvItemList::Reset(const QvControl& owner, const QvListKind& kind)
{
    std::vector<QvListItem> removed;
    // The list is emptied before the first WM_DELETEITEM goes out, so an owner that looks at it
    // then finds no items. The indexes sent are the former ones.
    removed.swap(m_items);
    m_selection = -1;
    m_top = 0;
    for (size_t index = 0; index < removed.size(); ++index)
        Deleted(owner, kind, removed[index], UINT(index));
}

LRESULT QvItemList::Find(const QvListKind& kind, WPARAM start, LPARAM value, bool exact) const
{
    const int count = Count();
    if (count == 0)
        return kErr;
    // The search begins after start and wraps round, so start itself comes last: of 5 items with
    // start 3 the order is 4, 0, 1, 2, 3. A start of -1 or out of range begins at 0.
    const int first = (int(start) < 0 || int(start) >= count) ? 0 : int(start) + 1;
    const char* text = reinterpret_cast<const char*>(value);
    for (int step = 0; step < count; ++step) {
        const QvListItem& item = m_items[size_t((first + step) % count)];
        bool match;
        // Without strings, value is the item's data itself and is compared as a number; exact
        // plays no part.
        if (!kind.hasStrings)
            match = item.data == ULONG_PTR(value);
        else if (!text)
            match = false;
        else if (exact)
            match = ::strcasecmp(item.text.c_str(), text) == 0;
        else
            match = ::strncasecmp(item.text.c_str(), text, std::strlen(text)) == 0;
        if (match)
            return (first + step) % count;
    }
    return kErr;
}

// The buffer's size is not known here: it must hold GetTextLength plus one for the closing null,
// or a ULONG_PTR in a list without strings.
LRESULT QvItemList::GetText(const QvListKind& kind, WPARAM index, LPARAM buffer) const
{
    if (!Valid(index) || !buffer)
        return kErr;
    const QvListItem& item = m_items[index];
    if (!kind.hasStrings) {
        std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof item.data);
        return LRESULT(sizeof item.data);
    }
    std::memcpy(reinterpret_cast<char*>(buffer), item.text.c_str(), item.text.size() + 1);
    return LRESULT(item.text.size());
}

LRESULT QvItemList::GetTextLength(const QvListKind& kind, WPARAM index) const
{
    if (!Valid(index))
        return kErr;
    return kind.hasStrings ? LRESULT(m_items[index].text.size()) : LRESULT(sizeof(ULONG_PTR));
}

int QvItemList::FindText(const std::string& text) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (::strcasecmp(m_items[i].text.c_str(), text.c_str()) == 0)
            return int(i);
    return -1;
}

// The index counts only where items are measured one by one; otherwise even an invalid one gets
// the shared height.
LRESULT QvItemList::GetItemHeight(const QvListKind& kind, WPARAM index) const
{
    if (kind.measureEach)
        return Valid(index) ? LRESULT(m_items[index].height) : kErr;
    return LRESULT(m_itemHeight);
}

LRESULT QvItemList::SetItemHeight(const QvListKind& kind, WPARAM index, UINT height)
{
    if (height == 0 || height > kMaxItemHeight || (kind.measureEach && !Valid(index)))
        return kErr;
    if (kind.measureEach)
        m_items[index].height = height;
    else
        m_itemHeight = height;
    return 0;
}

UINT QvItemList::Height(const QvListKind& kind, size_t index) const
{
    // An owner may answer a height of 0; counting it as 1 lets each item take some room in the
    // sums of SetTop, Show and ItemAt. The index must be valid.
    return std::max<UINT>(1, kind.measureEach ? m_items[index].height : m_itemHeight);
}

LRESULT QvItemList::SetTop(const QvListKind& kind, WPARAM index, int pageHeight)
{
    if (!Valid(index))
        return kErr;
    // The last page ends with the last item: the list scrolls no further.
    int lastTop = Count() - 1;
    // Walks up from the last item while whole items still fit. Ten items of 16 in a page of 50
    // give lastTop 7, as three take 48, so asking for 9 puts 7 at the top.
    for (int room = pageHeight - int(Height(kind, size_t(lastTop))); lastTop > 0; --lastTop) {
        room -= int(Height(kind, size_t(lastTop - 1)));
        if (room < 0)
            break;
    }
    m_top = std::min(int(index), lastTop);
    return 0;
}

void QvItemList::Show(const QvListKind& kind, int index, int pageHeight)
{
    if (!Valid(WPARAM(index)))
        return;
    if (index < m_top) {
        m_top = index;
        return;
    }
    // From the item upwards, as many items as fit above it.
    int top = index;
    for (int room = pageHeight - int(Height(kind, size_t(index))); top > 0; --top) {
        room -= int(Height(kind, size_t(top - 1)));
        if (room < 0)
            break;
    }
    // Scrolls down no further than needed. With items of 16 and a page of 50, showing 5 needs a
    // top of at least 3: a top of 0 becomes 3, while a top of 4 stays.
    m_top = std::max(m_top, top);
}

// y counts from the upper edge of the item at m_top. With that at 2 and items of 16, y = 20 leaves
// 4 and then -12, which gives item 3; below the last item the answer is -1.
int QvItemList::ItemAt(const QvListKind& kind, int y) const
{
    if (y < 0)
        return -1;
    for (int index = m_top; index < Count(); ++index) {
        y -= int(Height(kind, size_t(index)));
        if (y < 0)
            return index;
    }
    return -1;
}

std::string QvItemList::Describe() const
{
    return m_selection < 0 ? std::string("selected=none") : "selected=" + m_items[size_t(m_selection)].text;
}

std::string QvItemList::DescribeMarked() const
{
    std::string texts;
    for (const QvListItem& item : m_items)
        if (item.selected)
            texts += (texts.empty() ? "" : ",") + item.text;
    return "selected=" + (texts.empty() ? std::string("none") : texts);
}

// Both ends are included and cut to the list, so a range reaching past it is harmless and one with
// first above last changes nothing. The single selection in m_selection is not touched.
void QvItemList::Mark(int first, int last, bool selected)
{
    for (int i = std::max(0, first); i <= last && i < Count(); ++i)
        m_items[size_t(i)].selected = selected;
}

int QvItemList::MarkedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const QvListItem& item) { return item.selected; }));
}

// Writes the marked indexes in rising order, at most size of them, and returns how many it wrote;
// indexes must have room for that many.
int QvItemList::Marked(int size, int* indexes) const
{
    int found = 0;
    for (size_t i = 0; i < m_items.size() && found < size; ++i)
        if (m_items[i].selected)
            indexes[found++] = int(i);
    return found;
}

QvListItem QvItemList::Make(const QvListKind& kind, LPARAM value) const
{
    QvListItem item;
    if (kind.hasStrings) {
        const char* text = reinterpret_cast<const char*>(value);
        item.text = text ? text : "";
    } else {
        item.data = ULONG_PTR(value);
    }
    return item;
}

int QvItemList::Compare(const QvControl& owner, const QvListKind& kind, const QvListItem& item,
                        const QvListItem& other, size_t at) const
{
    if (kind.hasStrings)
        return ::strcasecmp(item.text.c_str(), other.text.c_str());
    // The new item is not in the list yet, so it goes out with the index -1. The owner's answer is
    // read like strcasecmp's: below 0 puts the item before the other.
    COMPAREITEMSTRUCT compare{kind.ctlType, UINT(owner.ControlId()), owner.GetHandle(), UINT(-1), item.data,
                              UINT(at), other.data, 0};
    return int(owner.SendParent(WM_COMPAREITEM, WPARAM(owner.ControlId()), reinterpret_cast<LPARAM>(&compare)));
}

LRESULT QvItemList::Put(const QvControl& owner, const QvListKind& kind, QvListItem item, size_t at)
{
    if (kind.measureEach) {
        // The owner is asked before the item goes in, with the index it is about to get.
        MEASUREITEMSTRUCT measure{kind.ctlType, UINT(owner.ControlId()), UINT(at), 0, kQvDefaultItemHeight,
                                  item.data};
        owner.SendParent(WM_MEASUREITEM, WPARAM(owner.ControlId()), reinterpret_cast<LPARAM>(&measure));
        item.height = measure.itemHeight;
    }
    m_items.insert(m_items.begin() + long(at), std::move(item));
    // Keeps the same item selected when one goes in at or above it: with 2 selected, an insert at
    // 2 makes it 3. No selection, -1, is below every place and stays.
    if (m_selection >= int(at))
        ++m_selection;
    return LRESULT(at);
}

// Only an owner-drawn list tells its owner, who may have kept something for
// the item's data.
void QvItemList::Deleted(const QvControl& owner, const QvListKind& kind, const QvListItem& item, UINT index) const
{
    if (!kind.OwnerDrawn() || item.data == 0)
        return;
    DELETEITEMSTRUCT deleted{kind.ctlType, UINT(owner.ControlId()), index, owner.GetHandle(), item.data};
    owner.SendParent(WM_DELETEITEM, WPARAM(owner.ControlId()), reinterpret_cast<LPARAM>(&deleted));
}

// Works out where a key would move the caret and changes nothing itself; -1 means an empty list or
// a key that does not move it.
int QvItemList::StepByKey(const QvListKind& kind, int caret, UINT key, int pageHeight) const
{
    if (m_items.empty())
        return -1;
    const int last = Count() - 1;
    // The first item's height stands for all, so a page of 50 with a first item of 16 moves by 3.
    // The inner max keeps the division from 0, the outer one makes a page at least one row.
    const int rows = std::max(1, pageHeight / std::max(1, int(GetItemHeight(kind, 0))));
    int next;
    switch (key) {
    // Without a caret, Up goes to the first item, and so does Down, through -1 + 1.
    case VK_UP: case VK_LEFT: next = caret < 0 ? 0 : caret - 1; break;
    case VK_DOWN: case VK_RIGHT: next = caret + 1; break;
    case VK_PRIOR: next = caret - rows; break;
    case VK_NEXT: next = caret + rows; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = last; break;
    default: return -1;
    }
    // Moves past either end stop there, so Up on item 0 stays at 0 and is not mistaken for the -1
    // of an unknown key.
    return std::max(0, std::min(next, last));
}
