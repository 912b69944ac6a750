// The JSON wrapper on one text, as a JSON request or reply gives it: parsed,
// then every member and item read in each of the ways callers read them,
// through views and copies of the subtrees.
#include <string>

#include "FuzzSupport.h"
#include "foundation/JSon.h"
#include "logging/LogLevel.h"

namespace {

// Deeper trees are read down to here; cJSON itself refuses to nest deeper
// than a thousand levels.
const int kMaxDepth = 64;

void Read(const CJSon& json, int depth)
{
    json.GetType();
    json.GetTypeName();
    CStringArray strings;
    json.GetStringArray(strings);
    const cJSON* node = json.GetNode();
    if (!node || depth > kMaxDepth)
        return;
    int index = 0;
    for (const cJSON* child = node->child; child; child = child->next, ++index) {
        json.GetString(index);
        json.GetInt(index);
        json.GetDouble(index);
        json.GetTypeName(index);
        LPCTSTR name = child->string;
        if (name) {
            json.GetString(name);
            json.GetInt(name);
            json.GetDouble(name);
            json.GetBool(name);
            json.GetTypeName(name);
            json.GetStringArray(name, strings);
            BYTE binary[64];
            json.GetBinary(name, binary, sizeof binary);
            CJSon member;
            member.AttachMember(json, name);
            Read(member, depth + 1);
        } else {
            CJSon item;
            item.AttachArrayItem(json, index);
            Read(item, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    CJSon json(text.c_str());
    Read(json, 0);
    // Copies are deep: the copy reads the same and goes on its own.
    CJSon copy(json);
    copy.GetCount();
    return 0;
}
