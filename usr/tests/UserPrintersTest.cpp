// The user's printers at logon against the testbed's print services and the
// workstation's client program: which servers are asked, for what, what
// comes back into the engine's list, what the local print service is asked
// to create, and what the user's settings keep of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../commonlibcpp/channels/tests/ChannelTestSupport.h"
#include "PrintServiceProcess.h"
#include "UserAtDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Time.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/DriverMapping.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LogCapture.h"
#include "testing/LoopbackSockets.h"
#include "testing/WaitFor.h"
#include "usr/PPBackProcess.h"
#include "usr/QuorvaneSServersChoiceDlg.h"

using namespace CQuorvaneCommon;

namespace {

// The appender is made and attached once, on the first call, and is never deleted, so it goes on
// collecting across all cases of the process. The lines of an earlier case stay in it until
// someone clears it, which SetUp does.
qvtest::LogCapture& Capture()
{
    static qvtest::LogCapture* capture = [] {
        auto* appender = new qvtest::LogCapture("UserPrintersCapture");
        appender->Attach("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
        return appender;
    }();
    return *capture;
}

// One printer of a printers-list text: name, driver, direct printing and
// default flags; the other fields empty or 0.
std::string Entry(const std::string& name, const std::string& driver = "Drv", int direct = 0, int isDefault = 0)
{
    // Entry("WP2", "Drv", 0, 1) gives "WP2!!!Drv!0!!1!0!0!!0!". The fields are told apart by
    // position alone and nothing is escaped, so a name or driver holding "!" or "*" would shift
    // the fields or split the entry.
    return name + "!!!" + driver + "!" + std::to_string(direct) + "!!" + std::to_string(isDefault) + "!0!0!!0!";
}

// Entries are joined by "*", with none before the first; no entries at all give an empty text.
std::string List(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : "*") + entry;
    return text;
}

// Empty fields are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty field.
// The result therefore has at least one element, and callers may index [0] without a check.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// Works on its own copy of the text, one name after the other in the map's order; a name that does
// not occur changes nothing.
std::string Replace(std::string text, const std::map<std::string, std::string>& names)
{
    // The next search starts behind the value just put in, so a value that contains its own name
    // is not replaced again without end.
    for (const auto& [name, value] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

// A loopback port where nothing listens.
int DeadPort()
{
    // Binding to port 0 lets the system pick a free port; the socket never listens and is closed
    // at once, so a connection to that number is refused. The number is only free until some other
    // socket binds it, so it should be used soon. Winsock must already be started, which the
    // fixture's SetUp does.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = qvtest::Loopback(0);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const int port = qvtest::PortOf(probe);
    closesocket(probe);
    return port;
}

// The texts of the command's requests, once the service has told at least
// that many, waiting up to five seconds: its output comes in its own time.
std::vector<std::string> Received(PrintServiceProcess& service, int command, size_t count = 1)
{
    std::vector<std::string> texts;
    // Each look replaces the whole list, so after a timeout the caller still gets the requests
    // that did come, and may get more than it asked for; callers check the size themselves. A
    // count of 0 is met by any list, so nothing is waited for.
    qvtest::WaitFor([&] { return (texts = service.Requests(command)).size() >= count; }, 5);
    return texts;
}

// Request 60's fields, as the local print service received them.
struct TCreateRequest {
    // The order of the members is the order of the fields in the request, since CreateRequests
    // fills them by position; a member moved or inserted here shifts all that follow.
    std::string user, client, session, host, printer, driver, direct, port, parameters, portType, flag;
};

std::vector<TCreateRequest> CreateRequests(PrintServiceProcess& service, size_t count)
{
    std::vector<TCreateRequest> requests;
    for (const std::string& text : Received(service, 60, count)) {
        std::vector<std::string> f = Split(text, '|');
        // A request with fewer fields is padded with empty ones, so that the indexes up to 10
        // below are valid; fields beyond the eleventh are dropped.
        f.resize(11);
        requests.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
    }
    return requests;
}

// The session of the test, its agent's engine page, and the print services
// and workstation a case starts.
class UserPrinters : public ::testing::Test
{
protected:
    // Winsock comes first, as the services and the engine talk over sockets, and the session must
    // exist before a case first calls Page(). Message boxes and log lines are kept for the whole
    // process, so what an earlier case left is thrown away here.
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
        ASSERT_TRUE(RegSetHKLMQuorvaneLanguage(LANG_ENGLISH));
        // The retry waits pass on the test's tick count.
        QvUiAdvanceClock(0);
        QvTakeMessageBoxes();
        Capture().Clear();
    }

    void TearDown() override
    {
        // The engine goes first, while the workstation it may have talked to and Winsock are still
        // there; WSACleanup, which pairs with the WSAStartup of SetUp, comes last.
        m_page.reset();
        m_workstation.reset();
        QvTakeMessageBoxes();
        QvSetTestTicks(NULL);
        ::unsetenv("QUORVANE_USER");
        // The environment belongs to the process and not to the case, so a client name set by
        // PrinterCreation or one of its cases would otherwise reach the next case.
        SetEnvironmentVariableA("CLIENTNAME", NULL);
        WSACleanup();
    }

    // Reads the session, changes two of its members and writes it back, so the rest stays as
    // MakeSession set it. Call it before the first use of Page(). A failing ASSERT leaves only
    // this helper, not the case that called it.
    void ChangeClient(const std::string& address, USHORT productId)
    {
        TQvSession session;
        ASSERT_TRUE(QvGetSession(TestSession, &session));
        session.clientAddress = address;
        session.clientProductId = productId;
        ASSERT_TRUE(QvUpdateSession(session));
    }

    // The workstation runs until TearDown. Cases that never call this have no workstation behind
    // the client channel, which UnreachableChannelGivesNoPrinterAndTheNextServerIsAsked relies on.
    void StartWorkstation(const std::vector<std::string>& options)
    {
        m_workstation = std::make_unique<Workstation>(options);
        ASSERT_TRUE(m_workstation->Ready());
    }

    // Built once the session is as the case wants it: the page binds the
    // session interface as it is built.
    CPPBackProcess& Page()
    {
        // The first call builds the engine and later calls return the same one, which is how
        // Found() sees the list that Run() filled. Run() and Found() count as a first call too, so
        // session and account must be settled before them.
        if (!m_page)
            m_page = std::make_unique<CPPBackProcess>();
        return *m_page;
    }

    // Points the machine's setting at this service; the creation requests of the engine then
    // arrive there and can be read back with CreateRequests.
    static void UseAsLocalService(const PrintServiceProcess& service)
    {
        ASSERT_TRUE(RegSetHKLMQuorvaneSvcQVDListenAddr(service.Server()));
    }

    // The discovery and, when the settings ask for it, the creation.
    BOOL Run(BOOL alertUsers = FALSE)
    {
        // The results are emptied first, so that what a case checks afterwards comes from this run
        // alone.
        m_creationStarted = FALSE;
        m_printersCreated.Empty();
        m_portsCreated.Empty();
        return Page().CreateUserPrinters(m_creationStarted, alertUsers, m_printersCreated, m_portsCreated);
    }

    // "name@server/label" of each printer found, in order.
    std::string Found()
    {
        // A label may itself contain commas, as in "PA@<A>/{CLIENTCHANNEL},<A>", so the text is
        // meant to be compared whole and not split into printers at its commas.
        std::string text;
        TPrinterArray& printers = Page().GetUserPrinters();
        for (INT_PTR i = 0; i < printers.GetSize(); ++i)
            text += std::string(i ? "," : "") + (LPCTSTR)printers[i].PrinterName + "@" +
                    (LPCTSTR)printers[i].ServerHost + "/" + (LPCTSTR)printers[i].ServerLabel;
        return text;
    }

    std::unique_ptr<Workstation> m_workstation;
    std::unique_ptr<CPPBackProcess> m_page;
    BOOL m_creationStarted = FALSE;
    CString m_printersCreated;
    CString m_portsCreated;
};

// ---- which servers are asked -----------------------------------------------

// The server list and the sites table, with <A>, <B> and <C> for three
// services; the client is at 192.168.10.77.
struct SelectionCase {
    const char* name;
    // Entries are separated by "*", the addresses within an entry by ",", and a label follows "!";
    // a leading "-" marks an entry as deactivated.
    const char* servers;
    // Rows "label=subnet" separated by ";". The subnet's mask is given either as a bit count or as
    // a dotted mask.
    const char* sites;
    const char* found;
    // The letters stand in the order A, B, C, whatever the order in the server list.
    const char* asked;   // the services that got the printers-list request
};

class ServerSelection : public UserPrinters, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ServerSelection, AsksTheServersOfTheClientsSite)
{
    const SelectionCase& c = GetParam();
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    PrintServiceProcess b({"--user-printers", List({Entry("PB")})});
    // This is the service behind <C>; the name c is taken by the case.
    PrintServiceProcess d({"--user-printers", List({Entry("PC")})});
    ASSERT_TRUE(a.Started() && b.Started() && d.Started());
    // The services listen on ports that differ from run to run, so a case can only name them by
    // placeholders, which are filled in here for the settings and for the expected text alike.
    const std::map<std::string, std::string> names = {
        {"<A>", (LPCTSTR)a.Server()}, {"<B>", (LPCTSTR)b.Server()}, {"<C>", (LPCTSTR)d.Server()}};
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(Replace(c.servers, names).c_str()));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneSSitesTable(Replace(c.sites, names).c_str()));

    EXPECT_TRUE(Run());

    EXPECT_EQ(Replace(c.found, names), Found());
    const std::string expected = c.asked;
    std::string asked;
    // A service that should have been asked is given up to five seconds to tell its request; for
    // the others the count is 0 and only what has come so far is looked at. Waiting for those too
    // would cost every good case the full five seconds.
    for (auto [service, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}, std::pair{&d, "C"}})
        if (!Received(*service, 38, expected.find(name) != std::string::npos ? 1 : 0).empty())
            asked += name;
    EXPECT_EQ(expected, asked);
    EXPECT_FALSE(m_creationStarted) << "creation is off by default";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSelection,
    ::testing::Values(
        SelectionCase{"DeactivatedEntrySkipped", "<A>,<B>!Paris*-<C>!Lyon", "", "PA@<A>/Paris,PB@<B>/Paris", "AB"},
        SelectionCase{"SiteOutsideTheClientsSubnetDropped", "<A>!Paris*<B>!Lyon", "Paris=10.0.0.0/8",
                      "PB@<B>/Lyon", "B"},
        SelectionCase{"SiteHoldingTheClientKept", "<A>!Paris*<B>!Lyon", "Paris=192.168.10.0/24;Lyon=10.0.0.0/255.0.0.0",
                      "PA@<A>/Paris", "A"},
        SelectionCase{"WithoutLabelTheServersAreTheLabel", "<A>*<B>!Lyon", "<A>=10.0.0.0/8", "PB@<B>/Lyon", "B"},
        SelectionCase{"RowsNotOfTwoPartsIgnored", "<A>!Paris", "Paris;Paris=10.0.0.0/8=x;;", "PA@<A>/Paris", "A"},
        SelectionCase{"FirstRowOfTheLabelCounts", "<A>!Paris", "Paris=192.168.0.0/16;Paris=10.0.0.0/8",
                      "PA@<A>/Paris", "A"},
        SelectionCase{"LabelsCompareWithLetterCase", "<A>!Paris", "paris=10.0.0.0/8", "PA@<A>/Paris", "A"},
        SelectionCase{"EveryAddressOfAnEntryAsked", "<C>,<A>!Nord", "", "PC@<C>/Nord,PA@<A>/Nord", "AC"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(UserPrinters, NoServerListAsksNothingAndCreatesNothing)
{
    PrintServiceProcess local;
    ASSERT_TRUE(local.Started());
    UseAsLocalService(local);
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRAutoCreatePrinters(1));
    // Creation is switched on and the list already holds a printer, so a creation step that ran
    // would have something to send. The silence of the local service thus shows that the step was
    // not reached.
    Page().GetUserPrinters().Add(TPrinter());

    EXPECT_TRUE(Run());

    EXPECT_FALSE(m_creationStarted) << "the default printer question is not asked";
    EXPECT_FALSE(local.AnyRequest());
}

// The user's choice among the entries that remain: OK keeps the chosen
// entry's servers alone, Cancel keeps them all.
struct SiteChoiceCase {
    const char* name;
    bool confirm;
    // Letters of the services that got the printers-list request, A for the Paris entry and B for
    // Lyon.
    const char* asked;
};

class SiteChoice : public UserPrinters, public ::testing::WithParamInterface<SiteChoiceCase> {};

// The user's step has to be queued before Run(), because Run() does not return while the dialog is
// up; the step is a posted message that the dialog's modal loop delivers. It holds references to
// locals of this test and must have run before the test ends.
TEST_P(SiteChoice, KeepsTheChosenEntryOnly)
{
    const SiteChoiceCase& c = GetParam();
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    PrintServiceProcess b({"--user-printers", List({Entry("PB")})});
    ASSERT_TRUE(a.Started() && b.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server() + "!Paris*" + b.Server() + "!Lyon"));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRAskForChooseQuorvaneSSite(1));
    CUserAtDialog user(IDC_QUORVANESSERVERS_LIST);
    bool shown = false;
    user.Then([&](HWND dialog) {
        // A missing dialog ends only this step, not the test; shown then stays false and is
        // reported below.
        ASSERT_NE(nullptr, dialog);
        shown = true;
        // Lyon is selected in both cases, so the cancelled one also shows that a selection without
        // OK has no effect.
        EXPECT_TRUE(QvUiSelect(GetDlgItem(dialog, IDC_QUORVANESSERVERS_LIST), "Lyon"));
        EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, c.confirm ? IDOK : IDCANCEL)));
    });

    EXPECT_TRUE(Run());
    // If no dialog came up, the step is still waiting; it runs now with NULL and fails there,
    // instead of running later against variables that are gone.
    user.Finish();

    EXPECT_TRUE(shown);
    const std::string expected = c.asked;
    std::string asked;
    // Same reckoning as in ServerSelection: wait for the services expected, look once at the
    // others.
    for (auto [service, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}})
        if (!Received(*service, 38, expected.find(name) != std::string::npos ? 1 : 0).empty())
            asked += name;
    EXPECT_EQ(expected, asked);
}

INSTANTIATE_TEST_SUITE_P(Cases, SiteChoice,
                         ::testing::Values(SiteChoiceCase{"Confirmed", true, "B"},
                                           SiteChoiceCase{"Cancelled", false, "AB"}),
                         [](const ::testing::TestParamInfo<SiteChoiceCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- what is asked, what comes back ----------------------------------------

TEST_F(UserPrinters, AsksForTheAccountsPrintersAndNamesTheServerByItsAddress)
{
    // With the client on the loopback address, {CLIENTHOST} leads to service h on this machine.
    ChangeClient("127.0.0.1", 1);
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    PrintServiceProcess h({"--user-printers", List({Entry("PH")})});
    ASSERT_TRUE(a.Started() && h.Started());
    // The second entry has a port after the placeholder and no label, so its own text serves as
    // the label.
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server() + "!Site*{CLIENTHOST}:" +
                                                     std::to_string(h.Port()).c_str()));
    // The session's environment does not choose whose printers are listed.
    ASSERT_TRUE(SetEnvironmentVariableA("USERNAME", "mallory"));
    ASSERT_TRUE(SetEnvironmentVariableA("USERDOMAIN", "EVILCORP"));

    EXPECT_TRUE(Run());

    // The expected names come from the account and the machine, not from the two variables changed
    // above; a request built from the environment would carry "mallory" and "EVILCORP" instead.
    const std::string account = QvAccountName();
    const std::string domain = QvComputerName();
    const std::vector<std::string> asked = Received(a, 38), askedHost = Received(h, 38);
    ASSERT_EQ(1u, asked.size());
    // The second field makes the difference between the two requests: 1 for a server named in the
    // settings, 0 for the client's own host. The other fields are the same in both.
    EXPECT_EQ(account + "|1|127.0.0.1|" + domain + "|2|WKS-07", asked[0]) << "the product's printers only";
    ASSERT_EQ(1u, askedHost.size());
    EXPECT_EQ(account + "|0|127.0.0.1|" + domain + "|2|WKS-07", askedHost[0]) << "all the client host's";
    const std::string port = std::to_string(h.Port());
    EXPECT_EQ("PA@" + std::string(a.Server()) + "/Site,PH@127.0.0.1:" + port + "/{CLIENTHOST}:" + port, Found());
}

TEST_F(UserPrinters, AllPrintersSettingAsksEveryServerForAll)
{
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server()));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRGetAllPrinters(1));

    EXPECT_TRUE(Run());

    const std::vector<std::string> asked = Received(a, 38);
    ASSERT_EQ(1u, asked.size());
    // Field 1 is the one that is 1 for an ordinary server when the setting is off.
    EXPECT_EQ("0", Split(asked[0], '|')[1]);
}

// Inclusion filters decide alone when there are any; exclusion filters
// otherwise.
struct FilterCase {
    const char* name;
    // Patterns separated by commas; a leading "+" makes one an inclusion, the others are
    // exclusions.
    const char* filters;
    const char* found;
};

class PrinterFilters : public UserPrinters, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PrinterFilters, KeepWhatTheyLetThrough)
{
    const FilterCase& c = GetParam();
    // LaserFax fits both the laser and the fax patterns, so it shows which kind of filter has the
    // last word.
    PrintServiceProcess a({"--user-printers", List({Entry("Laser1"), Entry("LaserFax"), Entry("Fax2"), Entry("Ink")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server() + "!S"));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRExcludedPrinterFilters(c.filters));

    EXPECT_TRUE(Run());

    std::string names;
    TPrinterArray& printers = Page().GetUserPrinters();
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        names += std::string(i ? "," : "") + (LPCTSTR)printers[i].PrinterName;
    EXPECT_EQ(c.found, names);
}

// "+Laser*,*Fax*" keeps LaserFax although the exclusion fits it. "+Ink,+*Fax" gives
// "LaserFax,Ink", in the server's order and not the filters', and leaves out Fax2 because the
// pattern has to fit the name to its end. "+laser1" has no wildcard and so takes Laser1 alone.
// ",," consists of empty parts, which leaves no filter and keeps all four.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFilters,
    ::testing::Values(FilterCase{"InclusionWinsOverExclusion", "+Laser*,*Fax*", "Laser1,LaserFax"},
                      FilterCase{"ExclusionAlone", "*Fax*", "Laser1,Ink"},
                      FilterCase{"SeveralInclusions", "+Ink,+*Fax", "LaserFax,Ink"},
                      FilterCase{"LetterCaseIgnored", "+laser1", "Laser1"},
                      FilterCase{"EmptyPartsAreNoFilters", ",,", "Laser1,LaserFax,Fax2,Ink"},
                      FilterCase{"NoFilter", "", "Laser1,LaserFax,Fax2,Ink"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Needs no session or service, as LoadPrinterFilters only reads the setting. Of the five parts of
// the text the empty one is dropped, "*Fax*" and "Ink" become exclusions, and "+Laser*" and "+"
// become inclusions with the plus taken off.
TEST(PrinterFilterLists, SplitIntoInclusionsAndExclusions)
{
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRExcludedPrinterFilters("+Laser*,,*Fax*,+,Ink"));
    CStringArray exclusion, inclusion;
    // An element from before, to show that the arrays are emptied and not added to.
    exclusion.Add("left over");
    EXPECT_TRUE(LoadPrinterFilters(exclusion, inclusion));
    ASSERT_EQ(2, exclusion.GetSize());
    EXPECT_STREQ("*Fax*", exclusion[0]);
    EXPECT_STREQ("Ink", exclusion[1]);
    ASSERT_EQ(2, inclusion.GetSize());
    EXPECT_STREQ("Laser*", inclusion[0]);
    // A plus alone still counts as an inclusion, with an empty pattern; only a part that is empty
    // before the plus is taken off is skipped.
    EXPECT_STREQ("", inclusion[1]);
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRExcludedPrinterFilters(""));
    // FALSE says that there are no filters. The arrays are emptied in this case too, so the two
    // and two from above are gone.
    EXPECT_FALSE(LoadPrinterFilters(exclusion, inclusion));
    EXPECT_EQ(0, exclusion.GetSize() + inclusion.GetSize());
}

// The workstation's own printers, over the channel: with the default-only
// setting just its default one, while a print server's stay as they are.
struct DefaultOnlyCase {
    const char* name;
    int defaultOnly;
    const char* found;
};

class ClientChannelPrinters : public UserPrinters, public ::testing::WithParamInterface<DefaultOnlyCase> {};

// Workstation and print server each offer two printers with the second as default. If the setting
// were applied to both, PA1 would be missing as well; the expected text with the setting on drops
// WP1 only.
TEST_P(ClientChannelPrinters, DefaultOnlyKeepsTheWorkstationsDefault)
{
    const DefaultOnlyCase& c = GetParam();
    StartWorkstation({"--printers", List({Entry("WP1"), Entry("WP2", "Drv", 0, 1)})});
    PrintServiceProcess a({"--user-printers", List({Entry("PA1"), Entry("PA2", "Drv", 0, 1)})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers("{CLIENTCHANNEL}!Here*" + a.Server() + "!There"));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRAutoCreateDefaultClientPrinterOnly(c.defaultOnly));

    EXPECT_TRUE(Run());

    EXPECT_EQ(Replace(c.found, {{"<A>", (LPCTSTR)a.Server()}}), Found());
    // The channel must be given back once the list has been read, whatever the setting.
    EXPECT_TRUE(m_workstation->JournalGets("ChannelClose QORPRT")) << m_workstation->Journal();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientChannelPrinters,
    ::testing::Values(DefaultOnlyCase{"AllOfThem", 0,
                                      "WP1@[ClientChannel]/Here,WP2@[ClientChannel]/Here,PA1@<A>/There,PA2@<A>/There"},
                      DefaultOnlyCase{"DefaultOnly", 1, "WP2@[ClientChannel]/Here,PA1@<A>/There,PA2@<A>/There"}),
    [](const ::testing::TestParamInfo<DefaultOnlyCase>& info) { return std::string(info.param.name); });

// A printer the workstation names: a name no request or kept list can take
// for two fields, a driver from the mapping or else the default.
struct WorkstationNameCase {
    const char* name;
    std::string printer;
    bool kept;
};

class WorkstationPrinterNames : public UserPrinters, public ::testing::WithParamInterface<WorkstationNameCase> {};

TEST_P(WorkstationPrinterNames, RefusesNamesThatCarrySeparators)
{
    const WorkstationNameCase& c = GetParam();
    // The case's printer comes first and a harmless one second, so that a refusal that ended the
    // whole list would be noticed.
    StartWorkstation({"--printers", List({Entry(c.printer), Entry("Plain")})});
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers("{CLIENTCHANNEL}"));

    EXPECT_TRUE(Run());

    TPrinterArray& printers = Page().GetUserPrinters();
    ASSERT_EQ(c.kept ? 2 : 1, printers.GetSize()) << Found();
    if (c.kept) {
        EXPECT_EQ(c.printer, (LPCTSTR)printers[0].PrinterName);
    }
    // The last element is index 1 when the first printer was kept and index 0 when it was refused.
    EXPECT_STREQ("Plain", printers[printers.GetUpperBound()].PrinterName) << "the next printer still comes";
}

// The length limit is tested on both sides, 220 characters taken and 221 refused. The separators
// matter because names travel on unescaped: "|" parts the fields of a request, as CreateRequests
// reads them, and "," parts the names in the lists of what was created.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkstationPrinterNames,
    ::testing::Values(WorkstationNameCase{"Ordinary", "Front Desk", true},
                      WorkstationNameCase{"LongestName", std::string(220, 'n'), true},
                      WorkstationNameCase{"TooLong", std::string(221, 'n'), false},
                      WorkstationNameCase{"Backslash", "Front\\Desk", false},
                      WorkstationNameCase{"Comma", "Front,Desk", false},
                      WorkstationNameCase{"Bar", "Front|Desk", false},
                      WorkstationNameCase{"Caret", "Front^Desk", false},
                      WorkstationNameCase{"QuestionMark", "Front?Desk", false},
                      WorkstationNameCase{"ControlCharacter", "Front\tDesk", false}),
    [](const ::testing::TestParamInfo<WorkstationNameCase>& info) { return std::string(info.param.name); });

TEST_F(UserPrinters, WorkstationDriversComeFromTheMappingOrTheDefault)
{
    CArray<TDriverMapping> mapping;
    // The workstation sends the name in small letters below, so the match must ignore letter case.
    mapping.Add({"HP Generic", "Hallvik Universal"});
    CString error;
    ASSERT_TRUE(WriteDriverMapping(mapping, error)) << (LPCTSTR)error;
    ASSERT_TRUE(RegSetHKLMQuorvaneMonDefaultPrinterDriverName("Default PS"));
    // All three printers print directly, the kind for which CreatedDrivers expects a printer's own
    // driver. WP1 finds its driver in the mapping, WP2 names one that is not there and falls back
    // to the default.
    StartWorkstation({"--printers", List({Entry("WP1", "hp generic", 1), Entry("WP2", "Evil Driver", 1)})});
    PrintServiceProcess a({"--user-printers", List({Entry("PA", "Server Driver", 1)})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers("{CLIENTCHANNEL}*" + a.Server()));

    EXPECT_TRUE(Run());

    TPrinterArray& printers = Page().GetUserPrinters();
    ASSERT_EQ(3, printers.GetSize()) << Found();
    EXPECT_STREQ("Hallvik Universal", printers[0].DriverName);
    EXPECT_STREQ("Default PS", printers[1].DriverName) << "a driver the workstation names is not taken";
    EXPECT_STREQ("Server Driver", printers[2].DriverName) << "a print server's drivers are its own";
}

// No workstation is started, so the channel cannot be opened. Channel and server stand in one
// entry, separated by a comma; the failure of the first address must not end the entry.
TEST_F(UserPrinters, UnreachableChannelGivesNoPrinterAndTheNextServerIsAsked)
{
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers("{CLIENTCHANNEL}," + a.Server()));

    EXPECT_TRUE(Run());

    // The comma in the expected text belongs to the label, which is the whole text of the entry;
    // there is one printer, not two.
    EXPECT_EQ("PA@" + std::string(a.Server()) + "/{CLIENTCHANNEL}," + std::string(a.Server()), Found());
    EXPECT_TRUE(Capture().Mentions("Unable to connect to workstation through virtual channel (")) << Capture().Text();
}

// A server that cannot be reached is shown to the user when asked to, once
// its entry has no address left to try.
struct UnreachableCase {
    const char* name;
    const char* servers;   // <A> a service, <D> a port where nothing listens
    int alertUsers;
    size_t boxes;
};

class UnreachableServer : public UserPrinters, public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(UnreachableServer, ShowsTheEntrysLastFailure)
{
    const UnreachableCase& c = GetParam();
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    ASSERT_TRUE(a.Started());
    const std::map<std::string, std::string> names = {{"<A>", (LPCTSTR)a.Server()},
                                                      {"<D>", "127.0.0.1:" + std::to_string(DeadPort())}};
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(Replace(c.servers, names).c_str()));

    EXPECT_TRUE(Run(c.alertUsers));

    // The text before the first "@" is the name of the first printer found. Split returns one
    // empty field for an empty list, so this fails cleanly instead of reading past the end.
    EXPECT_EQ("PA", Split(Found(), '@')[0]) << "the reachable server still gives its printers";
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(c.boxes, boxes.size());
    if (c.boxes) {
        EXPECT_EQ("Error", boxes[0].caption);
        // Only the icon is compared; the mask leaves the buttons of the box open.
        EXPECT_EQ(UINT(MB_ICONERROR), boxes[0].type & MB_ICONERROR);
        EXPECT_NE(std::string::npos, boxes[0].text.find("Unable to connect to Quorvane server '127.0.0.1:"))
            << boxes[0].text;
    }
}

// In "<A>,<D>" the dead port is tried although A has answered, and as the last address of its
// entry it gets a box. In "<D>,<A>" another address is left after the failure, so none is shown.
// "<D>*<A>" puts the dead port in an entry of its own, where it is again the last.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreachableServer,
    ::testing::Values(UnreachableCase{"LastAddressShown", "<A>,<D>", 1, 1},
                      UnreachableCase{"EarlierAddressNotShown", "<D>,<A>", 1, 0},
                      UnreachableCase{"AloneInItsEntryShown", "<D>*<A>", 1, 1},
                      UnreachableCase{"NotAskedToShow", "<A>,<D>", 0, 0}),
    [](const ::testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.name); });

// A server that keeps failing the printers-list request is asked the retries
// more times, with the configured wait before each.
struct RetryCase {
    const char* name;
    DWORD retries;
    DWORD seconds;
    // Requests to the failing server: the first one plus the retries.
    size_t asks;
    // Milliseconds of all waits together, retries times seconds times 1000.
    ULONGLONG waited;
};

class PrintersListRetries : public UserPrinters, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(PrintersListRetries, AskAgainAfterEachWait)
{
    const RetryCase& c = GetParam();
    // This service can be reached and answers, but with an error to each request 38; that is what
    // is retried here, not a failed connection.
    PrintServiceProcess a({"--refuse", "38=no printers for you"});
    PrintServiceProcess b({"--user-printers", List({Entry("PB")})});
    ASSERT_TRUE(a.Started() && b.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server() + "," + b.Server()));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRMaxRetryQuorvaneS(c.retries));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRTimeoutRetryQuorvaneS(c.seconds));
    const ULONGLONG before = GetTickCount64();

    EXPECT_TRUE(Run());

    // An exact comparison is possible because the tick count is the test's own and moves with the
    // waits, not with the time the services take.
    EXPECT_EQ(c.waited, GetTickCount64() - before);
    size_t asks = 0;
    // Each attempt logs this line, whichever server it goes to. The second server answers at once
    // and adds one, hence asks + 1 below: five lines for three retries.
    for (const std::string& line : Capture().Lines())
        asks += line == "Getting printers list..." ? 1 : 0;
    EXPECT_EQ(c.asks + 1, asks) << "and once the next server";
    EXPECT_TRUE(Capture().Mentions("Maximum number of retries reached.")) << Capture().Text();
    EXPECT_EQ("PB@" + std::string(b.Server()) + "/" + std::string(a.Server()) + "," + std::string(b.Server()),
              Found());
}

// Three retries of 5 seconds make 4 requests and 15000 ms; one retry of 2 seconds makes 2 requests
// and 2000 ms. With 0 retries there is one request and no wait, and the message about the maximum
// is still logged.
INSTANTIATE_TEST_SUITE_P(Cases, PrintersListRetries,
                         ::testing::Values(RetryCase{"ByDefault", 3, 5, 4, 15000},
                                           RetryCase{"NoRetry", 0, 5, 1, 0},
                                           RetryCase{"OneShortRetry", 1, 2, 2, 2000}),
                         [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// ---- the creation ----------------------------------------------------------

class PrinterCreation : public UserPrinters
{
protected:
    // The base goes first, since it starts Winsock and makes the session. The local service is
    // started here with m_localOptions as they are at this moment.
    void SetUp() override
    {
        UserPrinters::SetUp();
        m_local = std::make_unique<PrintServiceProcess>(m_localOptions);
        ASSERT_TRUE(m_local->Started());
        UseAsLocalService(*m_local);
        ASSERT_TRUE(RegSetHKLMQuorvaneUSRAutoCreatePrinters(1));
        ASSERT_TRUE(SetEnvironmentVariableA("CLIENTNAME", "WKS-07"));
    }

    // Options for the local service. A derived fixture has to fill them in its constructor, as
    // CreationAnswer does; by the time a test body runs the service has already been started.
    std::vector<std::string> m_localOptions;
    std::unique_ptr<PrintServiceProcess> m_local;
};

TEST_F(PrinterCreation, EachServersPrintersShareTheFirstPortMadeForIt)
{
    PrintServiceProcess a({"--user-printers", List({Entry("PA1"), Entry("PA2"), Entry("PA3")})});
    PrintServiceProcess b({"--user-printers", List({Entry("PB1"), Entry("PB2")})});
    ASSERT_TRUE(a.Started() && b.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server() + "*" + b.Server()));
    // The agent's own name for the user, whatever the session says.
    ASSERT_TRUE(SetEnvironmentVariableA("USERNAME", "mallory"));

    EXPECT_TRUE(Run());

    EXPECT_TRUE(m_creationStarted);
    // Waits until the service has told all five; should more come than that, the size check below
    // fails.
    const std::vector<TCreateRequest> requests = CreateRequests(*m_local, 5);
    ASSERT_EQ(5u, requests.size());
    std::vector<std::string> provided;
    for (const TCreateRequest& r : requests) {
        provided.push_back(r.port);
        EXPECT_EQ(QvAccountName(), r.user);
        EXPECT_EQ("WKS-07", r.client);
        EXPECT_EQ(std::to_string(TestSession), r.session);
        EXPECT_EQ("4", r.portType);
        EXPECT_EQ("0", r.flag);
    }
    // The first printer of a server is sent without a port, and the port named in the answer is
    // then given for the server's other printers. So PA1 goes out empty and PA2 and PA3 with
    // QVS2_1, then PB1 empty and PB2 with QVS2_2.
    EXPECT_EQ(std::vector<std::string>({"", "QVS2_1", "QVS2_1", "", "QVS2_2"}), provided);
    EXPECT_EQ(std::string(a.Server()), requests[0].host);
    EXPECT_EQ(std::string(b.Server()), requests[3].host);
    // Each port is listed once, however many printers share it.
    EXPECT_STREQ("QVS2_1,QVS2_2", m_portsCreated);
    EXPECT_STREQ("QV-PA1 (from WKS-07),QV-PA2 (from WKS-07),QV-PA3 (from WKS-07),QV-PB1 (from WKS-07),"
                 "QV-PB2 (from WKS-07)",
                 m_printersCreated);
    EXPECT_STREQ("QVS2_1,QVS2_2", RegGetHKCUQuorvaneUSRCreatedPortsList());
    // The user's list holds hosts without their ports, one for each of the two servers; as both
    // run on this machine, the same address stands there twice.
    EXPECT_STREQ("127.0.0.1,127.0.0.1", RegGetHKCUQuorvaneUSRQuorvaneSServersList());
    EXPECT_STREQ("WKS-07", RegGetHKCUQuorvaneUSRClientName());
    CJSon state = m_local->State();
    EXPECT_EQ(5, CJSon(state, "printers").GetCount());
}

TEST_F(PrinterCreation, WorkstationPrintersGoOnChannelPorts)
{
    StartWorkstation({"--printers", List({Entry("WP1")})});
    PrintServiceProcess a({"--user-printers", List({Entry("PA1")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers("{CLIENTCHANNEL}*" + a.Server()));

    EXPECT_TRUE(Run());

    const std::vector<TCreateRequest> requests = CreateRequests(*m_local, 2);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("[ClientChannel]", requests[0].host);
    // Port type 7 goes with the client channel and 4 with a print server reached by its address.
    EXPECT_EQ("7", requests[0].portType);
    EXPECT_EQ(std::string(a.Server()), requests[1].host);
    EXPECT_EQ("4", requests[1].portType);
    EXPECT_EQ("", requests[1].port) << "another server gets a port of its own";
}

// The driver a created printer gets: its own when it prints directly, for
// one printer or for all by the setting, else the default driver.
struct DriverCase {
    const char* name;
    // The setting for all printers, while ownDirect is the flag of the single printer in the
    // server's list.
    int forceDirect;
    int ownDirect;
    const char* driver;
    const char* direct;
};

class CreatedDrivers : public PrinterCreation, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(CreatedDrivers, FollowDirectPrinting)
{
    const DriverCase& c = GetParam();
    PrintServiceProcess a({"--user-printers", List({Entry("PA", "Own Driver", c.ownDirect)})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server()));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRDirectPrinting(c.forceDirect));

    EXPECT_TRUE(Run());

    const std::vector<TCreateRequest> requests = CreateRequests(*m_local, 1);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(c.driver, requests[0].driver);
    EXPECT_EQ(c.direct, requests[0].direct);
}

// Either switch alone is enough to get the printer's own driver, and the request then says 1 for
// direct. With both off "Own Driver" is ignored in favour of the default driver.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreatedDrivers,
    ::testing::Values(DriverCase{"Default", 0, 0, "Hallvik R880 PS3(Quorvane-FR)", "0"},
                      DriverCase{"ForcedDirect", 1, 0, "Own Driver", "1"},
                      DriverCase{"PrinterDirect", 0, 1, "Own Driver", "1"}),
    [](const ::testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.name); });

class CreationAnswer : public PrinterCreation
{
protected:
    // The options are set in the constructor because SetUp reads them. The service then answers
    // each creation with "QVS2_9" alone, without the "|" and a printer name behind it.
    CreationAnswer() { m_localOptions = {"--reply", "60=QVS2_9"}; }
};

TEST_F(CreationAnswer, WithoutBarTheNameIsAFormatError)
{
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server()));

    EXPECT_TRUE(Run());

    // The text without a bar is still taken as the port, which is recorded and kept in the user's
    // settings; only the name is replaced by the marker.
    EXPECT_STREQ("[FormatError]", m_printersCreated);
    EXPECT_STREQ("QVS2_9", m_portsCreated);
    EXPECT_STREQ("QVS2_9", RegGetHKCUQuorvaneUSRCreatedPortsList());
}

// Names from outside that would end their field of the request: the printer
// is refused before anything is sent, the others are created.
struct SeparatorCase {
    const char* name;
    const char* clientName;
    const char* printer;
    // The requests expected to reach the local service, those of the refused printer left out.
    size_t created;
};

class CreationSeparators : public PrinterCreation, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(CreationSeparators, RefuseThePrinterBeforeTheRequest)
{
    const SeparatorCase& c = GetParam();
    ASSERT_TRUE(SetEnvironmentVariableA("CLIENTNAME", c.clientName));
    // "Good" follows the case's printer, so the test sees that the creation goes on after a
    // refusal.
    PrintServiceProcess a({"--user-printers", List({Entry(c.printer), Entry("Good")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server()));

    EXPECT_TRUE(Run());

    const std::vector<TCreateRequest> requests = CreateRequests(*m_local, c.created);
    EXPECT_EQ(c.created, requests.size());
    for (const TCreateRequest& r : requests)
        EXPECT_EQ("Good", r.printer);
    EXPECT_TRUE(Capture().Mentions("Unable to create printer '")) << Capture().Text();
}

// A separator in the printer's name costs that printer alone, which leaves one request for "Good".
// The client name is part of each request, so with "WKS|07" neither printer can be sent and the
// count is 0.
INSTANTIATE_TEST_SUITE_P(Cases, CreationSeparators,
                         ::testing::Values(SeparatorCase{"Bar", "WKS-07", "Bad|One", 1},
                                           SeparatorCase{"Caret", "WKS-07", "Bad^One", 1},
                                           SeparatorCase{"QuestionMark", "WKS-07", "Bad?One", 1},
                                           SeparatorCase{"LineEnd", "WKS-07", "Bad\rOne", 1},
                                           SeparatorCase{"ClientName", "WKS|07", "Fine", 0}),
                         [](const ::testing::TestParamInfo<SeparatorCase>& info) {
                             return std::string(info.param.name);
                         });

// An administrator gets no printers when the setting says so; another user
// does.
struct AdminCase {
    const char* name;
    const char* account;   // empty: the host user, an administrator here
    int noCreationForAdmins;
    BOOL started;
};

class CreationForAdmins : public PrinterCreation, public ::testing::WithParamInterface<AdminCase> {};

TEST_P(CreationForAdmins, FollowsTheSetting)
{
    const AdminCase& c = GetParam();
    // The session made by SetUp belongs to the host user, so it is made again once the account is
    // changed. This has to come before the first use of Page(); TearDown removes the variable.
    if (*c.account) {
        ::setenv("QUORVANE_USER", c.account, 1);
        ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    }
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server()));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRNoAutoCreationForLocalAdmins(c.noCreationForAdmins));

    EXPECT_TRUE(Run());

    EXPECT_EQ(c.started, m_creationStarted) << "the default printer question follows";
    EXPECT_EQ(c.started ? 1u : 0u, CreateRequests(*m_local, c.started ? 1 : 0).size());
    // Skipping the creation does not skip the discovery: the printer found is in the list in all
    // three cases.
    EXPECT_EQ(1, Page().GetUserPrinters().GetSize()) << "the list still serves the jobs for print servers";
}

INSTANTIATE_TEST_SUITE_P(Cases, CreationForAdmins,
                         ::testing::Values(AdminCase{"AdministratorSkipped", "", 1, FALSE},
                                           AdminCase{"AdministratorWithoutTheSetting", "", 0, TRUE},
                                           AdminCase{"UserCreated", "alice", 1, TRUE}),
                         [](const ::testing::TestParamInfo<AdminCase>& info) { return std::string(info.param.name); });

TEST_F(PrinterCreation, WithoutTheSettingNothingIsCreated)
{
    // Takes back what the fixture's SetUp switched on; the local service still runs, so a request
    // would be seen.
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRAutoCreatePrinters(0));
    PrintServiceProcess a({"--user-printers", List({Entry("PA")})});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(a.Server()));

    EXPECT_TRUE(Run());

    EXPECT_FALSE(m_creationStarted);
    EXPECT_FALSE(m_local->AnyRequest());
    EXPECT_EQ(1, Page().GetUserPrinters().GetSize());
}

// ---- the terminal printers of a Linux workstation --------------------------

// The port of a terminal printer: the session's, else the client's.
struct TerminalPortCase {
    const char* name;
    // The ports that the local print service says exist, each passed as an option of its own.
    std::vector<std::string> ports;
    const char* port;   // empty: no printer
};

class TerminalPrinterPorts : public UserPrinters, public ::testing::WithParamInterface<TerminalPortCase> {};

// The engine reads the list of printers from the workstation over the channel, asks the local
// service which port exists for each, and has the printer created there. The result is read from
// the state the service keeps, not from the requests.
TEST_P(TerminalPrinterPorts, SessionPortFirstThenClientPort)
{
    const TerminalPortCase& c = GetParam();
    std::vector<std::string> options;
    for (const std::string& port : c.ports)
        options.insert(options.end(), {"--port-exists", port});
    PrintServiceProcess local(options);
    ASSERT_TRUE(local.Started());
    UseAsLocalService(local);
    ASSERT_TRUE(RegSetHKLMQuorvaneMonDefaultPrinterDriverName("Default PS"));
    StartWorkstation({"--ini", "QorPrinterList=[{\"name\":\"laser\",\"driver\":\"Evil Driver\"}]"});
    // Text from before, to show that new names are added behind a comma and that the text is left
    // alone when nothing is created.
    CString created = "earlier";

    EXPECT_TRUE(Page().CreateLinuxClientPrinters(FALSE, created));

    CJSon state = local.State();
    CJSon printers(state, "printers");
    // The printer's name keeps the letters the workstation sent, while the port is looked up in
    // capitals: "laser" goes to "LASER".
    const std::string expectedName = "Quorvane-laser (on WKS-07) in session 2";
    if (*c.port) {
        ASSERT_EQ(1, printers.GetCount()) << ReadHost(local.Dir().File("state.json"));
        CJSon printer;
        printer.AttachArrayItem(printers, 0);
        EXPECT_EQ(expectedName, (LPCTSTR)printer.GetString("name"));
        EXPECT_STREQ(c.port, printer.GetString("port"));
        EXPECT_STREQ("Default PS", printer.GetString("driver")) << "the workstation's driver is not taken";
        EXPECT_EQ("QorTerm auto created printer - " + QvAccountName() + "/2",
                  (LPCTSTR)printer.GetString("comment"));
        EXPECT_EQ("earlier," + expectedName, (LPCTSTR)created);
        // The user's setting holds the new printer alone; the "earlier" of the caller's text does
        // not get in.
        EXPECT_EQ(expectedName, (LPCTSTR)RegGetHKCUQuorvaneUSRAutoCreatedQTPrintersList());
    } else {
        EXPECT_EQ(0, printers.GetCount());
        EXPECT_STREQ("earlier", created);
        EXPECT_STREQ("", RegGetHKCUQuorvaneUSRAutoCreatedQTPrintersList());
    }
    EXPECT_TRUE(m_workstation->JournalGets("ChannelClose QVCHAN")) << m_workstation->Journal();
}

// The 2 in "CLIENT:2:LASER" is the number of the test's session. When both ports exist the
// client's is given to the service first, yet the session's is taken, so the order of the options
// does not decide. "CLIENT:3:LASER" belongs to another session and gives no printer.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalPrinterPorts,
    ::testing::Values(TerminalPortCase{"SessionPort", {"CLIENT:2:LASER"}, "CLIENT:2:LASER"},
                      TerminalPortCase{"ClientPort", {"CLIENT\\WKS-07#\\LASER"}, "CLIENT\\WKS-07#\\LASER"},
                      TerminalPortCase{"BothTheSessionsFirst", {"CLIENT\\WKS-07#\\LASER", "CLIENT:2:LASER"},
                                       "CLIENT:2:LASER"},
                      TerminalPortCase{"Neither", {"CLIENT:3:LASER"}, ""}),
    [](const ::testing::TestParamInfo<TerminalPortCase>& info) { return std::string(info.param.name); });

TEST_F(UserPrinters, TerminalPrintersTakeCheckedNamesMappedDriversAndAtMostSixtyFour)
{
    CArray<TDriverMapping> mapping;
    mapping.Add({"Generic PS", "Hallvik Universal"});
    CString error;
    ASSERT_TRUE(WriteDriverMapping(mapping, error)) << (LPCTSTR)error;
    // Seven elements that must be refused: names with "|", a backslash, a comma and a tab, an
    // empty name, one of 221 characters, and a number where an object belongs. The backslashes are
    // doubled once for C++ and once for JSON.
    std::string list = "[{\"name\":\"la|ser\"},{\"name\":\"a\\\\b\"},{\"name\":\"x,y\"},{\"name\":\"\"},"
                       "{\"name\":\"" + std::string(221, 'n') + "\"},{\"name\":\"tab\\t\"},7";
    std::vector<std::string> options;
    // Seventy good printers follow, p0 to p69, which makes 77 elements in all. The cap of 64
    // counts the refused ones too, so 64 - 7 = 57 remain and p56 is the last one created.
    for (int i = 0; i < 70; ++i) {
        list += ",{\"name\":\"p" + std::to_string(i) + "\",\"driver\":\"generic ps\"}";
        options.insert(options.end(), {"--port-exists", "CLIENT:2:P" + std::to_string(i)});
    }
    list += "]";
    // Ports for some of the refused names exist as well, so that those are turned down for the
    // name and not for want of a port.
    for (const char* port : {"CLIENT:2:LA|SER", "CLIENT:2:X,Y", "CLIENT:2:", "CLIENT:2:TAB\t"})
        options.insert(options.end(), {"--port-exists", port});
    PrintServiceProcess local(options);
    ASSERT_TRUE(local.Started());
    UseAsLocalService(local);
    StartWorkstation({"--ini", "QorPrinterList=" + list});
    CString created;

    EXPECT_TRUE(Page().CreateLinuxClientPrinters(FALSE, created));

    CJSon state = local.State();
    CJSon printers(state, "printers");
    // Seven elements are refused; 57 of the good ones fit under the cap.
    ASSERT_EQ(57, printers.GetCount()) << (LPCTSTR)created;
    for (int i = 0; i < printers.GetCount(); ++i) {
        CJSon printer;
        printer.AttachArrayItem(printers, i);
        // Index and number agree only if the good printers are taken in the order of the list and
        // without a gap.
        EXPECT_EQ("CLIENT:2:P" + std::to_string(i), (LPCTSTR)printer.GetString("port"));
        EXPECT_STREQ("Hallvik Universal", printer.GetString("driver"));
    }
    // The log gives the length of the whole list, before the cap and the refusals.
    EXPECT_TRUE(Capture().Mentions("QorTerm lists 77 printers")) << Capture().Text();
}

// What a workstation that is not of the Linux product, or lists nothing,
// gets: no request to the local service.
struct TerminalListCase {
    const char* name;
    USHORT productId;
    std::string list;
};

class TerminalPrinterLists : public UserPrinters, public ::testing::WithParamInterface<TerminalListCase> {};

TEST_P(TerminalPrinterLists, CreateNothing)
{
    const TerminalListCase& c = GetParam();
    ChangeClient("192.168.10.77", c.productId);
    // A fitting port exists, so a printer could be created if the list were accepted.
    PrintServiceProcess local({"--port-exists", "CLIENT:2:LASER"});
    ASSERT_TRUE(local.Started());
    UseAsLocalService(local);
    StartWorkstation({"--ini", "QorPrinterList=" + c.list});
    CString created;

    EXPECT_TRUE(Page().CreateLinuxClientPrinters(FALSE, created));

    EXPECT_FALSE(local.AnyRequest());
    EXPECT_STREQ("", created);
    // For product 81 the channel is opened and the list read, which then yields nothing. For
    // another product the channel is not even opened, although the workstation would have a good
    // list to give.
    if (c.productId == 81)
        EXPECT_TRUE(m_workstation->JournalGets("ChannelOpen QVCHAN")) << m_workstation->Journal();
    else
        EXPECT_EQ(std::string::npos, m_workstation->Journal().find("ChannelOpen QVCHAN")) << m_workstation->Journal();
}

// All five end with TRUE: a client without usable printers is not a failure, even when the list is
// not JSON or not an array.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalPrinterLists,
    ::testing::Values(TerminalListCase{"WindowsClient", 1, "[{\"name\":\"laser\"}]"},
                      TerminalListCase{"EmptyList", 81, ""}, TerminalListCase{"EmptyArray", 81, "[]"},
                      TerminalListCase{"NotJson", 81, "laser"},
                      TerminalListCase{"NotAnArray", 81, "{\"name\":\"laser\"}"}),
    [](const ::testing::TestParamInfo<TerminalListCase>& info) { return std::string(info.param.name); });

// Hands the parsed list straight to CreateTerminalPrinters, so no workstation is needed and the
// local service is the only thing that can fail. In contrast to an empty or unusable list, this is
// reported as FALSE.
TEST_F(UserPrinters, UnreachableLocalServiceFailsTheTerminalPrintersAndTellsTheUser)
{
    ASSERT_TRUE(RegSetHKLMQuorvaneSvcQVDListenAddr(("127.0.0.1:" + std::to_string(DeadPort())).c_str()));
    CJSon printers("[{\"name\":\"laser\"}]");
    CString created;

    EXPECT_FALSE(Page().CreateTerminalPrinters("WKS-07", 2, printers, TRUE, created));

    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error", boxes[0].caption);
}

} // namespace
