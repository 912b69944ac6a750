#pragma once
// One registry value as the install scripts give and read it: a kind, and
// the number, text or strings of that kind. Its data come from scripts and
// from keys anyone may have written, so every conversion stays inside the
// bytes it is given and refuses what it cannot read.
#include <vector>

#include "StdStr.h"

struct RegistryValue
{
    enum Kind
    {
        KindNone = 0,
        KindDword = 1,
        KindString = 2,
        KindExpandString = 3,
        // Written only, from a hexadecimal text.
        KindBinary = 4,
        // Read only.
        KindMultiString = 5
    };

    int kind = KindNone;
    DWORD number = 0;
    CStdStr text;
    std::vector<CStdStr> list;

    // The data of a REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_MULTI_SZ value;
    // any other type leaves kind 0 and gives false. Texts end at their first
    // zero or at the data's end, a short DWORD is zero-extended, and the
    // strings of a multi-string end at the first empty one or at the end.
    bool SetFromData(DWORD type, const BYTE* data, size_t size);
};

// The bytes of a hexadecimal text, two digits a byte; a lone last digit is
// the high half of a last byte. False, with no bytes, when any character is
// not a hexadecimal digit.
bool HexTextToBytes(const CStdStr& text, std::vector<BYTE>& bytes);
