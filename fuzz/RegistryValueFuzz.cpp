// A script's hexadecimal text and the data of a registry value, whatever
// their bytes: an even first byte makes the rest a hexadecimal text, an odd
// one a value's data of the registry type in its upper seven bits. Neither
// reader goes past its input, the text is taken exactly when every character
// is a hexadecimal digit and gives back its own digits, and a value's texts
// hold no more than its data did.
#include <cctype>
#include <string>

#include "FuzzSupport.h"
#include "base/RegistryValue.h"
#include "logging/LogLevel.h"
#include "platform/registry/WinReg.h"

namespace {

void CheckHexText(const CStdStr& text)
{
    std::vector<BYTE> bytes;
    const bool taken = HexTextToBytes(text, bytes);
    bool allDigits = true;
    for (char c : text)
        allDigits = allDigits && std::isxdigit((unsigned char)c);
    QvFuzzExpect(taken == allDigits, "a text is taken exactly when all its characters are hexadecimal digits");
    if (!taken) {
        QvFuzzExpect(bytes.empty(), "a refused text gives no bytes");
        return;
    }
    QvFuzzExpect(bytes.size() == (text.size() + 1) / 2, "two digits make a byte, a lone last one half a byte");
    static const char digits[] = "0123456789abcdef";
    std::string back;
    for (BYTE b : bytes) {
        back += digits[b >> 4];
        back += digits[b & 15];
    }
    std::string lower;
    for (char c : text)
        lower += (char)std::tolower((unsigned char)c);
    if (lower.size() % 2)
        lower += '0';
    QvFuzzExpect(back == lower, "the bytes give back the text's digits");
}

void CheckData(DWORD type, const BYTE* data, size_t size)
{
    RegistryValue value;
    const bool taken = value.SetFromData(type, data, size);
    const bool known = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_DWORD || type == REG_MULTI_SZ;
    QvFuzzExpect(taken == known, "exactly the four types are read");
    QvFuzzExpect(value.text.size() <= size, "a text holds no more than the data");
    size_t listed = 0;
    for (const CStdStr& item : value.list) {
        QvFuzzExpect(!item.empty(), "an empty string ends the list");
        listed += item.size() + 1;
    }
    QvFuzzExpect(listed <= size + 1, "the strings hold no more than the data");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        CheckData(data[0] >> 1, data + 1, size - 1);
    else
        CheckHexText(CStdStr((const char*)data + 1, size - 1));
    return 0;
}
