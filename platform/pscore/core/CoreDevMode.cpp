/*
 * Builds and edits one job's settings record in a single byte buffer: the public DEVMODEW, then
 * the core's private part, then the plug-in's part. MakeDefaultsBy sizes and fills that buffer, so
 * it has to succeed before MergeBy lays a caller's record over it or DropSecrets blanks bytes in
 * it. The plug-in's bytes are shaped by the plug-in itself through its DevMode call; this code
 * checks only sizes and signatures around them. Failures return FALSE and leave a Win32 error code
 * in m_lastError.
 */
#include "CoreDevMode.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

bool ValidPagesPerSheet(DWORD count)
{
    for (DWORD allowed : {1u, 2u, 4u, 6u, 9u, 16u})
        if (count == allowed)
            return true;
    return false;
}

}

BOOL CCoreDevMode::Fail(DWORD error)
{
    // Success never clears this, so the code means something only right after a call returned
    // FALSE.
    m_lastError = error;
    return FALSE;
}

// The pointer leads into m_bytes, so the next MakeDefaultsBy, which refills that vector, can leave
// it dangling.
PVOID CCoreDevMode::PlugInPart()
{
    return m_plugInSize ? m_bytes.data() + sizeof(DEVMODEW) + sizeof(TCorePrivate) : nullptr;
}

BOOL CCoreDevMode::MakeDefaultsBy(const std::string& printer, const TDevModeCall& plugIn, HANDLE hPrinter)
{
    m_plugInSize = 0;
    if (plugIn) {
        OEMDMPARAM param = {};
        param.cbSize = sizeof(param);
        param.hPrinter = hPrinter;
        if (plugIn(OEMDM_SIZE, &param) != S_OK || param.cbBufSize < sizeof(OEM_DMEXTRAHEADER)
            || param.cbBufSize > 0xFFFF - sizeof(TCorePrivate))
            return Fail(ERROR_INVALID_DATA);
        // dmDriverExtra is a 16-bit count of both private parts, hence the limit above: 65535 - 20
        // leaves the plug-in at most 65515 bytes.
        m_plugInSize = param.cbBufSize;
    }
    // The zero fill also ends the device name, which is copied below without a terminator and cut
    // to CCHDEVICENAME - 1 units.
    m_bytes.assign(sizeof(DEVMODEW) + sizeof(TCorePrivate) + m_plugInSize, 0);
    DEVMODEW& dm = *Public();
    const std::u16string name = QvUtf16(printer);
    std::memcpy(dm.dmDeviceName, name.data(), std::min<size_t>(name.size(), CCHDEVICENAME - 1) * sizeof(WCHAR));
    dm.dmSpecVersion = 0x0401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = WORD(sizeof(TCorePrivate) + m_plugInSize);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX;
    dm.dmOrientation = 1;  // portrait
    dm.dmPaperSize = 9;    // A4
    dm.dmCopies = 1;
    dm.dmColor = 2;   // colour
    dm.dmDuplex = 1;  // simplex
    TCorePrivate& core = Core();
    core.header = {sizeof(TCorePrivate), kCorePrivateSignature, kCorePrivateVersion};
    core.pagesPerSheet = 1;
    if (!m_plugInSize)
        return TRUE;
    // The second call gets the finished public part as well as its own zeroed bytes, so the public
    // fields must be set before it.
    OEMDMPARAM param = {};
    param.cbSize = sizeof(param);
    param.hPrinter = hPrinter;
    param.pPublicDMOut = Public();
    param.pOEMDMOut = PlugInPart();
    param.cbBufSize = m_plugInSize;
    if (plugIn(OEMDM_DEFAULT, &param) != S_OK)
        return Fail(ERROR_INVALID_DATA);
    return TRUE;
}

// Values land directly in the defaults, so a plug-in that fails at the end leaves the public
// fields and the core's part already merged.
BOOL CCoreDevMode::MergeBy(const DEVMODEW* in, size_t inSize, const TDevModeCall& plugIn, HANDLE hPrinter)
{
    // A caller's record is believed only as far as its own sizes and the
    // bytes given agree.
    if (!in || inSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || in->dmSize > inSize
        || size_t(in->dmSize) + in->dmDriverExtra > inSize)
        return Fail(ERROR_INVALID_PARAMETER);
    DEVMODEW& dm = *Public();
    // A field counts only when its flag is set and it lies wholly within the caller's dmSize. With
    // dmSize 76 the record stops right after dmFields, so dmOrientation, which ends at 78, is
    // ignored even if flagged.
    const auto has = [&](size_t offset, size_t width, DWORD field) {
        return (in->dmFields & field) && offset + width <= in->dmSize;
    };
    if (has(offsetof(DEVMODEW, dmOrientation), 2, DM_ORIENTATION) && (in->dmOrientation == 1 || in->dmOrientation == 2))
        dm.dmOrientation = in->dmOrientation;
    if (has(offsetof(DEVMODEW, dmPaperSize), 2, DM_PAPERSIZE) && in->dmPaperSize > 0)
        dm.dmPaperSize = in->dmPaperSize;
    if (has(offsetof(DEVMODEW, dmCopies), 2, DM_COPIES) && in->dmCopies > 0)
        dm.dmCopies = in->dmCopies;
    if (has(offsetof(DEVMODEW, dmColor), 2, DM_COLOR) && (in->dmColor == 1 || in->dmColor == 2))
        dm.dmColor = in->dmColor;
    if (has(offsetof(DEVMODEW, dmDuplex), 2, DM_DUPLEX) && in->dmDuplex >= 1 && in->dmDuplex <= 3)
        dm.dmDuplex = in->dmDuplex;

    // The private parts start at the caller's own dmSize, which may differ from sizeof(DEVMODEW).
    const BYTE* extra = reinterpret_cast<const BYTE*>(in) + in->dmSize;
    const size_t extraSize = in->dmDriverExtra;
    TCorePrivate core;
    if (extraSize >= sizeof(core)) {
        std::memcpy(&core, extra, sizeof(core));
        if (core.header.dwSignature == kCorePrivateSignature && core.header.dwSize == sizeof(core)) {
            // A count outside the list, such as 3, leaves the default of 1, while the booklet flag
            // is still taken.
            if (ValidPagesPerSheet(core.pagesPerSheet))
                Core().pagesPerSheet = core.pagesPerSheet;
            Core().booklet = core.booklet ? 1 : 0;
        }
    }
    if (!m_plugInSize || !plugIn)
        return TRUE;
    // The plug-in's part follows the core's; one that is missing or cut off
    // leaves the defaults.
    if (extraSize < sizeof(TCorePrivate) + sizeof(OEM_DMEXTRAHEADER))
        return TRUE;
    OEM_DMEXTRAHEADER header;
    std::memcpy(&header, extra + sizeof(TCorePrivate), sizeof(header));
    // A part is the plug-in's by its signature; another plug-in's part
    // leaves the defaults.
    const auto* own = static_cast<const OEM_DMEXTRAHEADER*>(PlugInPart());
    // The size the part claims must fit what follows the core's 20 bytes: with dmDriverExtra 60,
    // at most 40. The signature is compared with the one the plug-in wrote into its defaults.
    if (header.dwSize < sizeof(header) || header.dwSize > extraSize - sizeof(TCorePrivate)
        || header.dwSignature != own->dwSignature)
        return TRUE;
    std::vector<BYTE> part(extra + sizeof(TCorePrivate), extra + sizeof(TCorePrivate) + header.dwSize);
    // The plug-in reads a whole part of its own size, so a shorter one is
    // handed over padded with zero bytes.
    part.resize(std::max<size_t>(part.size(), m_plugInSize), 0);
    OEMDMPARAM param = {};
    param.cbSize = sizeof(param);
    param.hPrinter = hPrinter;
    param.pPublicDMIn = const_cast<PDEVMODEW>(in);
    param.pPublicDMOut = Public();
    param.pOEMDMIn = part.data();
    param.pOEMDMOut = PlugInPart();
    param.cbBufSize = m_plugInSize;
    // With a plug-in size of 64, a 64-byte part is merged. A 48-byte part is padded to 64 and an
    // 80-byte one stays at 80, and both are converted; cbBufSize remains 64 for the output.
    const DWORD mode = header.dwSize == m_plugInSize ? OEMDM_MERGE : OEMDM_CONVERT;
    if (plugIn(mode, &param) != S_OK)
        return Fail(ERROR_INVALID_DATA);
    return TRUE;
}

// Clears the bytes in place, so the record keeps its size and layout; a part with another
// signature, or too short to hold the secret, is left as it is.
void CCoreDevMode::DropSecrets()
{
    auto* part = static_cast<BYTE*>(PlugInPart());
    if (!part)
        return;
    OEM_DMEXTRAHEADER header;
    std::memcpy(&header, part, sizeof(header));
    if (header.dwSignature == QV_OEMDM_SECRET_SIGNATURE
        && m_plugInSize >= QV_OEMDM_SECRET_OFFSET + QV_OEMDM_SECRET_SIZE)
        std::memset(part + QV_OEMDM_SECRET_OFFSET, 0, QV_OEMDM_SECRET_SIZE);
}
