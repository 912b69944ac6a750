/*
 * Offers the readers of a fixed table and gives back the number of the chosen one. The number
 * travels as the entry's item data, so reading it does not depend on the translated text.
 */
#include "ComboBoxReader.h"

#include "messages/MessageText.h"

namespace {

struct TReaderRow {
    LPCTSTR text;
    int reader;
};

// Ended by the row without text.
const TReaderRow kReaderTable[] = {
    {"PDF Auto.", READER_PDF_AUTO},
    {"<Specific>", READER_SPECIFIC},
    {"", 0},
};

} // namespace

void CComboBoxReader::Fill(short language, int value)
{
    ResetContent();
    for (const TReaderRow* row = kReaderTable; row->text[0] != '\0'; ++row) {
        // The specific reader is named in the user's language.
        const CString text =
            row->reader == READER_SPECIFIC ? GetMessageText(DWORD(language), MSG_LEVEL_NONE, MSG_SPECIFIC) : CString(row->text);
        const int index = AddString(text);
        // A refused entry has no index to hang the number on; the remaining rows are still tried.
        if (index < 0)
            continue;
        SetItemData(index, DWORD_PTR(row->reader));
        if (row->reader == value)
            SetCurSel(index);
    }
}

int CComboBoxReader::Value() const
{
    const int selected = GetCurSel();
    // Without this check the error index would be passed on to GetItemData.
    if (selected < 0)
        return READER_PDF_AUTO;
    return int(GetItemData(selected));
}
