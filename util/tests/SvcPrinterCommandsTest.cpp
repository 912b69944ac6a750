// The printer commands of the utility run as an administrator runs them,
// against the testbed's print service as both the remote print server and
// this server's own service: what the utility says, its exit code, and the
// ports and printers the service holds afterwards. The drivers and printers
// are named as real ones are, after PPD files of Debian's printer drivers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "PpdNickNames.h"
#include "UtilRun.h"
#include "util/PrintersMap.h"
#include "platform/win32/Machine.h"
#include "printconfig/PrintersList.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/HostFiles.h"
#include "testing/MachineFolder.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Replaces each occurrence of from, left to right, and returns the new text. The tests use it to
// fill placeholders such as "{service}" once the service's port is known. from must not be empty:
// an empty text is found at every position, so with a non-empty to the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // expanded again. Replacing "a" with "aa" in "ba" gives "baa" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Makes a JSON string literal by putting a backslash before quotes and backslashes: 5" label
// becomes "5\" label". Control characters pass through as they are, so driver names given to it
// must contain none.
std::string JsonText(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A remote printer with the members these tests compare; what is not set here stays as TPrinter's
// own construction leaves it.
TPrinter Printer(const std::string& name, const std::string& driver, bool isDefault = false)
{
    TPrinter printer;
    printer.PrinterName = name.c_str();
    printer.DriverName = driver.c_str();
    printer.IsDefault = isDefault ? 1 : 0;
    return printer;
}

// Each test has a machine folder of its own; the service serves as the
// remote server and, through the listen address setting, as this server's.
class PrinterCommands : public ::testing::Test
{
protected:
    // The computer name is fixed because the tests look for it in the messages, in the generated
    // map file and in the user printers request.
    void SetUp() override
    {
        // The creation cases take driver names by index 0 to 3, so a shorter list would be read
        // past its end. A fatal failure in SetUp keeps the test body from running.
        ASSERT_GE(PpdNickNames().size(), 4u) << "openprinting-ppds gave too few driver names";
        ::setenv("COMPUTERNAME", "QVS-UNDER-TEST", 1);
    }

    // The service with the remote printers, this server's drivers and the
    // options; its address, which the utility also takes as this server's.
    std::string StartService(const TPrinterArray& printers, const std::vector<std::string>& drivers,
                             const std::vector<std::string>& options = {})
    {
        ::mkdir(ServiceDir().c_str(), 0700);
        // The drivers become the elements of a JSON array, joined by commas: A and B give "A","B"
        // with their quotes. With no drivers the text stays empty and the reply carries an empty
        // array.
        std::string list;
        for (const std::string& driver : drivers)
            list += (list.empty() ? "" : ",") + JsonText(driver);
        std::vector<std::string> arguments = {QV_PRINTSERVICE_PATH, "--dir", ServiceDir(), "--printers",
                                              std::string(FormatPrintersList(printers))};
        // The case's options follow the fixed arguments, so a case can add refusals without
        // repeating the folder or the printers.
        arguments.insert(arguments.end(), options.begin(), options.end());
        // An answer of the service would win over a refusal the case asks for.
        bool refused = false;
        // rfind with position 0 tests for a prefix: "enumPrinterDrivers=no drivers" counts as a
        // refusal of the drivers list, "addPrinter=no" does not.
        for (const std::string& option : options)
            refused = refused || option.rfind("enumPrinterDrivers", 0) == 0;
        if (!refused) {
            arguments.push_back("--json");
            arguments.push_back("enumPrinterDrivers={\"result\":true,\"printerDrivers\":[" + list + "]}");
        }
        // The fixture keeps the process, so the service stays up after this function returns and
        // until the test ends or StartService is called again.
        service = std::make_unique<ChildProcess>(arguments);
        // The port is known only from the service's output, so the utility can't be run before
        // this wait. A match has two elements: the whole text and the captured number.
        const std::vector<std::string> port = service->WaitFor(R"(port (\d+))");
        EXPECT_EQ(2u, port.size()) << service->Output();
        // ASSERT macros can't be used in a function that returns a value. A missing port is
        // therefore recorded as a failure above, and port 1 stands in so that nothing is read past
        // the end of the match.
        const std::string number = port.size() > 1 ? port[1] : "1";
        // This setting is what makes the same process serve as this server's own service. A test
        // that wants the two to differ has to overwrite it after StartService, as GenerateFailure
        // does.
        EXPECT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQVDListenAddr(("0.0.0.0:" + number).c_str()));
        return "127.0.0.1:" + number;
    }

    // Both the folder handed to the service with --dir and the place where its state and the
    // logged JSON commands are read back, so the two must stay the same.
    std::string ServiceDir() const { return machine.Dir() + "/service"; }

    // A file of the test as the utility is given it: a Windows path.
    std::string LocalFile(const std::string& name, const std::string& content = "") const
    {
        // The file is written under its host path but returned as a Windows path. Tests that look
        // at the file afterwards build the host path again from machine.Dir().
        const std::string path = machine.Dir() + "/" + name;
        // Without content nothing is created and only the path is returned. The cases with a
        // missing input file and those that expect the utility to write the file rely on this.
        if (!content.empty())
            std::ofstream(path, std::ios::binary) << content;
        return QvWindowsPath(path);
    }

    // The service's printers as "name|driver|port type|remote host|remote
    // printer|bandwidth|description", and the count of its ports.
    std::vector<std::string> ServicePrinters(int& ports) const
    {
        // Each printer is joined with its port by the port's name, so one line of text compares
        // the printer and its port settings together.
        std::vector<std::string> printers;
        ports = 0;
        // If the state can't be parsed, cJSON hands back null and the loops below run over
        // nothing: the list is empty and ports is 0.
        cJSON* state = cJSON_Parse(ReadHost(ServiceDir() + "/state.json").c_str());
        const cJSON* item;
        // Counts the ports on their own, whether or not a printer uses them. This is how a port
        // left behind by a failed creation shows up.
        cJSON_ArrayForEach(item, cJSON_GetObjectItem(state, "ports")) ++ports;
        cJSON_ArrayForEach(item, cJSON_GetObjectItem(state, "printers"))
        {
            // A member that is missing or not a string reads as "", because its valuestring would
            // be null and could not be made into a std::string.
            auto text = [](const cJSON* object, const char* name) {
                const cJSON* member = cJSON_GetObjectItem(object, name);
                return std::string(cJSON_IsString(member) ? member->valuestring : "");
            };
            std::string line = text(item, "name") + "|" + text(item, "driver");
            const cJSON* port;
            cJSON_ArrayForEach(port, cJSON_GetObjectItem(state, "ports"))
            {
                if (text(port, "name") == text(item, "port"))
                    line += "|" + std::to_string(cJSON_GetObjectItem(port, "type")->valueint) + "|" +
                            text(port, "remoteHost") + "|" + text(port, "remotePrinter") + "|" +
                            std::to_string(cJSON_GetObjectItem(port, "maxBandwidth")->valueint) + "|" +
                            text(port, "description");
            }
            printers.push_back(line);
        }
        // The items and ports above point into this tree, so it is freed only after every line has
        // been copied into printers.
        cJSON_Delete(state);
        return printers;
    }

    // The JSON commands the service was sent, in order.
    std::vector<std::string> JsonCommands() const
    {
        std::vector<std::string> commands;
        // The files are numbered without gaps from /json/0001.json, so the first one that is
        // missing or empty marks the end of the list.
        for (int number = 1;; ++number) {
            char name[32];
            std::snprintf(name, sizeof name, "/json/%04d.json", number);
            const std::string text = ReadHost(ServiceDir() + name);
            if (text.empty())
                return commands;
            cJSON* request = cJSON_Parse(text.c_str());
            const cJSON* command = cJSON_GetObjectItem(request, "command");
            // A request without a command text is kept as "?" rather than dropped, so an
            // unexpected request still makes a comparison fail.
            commands.push_back(cJSON_IsString(command) ? command->valuestring : "?");
            cJSON_Delete(request);
        }
    }

    MachineFolder machine;
    // Declared after machine and therefore destroyed before it, so the process object is gone
    // before the folder the service works in.
    std::unique_ptr<ChildProcess> service;
};

// ---------------------------------------------------------------------------
// The handler frame, and the numbers it refuses, before any connection.

struct TFrameCase {
    // The whole command line of the utility, with the command's name first.
    std::vector<std::string> arguments;
    int exitCode;
    // A part of the output that must appear; the rest of the output is not compared.
    std::string says;
};

// Uses the common fixture for its machine folder and computer name but starts no service, so these
// cases must be settled by the arguments alone.
class PrinterCommandFrame : public PrinterCommands, public ::testing::WithParamInterface<TFrameCase> {};

TEST_P(PrinterCommandFrame, ShowsUsageOrRefusesTheArguments)
{
    const UtilRun run = RunUtil(GetParam().arguments);
    EXPECT_EQ(GetParam().exitCode, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(GetParam().says));
    // SvcGetPrinters prints this text when it starts to ask the server, as the listing test below
    // shows. Its absence means the command ended before that step.
    EXPECT_THAT(run.output, Not(HasSubstr("Getting all remote printers")));
}

// A command without arguments or with a help switch shows its usage and exits with 0, while a host
// without the map file's name is an error and exits with 1. The blank in " -1" makes sure the sign
// is found behind leading space. 4294967297 is 2^32 + 1, which would become 1 if it were cut to 32
// bits, so it must be refused as too large.
INSTANTIATE_TEST_SUITE_P(
    Commands, PrinterCommandFrame,
    ::testing::Values(
        TFrameCase{{"SvcGetPrinters"}, 0, "Display all printer's info"},
        TFrameCase{{"SvcGetUserPrinters", "-h"}, 0, "Set a client name (default: %COMPUTERNAME%)"},
        TFrameCase{{"SvcGeneratePrintersMapFile", "-?"}, 0, "<map_file_path>"},
        TFrameCase{{"SvcCreatePrinters", "-help"}, 0,
                   "<printer_name1>[,<printer_name2>,...] or @<file> where <file> contains printers list"},
        TFrameCase{{"SvcGeneratePrintersMapFile", "127.0.0.1:1"}, 1,
                   "QuorvaneUtil SvcGeneratePrintersMapFile [Options] <Host:[Port]> <PrintersMapFileName [Options]"},
        TFrameCase{{"SvcCreatePrinters", "127.0.0.1:1", "-Limit", "-2"}, 1,
                   "Error: Option 'Limit' must not be negative ('-2')\n"},
        TFrameCase{{"SvcCreatePrinters", "127.0.0.1:1", "-bw", " -1"}, 1,
                   "Error: Option 'Bandwidth' must not be negative (' -1')\n"},
        TFrameCase{{"SvcCreatePrinters", "127.0.0.1:1", "-Limit", "4294967297"}, 1,
                   "Error: Option 'Limit' is too large ('4294967297')\n"}));

// ---------------------------------------------------------------------------
// Remote servers that cannot be reached or refuse the list.

struct TRemoteFailureCase {
    std::vector<std::string> serviceOptions;  // none: no service at all
    // "{service}" is its address, "{file}" a file that does not exist.
    std::vector<std::string> arguments;
    // May contain "{service}", which is filled with the address used in the run. Most texts end at
    // the opening bracket because the reason behind it is not compared.
    std::string says;
};

class PrinterCommandRemoteFailure : public PrinterCommands,
                                    public ::testing::WithParamInterface<TRemoteFailureCase> {};

TEST_P(PrinterCommandRemoteFailure, FailsNamingHostAndPort)
{
    const TRemoteFailureCase& c = GetParam();
    const std::string address = c.serviceOptions.empty() ? "127.0.0.1:1" : StartService({}, {}, c.serviceOptions);
    std::vector<std::string> arguments;
    // Placeholders are filled inside each argument separately, so a path with blanks stays one
    // argument.
    for (const std::string& argument : c.arguments)
        arguments.push_back(Replaced(Replaced(argument, "{service}", address), "{file}", LocalFile("map.ini")));
    const UtilRun run = RunUtil(arguments);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(Replaced(c.says, "{service}", address)));
    // ReadHost gives "" for a file that is not there. For SvcGeneratePrintersMapFile this shows
    // that a failed request leaves no content behind.
    EXPECT_EQ("", ReadHost(machine.Dir() + "/map.ini"));
}

// Number 38 is the request for a user's printers and 39 the one for all printers; the map file and
// the creation also depend on 39. The SvcCreatePrinters cases name a map file that does not exist
// and still expect the remote error, so the remote list has to be fetched before the map file is
// opened.
INSTANTIATE_TEST_SUITE_P(
    Requests, PrinterCommandRemoteFailure,
    ::testing::Values(
        TRemoteFailureCase{{}, {"SvcGetPrinters", "{service}", "-v"}, "error while connecting to 127.0.0.1:1 ("},
        TRemoteFailureCase{{}, {"SvcGetUserPrinters", "{service}", "-v"}, "error while connecting to 127.0.0.1:1 ("},
        TRemoteFailureCase{{}, {"SvcGeneratePrintersMapFile", "{service}", "{file}"},
                           "error while connecting to 127.0.0.1:1 ("},
        TRemoteFailureCase{{}, {"SvcCreatePrinters", "{service}", "-PrinterMapFile", "{file}"},
                           "error while connecting to 127.0.0.1:1 ("},
        TRemoteFailureCase{{"--refuse", "39=busy"}, {"SvcGetPrinters", "{service}", "-v"},
                           "error while getting printers on {service} ("},
        TRemoteFailureCase{{"--refuse", "38=unknown user"}, {"SvcGetUserPrinters", "{service}", "-v"},
                           "error while getting printers on {service} (Unable to get user's printers list (unknown "
                           "user))"},
        TRemoteFailureCase{{"--close-on", "39"}, {"SvcGeneratePrintersMapFile", "{service}", "{file}"},
                           "error while getting printers on {service} ("},
        TRemoteFailureCase{{"--refuse", "39=busy"},
                           {"SvcCreatePrinters", "{service}", "-f", "-PrinterMapFile", "{file}"},
                           "error while getting printers on {service} ("}));

// ---------------------------------------------------------------------------
// The lists.

TEST_F(PrinterCommands, GetPrintersListsEveryPrinterWithItsDetails)
{
    // Two printers are enough to check the numbering from 01, the count line and the mark "(*)",
    // which belongs to the default printer.
    const std::string driver = PpdNickNames()[0];
    TPrinterArray printers;
    printers.Add(Printer("Front Desk", driver, true));
    printers.Add(Printer("Back Office", PpdNickNames()[1]));
    const std::string address = StartService(printers, {});
    // With -api the details of each printer are listed as well.
    UtilRun run = RunUtil({"SvcGetPrinters", address, "-api"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Getting all remote printers on '" + address + "'..."));
    EXPECT_THAT(run.output, HasSubstr(" Printer name[01] : Front Desk (*)\n"));
    EXPECT_THAT(run.output, HasSubstr("    Driver       : " + driver + "\n"));
    EXPECT_THAT(run.output, HasSubstr("    Default      : Yes\n"));
    EXPECT_THAT(run.output, HasSubstr(" Printer name[02] : Back Office\n"));
    EXPECT_THAT(run.output, HasSubstr("2 printers\n"));

    // The same service is asked again without -api: the names must still be listed, but the detail
    // lines must be gone.
    run = RunUtil({"SvcGetPrinters", address});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(" Printer name[02] : Back Office\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("    Driver       :")));
}

struct TUserPrintersCase {
    std::vector<std::string> options;
    // The exact text of the request as the service logs it, with its fields separated by "|".
    std::string request;
    std::string says;
    // One continuous piece of the output, so it also fixes the order of the lines and that nothing
    // stands between them.
    std::string listing;
};

class UserPrintersRequest : public PrinterCommands, public ::testing::WithParamInterface<TUserPrintersCase> {};

TEST_P(UserPrintersRequest, AsksForTheUserAndListsTheReply)
{
    // The service answers with one printer record whose fields are separated by "!". The empty
    // fields matter: the detailed listing must show the location and the comment as blank and
    // still find the driver "drv" and the port "QVS1_1" in their places.
    const std::string address =
        StartService({}, {}, {"--user-printers", "QV-One (from WS)!!!drv!0!!0!0!0!QVS1_1!0!"});
    std::vector<std::string> arguments = {"SvcGetUserPrinters", address};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const UtilRun run = RunUtil(arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(Replaced(GetParam().says, "{service}", address)));
    EXPECT_THAT(run.output, HasSubstr(GetParam().listing));
    // The reply alone would not show what was asked, so the request is taken from the service's
    // log. The capture is the text of request 38 up to the end of its line.
    const std::vector<std::string> request = service->WaitFor(R"(request \d+ 38 \d+ \d+ ([^\n]*)\n)", 10);
    // Has to be fatal, since the next line reads the second element.
    ASSERT_EQ(2u, request.size()) << service->Output();
    EXPECT_EQ(GetParam().request, request[1]);
}

// The second field of the request is 1 for the printers of QuorvaneS only and 0 with -ap. Without
// -ip the address field stays empty, as in "ann|0||D|2|QVS-UNDER-TEST", and without -cn the client
// name is the COMPUTERNAME set in SetUp. The two cases also use the short and the long spelling of
// the user and domain options.
INSTANTIATE_TEST_SUITE_P(
    Options, UserPrintersRequest,
    ::testing::Values(
        TUserPrintersCase{{"-u", "bob", "-d", "CORP", "-ip", "10.1.2.3", "-cn", "WS7"}, "bob|1|10.1.2.3|CORP|2|WS7",
                          "Getting printers (QuorvaneS only) on '{service}' for 'CORP\\bob'...",
                          " Printer name[01] : QV-One (from WS)\n1 printers\n"},
        TUserPrintersCase{{"-UserName", "ann", "-UserDomain", "D", "-ap", "-api"}, "ann|0||D|2|QVS-UNDER-TEST",
                          "Getting printers (all printers) on '{service}' for 'D\\ann'...",
                          " Printer name[01] : QV-One (from WS)\n    Location     : \n    Comment      : \n"
                          "    Port name    : QVS1_1\n    Driver       : drv\n"}));

// ---------------------------------------------------------------------------
// The generated map file.

TEST_F(PrinterCommands, GeneratedMapFileProposesEveryRemotePrinter)
{
    const std::vector<std::string>& names = PpdNickNames();
    TPrinterArray printers;
    std::vector<std::string> drivers;
    // Every driver name of the list is used once as a driver and once inside a printer's name, so
    // the file has to carry whatever characters real names contain.
    for (size_t i = 0; i < names.size(); ++i) {
        printers.Add(Printer("Site " + std::to_string(i) + " " + names[i], names[i]));
        // The drivers at 0, 3, 6 and so on are not installed on this server, so the file must
        // propose both kinds of line. With at least four names, drivers[0] is names[1] and
        // drivers[1] is names[2], which the checks below rely on.
        if (i % 3 != 0)
            drivers.push_back(names[i]);
    }
    const std::string address = StartService(printers, drivers);
    const std::string map = LocalFile("generated.ini");
    const UtilRun run = RunUtil({"SvcGeneratePrintersMapFile", address, map});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Generating printers map file '" + map + "'..."));
    EXPECT_THAT(run.output, HasSubstr("Printers file '" + map + "' generated."));

    // Read as it was written, so the checks include the CR LF line ends.
    const std::string text = ReadHost(machine.Dir() + "/generated.ini");
    EXPECT_THAT(text, ::testing::StartsWith("; Printers map file generated by QuorvaneUtil ["));
    EXPECT_THAT(text, HasSubstr("\r\n; Below is the list of printer drivers already installed on QVS "
                                "[QVS-UNDER-TEST]\r\n"));
    // The installed drivers are listed as comment lines, in the order in which the service
    // returned them.
    EXPECT_THAT(text, HasSubstr("\r\n; " + drivers[0] + "\r\n; " + drivers[1] + "\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\n[DriverMap]\r\n"));
    // The driver of Site 0 is not installed here, so the line proposes {DEFAULT} as the local
    // driver.
    EXPECT_THAT(text, HasSubstr("\r\nPrinter=Site 0 " + names[0] + " | " + names[0] + " | Site 0 " + names[0] +
                                " | {DEFAULT}\r\n"));
    // The driver of Site 1 is installed, so the line proposes that same driver by name.
    EXPECT_THAT(text, HasSubstr("\r\nPrinter=Site 1 " + names[1] + " | " + names[1] + " | Site 1 " + names[1] +
                                " | " + names[1] + "\r\n"));

    // The file is read back with the reader for printers map files. This shows that each remote
    // name and driver comes through unchanged, which the text checks above do for the first two
    // only.
    CPrintersMap read;
    CString error;
    ASSERT_TRUE(read.ReadDriverMapFile(map.c_str(), error)) << error;
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(printers.GetSize(), read.GetPrinterMaps().GetSize());
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        EXPECT_EQ(printers[i].PrinterName, read.GetPrinterMaps()[i].m_remotePrinter);
        EXPECT_EQ(printers[i].DriverName, read.GetPrinterMaps()[i].m_remoteDriver);
    }
}

struct TGenerateFailureCase {
    std::vector<std::string> serviceOptions;
    // Whether the remote server has a printer at all.
    bool printers;
    std::string file;  // under the machine folder
    // Whether this server's own service is out of reach while the remote one still answers.
    bool unreachableLocal;
    int exitCode;
    std::string says;
};

class GenerateFailure : public PrinterCommands, public ::testing::WithParamInterface<TGenerateFailureCase> {};

TEST_P(GenerateFailure, WritesNoFile)
{
    const TGenerateFailureCase& c = GetParam();
    TPrinterArray printers;
    if (c.printers)
        printers.Add(Printer("Front Desk", PpdNickNames()[0]));
    const std::string address = StartService(printers, {PpdNickNames()[0]}, c.serviceOptions);
    // StartService has just pointed the listen address at the running service, so the change must
    // come after it. The remote address stays valid and only the connection to this server's
    // service fails.
    if (c.unreachableLocal) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQVDListenAddr("0.0.0.0:1"));
    }
    const std::string file = LocalFile(c.file);
    const UtilRun run = RunUtil({"SvcGeneratePrintersMapFile", address, file});
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(Replaced(Replaced(c.says, "{service}", address), "{file}", file)));
    // Asks for the file's existence rather than its content, so an empty file left behind would
    // fail the test too.
    struct stat status;
    EXPECT_NE(0, ::stat((machine.Dir() + "/" + c.file).c_str(), &status));
}

// A remote server without printers is not an error: the exit code is 0, yet no file is written.
// The last case names a folder that does not exist, so both servers answer and only the creation
// of the file fails.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, GenerateFailure,
    ::testing::Values(
        TGenerateFailureCase{{}, false, "map.ini", false, 0, "No any printer found on '{service}'"},
        TGenerateFailureCase{{"--refuse-json", "enumPrinterDrivers=no drivers"}, true, "map.ini", false, 1,
                             "Unable to get local printer drivers ("},
        TGenerateFailureCase{{}, true, "map.ini", true, 1, "Unable to connect to 'localhost' ("},
        TGenerateFailureCase{{}, true, "missing/map.ini", false, 1, "Unable to create file '{file}' ("}));

// ---------------------------------------------------------------------------
// The creation of the remote printers on this server.

// Four remote printers; this server has the drivers of the first three and
// a generic one. In texts "{0}".."{3}" are their drivers, "{service}" the
// service's address and "{file}" the case's file.
struct TCreateCase {
    // Becomes the test's name, so it may hold only letters and digits and must differ from the
    // other cases.
    std::string name;
    std::vector<std::string> options;
    // The keys given to the utility as input, one for each question it asks.
    std::string typed;
    std::vector<std::string> serviceOptions;
    std::string file;  // the content of "{file}"
    // The complete list of printers the service must hold afterwards, in order and in the form of
    // ServicePrinters.
    std::vector<std::string> printers;
    // The number of ports left in the service; a negative value means one for each expected
    // printer.
    int ports;
    std::vector<std::string> says;
    // Texts that must not appear, filled like those in says.
    std::vector<std::string> never;
};

class CreatePrinters : public PrinterCommands, public ::testing::WithParamInterface<TCreateCase>
{
protected:
    std::string Filled(std::string text, const std::string& address, const std::string& file) const
    {
        // Only the exact texts "{0}" to "{3}" are filled, so "{DEFAULT}" and "{MAPPING}" in a map
        // file reach the utility unchanged.
        for (int i = 0; i < 4; ++i)
            text = Replaced(text, "{" + std::to_string(i) + "}", PpdNickNames()[(size_t)i]);
        return Replaced(Replaced(text, "{service}", address), "{file}", file);
    }
};

TEST_P(CreatePrinters, CreatesWhatWasChosenAndLeavesNoStrayPort)
{
    const TCreateCase& c = GetParam();
    const std::vector<std::string>& names = PpdNickNames();
    // The order matters: the cases count on "1 of 4" being Office A and "4 of 4" being Hall D.
    TPrinterArray remote;
    remote.Add(Printer("Office A", names[0]));
    remote.Add(Printer("Office B", names[1]));
    remote.Add(Printer("Hall C", names[2]));
    remote.Add(Printer("Hall D", names[3]));
    // The driver of Hall D is left out, so that printer can be created only when a map file leads
    // it to "Generic PS".
    const std::string address = StartService(remote, {names[0], names[1], names[2], "Generic PS"}, c.serviceOptions);
    // Only the path is needed at this point, because Filled takes it as an argument before the
    // file's content can be written.
    const std::string file = LocalFile("list.txt");
    if (!c.file.empty())
        std::ofstream(machine.Dir() + "/list.txt", std::ios::binary) << Filled(c.file, address, file);

    std::vector<std::string> arguments = {"SvcCreatePrinters", address};
    for (const std::string& option : c.options)
        arguments.push_back(Filled(option, address, file));
    const UtilRun run = RunUtil(arguments, c.typed);
    // The exit code is 0 even where the service refuses a port or a printer; such failures show
    // only in the output and in the service's state.
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Creating remote printers from '" + address + "' on 'QVS-UNDER-TEST'..."));
    for (const std::string& line : c.says)
        EXPECT_THAT(run.output, HasSubstr(Filled(line, address, file)));
    for (const std::string& line : c.never)
        EXPECT_THAT(run.output, Not(HasSubstr(Filled(line, address, file))));

    std::vector<std::string> expected;
    for (const std::string& printer : c.printers)
        expected.push_back(Filled(printer, address, file));
    int ports = 0;
    // This call also sets ports, so it must run before the next check.
    EXPECT_EQ(expected, ServicePrinters(ports)) << run.output;
    // With -1 and three expected printers there must be three ports. The case whose port can't be
    // removed expects no printer but 1 port.
    EXPECT_EQ(c.ports < 0 ? (int)expected.size() : c.ports, ports);
}

// The state of a printer created without -bw and without a map file: it keeps its remote name and
// driver, its port leads to the remote printer, and the bandwidth is 0.
const char kOfficeA[] = "Office A|{0}|4|{service}|Office A|0|Associated to printer Office A@{service}";
const char kOfficeB[] = "Office B|{1}|4|{service}|Office B|0|Associated to printer Office B@{service}";
const char kHallC[] = "Hall C|{2}|4|{service}|Hall C|0|Associated to printer Hall C@{service}";
// Asked for each printer unless -f is given. -dry alone does not suppress it.
const char kQuestion[] = "  Do you want to create this printer locally (y/N/q) ?";

// Limit 2 covers positions 1 and 2, so naming the printers at 3 and 4 creates nothing. The blank
// in "office b, Hall C" belongs to the second name, which then matches no printer. With the keys
// "yn" Office A is created, Office B is skipped, and Hall C is offered but not created because the
// input has ended. In the map file case {DEFAULT} takes the default driver and {MAPPING} the
// DriverMap line, and both lead to "Generic PS".
INSTANTIATE_TEST_SUITE_P(
    Walks, CreatePrinters,
    ::testing::Values(
        TCreateCase{"ForceCreatesEveryMappedPrinter",
                    {"-f"},
                    "",
                    {},
                    "",
                    {kOfficeA, kOfficeB, kHallC},
                    -1,
                    {"Create printer 'Office A' [driver:{0}] (1 of 4)",
                     "  Trying to create printer 'Office A' with driver '{0}'...", "  Creating port...",
                     "  Creating printer 'Office A' with driver '{0}' [port:'QuorvanePort01:'] locally...",
                     "  Printer 'Office A' has been created successfully",
                     "Unable to create printer 'Hall D' (No any local drivers match '{3}' for 'Hall D' and no "
                     "default driver defined)"},
                    {kQuestion}},
        TCreateCase{"LimitAboveTheListStopsAtItsEnd",
                    {"-Force", "-bw", "256", "-Limit", "9"},
                    "",
                    {},
                    "",
                    {"Office A|{0}|4|{service}|Office A|256|Associated to printer Office A@{service}",
                     "Office B|{1}|4|{service}|Office B|256|Associated to printer Office B@{service}",
                     "Hall C|{2}|4|{service}|Hall C|256|Associated to printer Hall C@{service}"},
                    -1,
                    {"Create printer 'Hall C' [driver:{2}] (3 of 4)"},
                    {"of 9)"}},
        TCreateCase{"LimitCountsPositionsNotPrinters",
                    {"-f", "-Limit", "2", "-Printers", "hall c,Hall D"},
                    "",
                    {},
                    "",
                    {},
                    -1,
                    {},
                    {"Create printer", "Unable to create printer"}},
        TCreateCase{"ExplicitNamesAnyCaseBlankKept",
                    {"-f", "-Printers", "office b, Hall C"},
                    "",
                    {},
                    "",
                    {kOfficeB},
                    -1,
                    {"Create printer 'Office B' [driver:{1}] (2 of 4)"},
                    {"Create printer 'Hall C'"}},
        TCreateCase{"ListFileSkipsCommentsAndEmptyLines",
                    {"-f", "-Printers", "@{file}"},
                    "",
                    {},
                    "; chosen by the site\r\n# not these\r\n\r\nOffice A\r\nhall c\n#Office B\n",
                    {kOfficeA, kHallC},
                    -1,
                    {},
                    {"Create printer 'Office B'"}},
        TCreateCase{"ListFileNamingNoPrinterCreatesNone",
                    {"-f", "-Printers", "@{file}"},
                    "",
                    {},
                    "; nothing yet\r\n",
                    {},
                    -1,
                    {},
                    {"Create printer"}},
        TCreateCase{"DryRunWithForceSendsNoCreation",
                    {"-f", "-dry"},
                    "",
                    {},
                    "",
                    {},
                    -1,
                    {"  Printer 'Office A' with driver '{0}' should be created.",
                     "  Printer 'Hall C' with driver '{2}' should be created."},
                    {"Trying to create", kQuestion}},
        TCreateCase{"KeysChooseEachPrinter",
                    {},
                    "yn",
                    {},
                    "",
                    {kOfficeA},
                    -1,
                    {kQuestion, "Create printer 'Hall C' [driver:{2}] (3 of 4)"},
                    {"Trying to create printer 'Office B'"}},
        TCreateCase{"QuitKeyStopsTheWalk",
                    {"-v"},
                    "Yq",
                    {},
                    "",
                    {kOfficeA},
                    -1,
                    {"Create printer 'Office B' [driver:{1}] (2 of 4)"},
                    {"Create printer 'Hall C'"}},
        TCreateCase{"DryRunStillAsks",
                    {"-DryRun"},
                    "yX",
                    {},
                    "",
                    {},
                    -1,
                    {kQuestion, "  Printer 'Office A' with driver '{0}' should be created."},
                    {"Create printer 'Hall C'", "  Printer 'Office B' with driver '{1}' should be created."}},
        TCreateCase{"MapFileRenamesAndMapsDrivers",
                    {"-f", "-PrinterMapFile", "{file}", "-Printers", "Office A,Hall D"},
                    "",
                    {},
                    "[DriverMap]\r\nDefaultPrinterDriver=Generic PS\r\nDriverMap= {3} | Generic PS \r\n"
                    "[Printers]\r\nPrinter=Office A | {0} | Front Desk | {DEFAULT}\r\n"
                    "Printer=Hall D | {3} | Hall D (local) | {MAPPING}\r\n",
                    {"Front Desk|Generic PS|4|{service}|Office A|0|Associated to printer Office A@{service}",
                     "Hall D (local)|Generic PS|4|{service}|Hall D|0|Associated to printer Hall D@{service}"},
                    -1,
                    {"Create printer 'Hall D (local)' [driver:Generic PS] (4 of 4)"},
                    {}},
        TCreateCase{"DumpShowsWhatTheWalkUses",
                    {"-f", "-dry", "-dp", "-Printers", "Office A"},
                    "",
                    {},
                    "",
                    {},
                    -1,
                    {"Default printer driver: \n", "Explicit printers to be created:\n  - Office A\n",
                     "Local printers are:\n", "Remote printers are:\n  - Office A [driver:{0}]\n"},
                    {}},
        TCreateCase{"RefusedPrinterDeletesItsPort",
                    {"-f"},
                    "",
                    {"--refuse-json", "addPrinter=Printer already exists"},
                    "",
                    {},
                    0,
                    {"  Unable to add printer 'Office A' (", "  Removing port 'QuorvanePort01:'...",
                     "  Unable to add printer 'Hall C' ("},
                    {"Unable to remove port"}},
        TCreateCase{"RefusedConfigurationDeletesItsPort",
                    {"-f"},
                    "",
                    {"--refuse-json", "setPortConfig=read-only"},
                    "",
                    {},
                    0,
                    {"  Unable to set configuration for port 'QuorvanePort01:' (",
                     "  Removing port 'QuorvanePort01:'...", "Create printer 'Hall C'"},
                    {"Creating printer 'Office A'"}},
        TCreateCase{"PortThatCannotBeRemovedIsSaid",
                    {"-f", "-Printers", "Office B"},
                    "",
                    {"--refuse-json", "addPrinter=no", "--refuse-json", "deletePort=in use"},
                    "",
                    {},
                    1,
                    {"  Unable to remove port 'QuorvanePort01:' ("},
                    {}},
        TCreateCase{"RefusedPortIsSaid",
                    {"-f", "-Printers", "Office B"},
                    "",
                    {"--refuse-json", "addPort=no more ports"},
                    "",
                    {},
                    0,
                    {"  Unable to add port ("},
                    {}}),
    [](const auto& info) { return info.param.name; });

// The walk cases show only that a dry run leaves no printer and no port. This test looks at the
// commands themselves, so a port that was added and then removed again would also be noticed.
TEST_F(PrinterCommands, DryRunWithForceSendsTheLocalServiceNoChange)
{
    TPrinterArray remote;
    remote.Add(Printer("Office A", PpdNickNames()[0]));
    const std::string address = StartService(remote, {PpdNickNames()[0]});
    const UtilRun run = RunUtil({"SvcCreatePrinters", address, "-f", "-dry"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    // The whole sequence is compared: reading the drivers is the one command a dry run may send to
    // this server's service.
    EXPECT_EQ(std::vector<std::string>{"enumPrinterDrivers"}, JsonCommands());
}

struct TCreateFailureCase {
    std::vector<std::string> serviceOptions;
    // Whether the remote server has Office A; without it the run ends with exit code 0.
    bool printers;
    std::vector<std::string> options;  // "{file}" a local file, "{missing}" none
    std::string file;
    int exitCode;
    std::string says;
};

class CreateFailure : public PrinterCommands, public ::testing::WithParamInterface<TCreateFailureCase> {};

TEST_P(CreateFailure, EndsBeforeAnyPrinter)
{
    const TCreateFailureCase& c = GetParam();
    TPrinterArray remote;
    if (c.printers)
        remote.Add(Printer("Office A", PpdNickNames()[0]));
    const std::string address = StartService(remote, {PpdNickNames()[0]}, c.serviceOptions);
    // given.txt is created only when the case has content for it. missing.txt on the next line is
    // only named, so opening it must fail.
    const std::string file = LocalFile("given.txt", c.file);
    const std::string missing = LocalFile("missing.txt");
    // -f is always given, so a run that went further than expected would create printers at once
    // instead of waiting for a key.
    std::vector<std::string> arguments = {"SvcCreatePrinters", address, "-f"};
    for (const std::string& option : c.options)
        arguments.push_back(Replaced(Replaced(option, "{file}", file), "{missing}", missing));
    const UtilRun run = RunUtil(arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(Replaced(Replaced(Replaced(c.says, "{file}", file), "{missing}", missing),
                                           "{service}", address)));
    // Each step of the walk begins with this text, so its absence shows that the walk did not
    // start.
    EXPECT_THAT(run.output, Not(HasSubstr("Create printer")));
}

// The malformed line has two parts, whereas a printer's line in the generated file has four:
// remote name, remote driver, local name and local driver. One bad line ends the command with exit
// code 1 instead of being skipped.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CreateFailure,
    ::testing::Values(
        TCreateFailureCase{{}, true, {"-Printers", "@{missing}"}, "", 1, "Unable to open file '{missing}' ("},
        TCreateFailureCase{{},
                           true,
                           {"-PrinterMapFile", "{file}"},
                           "[Printers]\r\nPrinter=Office A | x\r\n",
                           1,
                           "Bad format on line 'Printer=Office A | x' in section 'Printers'"},
        TCreateFailureCase{{"--refuse-json", "enumPrinterDrivers=gone"}, true, {}, "", 1,
                           "Unable to get local printer drivers ("},
        TCreateFailureCase{{}, false, {}, "", 0, "No any printer found on '{service}'"}));

} // namespace
