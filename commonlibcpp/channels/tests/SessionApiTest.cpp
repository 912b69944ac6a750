// The session interface chooser and its three bindings against the stand-in
// libraries: which binding serves each client protocol (with libraries and
// functions removed from the machine), the load counting of a binding class,
// and the channel objects the chooser holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelTestSupport.h"
#include "testing/LogCapture.h"
#include "channels/CtxApi.h"
#include "channels/IndWtsCtxApi.h"
#include "channels/VdpApi.h"
#include "channels/WtsApi.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"
#include "platform/wts/ChannelPeer.h"

namespace {


struct ChooserCase {
    const char* name;
    USHORT protocolType;
    USHORT vmwareProtocol;
    std::vector<const char*> removed;   // modules taken off the machine
    int detection;
    BOOL started;                       // Startup's result
    BOOL isStarted;
    ClientProtocolType protocol;
    BOOL queriesAnswer;                 // GetClientName of the session answers
    DWORD currentSession;
    bool workstationSystem = false;
    BOOL xenDesktop = FALSE;
};

class SessionChooser : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(SessionChooser, BindsTheInterfaceOfTheClientProtocol)
{
    const ChooserCase& c = GetParam();
    ASSERT_TRUE(MakeSession(c.protocolType, c.vmwareProtocol));
    for (const char* module : c.removed)
        ASSERT_TRUE(QvRemoveModuleExport(module, nullptr));
    ASSERT_TRUE(QvSetWorkstationSystem(c.workstationSystem));

    CIndWtsCtxApi api(c.detection);
    api.Cleanup();
    EXPECT_EQ(c.started, api.Startup(c.detection));
    EXPECT_EQ(c.isStarted, api.IsStarted());
    EXPECT_EQ(c.protocol, api.GetProtocolType());
    EXPECT_EQ(c.xenDesktop, api.IsXenDesktop());
    CString name;
    EXPECT_EQ(c.queriesAnswer, api.GetClientName(name, CurrentSessionId));
    if (c.queriesAnswer) {
        EXPECT_STREQ("WKS-07", name);
    }
    EXPECT_EQ(c.currentSession, api.GetCurrentSessionId());
    if (c.isStarted) {
        EXPECT_FALSE(api.Startup(c.detection)) << "a started object does not start again";
        EXPECT_EQ(c.protocol, api.GetProtocolType());
    }
    QvRestoreModuleExports();
    QvSetWorkstationSystem(false);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SessionChooser, ::testing::Values(
    ChooserCase{"rdp", WTS_PROTOCOL_TYPE_RDP, 0, {}, 0, TRUE, TRUE, ClientProtocolRdp, TRUE, TestSession},
    ChooserCase{"ica", WTS_PROTOCOL_TYPE_ICA, 0, {}, 0, TRUE, TRUE, ClientProtocolIca, TRUE, TestSession},
    ChooserCase{"ica_without_citrix", WTS_PROTOCOL_TYPE_ICA, 0, {"WFAPI64.DLL"}, 0, FALSE, FALSE,
                ClientProtocolIca, FALSE, 0},
    ChooserCase{"console_of_vmware", WTS_PROTOCOL_TYPE_CONSOLE, QV_VMWARE_PROTOCOL_PCOIP8, {}, 0, TRUE, TRUE,
                ClientProtocolPCoIP8, TRUE, TestSession},
    // A server system: Citrix loads but the console is no XenDesktop session.
    ChooserCase{"console_without_vmware", WTS_PROTOCOL_TYPE_CONSOLE, 0, {"vdp_rdpvcbridge.dll"}, 0, TRUE, TRUE,
                ClientProtocolConsole, FALSE, 0},
    ChooserCase{"xendesktop_detection_skips_vmware", WTS_PROTOCOL_TYPE_CONSOLE, QV_VMWARE_PROTOCOL_PCOIP, {}, 1,
                TRUE, TRUE, ClientProtocolConsole, FALSE, 0},
    ChooserCase{"console_without_vmware_or_citrix", WTS_PROTOCOL_TYPE_CONSOLE, 0,
                {"vdp_rdpvcbridge.dll", "WFAPI64.DLL"}, 0, FALSE, TRUE, ClientProtocolConsole, FALSE, 0},
    ChooserCase{"pcoip_without_vmware", QV_VMWARE_PROTOCOL_PCOIP, 0, {"vdp_rdpvcbridge.dll"}, 0, TRUE, TRUE,
                ClientProtocolPCoIP, FALSE, DWORD(-1)},
    // A workstation system's console with Citrix's library is a XenDesktop session.
    ChooserCase{"xendesktop", WTS_PROTOCOL_TYPE_CONSOLE, 0, {"vdp_rdpvcbridge.dll"}, 0, TRUE, TRUE,
                ClientProtocolIca, TRUE, TestSession, true, TRUE},
    ChooserCase{"xendesktop_detected_beside_vmware", WTS_PROTOCOL_TYPE_CONSOLE, QV_VMWARE_PROTOCOL_PCOIP, {}, 1,
                TRUE, TRUE, ClientProtocolIca, TRUE, TestSession, true, TRUE},
    ChooserCase{"no_microsoft_library", WTS_PROTOCOL_TYPE_RDP, 0, {"WTSAPI32.DLL"}, 0, FALSE, FALSE,
                ClientProtocolConsole, FALSE, 0}),
    [](const ::testing::TestParamInfo<ChooserCase>& info) { return std::string(info.param.name); });

TEST(SessionChooserQueries, AnswerThroughTheChosenBinding)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_ICA));
    CIndWtsCtxApi api;
    ASSERT_TRUE(api.IsIca());
    CString address, name, directory;
    DWORD ip = 0, build = 0;
    WORD product = 0, hardware = 0;
    EXPECT_TRUE(api.GetClientAddress(address, CurrentSessionId));
    EXPECT_STREQ("192.168.10.77", address);
    EXPECT_TRUE(api.GetClientIpAddress(ip, CurrentSessionId));
    EXPECT_EQ(std::vector<BYTE>({192, 168, 10, 77}), std::vector<BYTE>((BYTE*)&ip, (BYTE*)&ip + 4)) << "network order";
    EXPECT_TRUE(api.GetClientInfos(name, directory, build, product, hardware, CurrentSessionId));
    EXPECT_STREQ("WKS-07", name);
    EXPECT_EQ(1907u, build);
    EXPECT_EQ(ClientOsLinux, product);
    EXPECT_STREQ("Linux", CIndWtsCtxApi::GetClientOsName(product));
    EXPECT_STREQ("UnknownClientType 5", CIndWtsCtxApi::GetClientOsName(5));
    EXPECT_STREQ("Active", api.GetConnectStateText(CurrentSessionId));
    CByteArray drives;
    EXPECT_TRUE(api.GetClientFixedDrives(drives));
    EXPECT_EQ(2, drives.GetSize());
    BOOL ica = FALSE, old = TRUE;
    EXPECT_TRUE(api.GetClientVersionInfo(ica, build, old));
    EXPECT_TRUE(ica);
    EXPECT_FALSE(old);

    EXPECT_TRUE(CIndWtsCtxApi::QueryClientAddress(address, CurrentSessionId));
    DWORD again = 0;
    EXPECT_TRUE(CIndWtsCtxApi::QueryClientIPv4Address(again));
    EXPECT_EQ(ip, again);
    EXPECT_EQ(TestSession, CIndWtsCtxApi::QueryCurrentSessionId());
    EXPECT_FALSE(CIndWtsCtxApi::IsXenDesktopSession());
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_CONSOLE, QV_VMWARE_PROTOCOL_PCOIP));
    ASSERT_TRUE(QvSetWorkstationSystem(true));
    EXPECT_TRUE(CIndWtsCtxApi::IsXenDesktopSession()) << "whatever VMware's library would say";
    QvSetWorkstationSystem(false);
}

TEST(SessionBindings, LoadOnceAndReleaseOneLoadPerObject)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    static qvtest::LogCapture* capture = &(new qvtest::LogCapture("WtsApiLog"))->Attach("qorlog.common.WtsApi");
    qvtest::LogCapture& log = *capture;
    log.Clear();
    {
        CWtsApi first;
        {
            CWtsApi second;
            EXPECT_TRUE(CWtsApi::IsLoaded());
        }
        EXPECT_NE(std::string::npos, log.Text().find("CWtsApi::Cleanup library still used (1)"));
        EXPECT_TRUE(CWtsApi::IsLoaded());
    }
    EXPECT_NE(std::string::npos, log.Text().find("CWtsApi::Cleanup library unloaded"));
    EXPECT_FALSE(CWtsApi::IsLoaded());

    // An object whose start failed still gives back a load: the counter goes
    // below zero, and the next load starts it at one again.
    ASSERT_TRUE(QvRemoveModuleExport("WTSAPI32.DLL", nullptr));
    { CWtsApi failed; EXPECT_FALSE(failed.IsLibraryLoaded()); }
    EXPECT_NE(std::string::npos, log.Text().find("CWtsApi::Cleanup library still used (-1)"));
    QvRestoreModuleExports();
    log.Clear();
    {
        CWtsApi loaded;
        EXPECT_TRUE(loaded.IsLibraryLoaded());
    }
    EXPECT_NE(std::string::npos, log.Text().find("CWtsApi::Cleanup library unloaded"));
}

TEST(SessionBindings, OnlyRequiredFunctionsDecideTheLoad)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    struct Case { const char* module; const char* function; BOOL loaded; };
    const Case cases[] = {
        {"WTSAPI32.DLL", "WTSQueryUserConfigA", TRUE},
        {"WFAPI64.DLL", "WFQueryUserConfigA", TRUE},
        {"WTSAPI32.DLL", "WTSSendMessageA", FALSE},
        {"WFAPI64.DLL", "WFShadowSessionA", FALSE},
        {"vdp_rdpvcbridge.dll", "VDP_QuerySessionInformationA", FALSE},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QvRemoveModuleExport(c.module, c.function));
        CWtsApi wts;
        CCtxApi ctx;
        CVdpApi vdp;
        const std::string module = c.module;
        const BOOL loaded = module == "WTSAPI32.DLL" ? wts.IsLibraryLoaded()
                            : module == "WFAPI64.DLL" ? ctx.IsLibraryLoaded() : vdp.IsLibraryLoaded();
        EXPECT_EQ(c.loaded, loaded) << c.function;
        QvRestoreModuleExports();
    }
}

// The workstation's end of a channel, served by the test itself.
struct TestPeer {
    explicit TestPeer(const char* name) : listener(QvChannelListen(TestSession, name)) {}
    ~TestPeer()
    {
        if (connection)
            QvChannelClose(connection);
        if (listener)
            QvChannelClose(listener);
    }
    bool Accept() { return (connection = QvChannelAccept(listener, 10000)) != nullptr; }
    // Whether the server's end went away, waiting up to ten seconds.
    bool SeesClose()
    {
        BYTE buffer[64];
        DWORD read = 0;
        for (int i = 0; i < 100; ++i) {
            if (QvChannelRead(connection, 100, buffer, sizeof(buffer), &read))
                continue;
            if (GetLastError() != WAIT_TIMEOUT)
                return GetLastError() == ERROR_BROKEN_PIPE;
        }
        return false;
    }
    HANDLE listener = nullptr;
    HANDLE connection = nullptr;
};

TEST(SessionChooserChannels, OneChannelPerBindingCutNamesAndCleanupClosesIt)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    const std::string longName(200, 'Q');
    TestPeer peer(longName.substr(0, 127).c_str());
    ASSERT_NE(nullptr, peer.listener);

    CIndWtsCtxApi api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId, longName.c_str())) << "the name is cut to 127 characters";
    ASSERT_TRUE(peer.Accept());
    EXPECT_FALSE(api.OpenChannel(CurrentSessionId, longName.c_str())) << "a second open while one is held";
    const BYTE message[] = {1, 2, 3};
    DWORD written = 0;
    EXPECT_TRUE(api.WriteChannel(message, sizeof(message), written));
    EXPECT_EQ(3u, written);

    // Left open by its user, the channel still closes before its library goes.
    api.Cleanup();
    EXPECT_TRUE(peer.SeesClose());
    EXPECT_FALSE(api.IsStarted());
    EXPECT_EQ(ClientProtocolConsole, api.GetProtocolType());
}

TEST(SessionChooserChannels, PCoIPWithoutVMwareOpensNothing)
{
    ASSERT_TRUE(MakeSession(QV_VMWARE_PROTOCOL_PCOIP9));
    ASSERT_TRUE(QvRemoveModuleExport("vdp_rdpvcbridge.dll", nullptr));
    CIndWtsCtxApi api;
    EXPECT_TRUE(api.IsStarted());
    EXPECT_FALSE(api.OpenChannel(CurrentSessionId, "QORPRT"));
    QvRestoreModuleExports();
}

} // namespace
