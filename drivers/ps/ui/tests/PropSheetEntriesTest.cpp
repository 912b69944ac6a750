// The sheets' entries of the installed module as compstui and the older
// callers reach them: the stages of a document's and a printer's sheet
// with the driver's own pages (a library of the test's that records what it
// is asked and refuses pages by their dialog) and with the common-UI
// component (the system's compstui, the sheet closed by a second thread),
// the DEVMODE given back in the caller's format, what each sheet saves, the
// user key the end closes, PrinterProperties' permission probe, and the
// settings the component changes through requests kept as the printer's
// when the sheet is applied. Every case ends with the module, the component
// and compstui unloaded.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/compstui/CompStui.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "driverpkg/CommonUiDriver.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/ModuleInit.h"
#include "ui/PsDevMode.h"
#include "ui/UiData.h"

namespace {

// Two paper sizes with A4 the default, no ColorDevice line and no feature groups. A document's
// sheet of it is expected to offer nine pages, the shortest list in the cases below.
const char kMonochrome[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Sheet"
*LanguageLevel: "3"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter: "<</PageSize [612 792]>>setpagedevice"
)";

// Differs from the monochrome PPD by the ColorDevice line and the Finishing group. Together they
// are expected to bring two more pages, dialogs 313 and 312, in the middle of the list and not at
// its end.
const char kColourWithFinishing[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Sheet Colour"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*OpenGroup: Finishing
*OpenUI *StapleLocation: PickOne
*DefaultStapleLocation: None
*StapleLocation None: ""
*StapleLocation TopLeft: ""
*CloseUI: *StapleLocation
*CloseGroup: Finishing
)";

const WCHAR kPrinterName[] = u"Hallvik Sheet P";
// An invented value. RecordingLibrary ignores the handle it is given, so nothing in the test's
// library looks behind it.
const HANDLE kSheetHandle = reinterpret_cast<HANDLE>(ULONG_PTR(0x700));

// What the entries asked of the library: the pages offered and the results
// told, in their order.
struct TLibraryCall {
    UINT function;
    // Zero for calls that offer no page; the flags and the instance are then empty as well.
    WORD dialogId;
    DWORD flags;
    HINSTANCE instance;
    // Holds two different things: for a page, the lParam of the page itself; for another call, the
    // call's second parameter, which for CPSFUNC_SET_RESULT is the result.
    LPARAM parameter;
};
// Global because the library callback has no parameter through which a case could pass its own
// state. SetUp empties it, and a case that wants the calls of one stage alone clears it again just
// before that stage.
std::vector<TLibraryCall> g_calls;
std::set<WORD> g_refused;
bool g_refuseAll = false;

// Each call is recorded before it is answered, so a refused page still appears in PagesOffered.
// That is how the cases can tell a sheet that stops at the first refusal from one that goes on to
// the last page.
LONG_PTR CALLBACK RecordingLibrary(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
        // The template is an integer resource carried in the pointer, so its low word is the
        // dialog's number.
        const WORD id = WORD(reinterpret_cast<ULONG_PTR>(page->pszTemplate));
        g_calls.push_back({function, id, page->dwFlags, page->hInstance, page->lParam});
        // Zero is the refusal. Otherwise the page gets a made-up nonzero handle, different for
        // each dialog: 301 is 0x12D and gives 0x912D.
        return g_refuseAll || g_refused.count(id) ? 0 : LONG_PTR(0x9000 + id);
    }
    g_calls.push_back({function, 0, 0, nullptr, lParam2});
    return 1;
}

// The language module, whose instance the pages' classes are registered with.
HINSTANCE LanguageModule()
{
    // Finds the module through a window class it registered, so the class must be registered by
    // the time of the call. The cases therefore ask after the INIT stage, and null means that no
    // such class was found.
    WNDCLASSA found = {};
    return GetClassInfoA(nullptr, "HlvBmp", &found) ? found.hInstance : nullptr;
}

// Keeps the order of the offers, and includes the refused pages, so that comparing the vectors
// checks the sequence as well as the set.
std::vector<WORD> PagesOffered()
{
    std::vector<WORD> ids;
    for (const TLibraryCall& call : g_calls)
        if (call.function == CPSFUNC_ADD_PROPSHEETPAGEW)
            ids.push_back(call.dialogId);
    return ids;
}

std::vector<LPARAM> ResultsTold()
{
    std::vector<LPARAM> results;
    for (const TLibraryCall& call : g_calls)
        if (call.function == CPSFUNC_SET_RESULT)
            results.push_back(call.parameter);
    return results;
}

// Answers the caller's own value for missing on any failure of the read, not just for an absent
// name. The cases pass DWORD(-1), which none of them expects to be stored.
DWORD PrinterDword(HANDLE printer, const char16_t* name, DWORD missing)
{
    DWORD value = 0, type = 0, needed = 0;
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof(value),
                        &needed)
        != ERROR_SUCCESS)
        return missing;
    return value;
}

// Waits for the sheet of this process, runs what the case does while it is
// up, and presses the button; nothing when no sheet came.
class CSheetCloser
{
public:
    // The calls that show a sheet return only after it is closed, so the button has to be pressed
    // from another thread. The closer must be constructed before such a call, and whileUp runs on
    // this second thread, before the press.
    CSheetCloser(int button, std::function<void()> whileUp = nullptr)
        : m_thread([this, button, whileUp] {
              HWND tabs = nullptr;
              // The wait has a limit, so the thread ends without pressing anything if no sheet
              // appears. The predicate also leaves the window it found in tabs, from which the
              // sheet itself is reached as the parent.
              m_seen = qvtest::WaitFor(
                  [&] { return (tabs = QvUiFind(nullptr, AFX_IDC_TAB_CONTROL, nullptr, nullptr)) != nullptr; }, 10);
              if (!m_seen)
                  return;
              if (whileUp)
                  whileUp();
              // Posted and not sent, so this thread does not wait while the sheet handles the
              // click and closes.
              PostMessageA(GetParent(tabs), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
          })
    {
    }
    // Covers a case that leaves its scope without calling Seen: destroying a std::thread that is
    // still joinable would terminate the process.
    ~CSheetCloser()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // The join comes first, so m_seen, and whatever whileUp wrote, is complete when the caller
    // goes on to read it. Call it once per closer, since joining a second time throws.
    bool Seen()
    {
        m_thread.join();
        return m_seen;
    }

private:
    // Must stay declared above m_thread. Members are initialised in the order of their
    // declaration, and the thread writes this flag; the other way round, the initialisation to
    // false could come after the thread's answer.
    bool m_seen = false;
    std::thread m_thread;
};

class SheetEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QvTakeMessageBoxes();
        g_calls.clear();
        g_refused.clear();
        g_refuseAll = false;
    }
    // Also runs after an Open that failed half-way, hence the tests for null. The printer is
    // closed while the module is still loaded, the module is unloaded before the package is
    // dropped, and the checks are EXPECTs so that a failed one does not skip the rest of the
    // clean-up.
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_module)
            m_package->Unload(m_module);
        EXPECT_EQ(nullptr, GetModuleHandleA(DriverPackage::kCommonUiModule)) << "the component outlives the case";
        EXPECT_EQ(nullptr, GetModuleHandleA("compstui.dll")) << "compstui outlives the case";
        m_package.reset();
        // Open may have taken the component's exports away; they are put back here so that the
        // next case starts with them.
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }

    // The driver installed with the PPD, a printer of it and the module
    // loaded as a program of the printer loads it; without the component
    // the driver shows its own pages.
    void Open(const char* ppd, bool commonUi)
    {
        // A failed ASSERT returns from Open alone and not from the case that called it. Callers
        // therefore wrap Open in ASSERT_NO_FATAL_FAILURE, without which they would run on with
        // null entries.
        m_package = std::make_unique<DriverPackage>("KQDRVP1.PPD", ppd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        if (!commonUi) {
            // Done before the module is loaded, so the driver never sees the component in this
            // case.
            ASSERT_TRUE(QvRemoveModuleExport("KQDRVCU.DLL", nullptr));
        }
        PRINTER_INFO_2W info = {};
        // Local arrays because the fields of PRINTER_INFO_2W are pointers to writable text, which
        // a literal is not.
        WCHAR port[] = u"LPT1:", driver[] = u"Hallvik PS";
        info.pPrinterName = const_cast<LPWSTR>(kPrinterName);
        info.pPortName = port;
        info.pDriverName = driver;
        m_printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        m_module = m_package->Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        m_documentSheets = Entry<PFNPROPSHEETUI>("DrvDocumentPropertySheets");
        m_deviceSheets = Entry<PFNPROPSHEETUI>("DrvDevicePropertySheets");
        ASSERT_TRUE(m_documentSheets && m_deviceSheets);
    }

    // Null when the module has no export of that name, so callers test the pointer before they use
    // it. The step through void* lets the procedure's address be turned into another function type
    // without a cast between the two.
    template <class T> T Entry(const char* name)
    {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    // A sheet record as the test's library hands it to the entries.
    static PROPSHEETUI_INFO SheetRecord(LPARAM header)
    {
        // Everything not set below starts at zero, UserData above all: the entry stores its UiData
        // there at INIT and finds it again at the later stages. One record must therefore serve a
        // sheet from INIT to DESTROY, and the header behind lParamInit must live as long.
        PROPSHEETUI_INFO info = {};
        info.cbSize = sizeof(info);
        info.Version = PROPSHEETUI_INFO_VERSION;
        info.Flags = PSUIINFO_UNICODE;
        info.hComPropSheet = kSheetHandle;
        info.pfnComPropSheet = &RecordingLibrary;
        info.lParamInit = header;
        return info;
    }

    // What lParam means depends on the reason: the sheet's header for INIT, a
    // PROPSHEETUI_INFO_HEADER to fill for the caption, a SETRESULT_INFO for the result, and zero
    // for DESTROY.
    static LONG Stage(PFNPROPSHEETUI entry, PROPSHEETUI_INFO& info, WORD reason, LPARAM lParam = 0)
    {
        info.Reason = reason;
        return entry(&info, lParam);
    }
    // Returns the entry's own answer, 1 in the cases here. The result given to the sheet is found
    // afterwards in info.Result.
    static LONG SetResult(PFNPROPSHEETUI entry, PROPSHEETUI_INFO& info, LRESULT result)
    {
        SETRESULT_INFO set = {};
        set.cbSize = sizeof(set);
        set.hSetResult = kSheetHandle;
        set.Result = result;
        return Stage(entry, info, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&set));
    }
    // Good between a successful INIT and DESTROY; outside of that UserData is zero and this gives
    // null. Take what you need from it before the DESTROY stage.
    static UiData* SheetData(const PROPSHEETUI_INFO& info) { return reinterpret_cast<UiData*>(info.UserData); }

    DOCUMENTPROPERTYHEADER DocumentHeader(DWORD mode, DEVMODEW* input, DEVMODEW* output)
    {
        DOCUMENTPROPERTYHEADER header = {};
        header.cbSize = sizeof(header);
        header.hPrinter = m_printer;
        header.pszPrinterName = const_cast<LPWSTR>(kPrinterName);
        header.pdmIn = input;
        header.pdmOut = output;
        // An output must have room for a whole PSDEVMODE, since that is the size promised here
        // whatever format the caller's input has.
        header.cbOut = output ? sizeof(PSDEVMODE) : 0;
        header.fMode = mode;
        return header;
    }

    // The printer's settings as the next sheet finds them.
    PSDEVMODE FreshDevMode()
    {
        // Calls the driver's functions directly and not through an entry of the module, so it does
        // the attach and the detach itself. The DEVMODE is copied out before its UiData is freed;
        // if there is none, the case fails and gets a zeroed one.
        PSDEVMODE devMode = {};
        EXPECT_TRUE(DrvProcessAttach(m_module));
        if (UiData* uiData = FillUiData(m_printer, nullptr)) {
            devMode = uiData->devMode;
            FreeUiData(uiData);
        } else {
            ADD_FAILURE() << "no UiData for the printer";
        }
        DrvProcessDetach();
        return devMode;
    }

    std::unique_ptr<DriverPackage> m_package;
    HANDLE m_printer = nullptr;
    HMODULE m_module = nullptr;
    PFNPROPSHEETUI m_documentSheets = nullptr;
    PFNPROPSHEETUI m_deviceSheets = nullptr;
};

// The own pages of a document's sheet by the PPD, and a sheet that fails
// once the library refused any of them, after it was offered every one.
struct TOwnPagesCase {
    const char* what;
    const char* ppd;
    std::set<WORD> refused;
    // What INIT answers: 1 for a sheet that is ready, -1 for one that failed.
    LONG result;
    // The whole sequence including the refused pages, so the list of a refusing case equals that
    // of the same PPD without refusals.
    std::vector<WORD> offered;
};

class DocumentOwnPages : public SheetEntries, public ::testing::WithParamInterface<TOwnPagesCase>
{
};

TEST_P(DocumentOwnPages, AreOfferedInTheirOrderAndARefusalFailsTheSheet)
{
    const TOwnPagesCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.ppd, false));
    g_refused = c.refused;
    DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_IN_PROMPT, nullptr, nullptr);
    PROPSHEETUI_INFO info = SheetRecord(reinterpret_cast<LPARAM>(&header));
    // Any value but zero will do: the check for zero after a successful INIT then shows that the
    // entry reset it.
    info.Result = 77;
    EXPECT_EQ(c.result, Stage(m_documentSheets, info, PROPSHEETUI_REASON_INIT, info.lParamInit));
    EXPECT_EQ(c.offered, PagesOffered());
    const HINSTANCE language = LanguageModule();
    ASSERT_NE(nullptr, language);
    for (const TLibraryCall& call : g_calls) {
        SCOPED_TRACE(call.dialogId);
        // Dialog 165 is the one page offered without the help flag, both here and among the
        // driver's other sheets' lists where it comes last.
        EXPECT_EQ(call.dialogId == 165 ? 0u : DWORD(PSP_HASHELP), call.flags);
        EXPECT_EQ(language, call.instance);
        // After a failure UserData is zero again while the recorded pages still carry the
        // parameter they were offered with, so the two can be compared for a successful sheet
        // alone.
        if (c.result == 1) {
            EXPECT_EQ(LPARAM(info.UserData), call.parameter) << "each page's parameter is the sheet's UiData";
        }
    }
    if (c.result != 1) {
        // The case ends here without a DESTROY stage, because a failed INIT has left nothing for
        // that stage to end.
        EXPECT_EQ(0u, info.UserData) << "a failed sheet keeps no UiData";
        return;
    }
    EXPECT_EQ(0u, info.Result);
    ASSERT_NE(nullptr, SheetData(info));
    EXPECT_EQ(0, SheetData(info)->pageCount) << "no page is made yet: each counts itself when it is";
    EXPECT_EQ(1u, SheetData(info)->mayChange);
    // Separates what the end of the sheet tells the library from what INIT did.
    g_calls.clear();
    EXPECT_EQ(1, Stage(m_documentSheets, info, PROPSHEETUI_REASON_DESTROY));
    EXPECT_EQ(std::vector<LPARAM>{CPSUI_CANCEL}, ResultsTold()) << "nothing was applied";
    EXPECT_EQ(0u, info.UserData);
}

// The cases are named by their index because their descriptions contain spaces, which a gtest name
// may not. A new case is best added at the end, or the names of those after it change.
INSTANTIATE_TEST_SUITE_P(Ppds, DocumentOwnPages, ::testing::Values(
    TOwnPagesCase{.what = "monochrome without finishing",
                  .ppd = kMonochrome,
                  .refused = {},
                  .result = 1,
                  .offered = {301, 316, 300, 304, 302, 303, 310, 317, 165}},
    TOwnPagesCase{.what = "colour with a finishing feature",
                  .ppd = kColourWithFinishing,
                  .refused = {},
                  .result = 1,
                  .offered = {301, 316, 313, 300, 304, 302, 303, 312, 310, 317, 165}},
    TOwnPagesCase{.what = "a page in the middle refused",
                  .ppd = kMonochrome,
                  .refused = {304},
                  .result = -1,
                  .offered = {301, 316, 300, 304, 302, 303, 310, 317, 165}},
    TOwnPagesCase{.what = "the first and the last refused",
                  .ppd = kMonochrome,
                  .refused = {301, 165},
                  .result = -1,
                  .offered = {301, 316, 300, 304, 302, 303, 310, 317, 165}}),
    [](const ::testing::TestParamInfo<TOwnPagesCase>& info) { return "Case" + std::to_string(info.index); });

// A missing permission does not fail the sheet: INIT still answers 1 and offers the same three
// pages, and just mayChange goes from 1 to 0.
TEST_F(SheetEntries, APrinterSheetOffersItsThreePagesAndNoPermissionMakesItReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, false));
    // Two sheets in turn on one printer and one loaded module, so each pass has to reach its
    // DESTROY before the next begins.
    for (WORD flags : {WORD(0), WORD(DPS_NOPERMISSION)}) {
        SCOPED_TRACE(flags);
        g_calls.clear();
        DEVICEPROPERTYHEADER header = {sizeof(DEVICEPROPERTYHEADER), flags, m_printer, nullptr};
        PROPSHEETUI_INFO info = SheetRecord(reinterpret_cast<LPARAM>(&header));
        ASSERT_EQ(1, Stage(m_deviceSheets, info, PROPSHEETUI_REASON_INIT, info.lParamInit));
        EXPECT_EQ((std::vector<WORD>{306, 311, 165}), PagesOffered());
        ASSERT_NE(nullptr, SheetData(info));
        EXPECT_EQ(1u, SheetData(info)->printerProperties);
        EXPECT_EQ(flags ? 0u : 1u, SheetData(info)->mayChange);
        PROPSHEETUI_INFO_HEADER caption = {};
        caption.cbSize = sizeof(caption);
        EXPECT_EQ(1, Stage(m_deviceSheets, info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&caption)));
        // Unlike a document's sheet, whose caption has PSUIHDRF_PROPTITLE alone, a printer's sheet
        // also asks for no Apply button.
        EXPECT_EQ(WORD(PSUIHDRF_PROPTITLE | PSUIHDRF_NOAPPLYNOW), caption.Flags);
        EXPECT_EQ(ULONG_PTR(64082), caption.IconID);
        EXPECT_EQ(1, Stage(m_deviceSheets, info, PROPSHEETUI_REASON_DESTROY));
    }
}

// What a document's sheet gives back and tells the library, by the
// caller's DEVMODE and whether the user applied the settings.
struct TDocumentResultCase {
    const char* what;
    WORD inputSize;     // 0: no input DEVMODE
    bool applied;
    WORD outputSize;    // 0: the output untouched
    // Compared only when an output is expected; the closed case leaves it at zero.
    short copies;
};

class DocumentResult : public SheetEntries, public ::testing::WithParamInterface<TDocumentResultCase>
{
};

TEST_P(DocumentResult, IsTheCallersFormatOnlyWhenApplied)
{
    const TDocumentResultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, false));
    // The buffer has the size of a full PSDEVMODE, but dmSize claims less and dmDriverExtra stays
    // zero, so the entry is given a DEVMODE without any private part.
    std::vector<BYTE> input(sizeof(PSDEVMODE), 0);
    auto* in = reinterpret_cast<DEVMODEW*>(input.data());
    in->dmSize = c.inputSize;
    // The older specification version goes with the 188-byte format. In the case without input the
    // buffer is filled in all the same, but the header gets a null pointer and no DM_IN_BUFFER.
    in->dmSpecVersion = c.inputSize == 188 ? 0x320 : 0x401;
    in->dmFields = DM_COPIES;
    in->dmCopies = 4;
    // Filled with a pattern, and 16 bytes longer than the header promises, so that a write where
    // none is due or past the end of the format shows up as a changed byte.
    std::vector<BYTE> output(sizeof(PSDEVMODE) + 16, 0xCD);
    DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_IN_PROMPT | DM_OUT_BUFFER | (c.inputSize ? DM_IN_BUFFER : 0),
                                                   c.inputSize ? in : nullptr,
                                                   reinterpret_cast<DEVMODEW*>(output.data()));
    PROPSHEETUI_INFO info = SheetRecord(reinterpret_cast<LPARAM>(&header));
    ASSERT_EQ(1, Stage(m_documentSheets, info, PROPSHEETUI_REASON_INIT, info.lParamInit));
    PROPSHEETUI_INFO_HEADER caption = {};
    caption.cbSize = sizeof(caption);
    EXPECT_EQ(1, Stage(m_documentSheets, info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&caption)));
    EXPECT_EQ(WORD(PSUIHDRF_PROPTITLE), caption.Flags);
    EXPECT_EQ(header.pszPrinterName, caption.pTitle);
    EXPECT_EQ(LanguageModule(), caption.hInst);
    EXPECT_EQ(ULONG_PTR(64082), caption.IconID);
    EXPECT_EQ(1, SetResult(m_documentSheets, info, c.applied ? CPSUI_OK : CPSUI_CANCEL));
    // The result of the sheet and the result told to the library are two things. In the applied
    // cases this one is CPSUI_OK, while DESTROY still tells CPSUI_CANCEL because saveSettings was
    // never set.
    EXPECT_EQ(ULONG_PTR(c.applied ? CPSUI_OK : CPSUI_CANCEL), info.Result);
    EXPECT_EQ(1, Stage(m_documentSheets, info, PROPSHEETUI_REASON_DESTROY));
    EXPECT_EQ(std::vector<LPARAM>{CPSUI_CANCEL}, ResultsTold()) << "the pages never asked to save";

    const auto* out = reinterpret_cast<const DEVMODEW*>(output.data());
    if (!c.outputSize) {
        EXPECT_EQ(std::vector<BYTE>(output.size(), 0xCD), output) << "nothing written back";
        return;
    }
    EXPECT_EQ(c.outputSize, out->dmSize);
    // With a 188-byte input the output keeps 188 and 0x320, together with the 4 copies. Without an
    // input it takes the current public size and 0x401, with 1 copy from the printer's own
    // settings.
    EXPECT_EQ(WORD(c.inputSize == 188 ? 0x320 : 0x401), out->dmSpecVersion);
    EXPECT_EQ(c.copies, out->dmCopies);
    // The private part follows directly on the public one, so the DEVMODE ends at the sum of both
    // sizes. From there to the end of the buffer the pattern must be intact.
    const size_t end = size_t(out->dmSize) + out->dmDriverExtra;
    EXPECT_EQ(std::vector<BYTE>(output.size() - end, 0xCD), std::vector<BYTE>(output.begin() + end, output.end()))
        << "nothing past the caller's format";
}

INSTANTIATE_TEST_SUITE_P(Formats, DocumentResult, ::testing::Values(
    TDocumentResultCase{.what = "188-byte input, applied", .inputSize = 188, .applied = true, .outputSize = 188,
                        .copies = 4},
    TDocumentResultCase{.what = "188-byte input, closed", .inputSize = 188, .applied = false, .outputSize = 0,
                        .copies = 0},
    TDocumentResultCase{.what = "no input, applied", .inputSize = 0, .applied = true,
                        .outputSize = PSDEVMODE_PUBLIC_SIZE, .copies = 1}),
    [](const ::testing::TestParamInfo<TDocumentResultCase>& info) { return "Case" + std::to_string(info.index); });

// A printer's sheet saves its settings when the user applies them, whatever
// the pages asked, and again at its end only when they asked.
TEST_F(SheetEntries, APrinterSheetSavesOnApplyWithoutTheFlagAndAtItsEndOnlyWithIt)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, false));
    // Both passes apply the settings; they differ only in the flag set before DESTROY.
    for (bool pagesAsked : {false, true}) {
        SCOPED_TRACE(pagesAsked);
        g_calls.clear();
        DEVICEPROPERTYHEADER header = {sizeof(DEVICEPROPERTYHEADER), 0, m_printer, nullptr};
        PROPSHEETUI_INFO info = SheetRecord(reinterpret_cast<LPARAM>(&header));
        ASSERT_EQ(1, Stage(m_deviceSheets, info, PROPSHEETUI_REASON_INIT, info.lParamInit));
        // Removed after INIT, so that finding it again can only come from a save made by the
        // result stage.
        DeletePrinterDataW(m_printer, u"FreeMem");
        EXPECT_EQ(1, SetResult(m_deviceSheets, info, CPSUI_OK));
        EXPECT_NE(DWORD(-1), PrinterDword(m_printer, u"FreeMem", DWORD(-1))) << "applied, so saved";
        // Removed a second time, or the value saved on apply would hide whether DESTROY saved as
        // well.
        DeletePrinterDataW(m_printer, u"FreeMem");
        // Stands for the pages, which do not exist here because the test's library never creates
        // them.
        SheetData(info)->saveSettings = pagesAsked ? 1 : 0;
        EXPECT_EQ(1, Stage(m_deviceSheets, info, PROPSHEETUI_REASON_DESTROY));
        EXPECT_EQ(pagesAsked, PrinterDword(m_printer, u"FreeMem", DWORD(-1)) != DWORD(-1));
        // Expected to exist after either pass, as 1 or 0; a value that was never written would
        // read as -1 and fail both.
        EXPECT_EQ(pagesAsked ? 1u : 0u, PrinterDword(m_printer, u"DCDPrtPropOK", DWORD(-1)));
        EXPECT_EQ(std::vector<LPARAM>{pagesAsked ? CPSUI_OK : CPSUI_CANCEL}, ResultsTold());
    }
}

// The end of a sheet closes the user key its UiData opened and no handle
// that its DEVMODE's key field may name besides.
TEST_F(SheetEntries, TheEndClosesTheUiDatasOwnKeyAndNotTheHandleTheDevModeNames)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, false));
    DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_IN_PROMPT, nullptr, nullptr);
    PROPSHEETUI_INFO info = SheetRecord(reinterpret_cast<LPARAM>(&header));
    ASSERT_EQ(1, Stage(m_documentSheets, info, PROPSHEETUI_REASON_INIT, info.lParamInit));
    // Noted now because the UiData is gone after DESTROY.
    const HKEY own = SheetData(info)->userKey;
    ASSERT_NE(nullptr, own);
    HKEY callers = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Hallvik\\Callers", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &callers, nullptr));
    // As a DEVMODE that came from elsewhere leaves it.
    SheetData(info)->devMode.userKey = DWORD(reinterpret_cast<ULONG_PTR>(callers));
    EXPECT_EQ(1, Stage(m_documentSheets, info, PROPSHEETUI_REASON_DESTROY));
    const DWORD one = 1;
    // Writing through the handle is the proof that it is still open: with a closed key the call
    // would fail.
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(callers, "Still Open", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one)));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(callers));
    // Closing it again must fail. The case opens no key after DESTROY, so the old handle value has
    // not been given to another of its keys.
    EXPECT_NE(ERROR_SUCCESS, RegCloseKey(own)) << "the UiData's key was closed";
}

// A sheet drawn by the component: the stages it is given, the handler
// installed once, the component released at the end.
struct TComponentCase {
    const char* what;
    bool device;
    // The component's calls in their order; for a stage, the entry's name, a tab and the number of
    // the stage's reason.
    std::vector<std::string> journal;
};

class ComponentSheet : public SheetEntries, public ::testing::WithParamInterface<TComponentCase>
{
};

TEST_P(ComponentSheet, PassesEveryStageAndInstallsTheHandlerOnce)
{
    const TComponentCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, true));
    // Empties the journal, so that nothing noted while the driver was installed and loaded counts
    // as part of the sheet.
    DriverPackage::TakeCommonUiJournal();
    std::vector<BYTE> output(sizeof(PSDEVMODE));
    DOCUMENTPROPERTYHEADER document = DocumentHeader(DM_IN_PROMPT | DM_OUT_BUFFER, nullptr,
                                                     reinterpret_cast<DEVMODEW*>(output.data()));
    DEVICEPROPERTYHEADER device = {sizeof(DEVICEPROPERTYHEADER), 0, m_printer, const_cast<LPWSTR>(kPrinterName)};
    // A value that no sheet answers, so the comparison with CPSUI_CANCEL shows that it was really
    // written.
    DWORD result = 99;
    LONG shown = 0;
    {
        CSheetCloser closer(IDCANCEL);
        // Here compstui itself makes the sheet record and drives the entry through its stages, so
        // RecordingLibrary and its lists play no part.
        shown = c.device ? CommonPropertySheetUIW(nullptr, m_deviceSheets, reinterpret_cast<LPARAM>(&device), &result)
                         : CommonPropertySheetUIW(nullptr, m_documentSheets, reinterpret_cast<LPARAM>(&document),
                                                  &result);
        EXPECT_TRUE(closer.Seen()) << "the component's page was shown";
    }
    EXPECT_EQ(CPSUI_CANCEL, shown);
    EXPECT_EQ(DWORD(CPSUI_CANCEL), result);
    EXPECT_EQ(c.journal, DriverPackage::TakeCommonUiJournal());
}

// The numbers are the PROPSHEETUI_REASON values: 0 start, 1 caption, 3 result, 2 end. The result
// stage comes twice before the end, and the handler is set once, ahead of the first stage. The
// descriptions are single words and can serve as the names of the cases.
INSTANTIATE_TEST_SUITE_P(Sheets, ComponentSheet, ::testing::Values(
    TComponentCase{"document", false,
                   {"getDevIC", "SetRequestHandler", "DocumentPropertySheets\t0", "DocumentPropertySheets\t1",
                    "DocumentPropertySheets\t3", "DocumentPropertySheets\t3", "DocumentPropertySheets\t2",
                    "Release"}},
    TComponentCase{"printer", true,
                   {"getDevIC", "SetRequestHandler", "DevicePropertySheets\t0", "DevicePropertySheets\t1",
                    "DevicePropertySheets\t3", "DevicePropertySheets\t3", "DevicePropertySheets\t2",
                    "Release"}}),
    [](const ::testing::TestParamInfo<TComponentCase>& info) { return std::string(info.param.what); });

// PrinterProperties through winspool: a handle that may not write the
// printer's data gets the sheet read-only, as the component asks it.
struct TPermissionCase {
    const char* what;
    DWORD access;
    DWORD permissionKept;   // the probe's value, -1 when it was refused
    const char* mayChange;  // as the component reads it
};

class PrinterPermission : public SheetEntries, public ::testing::WithParamInterface<TPermissionCase>
{
};

TEST_P(PrinterPermission, ProbeDecidesWhetherTheSheetMayChangeTheSettings)
{
    const TPermissionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, true));
    // Any earlier value would be taken for the probe's, so it is removed through the fixture's own
    // handle first.
    DeletePrinterDataW(m_printer, u"Permission");
    // The case needs a second handle because the access asked for here is what decides the probe;
    // m_printer stays the one for reading the outcome.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, c.access};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer, &defaults)) << GetLastError();
    std::string mayChange;
    BOOL shown = FALSE;
    {
        // The component's view has to be read while the sheet is up. The string is written on the
        // closer's thread and compared after Seen has joined it.
        CSheetCloser closer(IDOK, [&] { mayChange = CCommonUiDriver().Text("\\DeviceContext\\Permission"); });
        shown = PrinterProperties(nullptr, printer);
        EXPECT_TRUE(closer.Seen());
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(c.mayChange, mayChange);
    // With PRINTER_ALL_ACCESS the probe's write succeeds and leaves 1. With PRINTER_ACCESS_USE it
    // is refused, nothing is stored, and the read answers the -1 given for missing.
    EXPECT_EQ(c.permissionKept, PrinterDword(m_printer, u"Permission", DWORD(-1)));
    ClosePrinter(printer);
}

INSTANTIATE_TEST_SUITE_P(Handles, PrinterPermission, ::testing::Values(
    TPermissionCase{"administer", PRINTER_ALL_ACCESS, 1, "1"},
    TPermissionCase{"use", PRINTER_ACCESS_USE, DWORD(-1), "0"}),
    [](const ::testing::TestParamInfo<TPermissionCase>& info) { return std::string(info.param.what); });

// A setting the component changes through its requests while the sheet is
// up becomes the printer's when the user applies it, and only then.
struct TRequestSaveCase {
    const char* what;
    int button;
    // What DocumentPropertiesW returns, which is the button's identifier and not a CPSUI result.
    LONG answer;
    short copiesKept;
};

class RequestedSettings : public SheetEntries, public ::testing::WithParamInterface<TRequestSaveCase>
{
};

TEST_P(RequestedSettings, ReachThePrintersStoredDevModeWhenApplied)
{
    const TRequestSaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, true));
    // Settles the starting point: with 1 copy stored, a 3 found later must have come from the
    // request, and a 1 after Cancel means that nothing was kept.
    ASSERT_EQ(1, FreshDevMode().dm.dmCopies);
    std::vector<BYTE> output(sizeof(PSDEVMODE));
    std::u16string name = kPrinterName;
    // Stays at -1 if the closer never ran or the component did not accept the value, so neither
    // can pass for the 0 of a request that was taken.
    LONG set = -1, answer = 0;
    {
        CSheetCloser closer(c.button, [&] {
            CCommonUiDriver component;
            // Two steps: the value is first set under its name, and the request then names the
            // same entry. Both happen before the closer presses the button, so the change is made
            // by the time the sheet is applied or cancelled.
            if (component.Set("\\PSDevmode\\Copies", CCommonUiDriver::Short(3)))
                set = component.Request(100, UIREQUEST_SET, "\\PSDevmode\\Copies");
        });
        answer = DocumentPropertiesW(nullptr, m_printer, reinterpret_cast<LPWSTR>(name.data()),
                                     reinterpret_cast<DEVMODEW*>(output.data()), nullptr,
                                     DM_IN_PROMPT | DM_OUT_BUFFER);
        EXPECT_TRUE(closer.Seen());
    }
    EXPECT_EQ(0, set) << "the request was taken";
    EXPECT_EQ(c.answer, answer);
    // Read through a new UiData after the sheet has ended, so it shows what was stored for the
    // printer and not what the sheet held in memory.
    EXPECT_EQ(c.copiesKept, FreshDevMode().dm.dmCopies);
    if (c.answer == IDOK) {
        EXPECT_EQ(3, reinterpret_cast<const DEVMODEW*>(output.data())->dmCopies);
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, RequestedSettings, ::testing::Values(
    TRequestSaveCase{"OK", IDOK, IDOK, 3},
    TRequestSaveCase{"Cancel", IDCANCEL, IDCANCEL, 1}),
    [](const ::testing::TestParamInfo<TRequestSaveCase>& info) { return std::string(info.param.what); });

// A component whose start fails fails the sheet, and is let go at once.
TEST_F(SheetEntries, AComponentThatFailsItsStartFailsTheSheetAndIsReleased)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, true));
    DriverPackage::TakeCommonUiJournal();
    // The component stays available, but the test's library refuses all pages, which makes the
    // component's own start fail. The entry is called directly because compstui would not refuse
    // them on demand.
    g_refuseAll = true;
    DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_IN_PROMPT, nullptr, nullptr);
    PROPSHEETUI_INFO info = SheetRecord(reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(-1, Stage(m_documentSheets, info, PROPSHEETUI_REASON_INIT, info.lParamInit));
    EXPECT_EQ(0u, info.UserData);
    // Stage 0 is followed at once by the release: a component whose start failed is not sent the
    // end stage, number 2.
    EXPECT_EQ((std::vector<std::string>{"getDevIC", "SetRequestHandler", "DocumentPropertySheets\t0", "Release"}),
              DriverPackage::TakeCommonUiJournal());
}

// The older document entries answer the DEVMODE's size without a mode or an
// output, and read neither DEVMODE for it.
TEST_F(SheetEntries, TheOlderDocumentEntriesAnswerTheSizeWithoutReadingTheDevModes)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMonochrome, false));
    auto properties = Entry<PFN_DrvDocumentProperties>("DrvDocumentProperties");
    auto advanced = Entry<PFN_DrvAdvancedDocumentProperties>("DrvAdvancedDocumentProperties");
    ASSERT_TRUE(properties && advanced);
    // Addresses that no DEVMODE lies at.
    auto* nowhere = reinterpret_cast<PDEVMODEW>(ULONG_PTR(0x10));
    std::u16string name = kPrinterName;
    // Mode zero asks for the size even though both pointers are set; reading through either would
    // fault.
    EXPECT_EQ(LONG(sizeof(PSDEVMODE)), properties(nullptr, m_printer, name.data(), nowhere, nowhere, 0));
    // Here a mode is given but no output, which is a question for the size too, and the input must
    // again be left unread.
    EXPECT_EQ(LONG(sizeof(PSDEVMODE)), properties(nullptr, m_printer, name.data(), nullptr, nowhere, DM_COPY));
    EXPECT_EQ(LONG(sizeof(PSDEVMODE)), advanced(nullptr, m_printer, name.data(), nullptr, nowhere));
}

} // namespace
