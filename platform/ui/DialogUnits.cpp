// The base units of a dialog font as Windows takes them: the width of the
// 52 letters of the alphabet in both cases, halved per letter pair and
// rounded, and the font's cell height. Measured once per font with the
// drawing module; without it the units of an 8-point dialog font at 96 dots
// per inch stand in, in proportion for other sizes.
#include "platform/ui/internal/DialogUnits.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gdi/WinGdi.h"

namespace {

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

SIZE Measure(int pointSize, const std::string& face)
{
    const SIZE fixed{(pointSize * 6 + 4) / 8, (pointSize * 13 + 4) / 8};
    HDC dc = CreateCompatibleDC(NULL);
    if (!dc)
        return fixed;
    LOGFONTA font{};
    font.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = FW_NORMAL;
    std::strncpy(font.lfFaceName, face.c_str(), sizeof font.lfFaceName - 1);
    HFONT handle = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    SIZE extent{};
    TEXTMETRICA metrics{};
    const bool measured = GetTextExtentPoint32A(dc, kLetters, int(sizeof kLetters - 1), &extent) &&
                          GetTextMetricsA(dc, &metrics) && extent.cx > 0 && metrics.tmHeight > 0;
    SelectObject(dc, old);
    DeleteObject(handle);
    DeleteDC(dc);
    return measured ? SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight} : fixed;
}

} // namespace

SIZE QvDialogBaseUnits(int pointSize, const std::string& face)
{
    static std::mutex lock;
    static std::map<std::pair<int, std::string>, SIZE>* known = new std::map<std::pair<int, std::string>, SIZE>;
    const std::pair<int, std::string> key{pointSize, face};
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = known->find(key);
        if (found != known->end())
            return found->second;
    }
    const SIZE base = Measure(pointSize, face);
    std::lock_guard<std::mutex> guard(lock);
    return known->emplace(key, base).first->second;
}
