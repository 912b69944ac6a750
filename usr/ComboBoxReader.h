#pragma once
// The PDF readers of the workstation, each entry with its reader number as
// item data.
#include "platform/mfc/Controls.h"

constexpr int READER_PDF_AUTO = 89;
constexpr int READER_SPECIFIC = 99;

class CComboBoxReader : public CComboBox
{
public:
    // The reader table in order, the specific reader's text in the language
    // (-1: the catalogue's English); the entry of the value is selected,
    // nothing when none has it.
    void Fill(short language, int value);
    // The selected entry's reader number; READER_PDF_AUTO when none is.
    int Value() const;
};
