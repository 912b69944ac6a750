// The engine page's routing: which route each finished job takes, in which
// order the jobs leave the list, the printer a job is mapped to, the copy of
// the original job, and the timer's periodic dumps and purges. The routes are
// seen through a page whose routes record their calls; the PostScript
// conversion in front of the workstation's PDF route is the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EnginePageTestSupport.h"
#include "GhostscriptFolder.h"
#include "SpoolerPrinters.h"
#include "foundation/PathUtil.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Time.h"
#include "printconfig/PrinterConfig.h"
#include "testing/LogCapture.h"

namespace {

namespace fs = std::filesystem;

qvtest::LogCapture& Capture()
{
    // A logger keeps its appenders for the life of the process.
    static qvtest::LogCapture& capture =
        (new qvtest::LogCapture("RoutingTrace"))->Attach("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return capture;
}

struct TRoute {
    std::string name;
    std::string file;      // the PDF or the job file handed over
    std::string printer;   // the workstation printer, for the routes that take one
    int copies = 0;
    BOOL converted = FALSE;

    bool operator==(const TRoute& other) const
    {
        return name == other.name && file == other.file && printer == other.printer && copies == other.copies
               && converted == other.converted;
    }
};

std::ostream& operator<<(std::ostream& out, const TRoute& route)
{
    return out << route.name << "(" << route.file << ", '" << route.printer << "', " << route.copies << ", "
               << route.converted << ")";
}

// The engine whose routes only record that they were taken.
class CRecordingEngine : public CPPBackProcess
{
public:
    std::vector<TRoute> routes;
    std::vector<std::string> docNames;

    void PrintPDFOnStation(LPCTSTR pdfPath, LPCTSTR printer, int copies, BOOL converted) override
    {
        routes.push_back({"PrintPDFOnStation", pdfPath, printer, copies, converted});
        docNames.push_back("");
    }
    void PrintRawOnStation(LPCTSTR spoolPath, const CPrintDatasUSR& record, LPCTSTR printer) override
    {
        Record("PrintRawOnStation", spoolPath, record, printer);
    }
    void PrintThroughClientChannel(LPCTSTR spoolPath, const CPrintDatasUSR& record) override
    {
        Record("PrintThroughClientChannel", spoolPath, record, "");
    }
    void PrintOnServer(LPCTSTR spoolPath, const CPrintDatasUSR& record) override
    {
        Record("PrintOnServer", spoolPath, record, "");
    }
    void ConvertAndArchive(LPCTSTR spoolPath, const CPrintDatasUSR& record) override
    {
        Record("ConvertAndArchive", spoolPath, record, "");
    }
    void DoPDFAction(LPCTSTR filePath, int form, LPCTSTR spoolPath, const CPrintDatasUSR* record) override
    {
        EXPECT_EQ(0, form) << "a PostScript job, converted by the action";
        EXPECT_STREQ(filePath, spoolPath);
        Record("DoPDFAction", spoolPath, *record, "");
    }

private:
    void Record(const char* name, LPCTSTR file, const CPrintDatasUSR& record, LPCTSTR printer)
    {
        routes.push_back({name, file, printer, 0, FALSE});
        docNames.push_back(record.Header.DocName);
    }
};

const char kPostScript[] = "%!PS-Adobe-3.0\n%%BeginNonPPDFeature: NumCopies 2\n%%EndNonPPDFeature\n"
                           "/Helvetica findfont 12 scalefont setfont 72 720 moveto (job) show showpage\n";
const char kRaw[] = "\x1b%-12345X@PJL JOB\r\nraw printer data\r\n";

std::string LinesThenTag(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "% line\n";
    return text + "%!ps-ADOBE-3.0\n";
}

class Routing : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        Prepare();
        auto engine = std::make_unique<CRecordingEngine>();
        m_engine = engine.get();
        StartPage(std::move(engine));
        Capture().Clear();
    }

    // What a case needs before the page starts.
    virtual void Prepare() {}

    // A ready job whose file in the work folder holds the content; no file
    // without content.
    CPrintDatasUSR Job(const char* docName, const char* printer, DWORD portType,
                       const std::optional<std::string>& content, DWORD direct = 0, DWORD netUsb = 0)
    {
        CPrintDatasUSR record;
        UsrSetHeaderText(record.Header.DocName, docName);
        UsrSetHeaderText(record.Header.PrinterName, printer);
        record.Header.PortType = portType;
        record.Header.DirectPrinting = direct;
        record.Header.IsDirectNetUSB = netUsb;
        record.spoolFileName = JobPath(docName);
        if (content)
            WriteHostFile(record.spoolFileName, *content);
        record.Ready = 1;
        return record;
    }

    static CString JobPath(const char* docName)
    {
        return CQuorvaneCommon::GetUsrWorkDir() + "\\" + docName + ".~vtp";
    }

    CRecordingEngine* m_engine = nullptr;
};

// The type of the port, its direct-printing flags and the job's content
// against the route taken.
struct DecisionCase {
    const char* name;
    DWORD portType;
    DWORD direct;
    DWORD netUsb;
    std::optional<std::string> content;    // none: the job file is missing
    const char* route;                     // empty: no route
    const char* printer;
};

// A Ghostscript folder for the conversion in front of the workstation's PDF.
class RoutingDecision : public Routing, public ::testing::WithParamInterface<DecisionCase>
{
protected:
    void Prepare() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeGhostscriptFolder());
    }

    SavedVariables m_saved;
};

TEST_P(RoutingDecision, TakesTheRouteOfItsPortAndContent)
{
    const DecisionCase& c = GetParam();
    m_engine->GetPrinterMapping().Add("P=Mapped");
    CPrintDatasUSR record = Job("job", "P", c.portType, c.content, c.direct, c.netUsb);
    m_engine->ComputePrintingDatas(record);

    std::vector<TRoute> expected;
    if (std::string(c.route) == "PrintPDFOnStation") {
        // The PDF of the conversion, with the copies the PostScript asks for.
        const std::string pdf = (LPCTSTR)(CQuorvaneCommon::GetUsrWorkDir() + "\\job.pdf");
        expected.push_back({c.route, pdf, c.printer, 2, TRUE});
        EXPECT_TRUE(fs::exists(QvHostPath(pdf.c_str())));
    } else if (*c.route) {
        expected.push_back({c.route, (LPCTSTR)JobPath("job"), c.printer, 0, FALSE});
    }
    EXPECT_EQ(expected, m_engine->routes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutingDecision,
    ::testing::Values(
        DecisionCase{"ServerDirectRaw", 6, 1, 0, kRaw, "PrintOnServer", ""},
        DecisionCase{"ServerPostScript", 6, 0, 0, kPostScript, "PrintOnServer", ""},
        DecisionCase{"ServerRawWithoutDirectPrinting", 6, 0, 0, kRaw, "", ""},
        DecisionCase{"ChannelPostScript", 7, 0, 0, kPostScript, "PrintThroughClientChannel", ""},
        // Types 9 and 10 are raw, PostScript or not.
        DecisionCase{"DirectPostScript", 9, 0, 0, kPostScript, "PrintRawOnStation", ""},
        DecisionCase{"DirectNetUsb", 9, 0, 1, kRaw, "PrintRawOnStation", "Mapped"},
        DecisionCase{"MappingDirectPostScript", 10, 0, 0, kPostScript, "PrintRawOnStation", "Mapped"},
        DecisionCase{"PdfPostScript", 2, 0, 0, kPostScript, "DoPDFAction", ""},
        DecisionCase{"PdfRaw", 2, 0, 0, kRaw, "", ""},
        DecisionCase{"ArchivePostScript", 8, 0, 0, kPostScript, "ConvertAndArchive", ""},
        DecisionCase{"ArchiveRaw", 8, 0, 0, kRaw, "", ""},
        DecisionCase{"ThinRaw", 1, 0, 0, kRaw, "PrintRawOnStation", "Mapped"},
        DecisionCase{"MappingRaw", 3, 0, 0, kRaw, "PrintRawOnStation", "Mapped"},
        DecisionCase{"ThinPostScript", 1, 0, 0, kPostScript, "PrintPDFOnStation", "Mapped"},
        DecisionCase{"MappingPostScript", 3, 0, 0, kPostScript, "PrintPDFOnStation", "Mapped"},
        DecisionCase{"DaemonPostScript", 4, 0, 0, kPostScript, "", ""},
        DecisionCase{"TagOnLine100AnyCase", 2, 0, 0, LinesThenTag(99), "DoPDFAction", ""},
        DecisionCase{"TagOnLine101", 2, 0, 0, LinesThenTag(100), "", ""},
        DecisionCase{"JobFileMissing", 2, 0, 0, std::nullopt, "", ""}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

TEST_F(Routing, SendToGoesToThePdfDeliveryWhateverThePortType)
{
    m_engine->GetPrinterMapping().Add("P=Mapped");
    for (DWORD portType : {1u, 3u, 6u, 7u, 9u, 10u, USR_REQUEST_SENDTO}) {
        CPrintDatasUSR record = Job("sent", "P", portType, std::nullopt, 1, 1);
        record.IsSendTo = 1;
        record.spoolFileName = "C:\\Users\\alice\\report.pdf";
        m_engine->ComputePrintingDatas(record);
    }
    const TRoute pdf{"PrintPDFOnStation", "C:\\Users\\alice\\report.pdf", "", 1, FALSE};
    EXPECT_EQ(std::vector<TRoute>(7, pdf), m_engine->routes);
}

// Jobs leave the list in the order their connections were accepted, one per
// tick, and a first job that is not ready holds back the others.
TEST_F(Routing, OneReadyJobPerTickInArrivalOrder)
{
    SOCKET a = Connect();
    SOCKET b = Connect();
    SOCKET c = Connect();
    Send(a, HeaderBytes("A", 1) + kRaw);
    Send(b, HeaderBytes("B", 1) + kRaw);
    Send(c, HeaderBytes("C", 1) + kRaw);
    closesocket(b);
    ASSERT_TRUE(WaitReady(1));
    Tick();
    Tick();
    EXPECT_TRUE(m_engine->routes.empty());
    EXPECT_EQ(3, m_page->GetJobs().GetCount());

    closesocket(c);
    closesocket(a);
    ASSERT_TRUE(WaitReady(0));
    ASSERT_TRUE(WaitReady(2));
    std::vector<std::vector<std::string>> routed;
    for (int tick = 0; tick < 4; ++tick) {
        Tick();
        routed.push_back(m_engine->docNames);
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ((std::vector<Names>{{"A"}, {"A", "B"}, {"A", "B", "C"}, {"A", "B", "C"}}), routed);
    EXPECT_EQ(0, m_page->GetJobs().GetCount());
    EXPECT_EQ(ReadHostFile(m_engine->routes[2].file.c_str()), kRaw) << "the job file stays for its route";
}

// A job that cannot be routed leaves the list all the same, and the next one
// goes on at the next tick.
TEST_F(Routing, AJobWithoutFileIsDroppedAndTheNextGoesOn)
{
    SOCKET empty = Connect();
    SOCKET next = Connect();
    closesocket(empty);
    Send(next, HeaderBytes("next", 1) + kRaw);
    closesocket(next);
    ASSERT_TRUE(WaitReady(0));
    ASSERT_TRUE(WaitReady(1));
    Tick();
    EXPECT_TRUE(m_engine->routes.empty());
    EXPECT_EQ(1, m_page->GetJobs().GetCount());
    Tick();
    EXPECT_EQ(std::vector<std::string>{"next"}, m_engine->docNames);
}

TEST_F(Routing, SavesTheOriginalBeforeRoutingOrStops)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRSaveOrigPS(1));
    CPrintDatasUSR saved = Job("saved", "P", 1, kRaw);
    m_engine->ComputePrintingDatas(saved);
    EXPECT_EQ(kRaw, ReadHostFile(saved.spoolFileName + ".orig"));
    EXPECT_EQ(std::vector<std::string>{"saved"}, m_engine->docNames);

    // Where the copy cannot be written, the job is not routed at all.
    CPrintDatasUSR blocked = Job("blocked", "P", 1, kRaw);
    fs::create_directory(QvHostPath(blocked.spoolFileName + ".orig"));
    m_engine->ComputePrintingDatas(blocked);
    EXPECT_EQ(std::vector<std::string>{"saved"}, m_engine->docNames);
}

// The resource dump on every 41st tick, the purge of old log files on every
// 481st.
TEST_F(Routing, DumpsAndPurgesOnTheirTicks)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRDumpResourcesUsage(1));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRLogDirectory("C:\\Logs"));
    ASSERT_TRUE(CreateDirectoryA("C:\\Logs", nullptr));
    const SYSTEMTIME longAgo = {2000, 1, 6, 1, 12, 0, 0, 0};
    WriteHostFile("C:\\Logs\\QuorvaneUsr-old.log", "old");
    WriteHostFile("C:\\Logs\\QuorvaneUsr-new.log", "new");
    ASSERT_TRUE(TouchFile("C:\\Logs\\QuorvaneUsr-old.log", nullptr, &longAgo));
    auto dumps = [] {
        const std::vector<std::string> lines = Capture().Lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("Resources usage: ", 0) == 0; });
    };
    for (int tick = 1; tick <= 481; ++tick) {
        Tick();
        if (tick == 40) {
            EXPECT_EQ(0, dumps());
        } else if (tick == 41) {
            EXPECT_EQ(1, dumps());
        } else if (tick == 480) {
            EXPECT_TRUE(FileExists("C:\\Logs\\QuorvaneUsr-old.log"));
        }
    }
    EXPECT_EQ(11, dumps()) << "ticks 41, 82, ... 451";
    EXPECT_FALSE(FileExists("C:\\Logs\\QuorvaneUsr-old.log"));
    EXPECT_TRUE(FileExists("C:\\Logs\\QuorvaneUsr-new.log"));
}

// A printer "SALES" of the in-process spooler whose local name on the
// workstation is "LocalLaser", and a mapping list that names "Sales" twice.
class RoutingWithPrinters : public Routing
{
protected:
    void Prepare() override
    {
        const char* text = R"(REGEDIT4
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\Quorvane Test Driver]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV01:]
"PortType"=dword:00000003
)";
        ASSERT_NO_FATAL_FAILURE(AddSpoolerPrinters({{"SALES", "QV01:"}, {"Accounts", "QV01:"}}, text));
        PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE sales = nullptr;
        ASSERT_TRUE(OpenPrinter(const_cast<char*>("SALES"), &sales, &defaults));
        ASSERT_TRUE(CPrinterConfig::SetLocalName(sales, "LocalLaser"));
        ClosePrinter(sales);
        ASSERT_TRUE(SetDefaultPrinter("Accounts"));
    }
};

TEST_F(RoutingWithPrinters, MapsToTheFirstEntryElseTheLocalName)
{
    m_engine->GetPrinterMapping().Add("Sales=First");
    m_engine->GetPrinterMapping().Add("Sales=Second");
    m_engine->GetPrinterMapping().Add("SALESX=Other");
    struct Case { const char* printer; DWORD portType; DWORD netUsb; const char* mapped; };
    const Case cases[] = {
        {"Sales", 3, 0, "First"},
        {"Sales", 1, 0, "First"},
        // Another letter case matches no entry.
        {"SALES", 3, 0, "LocalLaser"},
        {"SALES", 10, 0, "LocalLaser"},
        {"SALES", 9, 1, "LocalLaser"},
        {"SALES", 1, 0, ""},
        {"SALES", 1, 1, "LocalLaser"},
        {"Accounts", 3, 0, ""},
        {"Missing", 3, 0, ""},
    };
    for (const Case& c : cases) {
        m_engine->routes.clear();
        CPrintDatasUSR record = Job("mapped", c.printer, c.portType, kRaw, 0, c.netUsb);
        m_engine->ComputePrintingDatas(record);
        ASSERT_EQ(1u, m_engine->routes.size()) << c.printer << " " << c.portType;
        EXPECT_EQ(c.mapped, m_engine->routes[0].printer) << c.printer << " " << c.portType;
    }
}

TEST_F(RoutingWithPrinters, DefaultPrinterListShowsAndSetsTheDefault)
{
    EXPECT_STREQ("Accounts", m_engine->GetDefaultPrinterName());
    HWND list = GetDlgItem(m_page->m_hWnd, 1078);
    ASSERT_TRUE(list);
    char shown[256] = "";
    SendMessageA(list, CB_GETLBTEXT, (WPARAM)SendMessageA(list, CB_GETCURSEL, 0, 0), (LPARAM)shown);
    EXPECT_STREQ("Accounts", shown);
    ASSERT_TRUE(QvUiSelect(list, "SALES"));
    QvUiPumpUntilIdle();
    EXPECT_STREQ("SALES", m_engine->GetDefaultPrinterName());
}

TEST_F(Routing, NamesTheMissingDefaultPrinter)
{
    EXPECT_STREQ("[NoDefaultPrinter]", m_engine->GetDefaultPrinterName());
}

} // namespace
