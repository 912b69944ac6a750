// HlvLog.so between processes: writers that run at once lose no item, a
// writer that cannot have the log's mutex in time writes nothing, and what
// is written here is in the engine's uninstall log at its next load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HlvLogFile.h"
#include "HlvLog/HlvLog.h"
#include "base/UninstallLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace {

// Each write loads the whole log and saves it back, so two writers overlapping without the mutex
// would drop each other's items. Every writer has its own folder, which keeps all keys distinct:
// C:\w0\0 up to C:\w3\499.
TEST(HlvLogProcesses, FourWritersOf500ItemsEachLoseNone)
{
    constexpr int kWriters = 4;
    constexpr int kItems = 500;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            QV_HLVLOG_PROBE_PATH, "write", "Tools", std::to_string(kItems), "C:\\w" + std::to_string(w) + "\\"}));
        ASSERT_TRUE(writers.back()->Started());
    }
    // Waiting starts only once all writers are started; waiting in the loop above would run them
    // one after another and test nothing.
    for (auto& writer : writers)
        EXPECT_EQ(0, writer->WaitExit(120)) << writer->Output();
    IniFile log(false);
    ASSERT_TRUE(log.Read(HlvLogPath()));
    const IniSection* files = log.GetSection("Tools_Files");
    ASSERT_NE(nullptr, files);
    CStdStr value;
    for (int w = 0; w < kWriters; ++w)
        for (int n = 0; n < kItems; ++n) {
            const std::string item = "C:\\w" + std::to_string(w) + "\\" + std::to_string(n);
            EXPECT_TRUE(files->GetValue(item, value) && value == "1") << item;
        }
    // With each expected key found, a count of 4 * 500 = 2000 also rules out stray keys.
    EXPECT_EQ(size_t(kWriters * kItems), files->GetKeyCount());
}

TEST(HlvLogProcesses, AWriterWithoutTheMutexInTimeWritesNothing)
{
    // Gives the log a known content, against which the refused write is compared.
    ASSERT_EQ(1, AddFile("Tools", "C:\\before"));
    const std::string ready = QvMachineDir() + "/held";
    const std::string release = QvMachineDir() + "/release";
    ChildProcess holder({QV_HLVLOG_PROBE_PATH, "hold", ready, release});
    ASSERT_TRUE(holder.Started());
    // The ready file is the sign that the child has the mutex; writing earlier could win the race
    // and succeed.
    ASSERT_TRUE(qvtest::WaitFor([&] { return GetFileAttributesA(ready.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        << holder.Output();
    // Waits out HlvLogNames::MutexWait, 1000 milliseconds, before it answers 0.
    EXPECT_EQ(0, AddFile("Tools", "C:\\while-held"));
    EXPECT_EQ("[Tools_Files]\nC:\\before=1\n", HlvLogText());
    if (FILE* file = std::fopen(release.c_str(), "w"))
        std::fclose(file);
    // The holder must be gone before the next write, which shows that a timeout does not block
    // later ones.
    EXPECT_EQ(0, holder.WaitExit()) << holder.Output();
    EXPECT_EQ(1, AddFile("Tools", "C:\\after"));
}

TEST(HlvLogProcesses, ItemsWrittenHereAreInTheEnginesLogAtItsNextLoad)
{
    ASSERT_EQ(1, AddAnyItem("PrinterTools", "C:\\Tools\\p.exe", 1, nullptr));
    ASSERT_EQ(1, AddRegistry("PrinterTools", "hkcu, \"Software\\Hallvik\\Printers\""));
    // EditionName turns "Hallvik" into "Hallvik_HostCD", so this item goes to that edition's
    // sections and is found below only after SetEdition with the logged name.
    ASSERT_EQ(1, AddAnyItem("PrinterTools", "C:\\Tools\\h.exe", 1, "Hallvik"));
    ASSERT_EQ(1, AddDriverName("Hallvik PS", "Hallvik"));

    UninstallLog engine(UninstallLog::MODE_EMPTY);
    engine.Load(false, false);
    EXPECT_TRUE(engine.HasItem(UninstallLog::ITEM_FILE, "PrinterTools", "C:\\Tools\\p.exe"));
    EXPECT_TRUE(engine.HasItem(UninstallLog::ITEM_REGISTRY_VALUE, "PrinterTools",
                               "hkcu, \"Software\\Hallvik\\Printers\""));
    EXPECT_FALSE(engine.HasItem(UninstallLog::ITEM_FILE, "PrinterTools", "C:\\Tools\\h.exe"));
    engine.SetEdition("Hallvik_HostCD");
    EXPECT_TRUE(engine.HasItem(UninstallLog::ITEM_FILE, "PrinterTools", "C:\\Tools\\h.exe"));
    // The value is HlvLogNames::DriverListed, which AddDriver stores under the driver's name.
    EXPECT_EQ("1", engine.GetProperty("DriverList", "Hallvik PS"));
}

} // namespace
