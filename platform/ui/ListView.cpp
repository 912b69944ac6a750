// The list view ("SysListView32") of the common controls (see CommCtrl.h):
// columns with a text, a width and an alignment, and rows of texts, one per
// column. The A messages carry UTF-8, the W ones UTF-16; both keep the same
// texts.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/internal/Control.h"
#include "platform/win32/Utf16.h"

namespace {

struct Column {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

struct Row {
    std::vector<std::string> texts;   // by column; missing ones are empty
    LPARAM data = 0;
};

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
    const size_t copied = std::min(text.size(), size_t(size) - 1);
    text.copy(buffer, copied);
    buffer[copied] = '\0';
    return int(copied);
}

int Deliver(const std::string& text, LPWSTR buffer, int size)
{
    return QvCopyWide(QvUtf16(text), buffer, size);
}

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
        case LVM_GETCOLUMNWIDTH: return wParam < m_columns.size() ? m_columns[wParam].width : 0;
        case LVM_SETCOLUMNWIDTH:
            if (wParam >= m_columns.size())
                return FALSE;
            m_columns[wParam].width = int(LOWORD(lParam));
            return TRUE;
        case LVM_INSERTITEMA: return InsertItem(reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_INSERTITEMW: return InsertItem(reinterpret_cast<const LVITEMW*>(lParam));
        case LVM_SETITEMTEXTA: return SetItemText(wParam, reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_SETITEMTEXTW: return SetItemText(wParam, reinterpret_cast<const LVITEMW*>(lParam));
        case LVM_GETITEMTEXTA: return GetItemText(wParam, reinterpret_cast<LVITEMA*>(lParam));
        case LVM_GETITEMTEXTW: return GetItemText(wParam, reinterpret_cast<LVITEMW*>(lParam));
        case LVM_DELETEITEM:
            if (wParam >= m_rows.size())
                return FALSE;
            m_rows.erase(m_rows.begin() + long(wParam));
            return TRUE;
        case LVM_DELETEALLITEMS: m_rows.clear(); return TRUE;
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    // One line per row, its texts joined by " | ".
    std::string DescribeState() const override
    {
        std::string out;
        for (const Row& row : m_rows) {
            if (!out.empty())
                out += "\n";
            for (size_t i = 0; i < row.texts.size(); ++i)
                out += (i ? " | " : "") + row.texts[i];
        }
        return out;
    }

protected:
    int FindItem(const std::string& text) const override
    {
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
            made.format = column->fmt & 0x3;
        const size_t index = std::min(size_t(at), m_columns.size());
        m_columns.insert(m_columns.begin() + long(index), made);
        for (Row& row : m_rows)
            if (row.texts.size() > index)
                row.texts.insert(row.texts.begin() + long(index), std::string());
        return LRESULT(index);
    }

    LRESULT GetColumn(WPARAM index, LVCOLUMNA* column) const
    {
        if (!column || index >= m_columns.size())
            return FALSE;
        if (column->mask & LVCF_TEXT)
            Deliver(m_columns[index].text, column->pszText, column->cchTextMax);
        if (column->mask & LVCF_WIDTH)
            column->cx = m_columns[index].width;
        if (column->mask & LVCF_FMT)
            column->fmt = m_columns[index].format;
        return TRUE;
    }

    template <class Record>
    LRESULT InsertItem(const Record* item)
    {
        if (!item || item->iSubItem != 0 || item->iItem < 0)
            return -1;
        Row row;
        row.texts.push_back((item->mask & LVIF_TEXT) ? TextOf(item->pszText) : std::string());
        if (item->mask & LVIF_PARAM)
            row.data = item->lParam;
        const size_t index = std::min(size_t(item->iItem), m_rows.size());
        m_rows.insert(m_rows.begin() + long(index), std::move(row));
        return LRESULT(index);
    }

    template <class Record>
    LRESULT SetItemText(WPARAM index, const Record* item)
    {
        if (!item || index >= m_rows.size() || item->iSubItem < 0)
            return FALSE;
        const size_t column = size_t(item->iSubItem);
        if (column > 0 && column >= m_columns.size())
            return FALSE;
        std::vector<std::string>& texts = m_rows[index].texts;
        if (texts.size() <= column)
            texts.resize(column + 1);
        texts[column] = TextOf(item->pszText);
        return TRUE;
    }

    template <class Record>
    LRESULT GetItemText(WPARAM index, Record* item) const
    {
        if (!item || index >= m_rows.size() || item->iSubItem < 0)
            return 0;
        const std::vector<std::string>& texts = m_rows[index].texts;
        const size_t column = size_t(item->iSubItem);
        return Deliver(column < texts.size() ? texts[column] : std::string(), item->pszText, item->cchTextMax);
    }

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeListView()
{
    return std::make_unique<ListView>();
}
