/*
 * Turns one DC's document calls into a PostScript job. Enable gathers the plug-in, the printer
 * description and the settings, and must succeed before StartDoc, then StartPage and SendPage for
 * each page, then EndDoc; m_inDocument and m_page track the place. StartDoc and Escape go to the
 * plug-in's hook when it has one, and the hook can come back through m_coreTable. Job text is
 * collected by WriteSpoolBuf in m_pending and leaves through Flush. A failed write sticks in
 * m_writeFailed until a new document starts.
 */
#include "PsPdev.h"

#include <cstdio>
#include <cstring>

#include "PsProlog.h"
#include "platform/gdi/WinDdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

// Pending bytes, 262144, at which WriteSpoolBuf flushes. The piece is appended before the test, so
// the buffer can pass this mark by one piece.
const size_t kHandOverSize = 256 * 1024;

// The plug-in's way back into the core. It calls CoreStartDoc, not StartDoc, which would enter the
// plug-in's hook again and recurse.
BOOL CoreStartDocEntry(SURFOBJ* surface, LPWSTR docName, DWORD jobId)
{
    CPsPdev* pdev = CPsPdev::FromSurface(surface);
    return pdev ? pdev->CoreStartDoc(surface, docName, jobId) : FALSE;
}

// The same way back for escapes; a surface without a PDEV gives 0, as an unsupported escape does.
ULONG CoreEscapeEntry(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    CPsPdev* pdev = CPsPdev::FromSurface(surface);
    return pdev ? pdev->CoreEscape(surface, escape, inSize, in, outSize, out) : 0;
}

// The document's name as a DSC text: printable ASCII without the string
// delimiters, so no name can end the comment or the PostScript around it.
std::string CommentText(LPCWSTR name)
{
    std::string text;
    for (char c : name ? QvUtf8(name) : std::string())
        text += (c >= 0x20 && c < 0x7F && c != '(' && c != ')' && c != '\\') ? c : '?';
    return text;
}

struct TPaper {
    int width;
    int height;
};

// Width and height in points, used for both the bounding box and the page device. A paper code
// without a branch here comes out as A4.
TPaper PaperOf(const DEVMODEW& dm)
{
    TPaper paper = {595, 842};  // A4 in points
    if (dm.dmPaperSize == 1)    // Letter
        paper = {612, 792};
    else if (dm.dmPaperSize == 5)  // Legal
        paper = {612, 1008};
    else if (dm.dmPaperSize == 8)  // A3
        paper = {842, 1191};
    // Landscape swaps the sides: A4 becomes 842 by 595.
    if (dm.dmOrientation == 2)
        std::swap(paper.width, paper.height);
    return paper;
}

// For short templates only, since snprintf cuts the text at 127 characters. A DSC comment needs
// "%%%%" here to come out as "%%", unlike text given straight to Write.
std::string Format(const char* format, long a, long b = 0)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

}

// The table is a member because Enable hands the plug-in a pointer to it, which must stay valid as
// long as the PDEV.
CPsPdev::CPsPdev()
    : m_coreTable{{INDEX_DrvEscape, reinterpret_cast<PFN>(&CoreEscapeEntry)},
                  {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&CoreStartDocEntry)}}
{
    m_devobj.dwSize = sizeof(m_devobj);
    // The way back from the handle to this object, read by FromDevObj. It ties the DEVOBJ to this
    // address, so the object must not be copied or moved.
    m_devobj.hEngine = this;
}

CPsPdev::~CPsPdev()
{
    Disable();
}

CPsPdev* CPsPdev::FromDevObj(PDEVOBJ devobj)
{
    // The size is checked before hEngine is taken for a CPsPdev, so a structure of another size is
    // turned away.
    return devobj && devobj->dwSize == sizeof(DEVOBJ) ? static_cast<CPsPdev*>(devobj->hEngine) : nullptr;
}

CPsPdev* CPsPdev::FromSurface(SURFOBJ* surface)
{
    return surface ? FromDevObj(static_cast<PDEVOBJ>(surface->dhpdev)) : nullptr;
}

// Keeps the error in the object, where Reset reads the old PDEV's, and in the thread's last error
// for the outside caller. Returning FALSE lets a function end with it.
BOOL CPsPdev::Fail(DWORD error)
{
    m_lastError = error;
    SetLastError(error);
    return FALSE;
}

void CPsPdev::MakeFonts()
{
    m_fonts.clear();
    for (const std::string& name : m_ppd.Fonts()) {
        // The family, face and unique names are the PostScript name the
        // device knows the font by; it has no style name of its own.
        const std::u16string wide = QvUtf16(name);
        const size_t nameBytes = (wide.size() + 1) * sizeof(char16_t);
        // Each block is the IFIMETRICS, the name with its terminator, then an empty style name.
        // For "Courier" the name takes 16 bytes, so the style starts 16 bytes after the structure
        // and the block ends 2 bytes later. The vector's zero fill supplies the style's
        // terminator.
        const size_t styleOffset = sizeof(IFIMETRICS) + nameBytes;
        std::vector<BYTE> block(styleOffset + sizeof(char16_t));
        std::memcpy(block.data() + sizeof(IFIMETRICS), wide.c_str(), nameBytes);
        IFIMETRICS metrics = {};
        metrics.cjThis = ULONG(block.size());
        // The names are given as offsets from the start of the block, not as pointers.
        metrics.dpwszFamilyName = metrics.dpwszFaceName = metrics.dpwszUniqueName = PTRDIFF(sizeof(IFIMETRICS));
        metrics.dpwszStyleName = PTRDIFF(styleOffset);
        metrics.jWinCharSet = ANSI_CHARSET;
        metrics.jWinPitchAndFamily = VARIABLE_PITCH | FF_DONTCARE;
        metrics.usWinWeight = FW_NORMAL;
        std::memcpy(block.data(), &metrics, sizeof metrics);
        m_fonts.push_back(std::move(block));
    }
}

PIFIMETRICS CPsPdev::QueryFont(ULONG_PTR file, ULONG face, ULONG_PTR* id)
{
    if (id)
        *id = 0;
    // Faces count from 1 and face 0 asks how many there are, so face may equal the number of
    // fonts: with 3 fonts, 0 to 3 pass and 3 reads m_fonts[2].
    if (file != 0 || face > m_fonts.size()) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The count itself travels in the pointer value and must not be dereferenced.
    if (face == 0)
        return reinterpret_cast<PIFIMETRICS>(ULONG_PTR(m_fonts.size()));
    // m_fonts keeps the block; the pointer holds until the fonts are made again or the PDEV is
    // destroyed.
    return reinterpret_cast<PIFIMETRICS>(m_fonts[face - 1].data());
}

BOOL CPsPdev::Enable(const DEVMODEW* devMode, LPCWSTR deviceName, HANDLE printer)
{
    m_devobj.hPrinter = printer;
    DWORD needed = 0;
    // The first call only asks for the size, and its failure is expected; the second fills the
    // buffer. The strings of the structure lie in info too, so info must outlive driver.
    GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterDriverA(printer, nullptr, 3, info.data(), needed, &needed))
        return Fail(::GetLastError() ? ::GetLastError() : ERROR_UNKNOWN_PRINTER_DRIVER);
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3A*>(info.data());
    std::vector<std::string> dependents;
    // The dependent files are a multi-string: each step skips one name and its terminator, and an
    // empty name ends the list.
    for (const char* file = driver->pDependentFiles; file && *file; file += std::strlen(file) + 1)
        dependents.push_back(file);
    if (!m_plugIn.Load(dependents))
        return Fail(m_plugIn.GetLastError());
    // Has to come before MakeFonts, which reads the font names from the description.
    if (driver->pDataFile)
        m_ppd.Open(driver->pDataFile);
    MakeFonts();
    IPrintOemPS2* plugIn = m_plugIn.PlugIn();
    const std::string name = deviceName ? QvUtf8(deviceName) : std::string();
    if (!m_devMode.MakeDefaults(name, plugIn, printer))
        return Fail(m_devMode.GetLastError());
    // The plug-in's part is found in a DEVMODE by the signature its GetInfo
    // gives; a part that carries another could never be found again.
    if (plugIn && static_cast<const OEM_DMEXTRAHEADER*>(m_devMode.PlugInPart())->dwSignature
                      != m_plugIn.Info().signature)
        return Fail(ERROR_INVALID_DATA);
    // The caller's settings go over the finished defaults. Their length is the public part plus
    // the driver's extra bytes, so 220 and 500 give 720.
    if (devMode && !m_devMode.Merge(devMode, size_t(devMode->dmSize) + devMode->dmDriverExtra, plugIn, printer))
        return Fail(m_devMode.GetLastError());
    // Both point into m_devMode and are set before the plug-in is handed m_devobj.
    m_devobj.pPublicDM = m_devMode.Public();
    m_devobj.pOEMDM = m_devMode.PlugInPart();
    // Without a plug-in the core works alone: no hooks are set, and Flush writes to the spooler
    // directly.
    if (!plugIn)
        return TRUE;
    m_core = std::make_unique<CPrintCore>(*this);
    DRVENABLEDATA hooks = {};
    // hooks starts zeroed, so a plug-in that fills in nothing leaves the loop without entries and
    // the core's own StartDoc and Escape in use.
    plugIn->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(hooks), &hooks);
    for (ULONG i = 0; i < hooks.c && hooks.pdrvfn; ++i) {
        if (hooks.pdrvfn[i].iFunc == INDEX_DrvStartDoc)
            m_startDocHook = reinterpret_cast<PFN_DrvStartDoc>(hooks.pdrvfn[i].pfn);
        if (hooks.pdrvfn[i].iFunc == INDEX_DrvEscape)
            m_escapeHook = reinterpret_cast<PFN_DrvEscape>(hooks.pdrvfn[i].pfn);
    }
    // Published before EnablePDEV, so the plug-in already has the core's services when it builds
    // its PDEV.
    if (plugIn->PublishDriverInterface(m_core.get()) != S_OK)
        return Fail(ERROR_DLL_INIT_FAILED);
    // The 2 is the number of entries in m_coreTable and must change with it.
    DRVENABLEDATA own = {DDI_DRIVER_VERSION_NT5_01, 2, m_coreTable};
    std::u16string wideName = QvUtf16(name);
    PDEVOEM created = nullptr;
    if (plugIn->EnablePDEV(&m_devobj, wideName.data(), 0, nullptr, 0, nullptr, 0, nullptr, &own, &created) != S_OK)
        return Fail(ERROR_DLL_INIT_FAILED);
    m_devobj.pdevOEM = created;
    // Set only once the plug-in has made its PDEV; Disable and Reset rely on it before calling
    // DisablePDEV or ResetPDEV.
    m_pdevEnabled = true;
    return TRUE;
}

BOOL CPsPdev::Reset(CPsPdev& old)
{
    // What the old PDEV wrote goes out under the settings it was written with.
    if (!old.Flush())
        return Fail(old.GetLastError());
    IPrintOemPS2* plugIn = m_plugIn.PlugIn();
    if (plugIn && old.m_pdevEnabled && m_pdevEnabled && plugIn->ResetPDEV(&old.m_devobj, &m_devobj) != S_OK)
        return Fail(ERROR_INVALID_PARAMETER);
    // The document goes on here with its page number and recorded injections. Clearing the old
    // flag leaves only one of the two PDEVs inside the document.
    m_inDocument = old.m_inDocument;
    m_page = old.m_page;
    m_injections = old.m_injections;
    old.m_inDocument = false;
    return TRUE;
}

void CPsPdev::Disable()
{
    // First, because pending bytes go out through the plug-in's WritePrinter, which needs its PDEV
    // and its module.
    Flush();
    IPrintOemPS2* plugIn = m_plugIn.PlugIn();
    if (plugIn) {
        if (m_pdevEnabled)
            plugIn->DisablePDEV(&m_devobj);
        plugIn->DisableDriver();
    }
    m_pdevEnabled = false;
    m_devobj.pdevOEM = nullptr;
    // The hooks point into the plug-in's module and must not be kept past Unload.
    m_startDocHook = nullptr;
    m_escapeHook = nullptr;
    m_plugIn.Unload();
    // Released after Unload, as the plug-in was given a bare pointer to it and its Release does
    // not control the lifetime.
    m_core.reset();
}

HRESULT CPsPdev::WriteSpoolBuf(PVOID buffer, DWORD size, DWORD* written)
{
    *written = 0;
    // After one failed write the rest of the document is refused, so no bytes follow a gap.
    if (m_writeFailed)
        return E_FAIL;
    m_pending.append(static_cast<const char*>(buffer), size);
    if (m_pending.size() >= kHandOverSize && !Flush())
        return E_FAIL;
    *written = size;
    return S_OK;
}

// The job's bytes go on in pieces of a few bytes to a few kilobytes; each
// write is a call through the plug-in into the spooler or the file, so they
// are handed on together.
BOOL CPsPdev::Flush()
{
    // Nothing pending counts as success unless an earlier write failed, which is how EndDoc learns
    // of a failure in mid-job.
    if (m_pending.empty() || m_writeFailed)
        return !m_writeFailed;
    const DWORD size = DWORD(m_pending.size());
    DWORD written = 0;
    BOOL ok = FALSE;
    if (IPrintOemPS2* plugIn = m_plugIn.PlugIn())
        ok = plugIn->WritePrinter(&m_devobj, m_pending.data(), size, &written) == S_OK;
    else
        ok = WritePrinter(m_devobj.hPrinter, m_pending.data(), size, &written);
    // Emptied even on failure, so the same bytes are not sent twice.
    m_pending.clear();
    if (!ok) {
        m_writeFailed = true;
        return Fail(::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT);
    }
    return TRUE;
}

// Drops the result on purpose of brevity for its callers: a failure is remembered in m_writeFailed
// and shows in the Flush that ends the document.
void CPsPdev::Write(const std::string& text)
{
    DWORD written = 0;
    if (!text.empty())
        WriteSpoolBuf(const_cast<char*>(text.data()), DWORD(text.size()), &written);
}

void CPsPdev::Inject(DWORD index, const std::string& coreText)
{
    // The starting value means nobody supplied this part, so without a plug-in the core's text is
    // written. A plug-in that succeeds with another result has replaced that text.
    DWORD result = ERROR_NOT_SUPPORTED;
    if (IPrintOemPS2* plugIn = m_plugIn.PlugIn())
        if (plugIn->Command(&m_devobj, index, nullptr, 0, &result) != S_OK)
            result = 0;
    if (result == ERROR_NOT_SUPPORTED)
        Write(coreText);
    const auto [first, last] = m_injections.equal_range(WORD(index));
    // The application's own injections follow the plug-in's or the core's text. Page 0 in a record
    // means at every page; otherwise it must equal m_page, so a record for page 3 is passed over
    // on page 2.
    for (auto it = first; it != last; ++it)
        if (it->second.first == 0 || it->second.first == m_page)
            Write(it->second.second);
}

BOOL CPsPdev::StartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId)
{
    return m_startDocHook ? m_startDocHook(surface, docName, jobId) : CoreStartDoc(surface, docName, jobId);
}

BOOL CPsPdev::CoreStartDoc(SURFOBJ*, LPWSTR docName, DWORD jobId)
{
    // A start without name and job is the same document going on after a
    // reset of the DC: its header is written already.
    if (m_inDocument && !docName && !jobId)
        return TRUE;
    // No DEVMODE bytes means Enable did not get that far, and the header and the page setup both
    // read the DEVMODE.
    if (m_devMode.Bytes().empty())
        return Fail(ERROR_INVALID_HANDLE);
    m_inDocument = true;
    // Stays 0 through the header, so only injections recorded for page 0 match there; StartPage
    // makes it 1.
    m_page = 0;
    m_writeFailed = false;
    WriteHeader(docName);
    return TRUE;
}

void CPsPdev::WriteHeader(LPWSTR docName)
{
    const DEVMODEW& dm = *m_devMode.Public();
    const TPaper paper = PaperOf(dm);
    // The order follows the DSC structure, and each Inject stands where its point belongs:
    // comments before %%EndComments, setup before %%EndSetup. Moving one puts injected text in the
    // wrong section.
    Inject(PSINJECT_BEGINSTREAM);
    Inject(PSINJECT_PSADOBE);
    Write("%!PS-Adobe-3.0\n");
    std::string comments = "%%Title: (" + CommentText(docName) + ")\n";
    comments += "%%Creator: Quorvane PostScript core\n%%LanguageLevel: 2\n%%Pages: (atend)\n";
    comments += Format("%%%%BoundingBox: 0 0 %ld %ld\n", paper.width, paper.height);
    Write(comments);
    Inject(PSINJECT_COMMENTS);
    Write("%%EndComments\n%%BeginProlog\n");
    Inject(PSINJECT_BEGINPROLOG);
    Write(kPsProlog);
    Write("%%EndProlog\n%%BeginSetup\n");
    // Each device request runs under stopped, with a mark below it. If the printer refuses it,
    // cleartomark removes what is left on the stack and the job goes on.
    std::string setup = Format("[{\n<< /PageSize [%ld %ld] >> setpagedevice\n} stopped cleartomark\n", paper.width,
                               paper.height);
    if (dm.dmCopies > 1)
        setup += Format("[{\n<< /NumCopies %ld >> setpagedevice\n} stopped cleartomark\n", dm.dmCopies);
    // Vertical duplex turns on the long edge, horizontal on the short one.
    if (dm.dmDuplex == 2 || dm.dmDuplex == 3)
        setup += std::string("[{\n<< /Duplex true /Tumble ") + (dm.dmDuplex == 3 ? "true" : "false")
                 + " >> setpagedevice\n} stopped cleartomark\n";
    // Saved after the device requests, because setpagedevice resets the matrix.
    setup += "/$m matrix currentmatrix def\n";
    Write(setup);
    Inject(PSINJECT_BEGINSETUP);
    Write("%%EndSetup\n");
}

BOOL CPsPdev::StartPage(SURFOBJ*)
{
    if (!m_inDocument)
        return Fail(ERROR_INVALID_HANDLE);
    // Counted before the injections, so those recorded for page 1 match on the first page.
    ++m_page;
    Inject(PSINJECT_PAGENUMBER, Format("%%%%Page: %ld %ld\n", long(m_page), long(m_page)));
    Write("%%BeginPageSetup\n");
    Inject(PSINJECT_BEGINPAGESETUP);
    const TCorePrivate& core = m_devMode.Core();
    // Booklet always puts two pages on a side, whatever pagesPerSheet says.
    const DWORD perSheet = core.booklet ? 2 : core.pagesPerSheet;
    if (perSheet > 1) {
        const TNupLayout layout = NupLayoutOf(perSheet);
        // The page's place on the sheet, from 0. With 2 columns and 2 rows, page 6 gives 5 % 4 =
        // 1, so column 1, row 0; page 5 gives 0 and opens a new sheet with definenup.
        const DWORD cell = (m_page - 1) % (layout.columns * layout.rows);
        const TPaper paper = PaperOf(*m_devMode.Public());
        std::string setup;
        if (cell == 0)
            setup = Format("0 0 %ld %ld ", paper.width, paper.height)
                    + Format("%ld %ld definenup\n", long(layout.columns), long(layout.rows));
        setup += Format("%ld %ld startnup\n", long(cell % layout.columns), long(cell / layout.columns));
        Write(setup);
    }
    Inject(PSINJECT_ENDPAGESETUP);
    Write("%%EndPageSetup\n");
    return TRUE;
}

BOOL CPsPdev::SendPage(SURFOBJ* surface)
{
    if (!m_inDocument)
        return Fail(ERROR_INVALID_HANDLE);
    DWORD needed = 0;
    std::vector<char> body;
    // Called with no buffer to learn the size; the insufficient-buffer error is the expected
    // answer, and needed then holds the length.
    if (!QvGetPagePostScript(surface, nullptr, 0, &needed) && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        body.resize(needed);
        if (!QvGetPagePostScript(surface, body.data(), needed, &needed))
            return Fail(::GetLastError());
        // The second call may report fewer bytes than the first, and the surplus must not reach
        // the job.
        body.resize(needed);
    }
    // The body is framed as an embedded document, so DSC comments inside it are not taken for the
    // job's own.
    Write("QvBeginPage\n%%BeginDocument: page\n");
    Write(std::string(body.begin(), body.end()));
    Write("\n%%EndDocument\nQvEndPage\n%%PageTrailer\n");
    Inject(PSINJECT_PAGETRAILER);
    Inject(PSINJECT_SHOWPAGE);
    Write("LH\n");
    return TRUE;
}

BOOL CPsPdev::EndDoc(SURFOBJ*, ULONG flags)
{
    if (!m_inDocument)
        return TRUE;
    m_inDocument = false;
    // An aborted document ends where it stopped; the spooler drops the job.
    if (flags & ED_ABORTDOC) {
        // Drops only what is still pending; bytes flushed earlier have already gone out.
        m_pending.clear();
        return TRUE;
    }
    const TCorePrivate& core = m_devMode.Core();
    // Same condition as the N-up setup in StartPage: the last sheet may be only partly filled, for
    // example after page 5 of a 4-up job.
    if (core.booklet || core.pagesPerSheet > 1)
        Write("finalpage\n");
    Write("%%Trailer\n");
    Inject(PSINJECT_TRAILER);
    // Supplies the total that the header put off with "(atend)". It counts document pages, not
    // sheets.
    Write(Format("%%%%Pages: %ld\n%%%%EOF\n", long(m_page)));
    Inject(PSINJECT_EOF);
    // Sends the remainder and reports a write failure from anywhere in the document.
    return Flush();
}

ULONG CPsPdev::Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    return m_escapeHook ? m_escapeHook(surface, escape, inSize, in, outSize, out)
                        : CoreEscape(surface, escape, inSize, in, outSize, out);
}

// PostScript handed over as a WORD count and that many bytes; the count is
// believed only as far as the input holds it.
ULONG CPsPdev::CountedBytes(ULONG inSize, PVOID in)
{
    // Fewer than 2 bytes cannot hold the count and would make inSize - 2 wrap around. With inSize
    // 10, a count of 8 passes and 9 is refused.
    if (!m_inDocument || !in || inSize < 2)
        return 0;
    WORD count = 0;
    std::memcpy(&count, in, 2);
    if (count > inSize - 2)
        return 0;
    DWORD written = 0;
    if (count && WriteSpoolBuf(static_cast<BYTE*>(in) + 2, count, &written) != S_OK)
        return 0;
    // The bytes taken, without the count's own 2; a count of 0 therefore returns 0 like a refusal.
    return written;
}

ULONG CPsPdev::CoreEscape(SURFOBJ*, ULONG escape, ULONG inSize, PVOID in, ULONG, PVOID)
{
    DWORD value = 0;
    // Copied out only when a whole DWORD is there; the copy also avoids relying on the input's
    // alignment.
    const bool hasDword = in && inSize >= sizeof(DWORD);
    if (hasDword)
        std::memcpy(&value, in, sizeof(value));
    switch (escape) {
    case QUERYESCSUPPORT:
        // The answer must list just the escapes handled in this switch, so a new case needs its
        // value added to the loop too.
        if (!in || inSize != sizeof(DWORD))
            return 0;
        for (DWORD supported : {QUERYESCSUPPORT, PASSTHROUGH, POSTSCRIPT_DATA, POSTSCRIPT_PASSTHROUGH,
                                POSTSCRIPT_IDENTIFY, POSTSCRIPT_INJECTION})
            if (value == supported)
                return 1;
        return 0;
    case PASSTHROUGH:
    case POSTSCRIPT_DATA:
    case POSTSCRIPT_PASSTHROUGH:
        return CountedBytes(inSize, in);
    case POSTSCRIPT_IDENTIFY:
        // How the application drives the job is told before it starts.
        return hasDword && value <= 1 && !m_inDocument ? 1 : 0;
    case POSTSCRIPT_INJECTION: {
        TPsInjectData record;
        if (!in || inSize < sizeof(record))
            return 0;
        std::memcpy(&record, in, sizeof(record));
        // Subtracting is sound because inSize was checked against the record first. With 20 bytes
        // after the record, DataBytes 20 passes and 21 does not.
        if (record.DataBytes > inSize - sizeof(record))
            return 0;
        const char* data = static_cast<const char*>(in) + sizeof(record);
        // Only recorded, with a copy of the data; Inject writes it when the job comes to that
        // point on a matching page.
        m_injections.emplace(record.InjectionPoint,
                             std::make_pair(record.PageNumber, std::string(data, record.DataBytes)));
        return 1;
    }
    default:
        return 0;
    }
}
