#pragma once
// The process-wide product description ("product.ini") and the readers of
// the values that the defines fall back on.
#include "base/IniFile.h"

IniFile& GetProductIni();
// Replaces the description by the file's; false when it cannot be opened.
bool ReadProductIni(const CStdStr& path);
// True and the value when the section and the key exist.
bool GetProductValue(const CStdStr& section, const CStdStr& key, CStdStr& value);
bool ReadProductKey(CStdStr& value);
bool ReadOemDisplay(CStdStr& value);
