// The document sheet's paper page as its sheet drives it, and the preview's
// refresh that every document page calls: a recording parent stands for the
// sheet, each step a notification or a command, on the package's template
// and a printer of the package's driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "testing/DriverPackage.h"
#include "ui/DocumentPaperPage.h"
#include "ui/PaperControl.h"
#include "ui/PsDevMode.h"
#include "ui/UiData.h"

namespace {

const char kPaperPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Paper"
*LanguageLevel: "3"
*ColorDevice: True
*OpenUI *PageSize/Paper Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize [612 792]>>setpagedevice"
*PageSize Env10/Envelope #10: "<</PageSize [297 684]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*PaperDimension Env10/Envelope #10: "297 684"
*ImageableArea A4/A4: "12 12 583 830"
*ImageableArea Letter/Letter: "12 12 600 780"
*ImageableArea Env10/Envelope #10: "12 12 285 672"
*OpenUI *InputSlot/Paper Source: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: "<</MediaPosition 1>>setpagedevice"
*InputSlot Tray2/Tray 2: "<</MediaPosition 2>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true /Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true /Tumble true>>setpagedevice"
*CloseUI: *Duplex
)";

const char kPrinterName[] = "Hallvik Paper";

// What a preview standing in for the page's was sent.
struct TPreviewMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::u16string caption;   // of PAPER_SET_CAPTION
};
std::vector<TPreviewMessage> g_preview;

LRESULT CALLBACK RecordingPreview(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= PAPER_SET_NUP && message <= PAPER_SET_CAPTION) {
        TPreviewMessage heard{message, wParam, lParam, {}};
        if (message == PAPER_SET_CAPTION && lParam)
            heard.caption = reinterpret_cast<LPCWSTR>(lParam);
        if (message == PAPER_SET_LAYOUT && lParam)
            heard.lParam = LPARAM(reinterpret_cast<const PaperLayout*>(lParam)->kind);
        g_preview.push_back(heard);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A printer of the package's driver on the PPD, with its UiData.
class CPaperPrinter
{
public:
    explicit CPaperPrinter(const std::string& ppdBytes) : m_package("KQDRVPA.PPD", ppdBytes) {}
    ~CPaperPrinter()
    {
        if (m_uiData)
            FreeUiData(m_uiData);
        if (m_attached.Printer())
            DeletePrinter(m_attached.Printer());
        m_attached.Release();
    }

    void Open()
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        m_uiData->mayChange = 1;
    }

    DriverPackage m_package;
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
};

// A window of a class of the case's own, unregistered at its end.
class CRecordingPreview
{
public:
    CRecordingPreview()
    {
        WNDCLASSA previewClass = {};
        previewClass.lpszClassName = "QvRecordingPreview";
        previewClass.lpfnWndProc = RecordingPreview;
        m_registered = RegisterClassA(&previewClass) != 0;
        m_page = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        m_preview = CreateWindowExA(0, "QvRecordingPreview", "", WS_CHILD, 0, 0, 100, 140, m_page,
                                    reinterpret_cast<HMENU>(INT_PTR(IDC_PAPER_PREVIEW)), nullptr, nullptr);
        g_preview.clear();
    }
    ~CRecordingPreview()
    {
        if (m_page)
            DestroyWindow(m_page);
        if (m_registered)
            UnregisterClassA("QvRecordingPreview", nullptr);
    }

    bool m_registered = false;
    HWND m_page = nullptr;
    HWND m_preview = nullptr;
};

std::vector<TPreviewMessage> Sent(UINT message)
{
    std::vector<TPreviewMessage> sent;
    for (const TPreviewMessage& heard : g_preview)
        if (heard.message == message)
            sent.push_back(heard);
    return sent;
}

} // namespace

// The preview is told the paper after its layout, turned for a booklet's
// spread, and captioned with the form's name.
TEST(DocumentPaperPage, PaperDisplayTellsThePreviewItsPaperAndLayout)
{
    CPaperPrinter printer(kPaperPpd);
    ASSERT_NO_FATAL_FAILURE(printer.Open());
    CRecordingPreview preview;
    ASSERT_NE(nullptr, preview.m_preview);
    struct TCase {
        const char* name;
        WORD layout;
        SHORT orientation;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The PPD's A4 is 209900 by 297000 thousandths of a millimetre, sent in 256ths.
    const TCase cases[] = {
        {"normal portrait: width, height", 0, DMORIENT_PORTRAIT, 209900 / 256, 297000 / 256},
        {"normal landscape: the long side across", 0, DMORIENT_LANDSCAPE, 297000 / 256, 209900 / 256},
        {"booklet portrait: height first", 3, DMORIENT_PORTRAIT, 297000 / 256, 209900 / 256},
        {"booklet landscape: height first", 3, DMORIENT_LANDSCAPE, 209900 / 256, 297000 / 256},
    };
    UiData* uiData = printer.m_uiData;
    uiData->devMode.dm.dmPaperSize = DMPAPER_A4;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_preview.clear();
        uiData->devMode.pageLayout = c.layout;
        uiData->devMode.dm.dmOrientation = c.orientation;
        ChangePaperDisplay(preview.m_page, uiData, &uiData->devMode);
        const std::vector<TPreviewMessage> sizes = Sent(PAPER_SET_SIZE);
        ASSERT_EQ(1u, sizes.size());
        EXPECT_EQ(c.wParam, sizes[0].wParam);
        EXPECT_EQ(c.lParam, sizes[0].lParam);
        const std::vector<TPreviewMessage> captions = Sent(PAPER_SET_CAPTION);
        ASSERT_EQ(1u, captions.size());
        EXPECT_EQ(u"A4", captions[0].caption);
        const std::vector<TPreviewMessage> layouts = Sent(PAPER_SET_LAYOUT);
        ASSERT_EQ(1u, layouts.size());
        EXPECT_EQ(LPARAM(c.layout), layouts[0].lParam);
        std::vector<UINT> order;
        for (const TPreviewMessage& heard : g_preview)
            order.push_back(heard.message);
        const std::vector<UINT> expected = {PAPER_SET_FIRST_TEXT, PAPER_SET_OTHER_TEXT, PAPER_SET_NUP,
                                            PAPER_SET_ORIENTATION, PAPER_SET_TWO_SIDED, PAPER_SET_LAYOUT,
                                            PAPER_SET_SIZE, PAPER_SET_CAPTION};
        EXPECT_EQ(expected, order);
    }
    g_preview.clear();
    ChangePaperDisplay(nullptr, uiData, &uiData->devMode);
    EXPECT_TRUE(g_preview.empty()) << "no page, no preview";
}
