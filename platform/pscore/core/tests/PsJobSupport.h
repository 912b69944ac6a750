#pragma once
// A GDI program's document on the test printer: the DEVMODE a case shapes,
// the pages it draws, the job as the spooler's file port wrote it, and what
// Ghostscript makes of it.
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "PsCoreSupport.h"
#include "render/PlugInDevMode.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"
#include "CoreDevMode.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

constexpr char kSpooled[] = "C:\\job.ps";

struct TJobSettings {
    DEVMODEW dm;
    TCorePrivate core;
    PlugInDevMode part;
};

// The caller's DEVMODE: printer defaults, then what the case changes.
inline std::vector<BYTE> JobDevMode(const std::function<void(TJobSettings&)>& shape)
{
    TJobSettings settings = {};
    settings.dm.dmSize = sizeof(DEVMODEW);
    settings.dm.dmDriverExtra = sizeof(TCorePrivate) + sizeof(PlugInDevMode);
    settings.dm.dmFields = DM_COPIES | DM_COLOR | DM_DUPLEX;
    settings.dm.dmCopies = 1;
    settings.dm.dmColor = 2;
    settings.dm.dmDuplex = 1;
    settings.core = {{sizeof(TCorePrivate), kCorePrivateSignature, kCorePrivateVersion}, 1, 0};
    SetPlugInDevModeDefaults(&settings.part);
    if (shape)
        shape(settings);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&settings);
    static_assert(sizeof(TJobSettings) == sizeof(DEVMODEW) + sizeof(TCorePrivate) + sizeof(PlugInDevMode));
    return std::vector<BYTE>(bytes, bytes + sizeof(settings));
}

inline void SetText(WCHAR* field, const char* text)
{
    const std::u16string wide = QvUtf16(text);
    std::memcpy(field, wide.data(), (wide.size() + 1) * sizeof(WCHAR));
}

inline std::string HostFile(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool QueueEmpty(HANDLE printer)
{
    DWORD needed = 0, count = 0;
    BYTE buffer[4096];
    return EnumJobsA(printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count) && count == 0;
}

struct TGhostscript {
    int exitCode;
    std::string output;
};

inline TGhostscript Ghostscript(const std::string& hostPath)
{
    ChildProcess gs({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                     "-sOutputFile=-", hostPath});
    EXPECT_TRUE(gs.Started());
    const int code = gs.WaitExit();
    return {code, gs.Output()};
}

// The pages the document draws, one text each; a page hook may send escapes
// or reset the DC before its page starts.
struct TDocument {
    std::vector<std::string> pages = {"Page one", "Page two"};
    std::function<void(HDC, size_t)> beforePage;
};

// Prints the document on the printer and gives the job as spooled; the DC
// goes at the end, with the modules it loaded.
inline std::string PrintDocument(TestPrinter& printer, const std::vector<BYTE>& devMode,
                                 const TDocument& document = TDocument(), bool* started = nullptr)
{
    HDC dc = CreateDCW(u"WINSPOOL", u"PS Printer", nullptr,
                       devMode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devMode.data()));
    EXPECT_NE(nullptr, dc);
    if (!dc)
        return std::string();
    const std::u16string output = QvUtf16(kSpooled);
    DOCINFOW doc = {sizeof(DOCINFOW), u"Report", output.c_str(), nullptr, 0};
    const bool ok = StartDocW(dc, &doc) > 0;
    if (started)
        *started = ok;
    if (ok) {
        for (size_t page = 0; page < document.pages.size(); ++page) {
            if (document.beforePage)
                document.beforePage(dc, page);
            EXPECT_GT(StartPage(dc), 0);
            const std::string& text = document.pages[page];
            EXPECT_TRUE(TextOutA(dc, 300, 300, text.c_str(), int(text.size())));
            EXPECT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
    }
    EXPECT_TRUE(DeleteDC(dc));
    const std::string directory = DriverDirectory();
    EXPECT_EQ(nullptr, GetModuleHandleA((directory + "\\KQRENDER.dll").c_str()));
    EXPECT_EQ(nullptr, GetModuleHandleA((directory + "\\pscore.dll").c_str()));
    EXPECT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(printer.handle); }));
    return HostFile(kSpooled);
}

}
