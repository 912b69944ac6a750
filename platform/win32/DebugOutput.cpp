#include "platform/win32/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kCaptureLimit = 1024 * 1024;

struct Capture {
    std::mutex lock;
    std::string text;
};

// Never destroyed: appenders write their footers from static destructors too.
Capture& TheCapture()
{
    static Capture* capture = new Capture;
    return *capture;
}

bool CopyToStderr()
{
    const char* value = std::getenv("QUORVANE_DEBUG_STDERR");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

extern "C" void WINAPI OutputDebugStringA(LPCSTR outputString)
{
    if (!outputString)
        return;
    Capture& capture = TheCapture();
    {
        std::lock_guard<std::mutex> guard(capture.lock);
        capture.text += outputString;
        if (capture.text.size() > kCaptureLimit)
            capture.text.erase(0, capture.text.size() - kCaptureLimit);
    }
    if (CopyToStderr())
        std::fputs(outputString, stderr);
}

std::string QvTakeDebugOutput()
{
    Capture& capture = TheCapture();
    std::lock_guard<std::mutex> guard(capture.lock);
    std::string taken;
    taken.swap(capture.text);
    return taken;
}
