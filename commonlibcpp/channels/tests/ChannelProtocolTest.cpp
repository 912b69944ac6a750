// The QORPRT and QVCHAN requests against the workstation's client program:
// every request round-trips, refusals, time-outs, a vanished client and a
// reply whose length word lies give the failure texts, and texts are cut to
// the payload.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ChannelTestSupport.h"
#include "channels/IndWtsCtxApiQorVChan.h"
#include "channels/IndWtsCtxApiQuorvane.h"
#include "platform/wts/ChannelPeer.h"
#include "printconfig/PrintersList.h"
#include "testing/WaitFor.h"

namespace {


// Members are built in declaration order, so the session exists before the client program starts
// and the client runs before api opens a channel. Teardown goes the other way: the destructor
// closes the channel while the client still runs, then the members go in reverse.
template <typename Protocol>
struct Connected {
    explicit Connected(const std::vector<std::string>& options = {}, USHORT protocol = WTS_PROTOCOL_TYPE_RDP)
        : made(MakeSession(protocol)), client(options)
    {
        // A failure at one step skips the steps after it. The outcome is kept in a flag because an
        // ASSERT macro returns from its function, which a constructor does not allow; each test
        // asserts on opened before it sends anything.
        opened = made && client.Ready() && api.OpenChannel(CurrentSessionId);
    }
    ~Connected()
    {
        // This also runs when a failed ASSERT leaves a test early, so the channel does not stay
        // open for the next test.
        if (opened)
            api.CloseChannel();
    }
    bool made;
    Workstation client;
    Protocol api;
    bool opened = false;
};

TEST(QorPrtRequests, FilesAndDirectoriesRoundTrip)
{
    Connected<CIndWtsCtxApiQuorvane> c;
    ASSERT_TRUE(c.opened) << (LPCTSTR)c.api.GetLastErrorText();
    auto& api = c.api;
    EXPECT_STREQ("QORPRT", api.GetChannelName());

    CString version;
    EXPECT_TRUE(api.GetClientVersion(version));
    EXPECT_STREQ("4.2.0-testbed", version);

    EXPECT_TRUE(api.CreateDirectory("%QUORVANEWORKDIR%/in"));
    DWORD exists = 0;
    EXPECT_TRUE(api.IsDirectoryExist("%QUORVANEWORKDIR%/in", exists));
    EXPECT_NE(0u, exists);
    ASSERT_TRUE(api.CreateFile("%QUORVANEWORKDIR%/in/a.txt"));
    EXPECT_TRUE(api.WriteFile((const BYTE*)"hello ", 6));
    EXPECT_TRUE(api.WriteFile((const BYTE*)"world", 5));
    // The fields are year, month, day of the week, day, hour, minute, second and millisecond:
    // Sunday 9 March 2025, 14:30:15. The third value is the weekday (0 is Sunday), not the day.
    const SYSTEMTIME stamp = {2025, 3, 0, 9, 14, 30, 15, 0};
    EXPECT_TRUE(api.SetFileTime(stamp, stamp, stamp));
    // Starting first at 1 shows that the 0 expected below came from the reply. The size is the sum
    // of the two writes, 6 + 5 = 11.
    DWORD first = 1, size = 0;
    EXPECT_TRUE(api.GetFileSize(first, size));
    EXPECT_EQ(0u, first);
    EXPECT_EQ(11u, size);
    BYTE buffer[16] = {};
    DWORD read = 0;
    // Reads from offset 6 and asks for up to 16 bytes. Only 5 of the 11 are left, so read comes
    // back as 5 and the string is built from that count, not from a terminator.
    EXPECT_TRUE(api.ReadFile(buffer, 6, 16, read));
    EXPECT_EQ("world", std::string((char*)buffer, read));
    SYSTEMTIME created, accessed, written;
    EXPECT_TRUE(api.GetFileTime(created, accessed, written));
    EXPECT_EQ(2025, written.wYear);
    EXPECT_EQ(14, written.wHour);
    EXPECT_EQ(15, written.wSecond);
    EXPECT_TRUE(api.CloseFile());
    // Looks at the file on the host, past the channel, which also shows that the client maps
    // %QUORVANEWORKDIR% to the directory it was given with --dir.
    EXPECT_EQ("hello world", ReadHostFile(c.client.File("in/a.txt")));
    EXPECT_TRUE(api.IsFileExist("%QUORVANEWORKDIR%/in/a.txt", exists));
    EXPECT_NE(0u, exists);
    EXPECT_TRUE(api.DeleteFile("%QUORVANEWORKDIR%/in/a.txt"));
    // The return value says only that the question was answered; the answer itself is in exists. A
    // missing file therefore gives TRUE with 0.
    EXPECT_TRUE(api.IsFileExist("%QUORVANEWORKDIR%/in/a.txt", exists));
    EXPECT_EQ(0u, exists);
    EXPECT_TRUE(api.RemoveDirectory("%QUORVANEWORKDIR%/in"));
    EXPECT_TRUE(api.IsDirectoryExist("%QUORVANEWORKDIR%/in", exists));
    EXPECT_EQ(0u, exists);
    EXPECT_FALSE(api.OpenFile("%QUORVANEWORKDIR%/in/a.txt")) << "the client refuses a missing file";
    // Find gives the position of the match and -1 for none, so comparing with 0 requires the text
    // to start this way while the system's own reason may follow.
    EXPECT_EQ(0, api.GetLastErrorText().Find("Station sent a NACK (Unable to open"));
}

TEST(QorPrtRequests, PrintersDrivesSettingsAndJournalledCommands)
{
    // Printers are separated by '*' and their fields by '!'. IsDefault is read from the seventh
    // field (1 for the first printer) and PortName from the tenth (USB1 for the second).
    Connected<CIndWtsCtxApiQuorvane> c({"--printers", "HP Laser!!Room 2!HP PCL!0!!1!0!0!LPT1:!0!*Label!!!!0!!0!0!0!USB1!0!",
                                        "--ini", "QorPrinterList={\"printers\":[]}"});
    ASSERT_TRUE(c.opened);
    auto& api = c.api;
    CString list;
    ASSERT_TRUE(api.GetPrintersList(list));
    TPrinterArray printers;
    ParsePrintersList(printers, list);
    ASSERT_EQ(2, printers.GetSize());
    EXPECT_STREQ("HP Laser", printers[0].PrinterName);
    EXPECT_EQ(1, printers[0].IsDefault);
    EXPECT_STREQ("USB1", printers[1].PortName);

    // The array is zeroed first, so a 103 at index 103 can only come from the client's record.
    BYTE drives[ChannelDrivesRecordSize] = {};
    EXPECT_TRUE(api.EnumDrives(drives));
    EXPECT_EQ(103, drives[103]);

    CString value;
    EXPECT_TRUE(api.GetClientIniParameter("QorPrinterList", value));
    EXPECT_STREQ("{\"printers\":[]}", value);
    EXPECT_TRUE(api.SetClientIniParameter("Mode", "fast"));
    EXPECT_TRUE(api.GetClientIniParameter("Mode", value));
    EXPECT_STREQ("fast", value);

    // Success here does not show what the client did with the command; that is checked in its
    // journal below.
    EXPECT_TRUE(api.FilePrint("%QUORVANEWORKDIR%/job.pdf|HP Laser|2"));
    EXPECT_TRUE(api.FileExecute("notepad.exe report.txt", "C:\\Work"));
    EXPECT_TRUE(api.WriteLog(600, "agent started"));
    const std::string tooLong(3000, 'L');
    EXPECT_TRUE(api.WriteLog(300, tooLong.c_str()));
    // Each text of 1500 would fit a 2000-byte payload alone, but the two together do not. A log
    // line may be cut, whereas this call has to fail.
    const std::string huge(1500, 'x');
    EXPECT_FALSE(api.FileExecute(huge.c_str(), huge.c_str())) << "a cut command line is never sent";
    // The answered request after them has been served after them too.
    EXPECT_TRUE(api.GetClientVersion(value));
    const std::string journal = c.client.Journal();
    EXPECT_NE(std::string::npos, journal.find("FilePrint %QUORVANEWORKDIR%/job.pdf|HP Laser|2\n"));
    EXPECT_NE(std::string::npos, journal.find("FileExecute notepad.exe report.txt | C:\\Work\n"));
    EXPECT_NE(std::string::npos, journal.find("WriteLog QORPRT 600 agent started\n"));
    // The line end in the searched text makes the length exact: a line with 1996 letters would not
    // match. 1995 is five bytes below the 2000-byte payload.
    EXPECT_NE(std::string::npos, journal.find("WriteLog QORPRT 300 " + std::string(1995, 'L') + "\n"))
        << "the log text is cut to 1995 characters";
    EXPECT_EQ(std::string::npos, journal.find("FileExecute xxx"));
}

TEST(QorPrtRequests, BlocksLargerThanAPayloadAreNeverSent)
{
    Connected<CIndWtsCtxApiQuorvane> c;
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.api.CreateFile("%QUORVANEWORKDIR%/big.bin"));
    // One byte over the limit, so the same block serves for the refused length of 2001 and the
    // accepted length of 2000.
    const std::vector<BYTE> block(2001, 'b');
    EXPECT_FALSE(c.api.WriteFile(block.data(), 2001));
    EXPECT_FALSE(c.api.WriteWinPrinter(block.data(), 2001));
    EXPECT_TRUE(c.api.WriteFile(block.data(), 2000));
    EXPECT_TRUE(c.api.CloseFile());
    DWORD exists = 0;
    // This request waits for its answer, so the write and the close before it have been served
    // when the host file is read. A size of exactly 2000 also shows that the refused blocks added
    // nothing.
    EXPECT_TRUE(c.api.IsFileExist("%QUORVANEWORKDIR%/big.bin", exists));
    EXPECT_EQ(2000u, ReadHostFile(c.client.File("big.bin")).size());
}

// What the client does wrong, and what the request then reports.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<std::string> options;
    // Only the start is compared, because what follows the bracket in the channel errors is not
    // fixed here.
    const char* errorStart;
};

class QorPrtFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(QorPrtFailures, GiveTheTextAndAFailedResult)
{
    const FailureCase& f = GetParam();
    Connected<CIndWtsCtxApiQuorvane> c(f.options);
    ASSERT_TRUE(c.opened);
    // Must stay shorter than the 2500 delay of the late-answer case, or that answer would arrive
    // in time and the request would succeed.
    c.api.SetReadTimeOut(1);
    // A failed request must leave the caller's variable as it was, which an empty start value
    // could not show.
    CString version = "untouched";
    EXPECT_FALSE(c.api.GetClientVersion(version));
    EXPECT_EQ(0, c.api.GetLastErrorText().Find(f.errorStart)) << (LPCTSTR)c.api.GetLastErrorText();
    EXPECT_STREQ("untouched", version);
}

// The options are aimed at code 9, the version request the test sends. A length of 200 claims more
// than the reply holds, and 2001 is one more than a payload can be. The function at the end names
// the runs, as in Client/QorPrtFailures.GiveTheTextAndAFailedResult/nack.
INSTANTIATE_TEST_SUITE_P(Client, QorPrtFailures, ::testing::Values(
    FailureCase{"nack", {"--nack", "9=Version withheld"}, "Station sent a NACK (Version withheld)"},
    FailureCase{"no_answer", {"--silent", "9"}, "Unable to read in virtual channel ("},
    FailureCase{"vanished", {"--vanish", "9"}, "Unable to read in virtual channel ("},
    FailureCase{"answer_after_the_time_out", {"--delay", "9=2500"}, "Unable to read in virtual channel ("},
    FailureCase{"length_past_the_reply", {"--length", "9=200"}, "Invalid reply in virtual channel ("},
    FailureCase{"length_past_the_buffer", {"--length", "9=2001"}, "Invalid reply in virtual channel ("}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(QorPrtRequests, ASlowAnswerWithinTheTimeOutAndShortRecordsAreRefused)
{
    // The size reply holds two words and the times three records: fewer
    // bytes are never read as if they were there.
    Connected<CIndWtsCtxApiQuorvane> c({"--delay", "9=300", "--length", "19=4", "--length", "18=47"});
    // The options go by request code: 9 is the version, answered late but in time; 19 the size,
    // cut to 4 of 8 bytes; 18 the times, cut to 47 of 48, three records of 16 bytes each.
    ASSERT_TRUE(c.opened);
    CString version;
    EXPECT_TRUE(c.api.GetClientVersion(version));
    ASSERT_TRUE(c.api.CreateFile("%QUORVANEWORKDIR%/s.bin"));
    DWORD first = 7, size = 7;
    EXPECT_FALSE(c.api.GetFileSize(first, size));
    EXPECT_STREQ("Datas' size returned is different from expected (4 != 8)", c.api.GetLastErrorText());
    EXPECT_EQ(7u, size);
    SYSTEMTIME created, accessed, written;
    EXPECT_FALSE(c.api.GetFileTime(created, accessed, written));
    EXPECT_STREQ("Datas' size returned is different from expected (47 != 48)", c.api.GetLastErrorText());
}

TEST(QorPrtRequests, AVanishedClientFailsTheNextWrite)
{
    Connected<CIndWtsCtxApiQuorvane> c;
    ASSERT_TRUE(c.opened);
    c.client.Vanish();
    // The channel notices the peer's end as soon as the system does.
    ASSERT_TRUE(qvtest::WaitFor([&] { return !c.api.CloseFile(); }));
    // The failure is one of writing, not of reading, because CloseFile does not wait for an
    // answer.
    EXPECT_EQ(0, c.api.GetLastErrorText().Find("Unable to write to virtual channel 'QORPRT' ("));
}

TEST(QvChanRequests, EveryRequestRoundTrips)
{
    // Mounts are separated by "||" and their fields by ';'. The second entry, "sdc", has a first
    // field only and must still be listed.
    Connected<CIndWtsCtxApiQorVChan> c({"--ini", "QorPrinterList=[\"Office\"]", "--mounts",
                                        "sdb1;/media/key;vfat;1024;-5;KEY;rw;usb||sdc"});
    ASSERT_TRUE(c.opened) << (LPCTSTR)c.api.GetLastErrorText();
    auto& api = c.api;
    EXPECT_STREQ("QVCHAN", api.GetChannelName());
    CString text;
    EXPECT_TRUE(api.GetClientVersion(text));
    EXPECT_STREQ("4.2.0-testbed", text);
    EXPECT_TRUE(api.GetClientIniParameter("QorPrinterList", text));
    EXPECT_STREQ("[\"Office\"]", text);
    EXPECT_TRUE(api.SetClientIniParameter("Level", "3"));

    CString result, out, err;
    EXPECT_TRUE(api.ExecuteCommand("echo printed; echo note >&2", "%QUORVANEWORKDIR%", result, out, err));
    EXPECT_STREQ("0", result);
    EXPECT_STREQ("printed\n", out);
    EXPECT_STREQ("note\n", err) << "stderr alone does not fail a command";
    // The exit code decides: anything written to stderr with code 0 is still a success, while code
    // 2 fails the call and makes the stderr text the last error.
    EXPECT_FALSE(api.ExecuteCommand("echo denied >&2; exit 2", "%QUORVANEWORKDIR%", result, out, err));
    EXPECT_STREQ("2", result);
    EXPECT_STREQ("denied\n", api.GetLastErrorText());

    UsbMountEntryArray mounts;
    EXPECT_TRUE(api.USBMountEnum(1, mounts));
    ASSERT_EQ(2, mounts.GetSize());
    EXPECT_STREQ("/media/key", mounts[0].Field2);
    EXPECT_STREQ("sdc", mounts[1].Field1);
    EXPECT_TRUE(api.USBUnmount(1, "/media/key"));
    EXPECT_TRUE(api.GetHttpRest("/printers", text));
    EXPECT_STREQ("REST:/printers^", text);

    ASSERT_TRUE(api.CreateFile("%QUORVANEWORKDIR%/q.bin"));
    // This channel's payload is 4096 bytes, not 2000, so 4096 passes and 4097 is refused. The log
    // text further down is cut to 4091, again five below the payload.
    const std::vector<BYTE> block(4096, 'q');
    EXPECT_TRUE(api.WriteFile(block.data(), 4096));
    EXPECT_FALSE(api.WriteFile(block.data(), 4097));
    EXPECT_TRUE(api.CloseFile());
    DWORD exists = 0;
    EXPECT_TRUE(api.IsFileExist("%QUORVANEWORKDIR%/q.bin", exists));
    EXPECT_NE(0u, exists);
    BYTE drives[ChannelDrivesRecordSize];
    EXPECT_TRUE(api.EnumDrives(drives));
    const std::string longText(5000, 'V');
    EXPECT_TRUE(api.WriteLog(700, longText.c_str()));
    EXPECT_TRUE(api.GetClientVersion(text));
    const std::string journal = c.client.Journal();
    EXPECT_NE(std::string::npos, journal.find("USBUnMount 1|/media/key\n"));
    EXPECT_NE(std::string::npos, journal.find("WriteLog QVCHAN 700 " + std::string(4091, 'V') + "\n"));
}

TEST(QvChanRequests, ARefusalGivesItsTextWithoutLineEnds)
{
    // Code 10 is the file creation. Unlike QORPRT, this channel gives the client's text bare,
    // without "Station sent a NACK (" around it.
    Connected<CIndWtsCtxApiQorVChan> c({"--nack", "10=Disk full\r\n"});
    ASSERT_TRUE(c.opened);
    EXPECT_FALSE(c.api.CreateFile("%QUORVANEWORKDIR%/x"));
    EXPECT_STREQ("Disk full", c.api.GetLastErrorText());
}

TEST(ClientLog, FallsBackToTheOlderChannelOnceAndKeepsIt)
{
    // A slow link: each message waits long enough that a workstation
    // dropping the channel at once is gone before the log line is sent.
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP, 0, 300));
    // The client leaves QORPRT alone so that the test can listen there itself and drop the
    // connection; it still serves QOROLD.
    Workstation client({"--no-channel", "QORPRT"});
    ASSERT_TRUE(client.Ready());
    HANDLE listener = QvChannelListen(TestSession, "QORPRT");
    ASSERT_NE(nullptr, listener);
    // Accepting needs its own thread, since WriteClientLog below keeps this one busy. The wait is
    // limited, so join returns even if no connection comes.
    std::thread dropper([listener] {
        HANDLE connection = QvChannelAccept(listener, 10000);
        if (connection)
            QvChannelClose(connection);
    });
    CIndWtsCtxApiQuorvane api;
    // Opening QORPRT succeeds but the write fails, and the line is then sent over QOROLD. Keep
    // this an EXPECT: leaving the test before join would destroy a running thread and end the
    // whole program.
    EXPECT_TRUE(api.WriteClientLog(600, "first"));
    dropper.join();
    // Closed only after join, since the thread uses the listener. From here nobody serves QORPRT,
    // so the second line can only arrive if the object stays with QOROLD.
    QvChannelClose(listener);
    EXPECT_STREQ("QOROLD", api.GetChannelName());
    EXPECT_TRUE(api.WriteClientLog(400, "second"));
    EXPECT_TRUE(api.OpenChannel(CurrentSessionId));
    CString version;
    EXPECT_TRUE(api.GetClientVersion(version)) << "every later request goes to the older channel";
    EXPECT_TRUE(api.CloseChannel());
    EXPECT_TRUE(client.JournalGets("WriteLog QOROLD 600 first\n"));
    EXPECT_TRUE(client.JournalGets("WriteLog QOROLD 400 second\n"));
}

TEST(SessionInquiries, OpenAndCloseTheirOwnChannel)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client;
    ASSERT_TRUE(client.Ready());
    CIndWtsCtxApiQuorvane api;
    WORD product = 0;
    // Called without OpenChannel before it: the inquiry opens the channel for the session it is
    // given and closes it again.
    EXPECT_TRUE(api.GetClientType(CurrentSessionId, product));
    EXPECT_EQ(ClientOsLinux, product);
    BYTE drives[ChannelDrivesRecordSize] = {};
    EXPECT_TRUE(api.EnumClientDrives(CurrentSessionId, drives));
    EXPECT_EQ(5, drives[5]);
    EXPECT_TRUE(api.OpenChannel(CurrentSessionId)) << "both closed their channel";
    EXPECT_TRUE(api.CloseChannel());
}

TEST(ClientLog, WithoutAChannelNothingIsWritten)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client({"--no-channel", "QORPRT"});
    ASSERT_TRUE(client.Ready());
    CIndWtsCtxApiQuorvane api;
    // With no listener on QORPRT the channel cannot even be opened. That does not lead to QOROLD,
    // although the client serves it, in contrast to the dropped connection in the earlier test.
    EXPECT_FALSE(api.WriteClientLog(600, "lost"));
    EXPECT_STREQ("QORPRT", api.GetChannelName()) << "only a failed write falls back";
}

} // namespace
