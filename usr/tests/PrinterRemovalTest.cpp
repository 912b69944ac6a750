// The removal of the user's printers that the agent had created, against the
// testbed's print service, and the clean-up of the registry entries of
// printers that are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Locale.h"
#include "printconfig/PrintSvcClient.h"
#include "settings/QuorvaneSettings.h"
#include "EnginePageTestSupport.h"
#include "PrintServiceProcess.h"
#include "SpoolerPrinters.h"

using namespace CQuorvaneCommon;

namespace {

namespace fs = std::filesystem;

// Both keys are opened under HKEY_CURRENT_USER by SetEntry and Entries. Windows keeps one value
// per printer in each of them, and the name of the value is the name of the printer.
const char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
const char kPrinterPortsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts";

// Gives the session number that the expected requests contain and that the printer creations pass
// on. It stays 0 if Windows cannot tell the session.
DWORD SessionId()
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return session;
}

// Each removal test prepares the settings, usually with UseService and RecordCreated, calls
// DestroyUserPrinters on the page, then compares the requests the service received with what is
// left in the settings.
class PrinterRemovalTest : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        // The alert test compares an English message, so the language is fixed before the page
        // starts.
        ASSERT_TRUE(RegSetHKCUQuorvaneLanguage(LANG_ENGLISH));
        StartPage(std::make_unique<CPPBackProcess>());
        // Takes away the boxes recorded during the start, so that a test counting boxes sees only
        // those of its own removal.
        QvTakeMessageBoxes();
    }

    // The local print service the removal asks.
    void UseService(PrintServiceProcess& service)
    {
        // A failed ASSERT leaves only this helper, not the test, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(service.Started());
        CString address;
        address.Format("0.0.0.0:%d", service.Port());
        ASSERT_TRUE(RegSetHKLMQuorvaneSvcQVDListenAddr(address));
    }

    // Both lists are separated by commas, and an empty text means nothing was created. The servers
    // and the client name are the same for every caller, so a test can tell whether the removal
    // cleared them.
    static void RecordCreated(const char* ports, const char* printers)
    {
        ASSERT_TRUE(RegSetHKCUQuorvaneUSRCreatedPortsList(ports));
        ASSERT_TRUE(RegSetHKCUQuorvaneUSRAutoCreatedQTPrintersList(printers));
        ASSERT_TRUE(RegSetHKCUQuorvaneUSRQuorvaneSServersList("srvA,srvB"));
        ASSERT_TRUE(RegSetHKCUQuorvaneUSRClientName("PC12"));
    }

    static std::string Setting(const CString& value) { return std::string(value); }
};

TEST_F(PrinterRemovalTest, NothingRecordedSendsNothingAndTouchesNoSetting)
{
    PrintServiceProcess service;
    ASSERT_NO_FATAL_FAILURE(UseService(service));
    // A removal that does its work overwrites this setting, so finding "Kept" afterwards shows
    // that it left before that step.
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRDefaultSystemPrinterName("Kept"));
    ASSERT_NO_FATAL_FAILURE(RecordCreated("", ""));

    m_page->DestroyUserPrinters();

    EXPECT_FALSE(service.AnyRequest());
    EXPECT_EQ("Kept", Setting(RegGetHKCUQuorvaneUSRDefaultSystemPrinterName()));
    EXPECT_EQ("srvA,srvB", Setting(RegGetHKCUQuorvaneUSRQuorvaneSServersList()));
}

TEST_F(PrinterRemovalTest, EachPortAndTerminalPrinterIsAskedForAndTheListsEmptied)
{
    PrintServiceProcess service;
    ASSERT_NO_FATAL_FAILURE(UseService(service));
    // Two ports and one printer must give two requests 61 and one request 62. The space in the
    // printer name checks that only commas split the list.
    ASSERT_NO_FATAL_FAILURE(RecordCreated("QVS1_1,QVS1_2", "QorTerm laser"));

    m_page->DestroyUserPrinters();

    const std::string user(CPPBackProcess::GetAccountUserName());
    const std::string session = std::to_string(SessionId());
    // user|client|session|text|wait|force|port|save
    EXPECT_EQ((std::vector<std::string>{user + "|PC12|" + session + "||10|1|QVS1_1|0",
                                         user + "|PC12|" + session + "||10|1|QVS1_2|0"}),
              service.Requests(61));
    // user|client|printer|wait|force|save
    EXPECT_EQ(std::vector<std::string>{user + "|PC12|QorTerm laser|10|1|0"}, service.Requests(62));
    EXPECT_EQ("", Setting(RegGetHKCUQuorvaneUSRCreatedPortsList()));
    EXPECT_EQ("", Setting(RegGetHKCUQuorvaneUSRAutoCreatedQTPrintersList()));
    EXPECT_EQ("", Setting(RegGetHKCUQuorvaneUSRQuorvaneSServersList()));
    EXPECT_EQ("", Setting(RegGetHKCUQuorvaneUSRClientName()));
    // No printer was added to the spooler here, so the remembered name is the placeholder for a
    // missing default.
    EXPECT_EQ("[NoDefaultPrinter]", Setting(RegGetHKCUQuorvaneUSRDefaultSystemPrinterName()))
        << "the default printer is remembered for the next logon";
}

TEST_F(PrinterRemovalTest, WhatCouldNotBeRemovedStaysRecordedForTheNextStart)
{
    // The service refuses the first request 61 and the first request 62 and accepts the later
    // ones, so QVS1_1 and T1 fail while QVS1_2 and T2 succeed.
    PrintServiceProcess service({"--refuse-first", "61=1", "--refuse-first", "62=1"});
    ASSERT_NO_FATAL_FAILURE(UseService(service));
    ASSERT_NO_FATAL_FAILURE(RecordCreated("QVS1_1,QVS1_2", "T1,T2"));

    m_page->DestroyUserPrinters();

    // A refusal does not end the run: the second port is still asked for after the first was
    // refused.
    EXPECT_EQ(2u, service.Requests(61).size());
    EXPECT_EQ("QVS1_1", Setting(RegGetHKCUQuorvaneUSRCreatedPortsList()));
    EXPECT_EQ("T1", Setting(RegGetHKCUQuorvaneUSRAutoCreatedQTPrintersList()));
    EXPECT_EQ("PC12", Setting(RegGetHKCUQuorvaneUSRClientName())) << "the next removal names the same client";

    m_page->DestroyUserPrinters();

    // The count runs from the start of the service: two requests from the first removal plus one
    // for QVS1_1, the only port still recorded.
    EXPECT_EQ(3u, service.Requests(61).size());
    EXPECT_EQ("", Setting(RegGetHKCUQuorvaneUSRCreatedPortsList()));
    EXPECT_EQ("", Setting(RegGetHKCUQuorvaneUSRAutoCreatedQTPrintersList()));
    EXPECT_EQ("", Setting(RegGetHKCUQuorvaneUSRClientName()));
}

TEST_F(PrinterRemovalTest, UnreachableServiceKeepsEveryListAndAlertsTheUserWhenAsked)
{
    ASSERT_TRUE(RegSetHKLMQuorvaneSvcQVDListenAddr("0.0.0.0:1"));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRAlertFinalUsers(1));
    ASSERT_NO_FATAL_FAILURE(RecordCreated("QVS1_1", "T1"));

    m_page->DestroyUserPrinters();

    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    // One port and one printer are recorded, yet the failed connection is reported once. The
    // ASSERT guards the reads of boxes[0] below.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error", boxes[0].caption);
    EXPECT_NE(std::string::npos, boxes[0].text.find("Unable to connect to Quorvane server '127.0.0.1:1'"))
        << boxes[0].text;
    EXPECT_EQ("QVS1_1", Setting(RegGetHKCUQuorvaneUSRCreatedPortsList()));
    EXPECT_EQ("T1", Setting(RegGetHKCUQuorvaneUSRAutoCreatedQTPrintersList()));
    EXPECT_EQ("PC12", Setting(RegGetHKCUQuorvaneUSRClientName()));
}

TEST_F(PrinterRemovalTest, SavedParametersComeBackAndGoOutWithTheNextCreation)
{
    PrintServiceProcess service;
    ASSERT_NO_FATAL_FAILURE(UseService(service));
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRSavePrinterParameters(1));
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPrinterParametersDir("C:\\Backup\\Printers"));
    const std::string user(CPPBackProcess::GetAccountUserName());
    CPrintSvcClient client;
    ASSERT_TRUE(client.Connect(service.Server()));
    CString infos, second;
    ASSERT_TRUE(client.CreateUserPrinter(user.c_str(), "PC12", SessionId(), "srvA", "Laser", "Driver", 0, 0, "", 4, 1,
                                         "C:\\Backup\\Printers", infos, second))
        << (LPCTSTR)client.GetLastErrorText();
    // The port name is the part before the first '|', so "QVS1_1|more" would give "QVS1_1".
    // Recording it makes the removal treat this printer as one the agent created.
    const CString port = infos.Left(infos.Find('|'));
    client.Close();
    ASSERT_NO_FATAL_FAILURE(RecordCreated(port, ""));

    m_page->DestroyUserPrinters();

    // The file name joins client and printer name with "~-~". The Windows path is turned into a
    // host path because fs::exists looks at the host's file system.
    const std::string saved = QvHostPath("C:\\Backup\\Printers\\PC12~-~Laser~-~PrinterConfig.qvc");
    ASSERT_TRUE(fs::exists(saved)) << "fetched into the backup folder, made for it";
    const std::string parameters = ReadHost(saved);
    EXPECT_FALSE(parameters.empty());

    CPrintSvcClient again;
    ASSERT_TRUE(again.Connect(service.Server()));
    ASSERT_TRUE(again.CreateUserPrinter(user.c_str(), "PC12", SessionId(), "srvA", "Laser", "Driver", 0, 0, "", 4, 1,
                                        "C:\\Backup\\Printers", infos, second));
    // Holds both creations, the first from before any parameters were saved, so only creations[1]
    // can name the saved file.
    const std::vector<std::string> creations = service.Requests(60);
    ASSERT_EQ(2u, creations.size());
    EXPECT_NE(std::string::npos, creations[1].find("%QUORVANESVCWORKDIR%\\PC12~-~Laser~-~PrinterConfig.qvc"))
        << creations[1];
    EXPECT_EQ(parameters, ReadHost(service.Dir().File("work/PC12~-~Laser~-~PrinterConfig.qvc")));
}

// Printers of the in-process spooler, and the user's registry entries of
// printers beside them.
class RegistryCleanUpTest : public PrinterRemovalTest
{
protected:
    void SetUp() override
    {
        PrinterRemovalTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(AddSpoolerPrinters({{"Sales", "QV01:"}, {"Accounts", "QV01:"}}));
        // The entries differ in letter case from the spooler's "Sales" and "Accounts", so their
        // survival shows that the clean-up ignores case. The two "Gone" names match no printer.
        for (const char* key : {kDevicesKey, kPrinterPortsKey})
            for (const char* name : {"SALES", "accounts", "Gone 1", "Gone 2"})
                ASSERT_NO_FATAL_FAILURE(SetEntry(key, name));
    }

    static void SetEntry(const char* key, const char* name)
    {
        HKEY handle = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &handle,
                                                 NULL));
        const char data[] = "winspool,Ne00:";
        // The size includes the terminating null that a REG_SZ value should carry: 14 characters
        // plus one, 15 bytes.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                                                sizeof data));
        RegCloseKey(handle);
    }

    // Returns the value names of the key in sorted order, or an empty list if the key cannot be
    // opened.
    static std::vector<std::string> Entries(const char* key)
    {
        std::vector<std::string> names;
        HKEY handle = NULL;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return names;
        for (DWORD index = 0;; ++index) {
            char name[256];
            // The call replaces the size with the length of the name found, so it must be set
            // afresh each round. Left at 5 after "SALES", it would make "accounts" fail and end
            // the list early.
            DWORD size = sizeof name;
            if (RegEnumValueA(handle, index, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        RegCloseKey(handle);
        // The registry promises no order. Sorting goes by character code, which puts "SALES"
        // before "accounts", as the expected list has them.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RegistryCleanUpTest, EntriesOfPrintersThatAreGoneAreDeletedInBothKeys)
{
    DeleteNonUserPrintersInRegistry(m_page.get());

    for (const char* key : {kDevicesKey, kPrinterPortsKey})
        EXPECT_EQ((std::vector<std::string>{"SALES", "accounts"}), Entries(key)) << key;
}

TEST_F(RegistryCleanUpTest, SimulationDeletesNothing)
{
    // With the simulation on, the same call must leave all four entries in each key, the two
    // "Gone" ones included.
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRDeleteNonUserPrintersSimulation(1));

    DeleteNonUserPrintersInRegistry(m_page.get());

    for (const char* key : {kDevicesKey, kPrinterPortsKey})
        EXPECT_EQ(4u, Entries(key).size()) << key;
}

} // namespace
