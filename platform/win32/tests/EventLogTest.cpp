#include <gmock/gmock.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/MachineFolder.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"

namespace {

using ::testing::ElementsAre;

TEST(EventLog, RecordsReadBackAsReported)
{
    MachineFolder machine;
    FILETIME at{0x12345678, 0x01D6};
    QvSetTestClock(&at);
    HANDLE source = RegisterEventSourceA(NULL, "QuorvanMon/main");
    ASSERT_NE(nullptr, source);
    LPCSTR strings[] = {"first", "", "tab\there\\n, a line\nend and \r\n"};
    BYTE data[] = {0x00, 0xAB, 0x7F};
    ASSERT_TRUE(ReportEventA(source, EVENTLOG_WARNING_TYPE, 100, 4711, NULL, 3, sizeof(data), strings, data));
    ASSERT_TRUE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0, NULL, 0, 0, NULL, NULL));
    ASSERT_TRUE(DeregisterEventSource(source));
    QvSetTestClock(NULL);

    std::vector<QvEventRecord> records = QvReadEventLog();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("QuorvanMon/main", records[0].source);
    EXPECT_EQ(EVENTLOG_WARNING_TYPE, records[0].type);
    EXPECT_EQ(100, records[0].category);
    EXPECT_EQ(4711u, records[0].eventId);
    EXPECT_EQ(at.dwLowDateTime, records[0].time.dwLowDateTime);
    EXPECT_EQ(at.dwHighDateTime, records[0].time.dwHighDateTime);
    EXPECT_EQ((DWORD)::getpid(), records[0].processId);
    EXPECT_THAT(records[0].data, ElementsAre(0x00, 0xAB, 0x7F));
    EXPECT_THAT(records[0].strings, ElementsAre("first", "", "tab\there\\n, a line\nend and \r\n"));
    EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, records[1].type);
    EXPECT_TRUE(records[1].strings.empty());
    EXPECT_TRUE(records[1].data.empty());
}

// Texts with line ends cannot make records of their own: the journal has one
// line per record whatever the strings hold.
TEST(EventLog, StringsCannotForgeRecords)
{
    MachineFolder machine;
    HANDLE source = RegisterEventSourceA(NULL, "peer");
    const std::string forged = "x\n0\t1\tforged\t1\t0\t0\t\tfake";
    LPCSTR strings[] = {forged.c_str()};
    ASSERT_TRUE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 0, NULL, 1, 0, strings, NULL));
    DeregisterEventSource(source);
    std::vector<QvEventRecord> records = QvReadEventLog();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("peer", records[0].source);
    EXPECT_THAT(records[0].strings, ElementsAre(forged));
}

TEST(EventLog, ConcurrentReportsStayWhole)
{
    MachineFolder machine;
    constexpr int kThreads = 8;
    constexpr int kReports = 50;
    const std::string text(2000, 'r');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            HANDLE source = RegisterEventSourceA(NULL, ("source" + std::to_string(t)).c_str());
            LPCSTR strings[] = {text.c_str()};
            for (int i = 0; i < kReports; ++i)
                ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, (DWORD)i, NULL, 1, 0, strings, NULL);
            DeregisterEventSource(source);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<QvEventRecord> records = QvReadEventLog();
    ASSERT_EQ((size_t)kThreads * kReports, records.size());
    for (const QvEventRecord& record : records)
        ASSERT_THAT(record.strings, ElementsAre(text));
}


TEST(EventLog, BadHandlesAndArgumentsFail)
{
    MachineFolder machine;
    LPCSTR strings[] = {"text"};
    SetLastError(0);
    EXPECT_FALSE(ReportEventA(NULL, EVENTLOG_ERROR_TYPE, 0, 0, NULL, 1, 0, strings, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

    HANDLE source = RegisterEventSourceA("", "main");
    ASSERT_NE(nullptr, source);
    SetLastError(0);
    EXPECT_FALSE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 0, NULL, 1, 0, NULL, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    ASSERT_TRUE(DeregisterEventSource(source));
    EXPECT_FALSE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 0, NULL, 1, 0, strings, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(DeregisterEventSource(source));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

    // A file handle is no event source.
    HANDLE file = CreateFileA("C:\\x.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_FALSE(ReportEventA(file, EVENTLOG_ERROR_TYPE, 0, 0, NULL, 1, 0, strings, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    CloseHandle(file);

    EXPECT_EQ(nullptr, RegisterEventSourceA("\\\\elsewhere", "main"));
    EXPECT_EQ((DWORD)RPC_S_SERVER_UNAVAILABLE, GetLastError());
    HANDLE local = RegisterEventSourceA(("\\\\" + QvComputerName()).c_str(), "main");
    EXPECT_NE(nullptr, local);
    DeregisterEventSource(local);
    EXPECT_TRUE(QvReadEventLog().empty());
}

} // namespace
