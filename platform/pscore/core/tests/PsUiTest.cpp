// The core as a driver's user-interface module with a recording plug-in:
// the standard pages' items from a real description, the DEVMODE services
// of DocumentPropertiesW, the defaults kept without the PIN, the printer's,
// the driver's and the DCs' events handed to the plug-in, and the logical
// pages of a booklet or reverse job announced to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PsJobSupport.h"
#include "platform/compstui/CompStui.h"
#include "platform/spooler/WinDdiUi.h"

namespace {

// The secret the core drops from defaults is the package part's PIN.
static_assert(QV_OEMDM_SECRET_SIGNATURE == kPlugInSignature && QV_OEMDM_SECRET_OFFSET == offsetof(PlugInDevMode, pin)
              && QV_OEMDM_SECRET_SIZE == sizeof(PlugInDevMode::pin));

const char kLogName[] = "/uiplugin.log";
// The value of IDOK, which DocumentPropertiesW also answers when it shows no dialog.
const LONG kIdOk = 1;
// The length of the full DEVMODE: the public part, the core's private part and the plug-in's
// behind it. The "size" case below expects DocumentPropertiesW to answer exactly this number, so a
// change in the length of a part has to be followed here.
const size_t kWhole = sizeof(DEVMODEW) + sizeof(TCorePrivate) + 7672;

// Takes a host path, unlike HostFile. A missing file reads as empty text, so a log that was never
// written looks the same as one without calls.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the log that start with the prefix.
std::string Lines(const std::string& log, const std::string& prefix)
{
    // Each kept line gets a newline back, even where the log's last line has none, so expected
    // texts end in one. Comparing the whole result also catches calls that are extra or out of
    // order. The indented item lines of a sheet don't match a call's name.
    std::string kept;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            kept += line + "\n";
    return kept;
}

// Ties each test to a plug-in log in the machine directory and clears the switches that steer the
// plug-in. The log is reached through the environment, so the fixture must set it before the test
// makes its printer, whose setup already writes to it.
class PsUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = QvMachineDir() + kLogName;
        ::setenv("QV_TEST_UI_PLUGIN_LOG", m_log.c_str(), 1);
    }
    // Runs after a failed ASSERT too, so a switch set by one test can't change the plug-in's
    // behaviour in the next one of the same process.
    void TearDown() override
    {
        ::unsetenv("QV_TEST_UI_PLUGIN_LOG");
        ::unsetenv("QV_TEST_UI_EVENTS");
        ::unsetenv("QV_TEST_UI_COVER");
        ::unsetenv("QV_TEST_UI_PAGE");
        ::unsetenv("QV_TEST_UI_UPDATE");
    }

    // Names the core as the driver's configuration file as well, which makes it the user-interface
    // module, and adds the settings file of the recording plug-in. TestPrinter takes the result,
    // so a test can pick another description through the argument.
    static TTestPrinter Shape(const char* ppd = "QVUI.PPD")
    {
        TTestPrinter shape;
        shape.ppd = ppd;
        shape.configFile = "pscore.dll";
        shape.uiIni = "QVRECUI.INI";
        return shape;
    }

    std::string Log() const { return ReadText(m_log); }
    // Called once the setup is done, so that a comparison with the whole log sees the calls of the
    // step under test and not those of making the printer.
    void ClearLog() const { std::ofstream(m_log, std::ios::trunc); }

    std::string m_log;
};

// ---------------------------------------------------------------- sheets

// What compstui would be to the core's sheet function: it keeps the group
// of items the core adds and starts the function the core adds.
struct TSheetRecorder {
    // The group is a flat copy: its item array, callback and user data still belong to the core.
    // They can be used between the init and destroy calls of the sheet function, not after.
    WORD items = 0;
    COMPROPSHEETUI group = {};
    PFNPROPSHEETUI child = nullptr;
    LPARAM childInit = 0;
};
// The sheet callback's arguments carry nothing of the test's, so the recorder is reached through
// this pointer. It must be set before the sheet function is called, and one sheet can be recorded
// at a time.
TSheetRecorder* g_recorder = nullptr;

LONG_PTR CALLBACK RecordSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    // Keeps the group for the test to look at. The nonzero answer stands for the handle of the
    // added page, which the core takes as success.
    if (function == CPSFUNC_ADD_PCOMPROPSHEETUIW) {
        g_recorder->group = *reinterpret_cast<const COMPROPSHEETUI*>(lParam1);
        g_recorder->items = g_recorder->group.cOptItem;
        return 1;
    }
    if (function == CPSFUNC_ADD_PFNPROPSHEETUIW) {
        g_recorder->child = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
        g_recorder->childInit = lParam2;
        // The child gets this same function as its way to add pages, and its init call runs inside
        // the core's own. What the child adds therefore arrives here before the outer call has
        // returned, and a group from it would replace the recorded one.
        PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                                 nullptr, &RecordSheet, lParam2, 0, 0};
        return g_recorder->child(&info, lParam2);
    }
    // A request the recorder doesn't know is answered with 0, which means failure to the one
    // asking.
    return 0;
}

// One run of a sheet function: device picks the export to call, items is the log expected after
// the common opening lines, and count is the number of items on the core's own page.
struct TSheetCase {
    const char* label;
    bool device;
    const char* items;  // what the plug-in is shown
    WORD count;
};

// gtest finds this by the argument's type and uses it to print the parameter. Without it, a
// failure would show the struct's raw bytes.
void PrintTo(const TSheetCase& c, std::ostream* out)
{
    *out << c.label;
}

class PsUiSheet : public PsUi, public ::testing::WithParamInterface<TSheetCase> {};

TEST_P(PsUiSheet, ShowsTheDescriptionsFeaturesAndTheCoresItemsToThePlugIn)
{
    const TSheetCase& c = GetParam();
    TestPrinter printer(Shape());
    // The module is loaded by hand so that its exports can be called as the system would call
    // them, without a dialog.
    HMODULE core = LoadLibraryA((DriverDirectory() + "\\pscore.dll").c_str());
    ASSERT_NE(nullptr, core);
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    auto sheets = reinterpret_cast<PFNPROPSHEETUI>(reinterpret_cast<void*>(
        GetProcAddress(core, c.device ? "DrvDevicePropertySheets" : "DrvDocumentPropertySheets")));
    ASSERT_NE(nullptr, sheets);
    ClearLog();
    std::vector<BYTE> output(kWhole);
    std::u16string name = u"PS Printer";
    // No input DEVMODE is given, so the sheet starts from the defaults, and the accepted settings
    // go to the output buffer. The name is a mutable string because the structure takes an LPWSTR.
    DOCUMENTPROPERTYHEADER document = {sizeof(document), 0, printer.handle, reinterpret_cast<LPWSTR>(name.data()),
                                       nullptr, reinterpret_cast<PDEVMODEW>(output.data()), DWORD(output.size()),
                                       DM_IN_PROMPT | DM_OUT_BUFFER};
    DEVICEPROPERTYHEADER device = {sizeof(device), 0, printer.handle, reinterpret_cast<LPWSTR>(name.data())};
    TSheetRecorder recorder;
    g_recorder = &recorder;
    // The same structure goes into the init, result and destroy calls with just the reason
    // changed. Whatever the sheet function stores in it at init is then still there for the later
    // calls.
    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             nullptr, &RecordSheet,
                             c.device ? reinterpret_cast<LPARAM>(&device) : reinterpret_cast<LPARAM>(&document), 0, 0};
    EXPECT_EQ(1, sheets(&info, 0));
    EXPECT_EQ(c.count, recorder.items) << "the core's page holds its items";
    // Reports the sheet as accepted; this has to come before the destroy call for the settings to
    // reach the output buffer.
    SETRESULT_INFO result = {sizeof(result), 0, nullptr, CPSUI_OK};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(1, sheets(&info, reinterpret_cast<LPARAM>(&result)));
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(1, sheets(&info, 0));
    g_recorder = nullptr;
    // Comes after the destroy call, since the sheet's callback and items belong to the module.
    FreeLibrary(core);

    EXPECT_EQ(std::string("PublishDriverInterface 1\nDevMode 1\nDevMode 2\n") + c.items, Log());
    if (!c.device) {
        const auto* dm = reinterpret_cast<const DEVMODEW*>(output.data());
        // The buffer was zeroed, so a right size here shows that the core wrote to it.
        EXPECT_EQ(sizeof(DEVMODEW), dm->dmSize) << "an accepted sheet gives its DEVMODE";
        EXPECT_EQ(kWhole - sizeof(DEVMODEW), dm->dmDriverExtra);
    }
}

// The number of items matches the item lines of the log: four for the document sheet, with two
// features of the description and two items of the core's own, and two for the device sheet, both
// of them installable options. The first CommonUIProp call asks for the sizes and the second shows
// the items.
INSTANTIATE_TEST_SUITE_P(
    Sheets, PsUiSheet,
    ::testing::Values(
        TSheetCase{"document", false,
                   "CommonUIProp 1 sizing\n"
                   "CommonUIProp 1 Quorvane Sheet Printer OutputOrder=Normal flags=0\n"
                   "  0 PageSize \"Page Size\" sel=0 of 2 A4 Letter\n"
                   "  0 OutputOrder \"Output Order\" sel=0 of 2 Front to Back Back to Front\n"
                   "  16 %PagePerSheet \"Pages per sheet\" sel=0 of 7 #100 #101 #102 #103 #104 #105 #106\n"
                   "  17 %PageOrder \"Page order\" sel=0 of 2 Front to back Back to front\n"
                   "DocumentPropertySheets 0\n",
                   4},
        TSheetCase{"device", true,
                   "CommonUIProp 2 sizing\n"
                   "CommonUIProp 2 Quorvane Sheet Printer OutputOrder=Normal flags=0\n"
                   "  0 HasManualDuplex \"Manual Duplex\" sel=0 of 2 Installed Not Installed\n"
                   "  0 FaxCard \"Fax Card\" sel=1 of 2 Installed Not Installed\n"
                   "DevicePropertySheets 0\n",
                   2}),
    [](const auto& info) { return std::string(info.param.label); });

// A loaded profile's choices reach the core through DrvUpdateUISetting: the
// core's items change the settings and show again, a choice beyond an item's
// options and an item that is not the core's are refused.
TEST_F(PsUi, ThePlugInsReportedItemsChangeTheSettingsAndTheCoresPage)
{
    ::setenv("QV_TEST_UI_UPDATE", "1", 1);
    // The switch is set before the printer is made, so the plug-in finds it whenever it first
    // looks.
    TestPrinter printer(Shape());
    HMODULE core = LoadLibraryA((DriverDirectory() + "\\pscore.dll").c_str());
    ASSERT_NE(nullptr, core);
    auto sheets = reinterpret_cast<PFNPROPSHEETUI>(
        reinterpret_cast<void*>(GetProcAddress(core, "DrvDocumentPropertySheets")));
    ASSERT_NE(nullptr, sheets);
    ClearLog();
    std::vector<BYTE> output(kWhole);
    std::u16string name = u"PS Printer";
    DOCUMENTPROPERTYHEADER document = {sizeof(document), 0, printer.handle, reinterpret_cast<LPWSTR>(name.data()),
                                       nullptr, reinterpret_cast<PDEVMODEW>(output.data()), DWORD(output.size()),
                                       DM_IN_PROMPT | DM_OUT_BUFFER};
    TSheetRecorder recorder;
    g_recorder = &recorder;
    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             nullptr, &RecordSheet, reinterpret_cast<LPARAM>(&document), 0, 0};
    ASSERT_EQ(1, sheets(&info, 0));
    // The callback is called directly below, so a missing one must end the test here.
    ASSERT_NE(nullptr, recorder.group.pfnCallBack);
    // The core's page, shown again, is told to show its changed items once.
    CPSUICBPARAM shown = {sizeof(shown), CPSUICB_REASON_SETACTIVE, nullptr, recorder.group.pOptItem,
                          recorder.group.cOptItem, 0, nullptr, {0}, recorder.group.UserData, 0};
    EXPECT_EQ(CPSUICB_ACTION_OPTIF_CHANGED, recorder.group.pfnCallBack(&shown));
    EXPECT_EQ(CPSUICB_ACTION_NONE, recorder.group.pfnCallBack(&shown));
    SETRESULT_INFO result = {sizeof(result), 0, nullptr, CPSUI_OK};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(1, sheets(&info, reinterpret_cast<LPARAM>(&result)));
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(1, sheets(&info, 0));
    g_recorder = nullptr;
    FreeLibrary(core);

    // A 1 is an accepted report and a 0 a refused one. The two accepted items are also marked as
    // changed, while the choice out of range and the foreign item leave no mark.
    EXPECT_EQ("Update %PagePerSheet=1+changed OutputOrder=1+changed %PageOrder=0 own=0\n", Lines(Log(), "Update"));
    // The core's part begins right behind the public DEVMODEW, the layout that JobDevMode and the
    // PIN helpers use too.
    const auto* corePart = reinterpret_cast<const TCorePrivate*>(output.data() + sizeof(DEVMODEW));
    EXPECT_EQ(4U, corePart->pagesPerSheet) << "the third choice of pages per sheet";
    // Several pages on a sheet is not a booklet, so the update must leave that setting off.
    EXPECT_EQ(0U, corePart->booklet);
}

// ---------------------------------------------------------------- DEVMODE

// The PIN of the package's part, as a job's DEVMODE carries it.
void SetPin(std::vector<BYTE>& devMode, const char* pin)
{
    // Copies the full size of the secret whatever the text's length, so the literal passed in must
    // be at least that long, zeros included.
    std::memcpy(devMode.data() + sizeof(DEVMODEW) + sizeof(TCorePrivate) + QV_OEMDM_SECRET_OFFSET, pin,
                QV_OEMDM_SECRET_SIZE);
}

// Shows the secret's bytes with zeros as dots, since a zero would be lost in a failure message. A
// PIN of UTF-16 digits then reads as digits with dots between them, and a wiped one as dots alone.
std::string PinOf(const BYTE* devMode)
{
    std::string pin(reinterpret_cast<const char*>(devMode) + sizeof(DEVMODEW) + sizeof(TCorePrivate) +
                        QV_OEMDM_SECRET_OFFSET,
                    QV_OEMDM_SECRET_SIZE);
    for (char& c : pin)
        if (c == '\0')
            c = '.';
    return pin;
}

// The first GetPrinterW call is expected to fail and just gives the size. The DEVMODE lies inside
// the returned buffer, so its bytes are copied out before that goes away. An empty result stands
// for a failed call as well as for a printer without a default of its own.
std::vector<BYTE> KeptDefault(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!needed || !GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return {};
    const DEVMODEW* kept = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode;
    if (!kept)
        return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(kept);
    return std::vector<BYTE>(bytes, bytes + kept->dmSize + kept->dmDriverExtra);
}

// One call of DocumentPropertiesW: the mode bits, the expected answer, the plug-in calls it causes
// and whether the printer's default changes.
struct TPropertiesCase {
    const char* label;
    DWORD mode;
    LONG answer;
    const char* devModeCalls;  // the plug-in's DevMode calls
    bool kept;                 // the printer keeps the result as its default
};

void PrintTo(const TPropertiesCase& c, std::ostream* out)
{
    *out << c.label;
}

class PsUiProperties : public PsUi, public ::testing::WithParamInterface<TPropertiesCase> {};

TEST_P(PsUiProperties, MakeAndMergeThroughThePlugInAndKeepDefaultsWithoutThePin)
{
    const TPropertiesCase& c = GetParam();
    TestPrinter printer(Shape());
    std::vector<BYTE> input(kWhole), output(kWhole);
    std::u16string name = u"PS Printer";
    // Fetches a valid DEVMODE to start from. The log is cleared after this, as the call itself
    // makes the plug-in log DevMode lines.
    ASSERT_EQ(kIdOk, DocumentPropertiesW(nullptr, printer.handle, reinterpret_cast<LPWSTR>(name.data()),
                                        reinterpret_cast<PDEVMODEW>(input.data()), nullptr, DM_OUT_BUFFER));
    reinterpret_cast<DEVMODEW*>(input.data())->dmCopies = 3;
    // An octal escape takes three digits at most, so \0002 is a zero byte and then the digit 2.
    // The literal holds 1, 0, 2, 0, 3, 0, 4, 0, 0 and its own closing zero: ten bytes, or four
    // UTF-16 digits and a terminator. PinOf gives them back as "1.2.3.4...".
    SetPin(input, "1\0002\0003\0004\0\0");
    ClearLog();
    EXPECT_EQ(c.answer, DocumentPropertiesW(nullptr, printer.handle, reinterpret_cast<LPWSTR>(name.data()),
                                            reinterpret_cast<PDEVMODEW>(output.data()),
                                            reinterpret_cast<PDEVMODEW>(input.data()), c.mode));
    EXPECT_EQ(c.devModeCalls, Lines(Log(), "DevMode"));
    // Without DM_OUT_BUFFER nothing is written to the output, and there is just the answered size
    // to check.
    if (c.mode & DM_OUT_BUFFER) {
        EXPECT_EQ(3, reinterpret_cast<const DEVMODEW*>(output.data())->dmCopies);
        EXPECT_EQ("1.2.3.4...", PinOf(output.data())) << "a job's DEVMODE keeps its PIN";
    }
    // The printer starts without a default of its own, so an empty result proves that the call
    // stored nothing.
    const std::vector<BYTE> kept = KeptDefault(printer.handle);
    if (c.kept) {
        ASSERT_EQ(kWhole, kept.size());
        EXPECT_EQ(3, reinterpret_cast<const DEVMODEW*>(kept.data())->dmCopies);
        EXPECT_EQ("..........", PinOf(kept.data())) << "no default keeps a PIN";
    } else {
        EXPECT_TRUE(kept.empty());
    }
}

// Calls 1 and 2 come in each run, also when just the size is asked for. Call 4 appears where an
// input DEVMODE has to be merged: the merge case logs 1, 2 for the size and then 1, 2, 4. An
// update logs the last three once more.
INSTANTIATE_TEST_SUITE_P(
    Modes, PsUiProperties,
    ::testing::Values(
        TPropertiesCase{"size", 0, LONG(kWhole), "DevMode 1\nDevMode 2\n", false},
        TPropertiesCase{"merge", DM_IN_BUFFER | DM_OUT_BUFFER, kIdOk,
                        "DevMode 1\nDevMode 2\nDevMode 1\nDevMode 2\nDevMode 4\n", false},
        TPropertiesCase{"update", DM_IN_BUFFER | DM_OUT_BUFFER | DM_UPDATE, kIdOk,
                        // The spooler has the core shape the default it keeps.
                        "DevMode 1\nDevMode 2\nDevMode 1\nDevMode 2\nDevMode 4\nDevMode 1\nDevMode 2\nDevMode 4\n",
                        true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PsUi, APromptShowsTheCoresPageAndThePlugInsAndGivesTheAcceptedDevMode)
{
    TestPrinter printer(Shape());
    ::setenv("QV_TEST_UI_PAGE", "1", 1);
    std::vector<BYTE> input(kWhole), output(kWhole);
    std::u16string name = u"PS Printer";
    ASSERT_EQ(kIdOk, DocumentPropertiesW(nullptr, printer.handle, reinterpret_cast<LPWSTR>(name.data()),
                                         reinterpret_cast<PDEVMODEW>(input.data()), nullptr, DM_OUT_BUFFER));
    // A value that differs from the default, so the output can show it just by taking over the
    // input through the dialog.
    reinterpret_cast<DEVMODEW*>(input.data())->dmCopies = 5;
    ClearLog();
    EXPECT_EQ(kIdOk, DocumentPropertiesW(nullptr, printer.handle, reinterpret_cast<LPWSTR>(name.data()),
                                         reinterpret_cast<PDEVMODEW>(output.data()),
                                         reinterpret_cast<PDEVMODEW>(input.data()),
                                         DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER));
    EXPECT_EQ(5, reinterpret_cast<const DEVMODEW*>(output.data())->dmCopies) << "the accepted settings";
    const std::string log = Log();
    // Both texts are compared whole, so a further callback or a missing second sheet call fails.
    // RecordSheet calls a child sheet once and sees just the 0 line; the prompt calls the
    // plug-in's sheet a second time.
    EXPECT_EQ("Callback 10\nCallback 6\n", Lines(log, "Callback")) << log;
    EXPECT_EQ("DocumentPropertySheets 0\nDocumentPropertySheets 2\n",
              Lines(log, "DocumentPropertySheets"))
        << log;
}

TEST_F(PsUi, SetPrinterKeepsADefaultWithoutThePin)
{
    TestPrinter printer(Shape());
    std::vector<BYTE> devMode(kWhole);
    std::u16string name = u"PS Printer";
    ASSERT_EQ(kIdOk, DocumentPropertiesW(nullptr, printer.handle, reinterpret_cast<LPWSTR>(name.data()),
                                        reinterpret_cast<PDEVMODEW>(devMode.data()), nullptr, DM_OUT_BUFFER));
    // Ten bytes again, four UTF-16 digits and a terminator, so that there is a PIN for the spooler
    // to drop.
    SetPin(devMode, "9\0008\0007\0006\0\0");
    HANDLE admin = nullptr;
    // SetPrinterW needs administer access, so a second handle is opened with it.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &defaults));
    DWORD needed = 0;
    GetPrinterW(admin, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(admin, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    // The rest of the printer's data goes back as it was read; just the DEVMODE is replaced. The
    // pointer leads into the local vector, which has to live until SetPrinterW returns.
    info->pDevMode = reinterpret_cast<PDEVMODEW>(devMode.data());
    // A null descriptor leaves the printer's security as it is; passing back the one just read
    // would ask for more rights.
    info->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(admin, 2, buffer.data(), 0)) << GetLastError();
    ClosePrinter(admin);
    // Read through the first handle, so the result is what the printer keeps and not something
    // tied to the administrator's handle.
    const std::vector<BYTE> kept = KeptDefault(printer.handle);
    ASSERT_EQ(kWhole, kept.size());
    EXPECT_EQ("..........", PinOf(kept.data()));
}

// ---------------------------------------------------------------- events

TEST_F(PsUi, ThePrintersAndTheDriversInitialisationReachThePlugIn)
{
    TestPrinter printer(Shape());
    // The log isn't cleared first, because making the printer is the very step that causes this
    // event.
    EXPECT_EQ("PrinterEvent PS Printer 3 0\n", Lines(Log(), "PrinterEvent"));
    // The driver again, from an installer's files in the driver directory.
    const std::string root = DriverDirectory().substr(0, DriverDirectory().size() - 2);
    // The files are copied from the folder of the installed driver to the one above it, where
    // AddPrinterDriverExA is to find them by their bare names.
    const std::string host = QvHostPath(root.c_str());
    const std::string installed = QvHostPath(DriverDirectory().c_str());
    for (const char* file : {"pscore.so", "QVUI.PPD", "QVRECUI.so", "QVRECUI.INI"})
        std::filesystem::copy_file(installed + "/" + file, host + "/" + file,
                                   std::filesystem::copy_options::overwrite_existing);
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>("QV PostScript Again");
    driver.pDriverPath = const_cast<char*>("pscore.so");
    driver.pDataFile = const_cast<char*>("QVUI.PPD");
    driver.pConfigFile = const_cast<char*>("pscore.so");
    // The list ends with an empty string: the literal writes the zero after the last name, and its
    // own terminator adds the second.
    driver.pDependentFiles = const_cast<char*>("QVRECUI.so\0QVRECUI.INI\0");
    ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES))
        << GetLastError();
    // The log still holds everything since the printer was made, so this also shows that the setup
    // of the first driver left no such line.
    EXPECT_EQ("DriverEvent 1 3 QV PostScript Again\n", Lines(Log(), "DriverEvent"));
}

// The expected lines depend on two switches: booklet goes into the job's DEVMODE, reverse into the
// printer's description.
struct TPagesCase {
    const char* label;
    bool booklet;
    bool reverse;
    const char* events;  // the plug-in's document events
};

void PrintTo(const TPagesCase& c, std::ostream* out)
{
    *out << c.label;
}

class PsUiLogicalPages : public PsUi, public ::testing::WithParamInterface<TPagesCase> {};

TEST_P(PsUiLogicalPages, AreAnnouncedToThePlugInAtTheEndOfEachPage)
{
    const TPagesCase& c = GetParam();
    TestPrinter printer(Shape());
    if (c.reverse) {
        // The description of a printer whose pages come out back to front.
        std::string ppd = ReadText(TestData("QVUI.PPD"));
        const std::string normal = "*DefaultOutputOrder: Normal";
        // The line must be in the description: if find came back empty-handed, replace would
        // throw. The changed text goes over the installed copy, so the shared test data stays as
        // it is.
        ppd.replace(ppd.find(normal), normal.size(), "*DefaultOutputOrder: Reverse");
        std::ofstream(QvHostPath((DriverDirectory() + "\\QVUI.PPD").c_str()), std::ios::binary | std::ios::trunc)
            << ppd;
    }
    ClearLog();
    const std::vector<BYTE> devMode = JobDevMode([&](TJobSettings& s) { s.core.booklet = c.booklet ? 1 : 0; });
    TDocument document;
    document.pages = {"One", "Two", "Three"};
    // The returned job text is not needed; the case is about the events logged while it was
    // printed.
    PrintDocument(printer, devMode, document);
    EXPECT_EQ(c.events, Lines(Log(), "DocumentEvent"));
}

// Events 6 and 7 frame each page and 8 ends the document. Event 11 comes between 6 and 7, and just
// for booklet or reverse jobs. In the booklet the pages take the halves in turn, page 1 at 0%-50%,
// page 2 at 50%-100% and page 3 at 0%-50% again, at a scale of 0.707, or one over the square root
// of two. The reverse job keeps the full box at scale 1 and still announces the pages in the
// program's order.
INSTANTIATE_TEST_SUITE_P(
    Jobs, PsUiLogicalPages,
    ::testing::Values(
        TPagesCase{"plain", false, false,
                   "DocumentEvent QUERYFILTER\n"
                   "DocumentEvent 6\nDocumentEvent 7\nDocumentEvent 6\nDocumentEvent 7\n"
                   "DocumentEvent 6\nDocumentEvent 7\nDocumentEvent 8\n"},
        TPagesCase{"booklet", true, false,
                   "DocumentEvent QUERYFILTER\nDocumentEvent 6\n"
                   "DocumentEvent 11 65550 112 page=1 box=0%-50% scale=0.707 devmode=1\nDocumentEvent 7\n"
                   "DocumentEvent 6\n"
                   "DocumentEvent 11 65550 112 page=2 box=50%-100% scale=0.707 devmode=1\nDocumentEvent 7\n"
                   "DocumentEvent 6\n"
                   "DocumentEvent 11 65550 112 page=3 box=0%-50% scale=0.707 devmode=1\nDocumentEvent 7\n"
                   "DocumentEvent 8\n"},
        TPagesCase{"reverse", false, true,
                   "DocumentEvent QUERYFILTER\nDocumentEvent 6\n"
                   "DocumentEvent 11 65550 112 page=1 box=0%-100% scale=1.000 devmode=1\nDocumentEvent 7\n"
                   "DocumentEvent 6\n"
                   "DocumentEvent 11 65550 112 page=2 box=0%-100% scale=1.000 devmode=1\nDocumentEvent 7\n"
                   "DocumentEvent 6\n"
                   "DocumentEvent 11 65550 112 page=3 box=0%-100% scale=1.000 devmode=1\nDocumentEvent 7\n"
                   "DocumentEvent 8\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PsUi, APageThePlugInAddsAtTheEndOfTheDocumentIsTheJobsLast)
{
    TestPrinter printer(Shape());
    ::setenv("QV_TEST_UI_COVER", "1", 1);
    const std::string job = PrintDocument(printer, {});
    EXPECT_NE(std::string::npos, job.find("%%Page: 3 3\n")) << "the plug-in's page follows the program's two";
    const TGhostscript gs = Ghostscript(QvHostPath(kSpooled));
    EXPECT_EQ(0, gs.exitCode) << gs.output;
    const size_t two = gs.output.find("Page two"), cover = gs.output.find("Cover page");
    EXPECT_NE(std::string::npos, cover) << gs.output;
    // If "Page two" were missing, its position would be npos, the largest value, and this
    // comparison would fail as well.
    EXPECT_LT(two, cover);
    // The added page comes after event 8 and passes through 6 and 7 like the program's own. Event
    // 8 isn't raised a second time, so adding a page there doesn't lead to another one.
    EXPECT_EQ("DocumentEvent QUERYFILTER\nDocumentEvent 6\nDocumentEvent 7\nDocumentEvent 6\nDocumentEvent 7\n"
              "DocumentEvent 8\nDocumentEvent 6\nDocumentEvent 7\n",
              Lines(Log(), "DocumentEvent"));
}

}
