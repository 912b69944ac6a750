// The engine's deliveries to the workstation against the testbed's client
// program on a session of the stand-in machine: what reaches the client (its
// journal, the files it stores, the documents of its printers), what the user
// is shown, and the channel opened or not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../commonlibcpp/channels/tests/ChannelTestSupport.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/wts/ChannelPeer.h"
#include "printconfig/PortTypes.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LogCapture.h"
#include "testing/RawPortListener.h"
#include "testing/WaitFor.h"
#include "usr/PPBackProcess.h"
#include "usr/PSQuorvaneUSR.h"

using namespace CQuorvaneCommon;

namespace {

// The delivery tests make a session, hand a temporary file to the engine page and judge the result
// from the workstation's end: by the journal and stored files of the client program, or by a
// ChannelWatch that takes the client's place and counts messages. The session must exist first,
// then the client or the watch, and the page comes after the session because it binds the session
// interface as it is built. The client works in its own time, so tests wait for a journal entry
// before they look at its files. Whether the local file is still there afterwards is part of the
// result.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search goes on behind the match, so overlapping occurrences count once. The part must
    // not be empty: the position would then never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Takes a host path, so Windows paths of the engine go through QvHostPath first. It tests presence
// only, not whether the file can be read.
bool Exists(const std::string& hostPath) { return access(hostPath.c_str(), F_OK) == 0; }

// The remote printer and document name set here return in the client's "WinPrinterOpen" entry.
// PrintRawOnStation gets its printer as a separate argument, which must be a host and port when
// directNetUsb is set.
CPrintDatasUSR RawRecord(DWORD portType, DWORD directNetUsb, DWORD flags)
{
    CPrintDatasUSR record;
    record.Header = UsrEmptyHeader();
    record.Header.RecordSize = USR_HEADER_SIZE;
    UsrSetHeaderText(record.Header.DocName, "Invoice 7");
    UsrSetHeaderText(record.Header.PrinterName, "Quorvane Laser");
    UsrSetHeaderText(record.Header.RemotePrinter, "Front Desk");
    record.Header.PortType = portType;
    record.Header.IsDirectNetUSB = directNetUsb;
    record.Header.Flags = flags;
    return record;
}

// A session whose channels the client program serves, the engine page bound
// to it, and the files the deliveries take.
class StationDelivery : public ::testing::Test
{
protected:
    // The options go to the client program's command line, for instance to make it refuse a
    // request. Tests that watch the channel themselves build their page without this method, as
    // the client would serve the channel in their place.
    void Start(USHORT protocol, const std::vector<std::string>& clientOptions = {}, USHORT vmware = 0)
    {
        ASSERT_TRUE(MakeSession(protocol, vmware));
        m_client = std::make_unique<Workstation>(clientOptions);
        ASSERT_TRUE(m_client->Ready());
        // The page binds the session interface as it is built.
        m_page = std::make_unique<CPPBackProcess>();
    }

    // The Windows path of a new file of the test.
    std::string Local(const std::string& name, const std::string& data)
    {
        // The folder hands back a host path while the engine takes Windows paths; the tests turn
        // it back with QvHostPath to look at the file.
        return WindowsPath(m_local.Write(name, data));
    }

    // The journal once the delivery's channel has been closed and served to
    // its end.
    std::string JournalAfterClose()
    {
        // EXPECT and not ASSERT, because a fatal assertion cannot leave a function that returns a
        // value. After a timeout the caller still gets the journal as it stands.
        EXPECT_TRUE(m_client->JournalGets("ChannelClose QORPRT")) << m_client->Journal();
        return m_client->Journal();
    }

    // The first member is destroyed last: the page goes first, then the client, and only then the
    // folder with their files.
    HostTempDir m_local;
    std::unique_ptr<Workstation> m_client;
    std::unique_ptr<CPPBackProcess> m_page;
};

// Three copies cost one transfer: the file is put once and three equal print requests refer to it.
TEST_F(StationDelivery, ProtocolLevelPutsThePdfOnceAndAsksEachCopy)
{
    Start(WTS_PROTOCOL_TYPE_RDP);
    const std::string data = "%PDF-1.4\n" + SampleData(5000, false);
    const std::string pdf = Local("doc.pdf", data);
    m_page->PrintPDFOnStation(pdf.c_str(), "Office Laser", 3, TRUE);

    const std::string journal = JournalAfterClose();
    EXPECT_EQ(1u, Count(journal, "FileSetTime ")) << "one put for all copies\n" << journal;
    // The closing line break belongs to the pattern, so a longer printer name would not match.
    EXPECT_EQ(3u, Count(journal, "FilePrint 10?1?89>%QUORVANEWORKDIR%\\doc.pdf?2000?0?0?Office Laser\n")) << journal;
    EXPECT_EQ(data, ReadHostFile(m_client->File("doc.pdf")));
    EXPECT_FALSE(Exists(QvHostPath(pdf.c_str()))) << "the conversion's PDF goes once delivered";
}

TEST_F(StationDelivery, FailedPutShowsTheErrorAndAsksNoCopy)
{
    // The client answers the refused request with this text, which must come out again in the
    // user's message box.
    Start(WTS_PROTOCOL_TYPE_RDP, {"--nack", "10=Disk full"});
    const std::string pdf = Local("doc.pdf", "%PDF-1.4\n");
    QvTakeMessageBoxes();
    // The answer is queued before the call, as the error box is shown while the delivery runs.
    QvScriptMessageBox(IDOK);
    m_page->PrintPDFOnStation(pdf.c_str(), "", 2, FALSE);

    const std::string journal = JournalAfterClose();
    // Two copies were asked for, but a print request would name a file that never arrived.
    EXPECT_EQ(std::string::npos, journal.find("FilePrint")) << journal;
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error", boxes[0].caption);
    EXPECT_EQ(UINT(MB_ICONERROR), boxes[0].type & MB_ICONERROR);
    // Position 0 means the text starts this way; the reason follows in the parenthesis.
    EXPECT_EQ(0u, boxes[0].text.find("Unable to copy file '" + pdf + "' using virtual channel to 'doc.pdf' ("))
        << boxes[0].text;
    EXPECT_NE(std::string::npos, boxes[0].text.find("Disk full")) << "the client's refusal, for the user";
    EXPECT_TRUE(Exists(QvHostPath(pdf.c_str()))) << "a send-to file is the user's own";
}

TEST_F(StationDelivery, MappedDriveLevelNumbersTheFilesForTheLifeOfTheEngine)
{
    Start(WTS_PROTOCOL_TYPE_ICA);
    // Written after Start has built the page, so the level has to be read when the job is
    // delivered.
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRClientCompatibility(1));
    // The folder may be left from elsewhere; only another failure than "already exists" stops the
    // test.
    ASSERT_TRUE(CreateDirectoryA("C:\\Temp", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string data = "%PDF-1.4\n" + SampleData(3000, true);
    const std::string pdf = Local("doc.pdf", data);
    // Without the last argument the PDF must survive the delivery, because the second job below
    // sends the same file.
    m_page->PrintPDFOnStation(pdf.c_str(), "", 2);
    std::string journal = JournalAfterClose();
    EXPECT_NE(std::string::npos, journal.find("Raw 0&c:\\Temp\n")) << journal;
    EXPECT_NE(std::string::npos, journal.find("Raw 1&c:\\Temp\n")) << journal;
    EXPECT_EQ(data, ReadHostFile(QvHostPath("C:\\Temp\\Quorvane0.pdf")));
    EXPECT_EQ(data, ReadHostFile(QvHostPath("C:\\Temp\\Quorvane1.pdf")));

    // The counter goes on with the next job.
    m_page->PrintPDFOnStation(pdf.c_str(), "", 1);
    // Waits for this entry and not for "ChannelClose": the first job already left one in the
    // journal, so that wait would end at once.
    EXPECT_TRUE(m_client->JournalGets("Raw 2&c:\\Temp\n")) << m_client->Journal();
    EXPECT_EQ(data, ReadHostFile(QvHostPath("C:\\Temp\\Quorvane2.pdf")));
}

// A listener in place of the client program: it tells whether the engine
// opened the channel at all, and what it wrote before closing it.
class ChannelWatch
{
public:
    // The session must have been made before, since the listener is opened on it. A failure leaves
    // null, which the tests check through Listening.
    ChannelWatch() : m_listener(QvChannelListen(TestSession, "QORPRT")) {}
    ~ChannelWatch() { QvChannelClose(m_listener); }
    bool Listening() const { return m_listener != nullptr; }

    // The connections made so far, each read to its close: how many messages
    // each carried.
    std::vector<int> Connections()
    {
        std::vector<int> messages;
        // A zero timeout takes only connections already made, so call this after the delivery has
        // returned; an empty result then means the channel was never opened.
        while (HANDLE channel = QvChannelAccept(m_listener, 0)) {
            int count = 0;
            BYTE buffer[4096];
            DWORD read = 0;
            while (QvChannelRead(channel, 5000, buffer, sizeof(buffer), &read))
                ++count;
            // The read loop also ends on a timeout or another error. Only a broken pipe shows that
            // the engine closed its end, and the code has to be read before another call replaces
            // it.
            EXPECT_EQ(DWORD(ERROR_BROKEN_PIPE), GetLastError()) << "the engine closed the channel";
            messages.push_back(count);
            QvChannelClose(channel);
        }
        return messages;
    }

private:
    HANDLE m_listener;
};

// Zero and negative counts behave alike: each call makes one connection that carries no message,
// hence two zeros and not an empty list.
TEST_F(StationDelivery, NoCopyOpensAndClosesTheChannelAndSendsNothing)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    ChannelWatch watch;
    ASSERT_TRUE(watch.Listening());
    CPPBackProcess page;
    const std::string pdf = Local("doc.pdf", "%PDF-1.4\n");
    page.PrintPDFOnStation(pdf.c_str(), "", 0);
    page.PrintPDFOnStation(pdf.c_str(), "", -3);
    EXPECT_EQ((std::vector<int>{0, 0}), watch.Connections());
}

// The level is the client compatibility setting. The PCoIP cases keep the console protocol and are
// told apart by the VMware value alone.
struct OldLevelCase {
    const char* name;
    int level;
    USHORT protocol;
    USHORT vmware;
};

class OldLevelOutsideCitrix : public ::testing::TestWithParam<OldLevelCase> {};

// Levels 1 and 2 need a Citrix session. Elsewhere the job must end in the log before the channel
// is opened, so the watch sees no connection at all.
TEST_P(OldLevelOutsideCitrix, EndsWithTheCitrixOnlyMessage)
{
    const OldLevelCase& c = GetParam();
    ASSERT_TRUE(MakeSession(c.protocol, c.vmware));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRClientCompatibility(c.level));
    ChannelWatch watch;
    ASSERT_TRUE(watch.Listening());
    // A logger keeps its appenders for the whole run.
    static qvtest::LogCapture* capture =
        &(new qvtest::LogCapture("EngineLog"))->Attach("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    // The capture is shared by all cases of this suite; text left by the case before would satisfy
    // the check below.
    capture->Clear();
    HostTempDir local;
    const std::string pdf = WindowsPath(local.Write("doc.pdf", "%PDF-1.4\n"));
    {
        // The page lives only in this block, so it is gone before the log and the channel are
        // examined.
        CPPBackProcess page;
        page.PrintPDFOnStation(pdf.c_str(), "", 1);
    }
    EXPECT_TRUE(capture->Mentions("Only Citrix API is supported with this program version.")) << capture->Text();
    EXPECT_TRUE(watch.Connections().empty()) << "nothing goes to the workstation";
}

INSTANTIATE_TEST_SUITE_P(Sessions, OldLevelOutsideCitrix, ::testing::Values(
    OldLevelCase{"level1_rdp", 1, WTS_PROTOCOL_TYPE_RDP, 0},
    OldLevelCase{"level2_rdp", 2, WTS_PROTOCOL_TYPE_RDP, 0},
    OldLevelCase{"level1_pcoip", 1, WTS_PROTOCOL_TYPE_CONSOLE, QV_VMWARE_PROTOCOL_PCOIP},
    OldLevelCase{"level2_pcoip", 2, WTS_PROTOCOL_TYPE_CONSOLE, QV_VMWARE_PROTOCOL_PCOIP}),
    [](const ::testing::TestParamInfo<OldLevelCase>& info) { return std::string(info.param.name); });

// With actedOnServer the PDF actions get the file: a copy appears in the save folder and the
// source stays. Without it nothing is saved and the source is removed.
struct GeneralPageCase {
    const char* name;
    UINT checkBox;
    bool raw;
    bool actedOnServer;
};

class GeneralPageChoice : public ::testing::TestWithParam<GeneralPageCase> {};

// The boxes of the General page keep the file away from the workstation: to
// the PDF actions on the server (here saving without a question), or nowhere.
TEST_P(GeneralPageChoice, OpensNoChannel)
{
    const GeneralPageCase& c = GetParam();
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRUseDefaultSaveDirForPDFPrinters(1));
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFDefaultSaveDir("C:\\Saved"));
    ASSERT_TRUE(CreateDirectoryA("C:\\Saved", nullptr));
    ChannelWatch watch;
    ASSERT_TRUE(watch.Listening());
    HostTempDir local;
    const std::string file = WindowsPath(local.Write("doc.pdf", "%PDF-1.4\n"));

    CPSQuorvaneUSR sheet;
    CPPBackProcess& page = sheet.GetBackProcess();
    // Connects the page to its sheet, through which it can reach the General page and its boxes.
    page.SetSheet(&sheet);
    CPPGeneral& general = sheet.GetGeneralPage();
    // The dialog has to exist before a box can be checked, and it stays open over the delivery,
    // which looks at the box.
    ASSERT_TRUE(general.Create(IDD_PP_GENERAL));
    ASSERT_TRUE(CheckDlgButton(general.m_hWnd, int(c.checkBox), BST_CHECKED));
    if (c.raw)
        page.PrintRawOnStation(file.c_str(), RawRecord(PortTypeQuorvaneThinDirect, 0, 0), "Office Laser");
    else
        page.PrintPDFOnStation(file.c_str(), "Office Laser", 2, TRUE);
    general.DestroyWindow();

    EXPECT_TRUE(watch.Connections().empty());
    EXPECT_EQ(c.actedOnServer, Exists(QvHostPath("C:\\Saved\\doc.pdf")));
    // What the PDF actions were given stays theirs; a converted PDF or a job
    // file that went nowhere is removed.
    EXPECT_EQ(c.actedOnServer, Exists(QvHostPath(file.c_str())));
}

INSTANTIATE_TEST_SUITE_P(Boxes, GeneralPageChoice, ::testing::Values(
    GeneralPageCase{"pdf_shown_on_server", IDC_DISPLAY_ON_SERVER, false, true},
    GeneralPageCase{"raw_shown_on_server", IDC_DISPLAY_ON_SERVER, true, true},
    GeneralPageCase{"pdf_no_station_communication", IDC_NO_STATION_COMMUNICATION, false, false},
    GeneralPageCase{"raw_no_station_communication", IDC_NO_STATION_COMMUNICATION, true, false}),
    [](const ::testing::TestParamInfo<GeneralPageCase>& info) { return std::string(info.param.name); });

struct PrintWaitCase {
    DWORD tempoPrint;
    DWORD size;
    DWORD wait;
};

class PrintWait : public ::testing::TestWithParam<PrintWaitCase> {};

// The wait is tempo times size divided by 1000, rounded down: 3 times 999 is 2997 and gives 2,
// while 1 times 999 gives 0.
TEST_P(PrintWait, IsTheTempoPerThousandBytes)
{
    EXPECT_EQ(GetParam().wait, CPPBackProcess::ComputePrintWait(GetParam().tempoPrint, GetParam().size));
}

// In 32 bits, 10 times 500000000 would wrap to 705032704 and give 705032 instead of 5000000. The
// last case exceeds the result type even after the division and is held at 0xFFFFFFFE, one below
// the value Windows takes for an endless wait.
INSTANTIATE_TEST_SUITE_P(Cases, PrintWait, ::testing::Values(
    PrintWaitCase{10, 500000, 5000},
    PrintWaitCase{0, 500000, 0},
    PrintWaitCase{3, 999, 2},
    PrintWaitCase{1, 999, 0},
    // Past 32 bits the product must not wrap into a short wait.
    PrintWaitCase{10, 500000000, 5000000},
    PrintWaitCase{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE}));

struct RawCase {
    const char* name;
    DWORD directNetUsb;
    DWORD flags;
};

class RawDelivery : public StationDelivery, public ::testing::WithParamInterface<RawCase> {};

// With directNetUsb the client opens the network printer and passes the bytes on without storing a
// file; otherwise the file is put into its work folder and a print request follows. The local job
// file is gone in both cases.
TEST_P(RawDelivery, GoesToTheNetworkPrinterOrIsPrintedThere)
{
    const RawCase& c = GetParam();
    Start(WTS_PROTOCOL_TYPE_RDP);
    // Text and lock are declared before the listener, so they outlive it while its callback still
    // uses them.
    std::string received;
    std::mutex lock;
    qvtest::RawPortListener printer([&](int connection) {
        char buffer[65536];
        ssize_t count;
        // A read of 0 means the sender has closed and a negative one an error; both end the
        // connection. The lock is held only to append, so the test can look at the text meanwhile.
        while ((count = ::read(connection, buffer, sizeof(buffer))) > 0) {
            std::lock_guard<std::mutex> guard(lock);
            received.append(buffer, size_t(count));
        }
        close(connection);
    });
    const std::string data = SampleData(7000, false);
    const std::string spool = Local("job.spl", data);
    const CPrintDatasUSR record = RawRecord(PortTypeQuorvaneThinDirect, c.directNetUsb, c.flags);
    // The listener runs in every case, but only the network case is given its address; port and
    // host stand in the journal just as they are passed here.
    const std::string address = "127.0.0.1:" + std::to_string(printer.Port());
    m_page->PrintRawOnStation(spool.c_str(), record, c.directNetUsb ? address.c_str() : "Office Laser");

    const std::string journal = JournalAfterClose();
    if (c.directNetUsb) {
        EXPECT_NE(std::string::npos, journal.find("NetPrinterOpen " + address + "\n")) << journal;
        EXPECT_EQ(std::string::npos, journal.find("FilePrint")) << journal;
        EXPECT_FALSE(Exists(m_client->File("job.spl")));
        // The printer's connection is separate from the channel, so its last bytes may arrive
        // after the channel's close is in the journal.
        EXPECT_TRUE(qvtest::WaitFor([&] {
            std::lock_guard<std::mutex> guard(lock);
            return received.size() >= data.size();
        }));
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(data, received);
    } else {
        EXPECT_NE(std::string::npos, journal.find("FilePrint 10?1?89>%QUORVANEWORKDIR%\\job.spl?0?2?0?Office Laser\n"))
            << journal;
        EXPECT_EQ(std::string::npos, journal.find("NetPrinterOpen")) << journal;
        EXPECT_EQ(data, ReadHostFile(m_client->File("job.spl")));
    }
    EXPECT_FALSE(Exists(QvHostPath(spool.c_str()))) << "the delivered job file is removed";
}

INSTANTIATE_TEST_SUITE_P(Jobs, RawDelivery, ::testing::Values(
    RawCase{"network_usb", 1, 0},
    RawCase{"workstation_printer", 0, 0},
    // The archive is not served by this build: the job is delivered all the same.
    RawCase{"archived", 0, USR_FLAG_ARCHIVED}),
    [](const ::testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

// The job goes deflated but must come out whole: the close entry and the printed file carry the
// full 150000 bytes, while the pieces as they travelled stay under 75000.
TEST_F(StationDelivery, ClientChannelStreamsTheJobDeflatedToTheNamedPrinter)
{
    Start(WTS_PROTOCOL_TYPE_RDP);
    const std::string data = SampleData(150000, true);
    const std::string spool = Local("job.spl", data);
    m_page->PrintThroughClientChannel(spool.c_str(), RawRecord(PortTypeQuorvaneChannel, 0, 0));

    const std::string journal = JournalAfterClose();
    EXPECT_NE(std::string::npos, journal.find("WinPrinterOpen 1 Front Desk|Invoice 7|1\n")) << journal;
    EXPECT_NE(std::string::npos, journal.find("WinPrinterClose 1 " + std::to_string(data.size()) + "\n")) << journal;
    EXPECT_EQ(data, ReadHostFile(m_client->File("printer-1.prn")));
    EXPECT_LT(ReadHostFile(m_client->File("printer-1.pieces")).size(), data.size() / 2) << "it went deflated";
    EXPECT_FALSE(Exists(QvHostPath(spool.c_str()))) << "the delivered job file is removed";
}

// The General page's "Don't delete intermediate file" keeps the job file of
// a raw delivery too.
TEST_F(StationDelivery, KeptIntermediateFilesKeepTheRawJobFile)
{
    Start(WTS_PROTOCOL_TYPE_RDP);
    CPSQuorvaneUSR sheet;
    // The fixture's page is lent a local sheet here, unlike the tests that use the sheet's own
    // page.
    m_page->SetSheet(&sheet);
    CPPGeneral& general = sheet.GetGeneralPage();
    ASSERT_TRUE(general.Create(IDD_PP_GENERAL));
    ASSERT_TRUE(CheckDlgButton(general.m_hWnd, int(IDC_KEEP_INTERMEDIATE_FILE), BST_CHECKED));
    const std::string spool = Local("job.spl", SampleData(2000, false));
    m_page->PrintRawOnStation(spool.c_str(), RawRecord(PortTypeQuorvaneThinDirect, 0, 0), "Office Laser");
    // The page outlives the local sheet, so it must let go of it before the sheet is destroyed.
    m_page->SetSheet(nullptr);
    general.DestroyWindow();
    EXPECT_NE(std::string::npos, JournalAfterClose().find("FilePrint ")) << "delivered";
    EXPECT_TRUE(Exists(QvHostPath(spool.c_str())));
}

struct BandwidthCase {
    const char* name;
    const char* table;
    bool limited;
};

class ClientChannelBandwidth : public StationDelivery, public ::testing::WithParamInterface<BandwidthCase> {};

// The client's address is 192.168.10.77. Random data does not deflate, so
// the limit paces the whole job: 6000 bytes at 100 Kb/s take 600 ms at
// least, and at 1 Kb/s a minute.
TEST_P(ClientChannelBandwidth, FollowsTheEntryOfTheClientsAddress)
{
    const BandwidthCase& c = GetParam();
    // Stored before the page is built, so the table is there whenever the page reads it.
    ASSERT_TRUE(RegSetHKLMQuorvanePortsBandwidthTable(c.table));
    Start(WTS_PROTOCOL_TYPE_RDP);
    const std::string data = SampleData(6000, false);
    const std::string spool = Local("job.spl", data);
    const auto start = std::chrono::steady_clock::now();
    m_page->PrintThroughClientChannel(spool.c_str(), RawRecord(PortTypeQuorvaneChannel, 0, 0));
    // Only the call itself is timed, so the pacing must happen inside it and not in the client.
    const auto spent = std::chrono::steady_clock::now() - start;
    if (c.limited)
        EXPECT_GE(spent, std::chrono::milliseconds(500));
    else
        EXPECT_LT(spent, std::chrono::seconds(20)) << "no entry holds the address: no limit";
    // The returned text is not needed; the wait makes sure the client has served the job before
    // its file is compared.
    JournalAfterClose();
    EXPECT_EQ(data, ReadHostFile(m_client->File("printer-1.prn")));
}

// In the first table the entry that matches comes second, so the search must pass over the office
// entry to reach it.
INSTANTIATE_TEST_SUITE_P(Tables, ClientChannelBandwidth, ::testing::Values(
    BandwidthCase{"matching_entry", "office=10.1.0.0/16/1;wks=192.168.10.0/24/100", true},
    BandwidthCase{"no_matching_entry", "office=10.1.0.0/16/1", false}),
    [](const ::testing::TestParamInfo<BandwidthCase>& info) { return std::string(info.param.name); });

} // namespace
