// A list, version or requirement text of a script, whatever its bytes: the
// first byte is the separator, the second the flags. The tokenizer ends, and
// its tokens never hold more than the text did.
#include <string>

#include "FuzzSupport.h"
#include "base/StringTokenizer.h"
#include "logging/LogLevel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const CStdStr text((const char*)data + 2, size - 2);
    StringTokenizer tokenizer(text, (char)data[0], data[1] & 7);
    CStdStr token;
    size_t tokens = 0, characters = 0;
    while (tokenizer.NextToken(token)) {
        characters += token.size();
        QvFuzzExpect(++tokens <= text.size() + 1, "the tokenizer ends");
    }
    QvFuzzExpect(characters <= text.size(), "tokens hold no more than the text");
    QvFuzzExpect(!tokenizer.HasMoreTokens(), "nothing is left once no token comes");
    return 0;
}
