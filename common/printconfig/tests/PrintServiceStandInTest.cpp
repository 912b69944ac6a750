// The testbed's central print service, driven by the client as the programs
// drive it: files in and out of its work folder and nowhere else, user
// printers made and removed with their parameters files, the archive, the
// JSON administration on the state it keeps, and the answers a test scripts.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/WinReg.h"
#include "printconfig/PrintSvcClient.h"
#include "testing/ChildProcess.h"
#include "testing/HostFiles.h"
#include "testing/HostTempDir.h"

namespace {

namespace fs = std::filesystem;

// Ends in the separator, so a file name can be appended directly.
const char kWork[] = "%QUORVANESVCWORKDIR%\\";
// Access masks sent with the registry requests: the service takes a write under kWriteAccess and
// refuses the same write under kReadAccess.
const REGSAM kReadAccess = 131097;
const REGSAM kWriteAccess = 983103;

// Text that deflates well, with stretches that do not.
std::string MixedBytes(size_t size)
{
    std::string bytes(size, '\0');
    unsigned value = 7;
    for (size_t i = 0; i < size; ++i) {
        // A fixed start value gives the same bytes on every run, and the unsigned arithmetic wraps
        // around by definition.
        value = value * 1103515245u + 12345u;
        // In each group of four 4096-byte blocks the first three cycle through the letters a to w,
        // and the fourth, starting at offset 12288, takes bytes from the generator.
        bytes[i] = (i / 4096) % 4 == 3 ? char(value >> 16) : char('a' + i % 23);
    }
    return bytes;
}

// A command of -1 means that no reply was read. In the tests below a refused request answers with
// 0.
struct TReply {
    int command = -1;
    std::string text;
};

// Each test calls Start itself, with its own options, and then talks to a service process of its
// own through m_client. State is checked from two sides: by the replies, and by the files the
// service leaves in its folder.
class PrintServiceStandIn : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CSock::StartupWinsock()); }
    void TearDown() override
    {
        // The socket has to be closed while Winsock is still started.
        m_client.Close();
        CSock::CleanupWinsock();
    }

    // Fatal checks leave only this function, so a test must wrap the call in
    // ASSERT_NO_FATAL_FAILURE or it would run on without a service.
    void Start(const std::vector<std::string>& options = {})
    {
        fs::create_directory(ServiceDir());
        std::vector<std::string> arguments = {QV_PRINTSERVICE_PATH, "--dir", ServiceDir()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_process = std::make_unique<ChildProcess>(arguments);
        // The port is known only once the service prints it. The result holds the whole match and
        // then the captured digits, hence two elements.
        const std::vector<std::string> port = m_process->WaitFor(R"(port (\d+))");
        ASSERT_EQ(2u, port.size()) << m_process->Output();
        m_address = "127.0.0.1:" + port[1];
        ASSERT_NO_FATAL_FAILURE(Connect(m_client));
    }

    void Connect(CPrintSvcClient& client)
    {
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(m_address.c_str())) << (LPCTSTR)client.GetLastErrorText();
    }

    std::string ServiceDir() const { return m_root.File("service"); }
    // The host's view of what a request calls %QUORVANESVCWORKDIR%\name, used to check the
    // service's work without asking the service.
    std::string WorkFile(const std::string& name) const { return ServiceDir() + "/work/" + name; }
    // A local file of the client, as its Windows path.
    std::string Local(const std::string& name) const { return "Z:" + m_root.File(name); }

    // One request as a frame of its own, and the reply that follows it.
    static TReply Raw(CPrintSvcClient& client, int command, const std::string& text)
    {
        TReply reply;
        BOOL closed = FALSE;
        // Any failure on the way returns the untouched reply, with command -1 and an empty text.
        if (!client.SendText(command, text.c_str(), NULL, 1) || !client.WaitForReply(10, 0, closed) || closed)
            return reply;
        // One zero byte more than the largest frame, and the read is told of one byte less, so the
        // text stays terminated even when a frame fills the buffer.
        std::vector<char> buffer(CPrintSvcClient::GetMaxFrameSize() + 1, '\0');
        const DWORD count = client.ReadFrameData(reply.command, buffer.data(), DWORD(buffer.size() - 1));
        // Stops at the first zero byte or at the received count, so a reply may come with or
        // without a terminator.
        reply.text.assign(buffer.data(), strnlen(buffer.data(), count));
        return reply;
    }
    TReply Raw(int command, const std::string& text) { return Raw(m_client, command, text); }

    // What the service wrote down of its state, read anew.
    CJSon State() const { return CJSon(ReadHost(ServiceDir() + "/state.json").c_str()); }
    // The result points into json and is valid only as long as that object. A temporary such as
    // State() lasts to the end of the full expression, which is enough for a direct check.
    static const cJSON* Member(const CJSon& json, const char* name)
    {
        return cJSON_GetObjectItemCaseSensitive(json.GetNode(), name);
    }

    // Members are destroyed in reverse order, so the client goes first, then the process, and the
    // folder they use last.
    HostTempDir m_root;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_address;
    CPrintSvcClient m_client;
};

// Gives "" for a missing member, one of another type or a null record, so a failed lookup ends in
// a failed comparison and not in a crash.
std::string Text(const cJSON* record, const char* name)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(record, name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

// Gives -1 for anything that is not a number, under the same rule as Text.
double Number(const cJSON* record, const char* name)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(record, name);
    return cJSON_IsNumber(item) ? item->valuedouble : -1;
}

} // namespace

// A file goes to the service in frames and comes back whole, through copy and
// move; an empty file too; a move does not replace a file.
TEST_F(PrintServiceStandIn, FilesTravelBothWaysInsideTheWorkFolder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Two full pieces of 262144 bytes and a rest of 1000, 525288 bytes in all, so the file cannot
    // travel in one frame.
    const std::string content = MixedBytes(2 * 262144 + 1000);
    WriteHost(m_root.File("doc.bin"), content);
    ASSERT_TRUE(m_client.PutFile(Local("doc.bin").c_str(), (kWork + std::string("doc.bin")).c_str()))
        << (LPCTSTR)m_client.GetLastErrorText();
    // Compared as a plain condition, so that a failure does not print half a megabyte of content.
    EXPECT_TRUE(content == ReadHost(WorkFile("doc.bin")));

    // The variable is found whatever its case.
    ASSERT_TRUE(m_client.CopyFile("%QUORVANESVCWORKDIR%\\doc.bin", "%quorvanesvcworkdir%\\copy.bin"));
    // The archive folder is expected to be there without a request that creates it.
    ASSERT_TRUE(m_client.MoveFile("%QUORVANESVCWORKDIR%\\copy.bin", "%QUORVANESVCWORKDIR%\\archive\\moved.bin"));
    EXPECT_FALSE(fs::exists(WorkFile("copy.bin")));
    // data receives the size of the file's content, and wire the bytes that travelled for it.
    DWORD data = 0, wire = 0;
    ASSERT_TRUE(m_client.GetFile(Local("back.bin").c_str(), "%QUORVANESVCWORKDIR%\\archive\\moved.bin", &data, &wire))
        << (LPCTSTR)m_client.GetLastErrorText();
    EXPECT_TRUE(content == ReadHost(m_root.File("back.bin")));
    EXPECT_EQ(content.size(), data);
    EXPECT_LT(wire, data) << "the service's pieces come compressed";

    // The target exists from the move above, so this one must fail and leave its source in place.
    EXPECT_FALSE(m_client.MoveFile("%QUORVANESVCWORKDIR%\\doc.bin", "%QUORVANESVCWORKDIR%\\archive\\moved.bin"));
    EXPECT_TRUE(fs::exists(WorkFile("doc.bin")));
    ASSERT_TRUE(m_client.DeleteFile("%QUORVANESVCWORKDIR%\\doc.bin"));
    EXPECT_FALSE(fs::exists(WorkFile("doc.bin")));
    EXPECT_FALSE(m_client.DeleteFile("%QUORVANESVCWORKDIR%\\doc.bin")) << "nothing left to delete";
    EXPECT_FALSE(m_client.GetFile(Local("none.bin").c_str(), "%QUORVANESVCWORKDIR%\\doc.bin"));

    WriteHost(m_root.File("empty.bin"), "");
    ASSERT_TRUE(m_client.PutFile(Local("empty.bin").c_str(), "%QUORVANESVCWORKDIR%\\empty.bin"));
    // The local file starts with five bytes; fetching an empty file must cut it to nothing and not
    // leave the old content behind.
    WriteHost(m_root.File("stale.bin"), "stale");
    ASSERT_TRUE(m_client.GetFile(Local("stale.bin").c_str(), "%QUORVANESVCWORKDIR%\\empty.bin", &data));
    EXPECT_EQ(0u, data);
    EXPECT_EQ("", ReadHost(m_root.File("stale.bin")));
}

// No file request reaches past the work folder: each path that leaves it, or
// is not under the service's variable, is refused, and a file beside the
// work folder is neither made, read, replaced, moved nor deleted.
TEST_F(PrintServiceStandIn, PathsOutsideTheWorkFolderAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // This is where "..\x.txt" leads when seen from the work folder, so an escaping request would
    // hit a real file.
    const std::string beside = ServiceDir() + "/x.txt";
    WriteHost(beside, "keep");
    WriteHost(WorkFile("in.txt"), "inside");
    // A valid path for the other side of a copy or move, which leaves the tested path as the only
    // ground for refusal.
    const std::string inside = "%QUORVANESVCWORKDIR%\\in.txt";
    // Covers climbing out directly, through a subfolder and with mixed slashes, a climb without a
    // separator after the variable, the bare folder, another variable, a drive path and a relative
    // name.
    const char* const paths[] = {
        "%QUORVANESVCWORKDIR%\\..\\x.txt",
        "%QUORVANESVCWORKDIR%\\archive\\..\\..\\x.txt",
        "%QUORVANESVCWORKDIR%\\archive/../../x.txt",
        "%QUORVANESVCWORKDIR%..\\x.txt",
        "%QUORVANESVCWORKDIR%\\",
        "%OTHERDIR%\\x.txt",
        "C:\\x.txt",
        "x.txt",
    };
    const std::string refused = "Ack KO (Path outside the work directory)";
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_client.CreateRemoteFile(path));
        EXPECT_EQ(refused, std::string(m_client.GetLastErrorText()));
        EXPECT_FALSE(m_client.OpenRemoteFile(path));
        EXPECT_EQ(refused, std::string(m_client.GetLastErrorText()));
        EXPECT_FALSE(m_client.DeleteRemoteFile(path));
        // Copy and move are tried with the bad path both as source and as target, since either
        // side could reach outside.
        EXPECT_FALSE(m_client.CopyRemoteFile(inside.c_str(), path));
        EXPECT_FALSE(m_client.CopyRemoteFile(path, "%QUORVANESVCWORKDIR%\\copied.txt"));
        EXPECT_FALSE(m_client.MoveRemoteFile(path, "%QUORVANESVCWORKDIR%\\moved.txt"));
        EXPECT_FALSE(m_client.MoveRemoteFile(inside.c_str(), path));
        EXPECT_EQ(refused, std::string(m_client.GetLastErrorText()));
        // Checked after each path, so that the trace names the one that did the damage.
        EXPECT_EQ("keep", ReadHost(beside));
        EXPECT_EQ("inside", ReadHost(WorkFile("in.txt")));
    }
    EXPECT_FALSE(fs::exists(WorkFile("copied.txt")));
    EXPECT_FALSE(fs::exists(WorkFile("moved.txt")));
    // One level further up, in case a path climbed higher than the service folder.
    EXPECT_FALSE(fs::exists(m_root.File("x.txt")));
    // A PDF print names its file under the same rule.
    const TReply print = Raw(90, std::string(paths[0]) + "*Laser*1*bob");
    EXPECT_EQ(0, print.command);
    EXPECT_EQ("Path outside the work directory", print.text);
}

// A user's printers are made on a new port or the one given, and removed by
// port or by name; with save, each removed printer leaves a parameters file
// that the client fetches, and a printer made from such a file says so.
TEST_F(PrintServiceStandIn, UserPrintersAreMadeAndRemovedWithTheirParametersFiles)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // These 13 bytes come back below as the size in restoredParameters.
    WriteHost(m_root.File("params.qvc"), "saved DEVMODE");
    const std::string parameters = "%QUORVANESVCWORKDIR%\\PC12~-~Laser~-~PrinterConfig.qvc";
    ASSERT_TRUE(m_client.PutFile(Local("params.qvc").c_str(), parameters.c_str()));

    // user|client|session|host|printer|driver|direct|port|parameters file|port type|flag
    EXPECT_EQ("QVS3_1|QV-Laser (from PC12)", Raw(60, "bob|PC12|3|srvA|Laser|Drv A|0||" + parameters + "|4|0").text);
    // Naming QVS3_1 puts the second printer on the existing port, which is why the next new port
    // is QVS3_2 and not QVS3_3.
    EXPECT_EQ("QVS3_1|QV-Ink (from PC12)", Raw(60, "bob|PC12|3|srvA|Ink|Drv B|1|QVS3_1||4|0").text);
    EXPECT_EQ("QVS3_2|QV-Scan (from PC12)", Raw(60, "bob|PC12|3|[ClientChannel]|Scan|Drv C|0|||7|0").text);
    // An empty printer name is refused, and the count of three below shows that it left no record.
    const TReply unnamed = Raw(60, "bob|PC12|3|srvA||Drv A|0|||4|0");
    EXPECT_EQ(0, unnamed.command) << unnamed.text;

    CJSon state = State();
    const cJSON* printers = Member(state, "printers");
    ASSERT_EQ(3, cJSON_GetArraySize(printers)) << ReadHost(ServiceDir() + "/state.json");
    const cJSON* laser = cJSON_GetArrayItem(printers, 0);
    EXPECT_EQ("QVS3_1", Text(laser, "port"));
    EXPECT_EQ("Drv A", Text(laser, "driver"));
    EXPECT_EQ("bob", Text(laser, "user"));
    EXPECT_EQ("PC12", Text(laser, "client"));
    EXPECT_EQ(3, Number(laser, "session"));
    EXPECT_EQ(13, Number(cJSON_GetObjectItemCaseSensitive(laser, "restoredParameters"), "size"));
    // No parameters file was named for the Ink printer, so the member is present but null.
    EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(printers, 1), "restoredParameters")));
    const cJSON* ports = Member(state, "ports");
    // Three printers share two ports; the second port has the type 7 that the Scan request gave.
    ASSERT_EQ(2, cJSON_GetArraySize(ports));
    EXPECT_EQ(7, Number(cJSON_GetArrayItem(ports, 1), "type"));

    // Another user's printer on the port keeps it.
    EXPECT_EQ("QVS3_1|QV-Fax (from PC40)", Raw(60, "eve|PC40|3|srvA|Fax|Drv A|0|QVS3_1||4|0").text);
    // user|client|session|text|wait|force|port|save
    const TReply removed = Raw(61, "bob|PC12|3||10|1|QVS3_1|1");
    EXPECT_EQ("2 printer(s) destroyed|%QUORVANESVCWORKDIR%\\PC12~-~Laser~-~PrinterConfig.qvc;"
              "%QUORVANESVCWORKDIR%\\PC12~-~Ink~-~PrinterConfig.qvc",
              removed.text);
    ASSERT_TRUE(m_client.GetFile(Local("ink.qvc").c_str(), "%QUORVANESVCWORKDIR%\\PC12~-~Ink~-~PrinterConfig.qvc"));
    CJSon saved(ReadHost(m_root.File("ink.qvc")).c_str());
    EXPECT_EQ("QV-Ink (from PC12)", Text(saved.GetNode(), "name")) << "the file describes the printer";
    EXPECT_EQ(2, cJSON_GetArraySize(Member(State(), "ports"))) << "QVS3_1 stays for eve's printer";

    // With save at 0 the reply ends after the count, without a file list.
    EXPECT_EQ("1 printer(s) destroyed", Raw(61, "eve|PC40|3||10|1|QVS3_1|0").text);
    EXPECT_EQ("0 printer(s) destroyed", Raw(61, "eve|PC40|3||10|1|QVS3_1|1").text) << "nothing left, nothing saved";
    // user|client|printer|wait|force|save
    EXPECT_EQ("1 printer(s) destroyed", Raw(62, "bob|PC12|qv-scan (FROM pc12)|10|1|0").text);
    EXPECT_EQ("0 printer(s) destroyed", Raw(62, "bob|PC12|QV-Scan (from PC12)|10|1|0").text);
    state = State();
    EXPECT_EQ(0, cJSON_GetArraySize(Member(state, "printers")));
    // QVS3_1 went with its last printer, because that one was removed by port.
    ASSERT_EQ(1, cJSON_GetArraySize(Member(state, "ports")));
    EXPECT_EQ("QVS3_2", Text(cJSON_GetArrayItem(Member(state, "ports"), 0), "name"))
        << "removing a printer by name leaves its port";
}

// The archive names a file for a SID, keeps records with the separators their
// values carried escaped, lists, finds and deletes them by SID and id.
TEST_F(PrintServiceStandIn, ArchiveRecordsAreListedFetchedAndDeletedBySid)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string sid = "S-1-5-21-7";
    const TReply named = Raw(50, sid);
    // The name is made from the SID and a number. The request only hands out the path; the client
    // uploads the file itself below.
    EXPECT_EQ("%QUORVANESVCWORKDIR%\\archive\\S-1-5-21-7-1.pdf", named.text);
    EXPECT_EQ(0, Raw(50, "..\\S-1").command) << "a SID is part of a file name";
    WriteHost(m_root.File("job.pdf"), "%PDF-1.4 archived");
    ASSERT_TRUE(m_client.PutFile(Local("job.pdf").c_str(), named.text.c_str()));

    // %7C, %0D%0A and %25 stand for the bar, the line break and the percent sign. A bare bar
    // inside the document name would end the field early. The size of 17 is the length of the
    // uploaded text.
    EXPECT_EQ("OK", Raw(51, "SID=" + sid +
                                "|Owner=bob|Server=srv|Printer=Laser|Document=Q3 %7C sales%0D%0A100%25|"
                                "OriginalFileName=job.pdf|ArchiveFileName=S-1-5-21-7-1.pdf|ArchiveFileSize=17|"
                                "ArchiveDate=2024/02/03 04:05:06|NotifyUser=1|PageCount=3|")
                        .text);
    // A record of a second SID, which must not turn up in the first one's list.
    EXPECT_EQ("OK", Raw(51, "SID=S-1-5-21-9|ArchiveFileName=other.pdf|").text);

    CJSon listed(Raw(53, sid).text.c_str());
    ASSERT_EQ(1, cJSON_GetArraySize(listed.GetNode()));
    const cJSON* record = cJSON_GetArrayItem(listed.GetNode(), 0);
    EXPECT_EQ("Q3 | sales\r\n100%", Text(record, "documentName"));
    EXPECT_EQ("bob", Text(record, "ownerName"));
    EXPECT_EQ("srv", Text(record, "serverName"));
    EXPECT_EQ("Laser", Text(record, "printerName"));
    EXPECT_EQ("job.pdf", Text(record, "originalFileName"));
    EXPECT_EQ(17, Number(record, "archiveFileSize"));
    // The single ArchiveDate field comes back split into numbers: 2024 is the year and 06 the
    // second.
    EXPECT_EQ(2024, Number(record, "year"));
    EXPECT_EQ(6, Number(record, "second"));
    EXPECT_EQ(3, Number(record, "pageCount"));
    // The service assigns the id, so the test has to take it from the list.
    const int oid = int(Number(record, "oid"));

    const std::string id = sid + "|" + std::to_string(oid);
    const TReply path = Raw(52, id);
    EXPECT_EQ(named.text, path.text);
    EXPECT_EQ(0, Raw(52, "S-1-5-21-9|" + std::to_string(oid)).command) << "another SID's id finds nothing";
    ASSERT_TRUE(m_client.GetFile(Local("back.pdf").c_str(), path.text.c_str()));
    EXPECT_EQ("%PDF-1.4 archived", ReadHost(m_root.File("back.pdf")));

    // Deleting removes the record and its file together, and a second attempt finds nothing.
    EXPECT_EQ(1, Raw(54, id).command);
    EXPECT_FALSE(fs::exists(WorkFile("archive/S-1-5-21-7-1.pdf")));
    EXPECT_EQ(0, Raw(54, id).command) << "deleted once";
    EXPECT_EQ("[]", Raw(53, sid).text);
    // What remains is the other SID's record.
    EXPECT_EQ(1, cJSON_GetArraySize(Member(State(), "archive")));
}

// The administration requests work on what the service keeps; each request
// is saved as it came, in order.
TEST_F(PrintServiceStandIn, JsonAdministrationKeepsPortsPrintersAndRegistryValues)
{
    // Declares a port on the command line; isPortExist finds it below although the letter case
    // differs.
    ASSERT_NO_FATAL_FAILURE(Start({"--port-exists", "CLIENT:3:LASER"}));
    CJSon request;
    request.AddString("command", "addPort");
    CJSon reply;
    ASSERT_TRUE(m_client.JsonRequest(request, reply)) << (LPCTSTR)m_client.GetLastErrorText();
    const std::string port(reply.GetString("portName"));
    EXPECT_FALSE(port.empty());
    // The saved request must match this formatted print byte for byte. The text is allocated by
    // cJSON and has to be freed with cJSON_free.
    char* sent = cJSON_Print(request.GetNode());
    EXPECT_EQ(std::string(sent), ReadHost(ServiceDir() + "/json/0001.json"));
    cJSON_free(sent);

    CJSon config;
    config.AddString("command", "setPortConfig");
    config.AddString("portName", port.c_str());
    config.AddInt("PortType", 4);
    config.AddString("RemoteHost", "srvB:4559");
    config.AddInt("MaxBandwidth", 512);
    ASSERT_TRUE(m_client.JsonRequest(config, reply)) << (LPCTSTR)m_client.GetLastErrorText();

    CJSon printer;
    printer.AddString("command", "addPrinter");
    printer.AddString("PrinterName", "Office");
    // The service does not have this driver, so the printer is expected to get the substitution
    // driver named below.
    printer.AddString("DriverName", "Unknown Driver");
    printer.AddString("PortName", port.c_str());
    printer.AddString("substitutionDriverName", "Generic / Text Only");
    ASSERT_TRUE(m_client.JsonRequest(printer, reply)) << (LPCTSTR)m_client.GetLastErrorText();
    EXPECT_FALSE(m_client.JsonRequest(printer, reply)) << "the name is taken";

    CJSon query;
    query.AddString("command", "getPrinterConfig");
    query.AddString("printerName", "OFFICE");
    ASSERT_TRUE(m_client.JsonRequest(query, reply)) << (LPCTSTR)m_client.GetLastErrorText();
    EXPECT_EQ("Generic / Text Only", std::string(reply.GetString("DriverName")));
    // The printer's answer includes values of its port: type 4 was set through setPortConfig, not
    // with the printer.
    EXPECT_EQ(4, reply.GetInt("PortType"));
    EXPECT_EQ("QuorvaneD", std::string(reply.GetString("PortTypeStr")));

    CJSon portQuery;
    portQuery.AddString("command", "getPortConfig");
    portQuery.AddString("portName", port.c_str());
    ASSERT_TRUE(m_client.JsonRequest(portQuery, reply));
    EXPECT_EQ("srvB:4559", std::string(reply.GetString("RemoteHost")));
    EXPECT_EQ(512, reply.GetInt("MaxBandwidth"));

    CJSon deletePort;
    deletePort.AddString("command", "deletePort");
    deletePort.AddString("portName", port.c_str());
    // The Office printer created above still uses this port.
    EXPECT_FALSE(m_client.JsonRequest(deletePort, reply)) << "a port that carries a printer stays";

    CJSon exists;
    exists.AddString("command", "isPortExist");
    exists.AddString("portName", "client:3:laser");
    ASSERT_TRUE(m_client.JsonRequest(exists, reply));
    EXPECT_TRUE(reply.GetBool("exist"));

    CJSon unknown;
    unknown.AddString("command", "renamePort");
    EXPECT_FALSE(m_client.JsonRequest(unknown, reply));
    EXPECT_EQ("Unknown command 'renamePort'", std::string(m_client.GetLastErrorText()));

    const char kKey[] = "Software\\Maltro\\Quorvane\\QuorvaneSvc";
    ASSERT_TRUE(m_client.SetRegistryValue(HKEY_LOCAL_MACHINE, kKey, REG_DWORD, "ListenPort", kWriteAccess, "4559"))
        << (LPCTSTR)m_client.GetLastErrorText();
    DWORD value = 0;
    // Key and value name are written in other letter case than when they were set, and must still
    // match.
    ASSERT_TRUE(m_client.GetRegistryDword(HKEY_LOCAL_MACHINE, "software\\maltro\\quorvane\\quorvanesvc", "LISTENPORT",
                                          kReadAccess, value));
    EXPECT_EQ(4559u, value);
    EXPECT_FALSE(m_client.SetRegistryValue(HKEY_LOCAL_MACHINE, kKey, REG_DWORD, "ListenPort", kReadAccess, "1"))
        << "a key opened for reading takes no value";
    EXPECT_FALSE(m_client.GetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Missing", kReadAccess, value));
    // The failed read leaves the output at its earlier value.
    EXPECT_EQ(4559u, value);

    CJSon state = State();
    // The state keeps the value as text under its full path. It is still 4559, so the refused
    // write of 1 changed nothing.
    EXPECT_EQ("4559", Text(cJSON_GetObjectItemCaseSensitive(
                               Member(state, "registry"),
                               "HKEY_LOCAL_MACHINE\\Software\\Maltro\\Quorvane\\QuorvaneSvc\\ListenPort"),
                           "value"));
    // The port declared on the command line is counted along with the one added here.
    EXPECT_EQ(2, cJSON_GetArraySize(Member(state, "ports")));
    // Nine JsonRequest calls and four registry calls make 13. Refused requests count too, and
    // registry calls travel as JSON requests like the others.
    EXPECT_TRUE(fs::exists(ServiceDir() + "/json/0013.json")) << "every request is saved";
    EXPECT_FALSE(fs::exists(ServiceDir() + "/json/0014.json"));
}

// Answers that a test scripts take the place of the service's own; a
// refusal of the first requests lets the later ones through.
TEST_F(PrintServiceStandIn, ScriptedAnswersAndRefusals)
{
    // Refusals and replies are keyed by request number, the JSON ones by command name. In the
    // printer list "*" separates the printers and "!" the fields: in Laser's record the ninth
    // field, 3, is the job count and the tenth, QVS3_1, the port.
    ASSERT_NO_FATAL_FAILURE(Start({"--refuse", "60=No licence left", "--refuse-first", "10=2", "--reply",
                                   "9=5.1|2025/03/01|SVC2", "--user-printers",
                                   "Laser!Office!Floor 2!Drv A!1!LS!1!0!3!QVS3_1!0!*Ink!!!Drv B!0!!0!0!0!P2!0!",
                                   "--json", "getServerConfig={\"result\":true,\"ConfigServer\":{\"site\":\"north\"}}",
                                   "--refuse-json", "enumPrinterDrivers=No spooler"}));
    const TReply refused = Raw(60, "bob|PC12|3|srvA|Laser|Drv A|0|||4|0");
    EXPECT_EQ(0, refused.command);
    EXPECT_EQ("No licence left", refused.text);

    WriteHost(m_root.File("a.txt"), "a");
    // Two refusals match the "10=2" above; the third attempt after the loop gets through.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(m_client.PutFile(Local("a.txt").c_str(), "%QUORVANESVCWORKDIR%\\a.txt"));
        EXPECT_EQ("Ack KO (refused)", std::string(m_client.GetLastErrorText()));
    }
    EXPECT_TRUE(m_client.PutFile(Local("a.txt").c_str(), "%QUORVANESVCWORKDIR%\\a.txt"));

    CString version, date, computer;
    // Starts at 1 so that the 0 below has to come from the call: the scripted reply has three
    // fields and no up time.
    DWORD upTime = 1;
    ASSERT_TRUE(m_client.GetVersion(version, date, computer, upTime));
    EXPECT_EQ("5.1", std::string(version));
    EXPECT_EQ("SVC2", std::string(computer));
    EXPECT_EQ(0u, upTime);

    TPrinterArray printers;
    ASSERT_TRUE(m_client.GetUserPrintersList("bob", "DOM", printers, 1, "10.0.0.5", "PC12", 2));
    ASSERT_EQ(2, printers.GetSize());
    EXPECT_EQ("Laser", std::string(printers[0].PrinterName));
    EXPECT_EQ(3u, printers[0].Jobs);
    EXPECT_EQ("P2", std::string(printers[1].PortName));

    CJSon request;
    request.AddString("command", "getServerConfig");
    // The scripted answer is chosen by the command alone, so this extra member does not matter.
    request.AddFalse("withODBCSources");
    CJSon reply;
    ASSERT_TRUE(m_client.JsonRequest(request, reply));
    CJSon server(reply, "ConfigServer");
    EXPECT_EQ("north", std::string(server.GetString("site")));
    CJSon drivers;
    drivers.AddString("command", "enumPrinterDrivers");
    EXPECT_FALSE(m_client.JsonRequest(drivers, reply));
    EXPECT_EQ("No spooler", std::string(m_client.GetLastErrorText()));

    // Each request is one line, its line breaks written out.
    const std::string output = m_process->Output();
    EXPECT_NE(std::string::npos, output.find("request 1 501 1 "));
    // In the output a line break shows as a backslash and an n, while tabs stay as they are.
    EXPECT_NE(std::string::npos, output.find("{\\n\t\"command\":\t\"getServerConfig\",\\n"));
}

// Connections served at once share one state: every new port gets a number
// of its own and the state file stays whole.
TEST_F(PrintServiceStandIn, ConnectionsAtOnceShareOneState)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const int kClients = 4, kPrinters = 5;
    std::vector<std::thread> clients;
    // Sized before the threads start: each thread appends only to its own inner list, so no lock
    // is needed.
    std::vector<std::vector<std::string>> ports(kClients);
    for (int c = 0; c < kClients; ++c) {
        // The index is copied because the loop goes on changing it. The rest can be taken by
        // reference, as the threads are joined before it goes out of scope.
        clients.emplace_back([&, c] {
            CPrintSvcClient client;
            client.SetReplyTimeout(10);
            // A client that cannot connect just ends; its missing ports make the count check below
            // fail.
            if (!client.Connect(m_address.c_str()))
                return;
            for (int p = 0; p < kPrinters; ++p) {
                const std::string name = "P" + std::to_string(c) + "-" + std::to_string(p);
                // The port field is empty, so each request asks the service for a new port.
                const TReply reply = Raw(client, 60, "u" + std::to_string(c) + "|PC|9|srv|" + name + "|D|0|||4|0");
                // Keeps the part before the first bar, which is the port's name.
                ports[c].push_back(reply.text.substr(0, reply.text.find('|')));
            }
        });
    }
    // The lists may be read only after every thread has finished.
    for (std::thread& client : clients)
        client.join();
    std::vector<std::string> all;
    for (const auto& list : ports)
        all.insert(all.end(), list.begin(), list.end());
    // std::unique finds only neighbouring duplicates, so the names must be sorted first.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.end(), std::unique(all.begin(), all.end())) << "a port was handed out twice";
    // std::unique does not shorten the list, so the size is still the number of replies: 4 clients
    // with 5 printers each make 20.
    EXPECT_EQ(size_t(kClients * kPrinters), all.size());
    CJSon state = State();
    EXPECT_EQ(kClients * kPrinters, cJSON_GetArraySize(Member(state, "printers")));
    EXPECT_EQ(kClients * kPrinters, cJSON_GetArraySize(Member(state, "ports")));
}
