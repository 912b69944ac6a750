// The list view ("SysListView32") of the common controls (see CommCtrl.h):
// columns with a text, a width and an alignment, and rows of texts, one per
// column, with their item data and states. The A messages carry UTF-8, the W
// ones UTF-16; both keep the same texts. Only changes of a row's state are
// told with LVN_ITEMCHANGING and LVN_ITEMCHANGED; Windows tells changes of
// its texts and data too.
#include <strings.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/internal/Control.h"
#include "platform/win32/Utf16.h"

namespace {

// Answers list view messages from two vectors, one of columns and one of rows, without drawing or
// scrolling. OnMessage casts lParam to the A or W record and hands it to a template shared by
// both, where TextOf and Deliver convert between the caller's encoding and the stored UTF-8. State
// changes go through SetState or UserChoose to ChangeState, which asks the parent before it
// writes. The parent's handler runs in the middle of such calls and may alter the rows, which can
// invalidate an index or reference taken earlier.
struct Column {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

// InsertItem stores a first text for each row and DeleteColumn refuses column 0, so texts[0]
// exists as long as the row does; the sorted insert relies on that. Further texts are added when
// SetItemText first reaches their column.
struct Row {
    std::vector<std::string> texts;   // by column; missing ones are empty
    LPARAM data = 0;
    UINT state = 0;                   // LVIS_ bits
};

// The states the view keeps for a row; the others are the caller's to ask.
const UINT kKeptStates = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_STATEIMAGEMASK;

// A null text counts as empty. The two overloads let the record templates pick the right
// conversion from the type of pszText or psz.
std::string TextOf(LPCSTR text)
{
    return text ? std::string(text) : std::string();
}

std::string TextOf(LPCWSTR text)
{
    return text ? QvUtf8(text) : std::string();
}

// Copies a text cut to the buffer and terminates it; the units copied.
int Deliver(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // One unit is kept back for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns
    // 3. The early return above keeps size - 1 from wrapping around at size 0.
    const size_t copied = std::min(text.size(), size_t(size) - 1);
    text.copy(buffer, copied);
    buffer[copied] = '\0';
    return int(copied);
}

int Deliver(const std::string& text, LPWSTR buffer, int size)
{
    return QvCopyWide(QvUtf16(text), buffer, size);
}

// Holds the rows and columns and turns messages into changes of them. Methods that call
// NotifyParent hand control to the parent before they return, so the order of storing and
// notifying decides what the parent sees.
class ListView : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LVM_GETITEMCOUNT: return LRESULT(m_rows.size());
        case LVM_INSERTCOLUMNA: return InsertColumn(wParam, reinterpret_cast<const LVCOLUMNA*>(lParam));
        case LVM_INSERTCOLUMNW: return InsertColumn(wParam, reinterpret_cast<const LVCOLUMNW*>(lParam));
        case LVM_GETCOLUMNA: return GetColumn(wParam, reinterpret_cast<LVCOLUMNA*>(lParam));
        case LVM_GETCOLUMNW: return GetColumn(wParam, reinterpret_cast<LVCOLUMNW*>(lParam));
        case LVM_SETCOLUMNA: return SetColumn(wParam, reinterpret_cast<const LVCOLUMNA*>(lParam));
        case LVM_SETCOLUMNW: return SetColumn(wParam, reinterpret_cast<const LVCOLUMNW*>(lParam));
        case LVM_DELETECOLUMN: return DeleteColumn(wParam);
        case LVM_GETCOLUMNWIDTH: return wParam < m_columns.size() ? m_columns[wParam].width : 0;
        case LVM_SETCOLUMNWIDTH:
            if (wParam >= m_columns.size())
                return FALSE;
            // The low word is read as signed, so 0xFFFF becomes -1 and is then raised to 0; a
            // stored width is not negative.
            m_columns[wParam].width = std::max(0, int(short(LOWORD(lParam))));
            return TRUE;
        case LVM_INSERTITEMA: return InsertItem(reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_INSERTITEMW: return InsertItem(reinterpret_cast<const LVITEMW*>(lParam));
        case LVM_GETITEMA: return GetItem(reinterpret_cast<LVITEMA*>(lParam));
        case LVM_GETITEMW: return GetItem(reinterpret_cast<LVITEMW*>(lParam));
        case LVM_SETITEMA: return SetItem(reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_SETITEMW: return SetItem(reinterpret_cast<const LVITEMW*>(lParam));
        case LVM_SETITEMTEXTA: return SetItemText(wParam, reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_SETITEMTEXTW: return SetItemText(wParam, reinterpret_cast<const LVITEMW*>(lParam));
        case LVM_GETITEMTEXTA: return GetItemText(wParam, reinterpret_cast<LVITEMA*>(lParam));
        case LVM_GETITEMTEXTW: return GetItemText(wParam, reinterpret_cast<LVITEMW*>(lParam));
        case LVM_SETITEMSTATE: {
            // The A record serves callers of either encoding here, because the text is not touched
            // and just state and stateMask are read.
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            return item ? SetState(int(wParam), item->state, item->stateMask) : FALSE;
        }
        case LVM_GETITEMSTATE: return wParam < m_rows.size() ? LRESULT(m_rows[wParam].state & UINT(lParam)) : 0;
        case LVM_GETNEXTITEM: return NextItem(int(wParam), UINT(LOWORD(lParam)));
        case LVM_GETSELECTEDCOUNT:
            return std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.state & LVIS_SELECTED; });
        case LVM_FINDITEMA: return FindRow(int(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
        case LVM_FINDITEMW: return FindRow(int(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
        case LVM_GETSELECTIONMARK: return m_mark;
        case LVM_SETSELECTIONMARK: {
            const int previous = m_mark;
            m_mark = int(lParam);
            return previous;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            const DWORD previous = m_extended;
            // A zero wParam means that all bits are replaced. Otherwise bits outside the mask
            // survive: 0x21 with mask 0x01 and value 0 becomes 0x20.
            const DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFFu;
            m_extended = (m_extended & ~mask) | (DWORD(lParam) & mask);
            return previous;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE: return m_extended;
        // Nothing scrolls, so the answer just tells whether the row exists.
        case LVM_ENSUREVISIBLE: return wParam < m_rows.size();
        case LVM_SORTITEMS: return SortItems(lParam, wParam);
        case LVM_DELETEITEM: return DeleteItem(wParam);
        case LVM_DELETEALLITEMS: return DeleteAllItems();
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    // A user's click on a row: it alone becomes selected and focused.
    BOOL UserChoose(int index) override
    {
        if (index < 0 || size_t(index) >= m_rows.size())
            return FALSE;
        // The other rows lose their states before the chosen one gains them, so the parent hears
        // the deselections first. Each step can be refused by the parent on its own.
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (int(i) != index)
                ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ChangeState(size_t(index), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_mark = index;
        // Read back from the row rather than assumed, since the parent may have refused the
        // selection in LVN_ITEMCHANGING.
        return (m_rows[size_t(index)].state & LVIS_SELECTED) != 0;
    }

    // One line per row, its texts joined by " | ", a selected row's ended
    // by " [selected]".
    std::string DescribeState() const override
    {
        std::string out;
        for (const Row& row : m_rows) {
            if (!out.empty())
                out += "\n";
            for (size_t i = 0; i < row.texts.size(); ++i)
                out += (i ? " | " : "") + row.texts[i];
            if (row.state & LVIS_SELECTED)
                out += " [selected]";
        }
        return out;
    }

protected:
    int FindItem(const std::string& text) const override
    {
        // Compares the first column's text exactly, case included, unlike FindRow; of several
        // equal rows the first one wins.
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].texts.empty() && m_rows[i].texts[0] == text)
                return int(i);
        return -1;
    }

private:
    template <class Record>
    LRESULT InsertColumn(WPARAM at, const Record* column)
    {
        if (!column)
            return -1;
        Column made;
        if (column->mask & LVCF_TEXT)
            made.text = TextOf(column->pszText);
        if (column->mask & LVCF_WIDTH)
            made.width = std::max(0, column->cx);
        if (column->mask & LVCF_FMT)
            made.format = column->fmt & LVCFMT_JUSTIFYMASK;
        // An index past the end appends. A WPARAM made from -1 is a huge unsigned number and so
        // appends too.
        const size_t index = std::min(size_t(at), m_columns.size());
        m_columns.insert(m_columns.begin() + long(index), made);
        // Keeps the texts under their own columns: a row with "x", "y" becomes "x", "", "y" when a
        // column goes in at 1. Rows too short to reach the index need no change, as a missing text
        // already reads as empty.
        for (Row& row : m_rows)
            if (row.texts.size() > index)
                row.texts.insert(row.texts.begin() + long(index), std::string());
        return LRESULT(index);
    }

    template <class Record>
    LRESULT GetColumn(WPARAM index, Record* column) const
    {
        if (!column || index >= m_columns.size())
            return FALSE;
        // The caller's mask picks the fields to fill; a text is cut to cchTextMax, and the result
        // stays TRUE even if it was cut or had no buffer.
        if (column->mask & LVCF_TEXT)
            Deliver(m_columns[index].text, column->pszText, column->cchTextMax);
        if (column->mask & LVCF_WIDTH)
            column->cx = m_columns[index].width;
        if (column->mask & LVCF_FMT)
            column->fmt = m_columns[index].format;
        return TRUE;
    }

    template <class Record>
    LRESULT SetColumn(WPARAM index, const Record* column)
    {
        if (!column || index >= m_columns.size())
            return FALSE;
        // Fields not named in the mask keep their old values, so a caller can change the width
        // without giving the text again.
        if (column->mask & LVCF_TEXT)
            m_columns[index].text = TextOf(column->pszText);
        if (column->mask & LVCF_WIDTH)
            m_columns[index].width = std::max(0, column->cx);
        if (column->mask & LVCF_FMT)
            m_columns[index].format = column->fmt & LVCFMT_JUSTIFYMASK;
        return TRUE;
    }

    // The first column holds the items and stays.
    LRESULT DeleteColumn(WPARAM index)
    {
        if (index == 0 || index >= m_columns.size())
            return FALSE;
        m_columns.erase(m_columns.begin() + long(index));
        // The mirror of the shift in InsertColumn: the deleted column's text goes, and later texts
        // move one place left with their columns.
        for (Row& row : m_rows)
            if (row.texts.size() > index)
                row.texts.erase(row.texts.begin() + long(index));
        return TRUE;
    }

    template <class Record>
    LRESULT InsertItem(const Record* item)
    {
        // A new row has to come in through its first column; texts of the other columns are set
        // afterwards with SetItem or SetItemText.
        if (!item || item->iSubItem != 0 || item->iItem < 0)
            return -1;
        Row row;
        row.texts.push_back((item->mask & LVIF_TEXT) ? TextOf(item->pszText) : std::string());
        if (item->mask & LVIF_PARAM)
            row.data = item->lParam;
        size_t index = std::min(size_t(item->iItem), m_rows.size());
        // A sorting style overrides the position asked for. The scan stops at the first row that
        // belongs after the new one, so equal texts keep their order of insertion: "B" into "a",
        // "b", "c" ascending lands at index 2. The scan expects the rows to be in that order
        // already.
        if (GetStyle() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            const bool descending = GetStyle() & LVS_SORTDESCENDING;
            index = 0;
            while (index < m_rows.size()) {
                const int order = ::strcasecmp(row.texts[0].c_str(), m_rows[index].texts[0].c_str());
                if (descending ? order > 0 : order < 0)
                    break;
                ++index;
            }
        }
        // Set aside instead of stored in the row, so that the initial states pass through SetState
        // and the parent is asked about them like any later change.
        const UINT state = (item->mask & LVIF_STATE) ? item->state & item->stateMask & kKeptStates : 0;
        m_rows.insert(m_rows.begin() + long(index), std::move(row));
        // The mark stays on its row: with the mark at 2, an insert at 2 or before moves it to 3.
        if (m_mark >= int(index))
            ++m_mark;
        NMLISTVIEW inserted = Notice(index);
        NotifyParent(inserted.hdr, LVN_INSERTITEM);
        // The parent may have deleted rows while handling LVN_INSERTITEM, so the index is checked
        // again.
        if (state && index < m_rows.size())
            SetState(int(index), state, state);
        return LRESULT(index);
    }

    template <class Record>
    LRESULT GetItem(Record* item) const
    {
        if (!item || item->iItem < 0 || size_t(item->iItem) >= m_rows.size() || item->iSubItem < 0)
            return FALSE;
        const Row& row = m_rows[size_t(item->iItem)];
        if (item->mask & LVIF_TEXT) {
            const size_t column = size_t(item->iSubItem);
            // A column the row has no text for is delivered as an empty string, not reported as a
            // failure.
            Deliver(column < row.texts.size() ? row.texts[column] : std::string(), item->pszText, item->cchTextMax);
        }
        if (item->mask & LVIF_PARAM)
            item->lParam = row.data;
        if (item->mask & LVIF_STATE)
            item->state = row.state & item->stateMask;
        if (item->mask & LVIF_IMAGE)
            item->iImage = 0;
        return TRUE;
    }

    template <class Record>
    LRESULT SetItem(const Record* item)
    {
        if (!item || item->iItem < 0 || size_t(item->iItem) >= m_rows.size())
            return FALSE;
        const WPARAM index = WPARAM(item->iItem);
        // The text goes first because it can fail on a bad column; the call then ends before data
        // or states are touched.
        if ((item->mask & LVIF_TEXT) && !SetItemText(index, item))
            return FALSE;
        // Item data belongs to the whole row, so it is taken just with subitem 0; for another
        // subitem it is ignored without an error.
        if ((item->mask & LVIF_PARAM) && item->iSubItem == 0)
            m_rows[index].data = item->lParam;
        // States come last, so a parent notified of the change already finds the new text and
        // data. A refusal by the parent does not alter the TRUE returned.
        if (item->mask & LVIF_STATE)
            SetState(item->iItem, item->state, item->stateMask);
        return TRUE;
    }

    // The states of the row, or with -1 of every row; a single-selection
    // view first clears the selection of the others, and one row at most is
    // focused. TRUE unless the row is none.
    BOOL SetState(int index, UINT state, UINT mask)
    {
        // Bits the view does not keep are dropped from the mask, so they are neither stored nor
        // notified.
        mask &= kKeptStates;
        if (index == -1) {
            for (size_t i = 0; i < m_rows.size(); ++i)
                ChangeState(i, state, mask);
            return TRUE;
        }
        if (index < 0 || size_t(index) >= m_rows.size())
            return FALSE;
        // The states that must leave the other rows: those being switched on here, limited to
        // focus and, in a single-selection view, selection. Switching a state off gives 0 and
        // leaves the others alone.
        const UINT taken = state & mask & (LVIS_FOCUSED | ((GetStyle() & LVS_SINGLESEL) ? LVIS_SELECTED : 0));
        if (taken)
            for (size_t i = 0; i < m_rows.size(); ++i)
                if (int(i) != index)
                    ChangeState(i, 0, taken);
        ChangeState(size_t(index), state, mask);
        return TRUE;
    }

    // Asks the parent, then changes and tells it; nothing when the row has
    // the states already.
    void ChangeState(size_t index, UINT state, UINT mask)
    {
        Row& row = m_rows[index];
        const UINT old = row.state;
        // Bits outside the mask are preserved: a focused row given LVIS_SELECTED under mask
        // LVIS_SELECTED ends up focused and selected.
        const UINT changed = (old & ~mask) | (state & mask);
        if (changed == old)
            return;
        NMLISTVIEW notice = Notice(index);
        notice.uChanged = LVIF_STATE;
        notice.uOldState = old;
        notice.uNewState = changed;
        // A nonzero answer refuses the change: the state stays as it was and no LVN_ITEMCHANGED
        // follows.
        if (NotifyParent(notice.hdr, LVN_ITEMCHANGING))
            return;
        // The parent may have changed the rows while it was asked.
        if (index >= m_rows.size() || m_rows[index].state != old)
            return;
        // The row is looked up afresh, as the reference taken at the top may dangle if the parent
        // inserted or deleted rows.
        m_rows[index].state = changed;
        NMLISTVIEW told = notice;
        NotifyParent(told.hdr, LVN_ITEMCHANGED);
    }

    NMLISTVIEW Notice(size_t index) const
    {
        NMLISTVIEW notice{};
        // An index past the end gives item -1 and data 0, which DeleteAllItems uses for a notice
        // about no particular row.
        notice.iItem = index < m_rows.size() ? int(index) : -1;
        notice.lParam = index < m_rows.size() ? m_rows[index].data : 0;
        return notice;
    }

    // The first row after start (-1: from the first) with all the states asked.
    LRESULT NextItem(int start, UINT flags) const
    {
        // With neither flag given wanted is 0 and any row matches, so the call simply steps on:
        // start 2 returns 3 while such a row exists.
        const UINT wanted = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
        for (size_t i = start < 0 ? 0 : size_t(start) + 1; i < m_rows.size(); ++i)
            if ((m_rows[i].state & wanted) == wanted)
                return LRESULT(i);
        return -1;
    }

    // By item data or by the item's text (whole or a prefix, any case), from
    // the row after start.
    template <class Record>
    LRESULT FindRow(int start, const Record* find) const
    {
        if (!find)
            return -1;
        const std::string text = (find->flags & (LVFI_STRING | LVFI_PARTIAL)) ? TextOf(find->psz) : std::string();
        for (size_t i = start < 0 ? 0 : size_t(start) + 1; i < m_rows.size(); ++i) {
            const Row& row = m_rows[i];
            // A search by item data takes precedence; text flags set beside it have no effect.
            if (find->flags & LVFI_PARAM) {
                if (row.data == find->lParam)
                    return LRESULT(i);
                continue;
            }
            // The conditional makes a temporary string, which the const reference keeps alive to
            // the end of the loop body.
            const std::string& item = row.texts.empty() ? std::string() : row.texts[0];
            // The prefix form compares as many bytes as the search text has, so "re" finds
            // "Report"; an empty prefix matches the first row looked at.
            const bool match = (find->flags & LVFI_PARTIAL) ? ::strncasecmp(item.c_str(), text.c_str(), text.size()) == 0
                                                            : ::strcasecmp(item.c_str(), text.c_str()) == 0;
            if (match)
                return LRESULT(i);
        }
        return -1;
    }

    // A stable sort by the caller's comparison of the rows' item data.
    LRESULT SortItems(LPARAM compare, WPARAM sortParam)
    {
        const auto comparison = reinterpret_cast<PFNLVCOMPARE>(compare);
        if (!comparison)
            return FALSE;
        // Whole rows move, so texts and states travel with their data. The caller's function sees
        // just the two data values and sortParam, and must order them consistently, as
        // std::stable_sort requires.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
            return comparison(a.data, b.data, LPARAM(sortParam)) < 0;
        });
        return TRUE;
    }

    LRESULT DeleteItem(WPARAM index)
    {
        if (index >= m_rows.size())
            return FALSE;
        NMLISTVIEW notice = Notice(index);
        // Sent while the row is still there, so the parent can read it or release what its item
        // data refers to. The index is checked again afterwards because the handler may have
        // removed rows.
        NotifyParent(notice.hdr, LVN_DELETEITEM);
        if (index >= m_rows.size())
            return FALSE;
        m_rows.erase(m_rows.begin() + long(index));
        // A mark on the deleted row is cleared, and one below it moves up: deleting row 1 turns
        // mark 3 into 2.
        if (m_mark == int(index))
            m_mark = -1;
        else if (m_mark > int(index))
            --m_mark;
        return TRUE;
    }

    // A parent that answers LVN_DELETEALLITEMS with TRUE hears of no row.
    LRESULT DeleteAllItems()
    {
        NMLISTVIEW all = Notice(m_rows.size());
        if (!NotifyParent(all.hdr, LVN_DELETEALLITEMS))
            for (size_t i = 0; i < m_rows.size(); ++i) {
                NMLISTVIEW notice = Notice(i);
                NotifyParent(notice.hdr, LVN_DELETEITEM);
            }
        // The rows stay in place until the notices are done, so a handler can still query them.
        m_rows.clear();
        m_mark = -1;
        return TRUE;
    }

    template <class Record>
    LRESULT SetItemText(WPARAM index, const Record* item)
    {
        if (!item || index >= m_rows.size() || item->iSubItem < 0)
            return FALSE;
        const size_t column = size_t(item->iSubItem);
        // Column 0 is accepted even before any column is inserted, since it holds the item's own
        // text; others must exist.
        if (column > 0 && column >= m_columns.size())
            return FALSE;
        std::vector<std::string>& texts = m_rows[index].texts;
        // Gaps are filled with empty strings: setting column 3 of a row with one text grows it to
        // four.
        if (texts.size() <= column)
            texts.resize(column + 1);
        texts[column] = TextOf(item->pszText);
        return TRUE;
    }

    template <class Record>
    LRESULT GetItemText(WPARAM index, Record* item) const
    {
        // Returns the units copied, so a bad row and an empty text both give 0.
        if (!item || index >= m_rows.size() || item->iSubItem < 0)
            return 0;
        const std::vector<std::string>& texts = m_rows[index].texts;
        const size_t column = size_t(item->iSubItem);
        return Deliver(column < texts.size() ? texts[column] : std::string(), item->pszText, item->cchTextMax);
    }

    // Rows may hold fewer texts than there are columns.
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    // The selection mark's row, or -1 for none; inserting and deleting rows shifts it.
    int m_mark = -1;
    // Extended style bits, kept to be read back; no method here acts on them.
    DWORD m_extended = 0;
};

} // namespace

// The class is local to this source, so callers create it here and own it through the base type.
std::unique_ptr<QvWindowObject> QvMakeListView()
{
    return std::make_unique<ListView>();
}
