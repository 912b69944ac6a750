// The native method of the Java class util.RuntimeFile, through which a
// Java program records a file or a directory it installed.
#include <jni.h>

#include <string>

#include "HlvLog.h"

namespace {

// The string as UTF-8, read as the UTF-16 Java holds it: the modified
// UTF-8 that Java hands out writes a character beyond the first 65536 as
// two three-byte halves, which no reader of the log would take for the
// name. A lone half becomes U+FFFD. False when the string is missing or
// holds a zero, which would end the text early.
bool Utf8(JNIEnv* env, jstring text, std::string& out)
{
    out.clear();
    if (!text)
        return false;
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units)
        return false;
    bool ok = true;
    for (jsize at = 0; at < length && ok; ++at) {
        char32_t c = units[at];
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < length && units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++at] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c == 0)
            ok = false;
        else if (c < 0x80)
            out += char(c);
        else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    env->ReleaseStringChars(text, units);
    return ok;
}

} // namespace

extern "C" JNIEXPORT void JNICALL Java_util_RuntimeFile_RegisterRuntimeFile(JNIEnv* env, jobject, jstring log,
                                                                            jstring component, jstring path,
                                                                            jboolean directory)
{
    std::string logText, componentText, pathText;
    const bool haveLog = Utf8(env, log, logText);
    DetectLogFile(haveLog ? logText.c_str() : nullptr, 0);
    if (!Utf8(env, component, componentText) || !Utf8(env, path, pathText))
        return;
    if (directory)
        AddDirectory(componentText.c_str(), pathText.c_str());
    else
        AddFile(componentText.c_str(), pathText.c_str());
}
