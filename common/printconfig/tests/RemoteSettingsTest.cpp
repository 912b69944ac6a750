// The remote machine settings against a print service on loopback: the JSON
// request of every setting's getter and setter, the conversions of the
// service's value text, the defaults this computer supplies when the service
// cannot answer, and the lines the accessors write to the caller's logger.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "PrintSvcTestSupport.h"
#include "foundation/PathUtil.h"
#include "testing/LogCapture.h"
#include "testing/MachineFolder.h"
#include "printconfig/RemoteSettings.h"

namespace {

// The printer-name format has no remote accessors. A logger of this
// namespace brings these stand-ins into every call by argument lookup, where
// they lose to any accessor that exists; the getter that exists shows the
// probe can tell.
namespace remote_probe {
struct Absent {};
// Deriving from CLogger lets a pointer to this type go to a real accessor. Living in this
// namespace is what makes the compiler look here for candidates as well.
struct ProbeLogger : CLogger {};
// An ellipsis parameter ranks below any other conversion, even the one from ProbeLogger* to
// CLogger*, so a real accessor would be preferred. The function is named only inside decltype and
// is not run, hence the attribute against the unused warning.
[[maybe_unused]] Absent RemoteRegGetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(...)
{
    return {};
}
[[maybe_unused]] Absent RemoteRegSetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(...)
{
    return {};
}
[[maybe_unused]] Absent RemoteRegGetHKLMQuorvaneAlertFrom(...)
{
    return {};
}
} // namespace remote_probe

using namespace CQuorvaneCommon;

// Checked while compiling; declval stands for arguments that are not created. Adding a remote
// getter for the format would change the type of this call and stop the build here.
static_assert(std::is_same_v<remote_probe::Absent,
                             decltype(RemoteRegGetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(
                                 std::declval<remote_probe::ProbeLogger*>(), std::declval<CPrintSvcClient&>()))>);
static_assert(std::is_same_v<remote_probe::Absent,
                             decltype(RemoteRegSetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(
                                 std::declval<remote_probe::ProbeLogger*>(), std::declval<CPrintSvcClient&>(),
                                 CString()))>);
static_assert(std::is_same_v<CString, decltype(RemoteRegGetHKLMQuorvaneAlertFrom(
                                          std::declval<remote_probe::ProbeLogger*>(),
                                          std::declval<CPrintSvcClient&>()))>);

std::string RemoteText(const CString& value)
{
    return value.GetString();
}
// Serves the bool settings too, since BOOL is an int. A value such as -2 is therefore shown as it
// is and not as true.
std::string RemoteText(int value)
{
    return std::to_string(value);
}
std::string RemoteText(DWORD value)
{
    return std::to_string(value);
}
std::string RemoteText(WORD value)
{
    return std::to_string(value);
}

// Declared without a body, so a setting type that has no specialisation below fails to build
// instead of being converted in some default way. A template is needed because the functions
// differ in their return type alone.
template <class T>
T RemoteValue(const std::string& text);
template <>
CString RemoteValue<CString>(const std::string& text)
{
    return CString(text.c_str());
}
template <>
int RemoteValue<int>(const std::string& text)
{
    return (int)std::strtol(text.c_str(), nullptr, 10);
}
template <>
DWORD RemoteValue<DWORD>(const std::string& text)
{
    // The unsigned conversion matters for the upper half of the range: where long has 32 bits,
    // strtol would stop "4000000000" at 2147483647.
    return (DWORD)std::strtoul(text.c_str(), nullptr, 10);
}
template <>
WORD RemoteValue<WORD>(const std::string& text)
{
    return (WORD)std::strtoul(text.c_str(), nullptr, 10);
}

// One setting's remote accessors behind text, beside the local accessors of
// the value it addresses (for the PDF path's second name, the PDF path's).
struct RemoteAccessors {
    // The plain function pointers below can be filled from lambdas because none of those captures
    // anything.
    std::string name;
    std::string type;
    // The full path with the value's name after the last backslash. RemoteRequest and RemoteKeyOf
    // cut it there.
    CString (*localPath)();
    // This reads the local setting itself, so it yields the default only as long as the machine
    // has no value stored for it.
    std::string (*localDefault)();
    std::string (*get)(CLogger*, CPrintSvcClient&);
    BOOL (*set)(CLogger*, CPrintSvcClient&, const std::string&);
};

void PrintTo(const RemoteAccessors& row, std::ostream* out)
{
    *out << row.name;
}

// Builds one table row from one setting. The member and type are turned into text for the log
// lines and the choice of samples, and pasted into function names for the calls. The row ends in a
// comma so that the included settings list becomes the initialiser as it stands.
#define QV_REMOTE_TEST_ROW(member, type, local)                                                                        \
    {#member,                                                                                                          \
     #type,                                                                                                            \
     [] { return RegValuePath##local(); },                                                                             \
     [] { return RemoteText(RegGetHKLM##local()); },                                                                   \
     [](CLogger* logger, CPrintSvcClient& client) { return RemoteText(RemoteRegGetHKLM##member(logger, client)); },    \
     [](CLogger* logger, CPrintSvcClient& client, const std::string& text) {                                           \
         return RemoteRegSetHKLM##member(logger, client, RemoteValue<QV_SETTING_T(type)>(text));                       \
     }},
// An ordinary setting is its own local counterpart. The next macro expands to nothing, since a row
// for the printer-name format would name accessors that do not exist; the alias takes its local
// path and default from its target.
#define QV_SETTING(member, key, valueName, type, def) QV_REMOTE_TEST_ROW(member, type, member)
#define QV_SETTING_FORMAT(member, key, valueName, type, def)
#define QV_SETTING_ALIAS(member, key, valueName, type, def, target) QV_REMOTE_TEST_ROW(member, type, target)

// The settings list is included inside the initialiser, so a setting added there is tested without
// a change here. The table is built on the first call and lives until the program ends, which
// keeps the references handed out by RemoteRow valid.
const std::vector<RemoteAccessors>& RemoteRows()
{
    static const std::vector<RemoteAccessors> rows = {
#include "settings/QuorvaneSettings.def"
    };
    return rows;
}

#undef QV_REMOTE_TEST_ROW

const RemoteAccessors& RemoteRow(const std::string& name)
{
    for (const RemoteAccessors& row : RemoteRows())
        if (row.name == name)
            return row;
    // An unknown name fails the test, but the first row is still returned so that the caller has a
    // valid reference to carry on with.
    ADD_FAILURE() << name << " has no remote accessors";
    return RemoteRows().front();
}

// Capture and logger have to use the same category, or the lines would not reach the capture.
const char kRemoteCategory[] = "qortest.RemoteSettings";

// The lines of the caller's logger, cleared for each test.
qvtest::LogCapture& RemoteCapture()
{
    // Made and attached once for the whole run and not deleted. Later calls just empty it, so a
    // test has to fetch the capture before the calls whose lines it wants to see.
    static qvtest::LogCapture* capture =
        &(new qvtest::LogCapture("RemoteSettingsCapture"))->Attach(kRemoteCategory, LogLevelError);
    capture->Clear();
    return *capture;
}

CLogger* RemoteLogger(int priority)
{
    CLogger& logger = CLogFactory::Get().GetLogger(kRemoteCategory);
    // Set on each call because the logger belongs to its category and outlives the test; a
    // priority left by another test would otherwise still apply.
    logger.SetPriority(priority);
    return &logger;
}

PsReply RemoteRefusal()
{
    // The command itself succeeds and the refusal stands in the JSON, unlike PsKo, which answers
    // with a failed command. The accessors have to treat both as a failure.
    return PsOk(R"({"result":false,"msg":"Access denied"})");
}

// Takes ownership of the node and deletes it, so callers must not use it afterwards. A null node,
// as cJSON_Parse returns for text that is not JSON, gives a readable marker instead of a crash,
// and both release calls accept null.
std::string RemoteCompact(cJSON* node)
{
    char* text = node ? cJSON_PrintUnformatted(node) : nullptr;
    std::string compact = text ? text : "[not JSON]";
    cJSON_free(text);
    cJSON_Delete(node);
    return compact;
}

std::string RemoteCompact(const PsFrame& frame)
{
    // Parsing and printing again removes differences in white space but keeps the order of the
    // members, so the comparison still notices a changed order.
    return RemoteCompact(cJSON_Parse(PsTextOf(frame.data).c_str()));
}

// The request as the service expects it, members in this order.
std::string RemoteRequest(const char* command, const std::string& path, int valueType,
                          const std::optional<std::string>& value, int access)
{
    // The last backslash parts key and value name: "Software\Maltro\Quorvane\QuorvaneThin\PDFPath"
    // gives the key up to "QuorvaneThin" and the name "PDFPath".
    const size_t split = path.rfind('\\');
    cJSON* node = cJSON_CreateObject();
    cJSON_AddStringToObject(node, "command", command);
    cJSON_AddNumberToObject(node, "key", -2147483646);
    cJSON_AddStringToObject(node, "subKey", path.substr(0, split).c_str());
    cJSON_AddNumberToObject(node, "valueType", valueType);
    cJSON_AddStringToObject(node, "valueName", path.substr(split + 1).c_str());
    // Left out entirely for a getter. For a setter it goes out as text even when the setting is a
    // number, and it has to come before desiredAccess.
    if (value)
        cJSON_AddStringToObject(node, "value", value->c_str());
    cJSON_AddNumberToObject(node, "desiredAccess", access);
    return RemoteCompact(node);
}

std::string RemoteKeyOf(const RemoteAccessors& row)
{
    // Drops the value's name, because the log lines name the key alone.
    const std::string path = row.localPath().GetString();
    return path.substr(0, path.rfind('\\'));
}

// Per type: the text the service answers and what the getter makes of it
// (int reads it unsigned, DWORD signed), then the value given to the setter
// and the text it sends. None is a default of its type.
struct RemoteSample {
    std::string reply;
    std::string read;
    std::string given;
    std::string sent;
};

RemoteSample RemoteSampleOf(const RemoteAccessors& row)
{
    // The setting's name is part of the text, so an accessor tied to the wrong setting would show.
    // The text to set also has backslashes, which must survive the JSON escaping.
    if (row.type == "string")
        return {"remote " + row.name, "remote " + row.name, "C:\\Remote\\" + row.name, "C:\\Remote\\" + row.name};
    // Read as a signed number, 4294967294 is too large and stops at 2147483647. The setter is not
    // limited that way and sends 4000000000 unchanged.
    if (row.type == "uint")
        return {"4294967294", "2147483647", "4000000000", "4000000000"};
    if (row.type == "word")
        return {"1036", "1036", "65535", "65535"};
    // A bool is not reduced to 0 or 1 in either direction: 4294967294 comes back as -2, and 2 is
    // sent as 2.
    if (row.type == "bool")
        return {"4294967294", "-2", "2", "2"};
    // The remaining type is int. Read unsigned, 4294967294 has the same 32 bits as -2; on the way
    // out -1 becomes 4294967295.
    return {"4294967294", "-2", "-1", "4294967295"};
}

class RemoteSettingsRow : public ::testing::TestWithParam<RemoteAccessors> {};

TEST_P(RemoteSettingsRow, AsksTheServiceAndFallsBackToTheLocalDefault)
{
    MachineFolder machine;
    const RemoteAccessors& row = GetParam();
    const RemoteSample sample = RemoteSampleOf(row);
    qvtest::LogCapture& capture = RemoteCapture();
    CLogger* logger = RemoteLogger(LogLevelError);
    // Taken while the machine has no settings stored, so it is the built-in default and not a
    // stored value.
    const std::string byDefault = row.localDefault();

    // The replies are used up in the order of the calls: getter answered, getter refused, setter
    // confirmed, setter refused. The sample goes into the JSON without escaping, so it must not
    // contain quotes or backslashes.
    PsService service({PsOk(R"({"result":true,"value":")" + sample.reply + R"("})"), RemoteRefusal(),
                       PsOk(R"({"result":true})"), RemoteRefusal()});
    // Declared outside the block because the frames are checked after the client is gone.
    std::vector<PsFrame> frames;
    {
        CPrintSvcClient client;
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << client.GetLastErrorText();
        EXPECT_EQ(sample.read, row.get(logger, client));
        EXPECT_EQ(byDefault, row.get(logger, client));
        EXPECT_TRUE(row.set(logger, client, sample.given));
        EXPECT_FALSE(row.set(logger, client, sample.given));
        // From here on the calls fail before anything is sent, which is why four frames are
        // expected for six calls.
        client.Close();
        EXPECT_EQ(byDefault, row.get(logger, client));
        EXPECT_FALSE(row.set(logger, client, sample.given));
        // The service ends with the connection, so this waits no longer.
        frames = service.Requests(5);
    }

    const std::string path = row.localPath().GetString();
    const int valueType = row.type == "string" ? 1 : 4;
    const std::string get = RemoteRequest("getRegistryValue", path, valueType, std::nullopt, 131097);
    const std::string set = RemoteRequest("setRegistryValue", path, valueType, sample.sent, 983103);
    // Stops the test on a wrong number of frames, so the loop compares the first two with the
    // getter's request and the last two with the setter's.
    ASSERT_EQ(4u, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(PrintSvcJsonRequest, frames[i].command) << "frame " << i;
        EXPECT_EQ(i < 2 ? get : set, RemoteCompact(frames[i])) << "frame " << i;
    }

    const std::string key = RemoteKeyOf(row);
    // One line for each of the four failed calls, in the order they were made; the two successful
    // calls must write none. A refusal by the service adds no reason, while a call on the closed
    // client ends with the socket's.
    const std::vector<std::string> lines = {
        "RemoteRegGetHKLM" + row.name + ": unable to get HKLM\\" + key,
        "RemoteRegSetHKLM" + row.name + ": unable to set HKLM\\" + key,
        "RemoteRegGetHKLM" + row.name + ": unable to get HKLM\\" + key + ". Socket not connected",
        "RemoteRegSetHKLM" + row.name + ": unable to set HKLM\\" + key + ". Socket not connected",
    };
    EXPECT_EQ(lines, capture.Lines());
}

INSTANTIATE_TEST_SUITE_P(EverySetting, RemoteSettingsRow, ::testing::ValuesIn(RemoteRows()),
                         [](const ::testing::TestParamInfo<RemoteAccessors>& info) { return info.param.name; });

// One call against one reply: what it returns and the one line it may write.
struct RemoteExchange {
    const char* name;
    std::string member;
    // The setter's argument; the getter is called without one.
    std::optional<std::string> given;
    PsReply reply;
    // The result as text: the getter's value, or "1" and "0" for what the setter returned.
    std::string result;
    // The "value" member sent (setters only).
    std::optional<std::string> sent = std::nullopt;
    // Empty means that no line may be written at all.
    std::string line = "";
};

void PrintTo(const RemoteExchange& exchange, std::ostream* out)
{
    *out << exchange.name;
}

class RemoteSettingsExchange : public ::testing::TestWithParam<RemoteExchange> {};

TEST_P(RemoteSettingsExchange, ReturnsWhatTheReplyGives)
{
    MachineFolder machine;
    const RemoteExchange& c = GetParam();
    const RemoteAccessors& row = RemoteRow(c.member);
    qvtest::LogCapture& capture = RemoteCapture();
    CLogger* logger = RemoteLogger(LogLevelTrace);
    PsService service({c.reply});
    std::vector<PsFrame> frames;
    {
        CPrintSvcClient client;
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << client.GetLastErrorText();
        // The optional argument decides the call: present, even as an empty string, it goes to the
        // setter; absent, the getter runs.
        const std::string result =
            c.given ? std::to_string(row.set(logger, client, *c.given)) : row.get(logger, client);
        EXPECT_EQ(c.result, result);
        frames = service.Requests(1);
    }
    ASSERT_EQ(1u, frames.size());
    if (c.sent) {
        cJSON* request = cJSON_Parse(PsTextOf(frames[0].data).c_str());
        // Null when the member is missing or is not a string, and then shown as "[none]". That
        // keeps a missing value apart from an empty one, which EmptyStringSent expects to be sent.
        // The text belongs to the request, so it is compared before the request is deleted.
        const char* sent = cJSON_GetStringValue(cJSON_GetObjectItem(request, "value"));
        EXPECT_EQ(*c.sent, sent ? sent : "[none]");
        cJSON_Delete(request);
    }
    // No expected line becomes an empty list, not a list with one empty string, which would not
    // equal a capture without lines.
    const std::vector<std::string> lines =
        c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line};
    EXPECT_EQ(lines, capture.Lines());
}

// The value is pasted in as JSON source, so backslashes have to be escaped by the caller: the four
// in the TextKeptAsReceived literal are two in the JSON and one in the value.
PsReply RemoteValueReply(const std::string& value)
{
    return PsOk(R"({"result":true,"value":")" + value + R"("})");
}

// An answer that cannot be used and an answer with odd content differ. For QuorvanePortMonUsrBase
// the text "abc" is a valid answer and reads as 0, while a reply that is not JSON gives the
// default 61800. A missing value in a successful reply counts as content too: 0 for a number,
// empty for a text. On the way out, -5 is sent as 4294967291, which is 4294967296 - 5.
std::vector<RemoteExchange> RemoteExchanges()
{
    // These endings fit settings whose value lies directly in the product's root key. Rows for a
    // setting in a subkey write out the whole line.
    const std::string getRoot = ": unable to get HKLM\\Software\\Maltro\\Quorvane";
    const std::string setRoot = ": unable to set HKLM\\Software\\Maltro\\Quorvane";
    return {
        {"UnsignedMinusOneIsMinusOneAsInt", "QuorvaneCompressionLevel", std::nullopt, RemoteValueReply("-1"), "-1"},
        {"SignedStopsAtTheLargestInt", "QuorvaneSvcDumpResourcesUsageInterval", std::nullopt,
         RemoteValueReply("4294967295"), "2147483647"},
        {"SignedMinusOneIsAllBits", "QuorvaneSvcDumpResourcesUsageInterval", std::nullopt, RemoteValueReply("-1"),
         "4294967295"},
        {"DigitsBeforeLetters", "QuorvanePortMonUsrBase", std::nullopt, RemoteValueReply("12abc"), "12"},
        {"LeadingSpaces", "QuorvaneUSRBandWidth", std::nullopt, RemoteValueReply("  7"), "7"},
        {"LettersOnlyReadAsZero", "QuorvanePortMonUsrBase", std::nullopt, RemoteValueReply("abc"), "0"},
        {"MissingValueReadsAsZero", "QuorvaneUSRPrintMode", std::nullopt, PsOk(R"({"result":true})"), "0"},
        {"LanguageAsSent", "QuorvaneLanguage", std::nullopt, RemoteValueReply("1036"), "1036"},
        {"LanguageMinusOne", "QuorvaneLanguage", std::nullopt, RemoteValueReply("-1"), "65535"},
        {"EmptyTextIsNotTheDefault", "QuorvaneArcDBName", std::nullopt, RemoteValueReply(""), ""},
        {"MissingTextIsEmpty", "QuorvaneArcDBName", std::nullopt, PsOk(R"({"result":true})"), ""},
        {"TextKeptAsReceived", "QuorvaneAlertFrom", std::nullopt, RemoteValueReply(" a\\\\b "), " a\\b "},
        {"RefusedCommandGivesTheDefault", "QuorvaneLanguage", std::nullopt, PsKo("unknown command"), "65535",
         std::nullopt, "RemoteRegGetHKLMQuorvaneLanguage" + getRoot},
        {"ClosedConnectionGivesTheDefault", "QuorvaneArcDBName", std::nullopt, PsCloseConnection(),
         "QuorvaneArchive", std::nullopt,
         "RemoteRegGetHKLMQuorvaneArcDBName: unable to get HKLM\\Software\\Maltro\\Quorvane\\QuorvaneArchive"},
        {"ReplyThatIsNotJson", "QuorvanePortMonUsrBase", std::nullopt, PsOk("not json"), "61800", std::nullopt,
         "RemoteRegGetHKLMQuorvanePortMonUsrBase" + getRoot},
        {"EmptyStringSent", "QuorvaneAlertFrom", "", PsOk(R"({"result":true})"), "1", ""},
        {"SetRefusedCommand", "QuorvaneLanguage", "1036", PsKo("unknown command"), "0", "1036",
         "RemoteRegSetHKLMQuorvaneLanguage" + setRoot},
        {"SetClosedConnection", "QuorvaneUSRPosLeft", "-5", PsCloseConnection(), "0", "4294967291",
         "RemoteRegSetHKLMQuorvaneUSRPosLeft: unable to set HKLM\\Software\\Maltro\\Quorvane\\QuorvaneThin"},
    };
}

INSTANTIATE_TEST_SUITE_P(Replies, RemoteSettingsExchange, ::testing::ValuesIn(RemoteExchanges()),
                         [](const ::testing::TestParamInfo<RemoteExchange>& info) { return info.param.name; });

// A client that never connected: this computer's defaults and no request.
class RemoteSettingsOffline : public ::testing::Test
{
protected:
    // Fixes the screen size as well, so that defaults depending on it do not change with the
    // computer the test runs on. The variable belongs to the whole process, so TearDown removes it
    // again.
    void SetUp() override
    {
        ASSERT_TRUE(CSock::StartupWinsock());
        ::setenv("QUORVANE_SCREEN_SIZE", "1920x1080", 1);
    }
    void TearDown() override
    {
        ::unsetenv("QUORVANE_SCREEN_SIZE");
        CSock::CleanupWinsock();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it spans the whole
    // test.
    MachineFolder machine;
};

TEST_F(RemoteSettingsOffline, DefaultsAreThisComputersBuiltInOnes)
{
    // Local values that a default must not take, besides the installation
    // directory that two of them are built on.
    ASSERT_TRUE(RegSetHKLMQuorvaneInstallDir("D:\\Apps\\Print"));
    // Three decoys: taking a stored value would give "E:\Local\Logs", 5 or 1036 where the table
    // expects the path under "D:\Apps\Print", 780 and 65535.
    ASSERT_TRUE(RegSetHKLMQuorvaneSvcLogDir("E:\\Local\\Logs"));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRPosLeft(5));
    ASSERT_TRUE(RegSetHKLMQuorvaneLanguage(1036));
    // The default of the installation directory is the directory of the running program, even
    // though another one is stored. The service's and monitor's log and work directories do follow
    // the stored one.
    const std::string program = GetModuleDirectory(NULL).GetString();
    const struct {
        const char* member;
        std::string expected;
    } cases[] = {
        {"QuorvaneSvcLogDir", "D:\\Apps\\Print\\QuorvaneSvcLogDir"},
        {"QuorvaneSvcWorkDir", "D:\\Apps\\Print\\QuorvaneSvcWorkDir"},
        {"QuorvaneMonLogDir", "D:\\Apps\\Print\\QuorvaneMonLogDir"},
        {"QuorvaneMonWorkDir", "D:\\Apps\\Print\\QuorvaneMonWorkDir"},
        {"QuorvaneMonMaxTimeRemoteHostDown", "21600"},
        {"QuorvaneInstallDir", program},
        {"QuorvaneArcArchiveDir", program + "\\DocumentsArchiveDir"},
        {"QuorvaneUSRGSPath", program + "\\GS"},
        {"QuorvaneUSRPosLeft", "780"},
        {"QuorvaneUSRPosTop", "290"},
        {"QuorvaneLanguage", "65535"},
        {"QuorvaneCompressionLevel", "-1"},
        {"QuorvaneSvcDumpResourcesUsageInterval", "4294967295"},
        {"QuorvanePortMonUsrBase", "61800"},
        {"QuorvaneUSRStationPDFPath", "Temp"},
    };
    // Created but not connected, so each getter below has to fall back. No logger is passed, which
    // must not matter.
    CPrintSvcClient client;
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, RemoteRow(c.member).get(nullptr, client)) << c.member;
}

// The lines are the logger's business: none without one or below Error, and
// the results are the same either way.
TEST_F(RemoteSettingsOffline, WritesNoLineWithoutALoggerOrBelowError)
{
    qvtest::LogCapture& capture = RemoteCapture();
    CPrintSvcClient client;
    // The cast gives both elements the same type, which the loop over a braced list needs. The
    // second logger is set to Critical, so a line written at Error is held back by its priority.
    for (CLogger* logger : {(CLogger*)nullptr, RemoteLogger(LogLevelCritical)}) {
        EXPECT_TRUE(RemoteRegGetHKLMQuorvaneAlertFrom(logger, client).IsEmpty());
        EXPECT_EQ(65535, RemoteRegGetHKLMQuorvaneLanguage(logger, client));
        EXPECT_FALSE(RemoteRegSetHKLMQuorvaneAlertFrom(logger, client, "x"));
        EXPECT_FALSE(RemoteRegSetHKLMQuorvaneLanguage(logger, client, 1));
    }
    // Checked once after both passes, since the capture was emptied before the first of them.
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
}

// The thin client's second name of the PDF path is the PDF path itself.
TEST(RemoteSettingsAlias, StationPdfPathSendsThePdfPathsRequests)
{
    MachineFolder machine;
    const std::string value = R"({"result":true,"value":"Spool"})";
    const std::string confirmed = R"({"result":true})";
    // The replies come in equal pairs, one for each name, so any difference between the two frames
    // of a pair comes from the accessors.
    PsService service({PsOk(value), PsOk(value), PsOk(confirmed), PsOk(confirmed)});
    std::vector<PsFrame> frames;
    {
        CPrintSvcClient client;
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << client.GetLastErrorText();
        EXPECT_EQ("Spool", RemoteRegGetHKLMQuorvaneUSRStationPDFPath(nullptr, client));
        EXPECT_EQ("Spool", RemoteRegGetHKLMQuorvaneUSRPDFPath(nullptr, client));
        EXPECT_TRUE(RemoteRegSetHKLMQuorvaneUSRStationPDFPath(nullptr, client, "D:\\Out"));
        EXPECT_TRUE(RemoteRegSetHKLMQuorvaneUSRPDFPath(nullptr, client, "D:\\Out"));
        // Collected while the client is still connected, once the four calls have been made.
        frames = service.Requests(4);
    }
    ASSERT_EQ(4u, frames.size());
    EXPECT_EQ(RemoteRequest("getRegistryValue", "Software\\Maltro\\Quorvane\\QuorvaneThin\\PDFPath", 1, std::nullopt,
                            131097),
              RemoteCompact(frames[0]));
    // The first frame of each pair is compared with the spelled-out request and the second with
    // the first, so both names are tied to the same key and value name.
    EXPECT_EQ(RemoteCompact(frames[0]), RemoteCompact(frames[1]));
    EXPECT_EQ(RemoteRequest("setRegistryValue", "Software\\Maltro\\Quorvane\\QuorvaneThin\\PDFPath", 1,
                            std::string("D:\\Out"), 983103),
              RemoteCompact(frames[2]));
    EXPECT_EQ(RemoteCompact(frames[2]), RemoteCompact(frames[3]));
}

} // namespace
