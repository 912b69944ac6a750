/*
 * Fills a non-client metrics record with one interface font used for all five of its font fields.
 * The request is checked first, then a zeroed local record is built and copied out.
 */
#include "platform/ui/SystemParameters.h"

#include <cstddef>
#include <cstring>

#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// The desktop's interface font: 9 points at 96 dots per inch.
LOGFONTA InterfaceFont()
{
    LOGFONTA font{};
    // A negative height asks for character height, not cell height: 9 * 96 / 72 = 12 pixels.
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(font.lfFaceName, "Segoe UI");
    return font;
}

} // namespace

extern "C" BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT)
{
    const UINT withoutPadding = UINT(offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth));
    NONCLIENTMETRICSA* metrics = static_cast<NONCLIENTMETRICSA*>(pvParam);
    if (action != SPI_GETNONCLIENTMETRICS || !metrics || uiParam != metrics->cbSize ||
        (uiParam != sizeof(NONCLIENTMETRICSA) && uiParam != withoutPadding)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    NONCLIENTMETRICSA filled{};
    filled.cbSize = uiParam;
    filled.lfCaptionFont = filled.lfSmCaptionFont = filled.lfMenuFont = filled.lfStatusFont = filled.lfMessageFont =
        InterfaceFont();
    // Copies only the caller's size, so a shorter record is not overrun.
    std::memcpy(metrics, &filled, uiParam);
    return TRUE;
}
