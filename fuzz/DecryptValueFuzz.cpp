// Stored secrets as a setting or a file gives them: DecryptValue under the
// default key (no key setting, so the built-in one), as the settings readers
// call it, and the hexadecimal part alone under that key.
#include <string>

#include "FuzzSupport.h"
#include "foundation/ValueEncryption.h"
#include "logging/LogLevel.h"

namespace {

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
    const std::string text((const char*)data, size);
    CString output;
    IsEncryptedValue(text.c_str());
    DecryptValue(text.c_str(), output);
    DecryptPlainHex(g_key, text.c_str(), output);
    return 0;
}
