#pragma once
// The process-wide product description ("product.ini") and the readers of
// its values: platforms, driver folders, names and the texts of the
// product's Add/Remove Programs entry.
#include <map>
#include <vector>

#include "base/IniFile.h"
#include "base/OSInfo.h"

IniFile& GetProductIni();
// Replaces the description by the file's; false when it cannot be opened.
bool ReadProductIni(const CStdStr& path);
// True and the value when the section and the key exist.
bool GetProductValue(const CStdStr& section, const CStdStr& key, CStdStr& value);
bool ReadProductKey(CStdStr& value);
bool ReadOemDisplay(CStdStr& value);
bool ReadLogName(CStdStr& value);
// The driver folder of the platform's family; on XP the 2000 folder unless
// XP has its own.
bool ReadProductDriverDir(CStdStr& value, const OSInfo& platform);
bool ReadDriverDirForThisOS(CStdStr& value);
// The "Platform" words as written between the commas; false without the key.
bool ReadProductPlatforms(std::vector<CStdStr>& list);
// True without a "Platform" key, or when a word, in capitals, is a name of
// the running platform.
bool IsProductPlatformSupported();
// Each Add/Remove Programs value trimmed, its "%name%" references replaced
// by their language texts; false without the section.
bool ReadArpInformation(std::map<CStdStr, CStdStr, CStdStrLess>& values);
