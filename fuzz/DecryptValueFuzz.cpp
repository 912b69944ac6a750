// Stored secrets as a setting or a file gives them: DecryptValue under the
// default key (no key setting, so the built-in one), as the settings readers
// call it, and the hexadecimal part alone under that key. What callers rely
// on is checked too: a refused text leaves the output untouched, a text
// without the prefix comes back as it is, and what deciphers enciphers again
// to the very same digits.
#include <string>

#include "FuzzSupport.h"
#include "foundation/ValueEncryption.h"
#include "logging/LogLevel.h"

namespace {

const char kPrefix[] = "{CRYPTED_VALUE}";
const size_t kPrefixLength = sizeof kPrefix - 1;
const char kUntouched[] = "\x01untouched";
BYTE g_key[VALUE_KEY_LENGTH];

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    GetDefaultValueKey(g_key);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input((const char*)data, size);
    const std::string text(input.c_str());
    CString output = kUntouched;
    if (!DecryptValue(text.c_str(), output)) {
        QvFuzzExpect(output == kUntouched, "a refused value leaves the output untouched");
    } else if (!IsEncryptedValue(text.c_str())) {
        QvFuzzExpect(output == text.c_str(), "a value without the prefix reads back as it is");
    } else if (text.size() > kPrefixLength) {
        CString again;
        QvFuzzExpect(EncryptValue(output, again) && again == (kPrefix + text.substr(kPrefixLength)).c_str(),
                     "a deciphered value enciphers again to the same digits");
    }

    output = kUntouched;
    if (!DecryptPlainHex(g_key, text.c_str(), output)) {
        QvFuzzExpect(output == kUntouched, "refused digits leave the output untouched");
    } else if (!text.empty()) {
        CString again;
        QvFuzzExpect(EncryptPlainHex(g_key, output, again) && again == text.c_str(),
                     "deciphered digits encipher again to the same digits");
    }
    return 0;
}
