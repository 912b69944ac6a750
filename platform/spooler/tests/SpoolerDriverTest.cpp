// Drivers, print processors and forms as installers, the monitor manager and
// the driver's user interface use them: the records they read, the files a
// driver's installation copies, what may not be removed, and who may change
// them.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/registry/RegImport.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/MachineFolder.h"
#include "SpoolerTestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The registry content SetUp imports: one monitor with one port, QV1:, the port AddPrinterWith
// puts its printers on. The raw string keeps the key paths' backslashes single, as a .reg file has
// them.
const char kPorts[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor]
"Driver"="QvTestMon.dll"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV1:]
"Description"="Quorvane Port"
)";

// Where installers put their files. The spooler copies them on into the folder of the driver's
// version, which kInstalled names for version 3; that one ends in a backslash, so a file name can
// follow it directly.
const char kDriverDir[] = "C:\\Windows\\System32\\spool\\drivers\\x64";
const char kInstalled[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

std::u16string Utf16(const char* text)
{
    // UTF-16 never needs more units than UTF-8 has bytes, so the byte count plus the zero is room
    // enough. "Drücker" has 8 bytes: the buffer gets 9 units, the call reports 8 with the zero,
    // and 7 remain.
    std::u16string wide(std::strlen(text) + 1, u'\0');
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), (int)wide.size());
    wide.resize(units > 0 ? units - 1 : 0);
    return wide;
}

// Takes text that ends in a zero. A failed conversion, or one that needs more than 1024 bytes with
// its zero, gives an empty string.
std::string Utf8(const char16_t* text)
{
    char buffer[1024];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof(buffer), nullptr, nullptr);
    return bytes > 0 ? std::string(buffer, bytes - 1) : std::string();
}

std::string ReadFile(const std::string& windowsPath)
{
    std::ifstream file(QvHostPath(windowsPath.c_str()), std::ios::binary);
    // Absence is answered as text, so a test can compare it like any content and tell it from an
    // empty file.
    if (!file)
        return "<missing>";
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& windowsPath, const std::string& content)
{
    std::ofstream(QvHostPath(windowsPath.c_str()), std::ios::binary | std::ios::trunc) << content;
}

// Sets a file's time, seconds after an arbitrary origin, so newer and older are
// the test's choice.
void SetAge(const std::string& windowsPath, time_t seconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value. An age of 100 becomes 1700000100, an age of 50 lies fifty seconds before it.
    const struct timespec times[2] = {{1700000000 + seconds, 0}, {1700000000 + seconds, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, QvHostPath(windowsPath.c_str()).c_str(), times, 0)) << windowsPath;
}

// A driver record of level 6 whose strings the object owns.
struct DriverRecord {
    // files holds driver, data, configuration and help file in that order, and four entries must
    // be given; an empty help file becomes a null pointer. The pointers in info lead into this
    // object's own strings, so the object has to stay in place and outlive the calls that get the
    // record. A copy would still point into the first one.
    explicit DriverRecord(std::string driverName, std::vector<std::string> files = {"qvdrv.dll", "qvdrv.ppd",
                                                                                     "qvui.dll", "qvdrv.chm"},
                          std::vector<std::string> dependents = {"qvres.dll", "qvdrv.ini"})
        : name(std::move(driverName)), paths(std::move(files))
    {
        // Builds a list of zero-ended strings closed by one more zero: qvres.dll and qvdrv.ini
        // make "qvres.dll\0qvdrv.ini\0\0". It is complete before info takes its address, since
        // appending may move the characters. With no dependents the list is just the closing zero.
        for (const std::string& file : dependents)
            dependentList += file + '\0';
        dependentList += '\0';
        info.cVersion = 3;
        info.pName = name.data();
        info.pDriverPath = paths[0].data();
        info.pDataFile = paths[1].data();
        info.pConfigFile = paths[2].data();
        info.pHelpFile = paths[3].empty() ? nullptr : paths[3].data();
        info.pDependentFiles = dependentList.data();
        info.pDefaultDataType = const_cast<char*>("RAW");
        info.pszMfgName = const_cast<char*>("Maltro");
        // The four 16-bit parts differ, as do the two halves of the date, so parts swapped on the
        // way through the spooler show up. DriverLines expects the same values in decimal.
        info.dwlDriverVersion = 0x0001000200030004ull;
        info.ftDriverDate = {0x11223344, 0x01D00000};
    }
    // The calls take a record as bytes and a level that says how to read them. A level 3 record is
    // the front part of a level 6 one, so this object serves tests of both levels.
    LPBYTE Bytes() { return reinterpret_cast<LPBYTE>(&info); }

    std::string name;
    std::vector<std::string> paths;
    std::string dependentList;
    // Fields the constructor does not set stay null, among them the environment and the monitor. A
    // test that needs one sets it after construction.
    DRIVER_INFO_6A info = {};
};

// What a default DriverRecord names: its four main files, then its two dependents. Stage writes
// the same set unless told otherwise.
const std::vector<std::string> kDriverFiles = {"qvdrv.dll", "qvdrv.ppd", "qvui.dll", "qvdrv.chm", "qvres.dll",
                                               "qvdrv.ini"};

class SpoolerDrivers : public ::testing::Test
{
protected:
    // Checks on the way that a machine left as it is uses the x64 environment, which kDriverDir
    // and kInstalled take for granted. Stage needs that folder to exist, as std::ofstream creates
    // none; SpoolerDirectory tests that asking for the path leaves the folder in place.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(QvRegImport(kPorts, &error)) << error;
        char directory[512];
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                               sizeof(directory), &needed))
            << GetLastError();
        ASSERT_STREQ(kDriverDir, directory);
    }

    // The files an installer leaves in the driver directory, each holding its
    // name and the mark.
    void Stage(const std::string& mark, const std::vector<std::string>& files = kDriverFiles)
    {
        // With the mark v1, qvdrv.dll holds "qvdrv.dll v1". Reading an installed file therefore
        // tells both which file it was copied from and which staging it belongs to.
        for (const std::string& file : files)
            WriteFile(std::string(kDriverDir) + "\\" + file, file + " " + mark);
    }

    // Gives the handle of the new printer, which the caller closes, or null with the reason in
    // GetLastError. Without a processor the field stays null and the choice is left to the
    // spooler.
    HANDLE AddPrinterWith(const char* name, const char* driver, const char* processor = nullptr)
    {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(name);
        info.pPortName = const_cast<char*>("QV1:");
        info.pDriverName = const_cast<char*>(driver);
        info.pPrintProcessor = const_cast<char*>(processor);
        return AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }

    // Built before SetUp runs and destroyed after the test's body, so it spans the spooler calls
    // of both. Its directory also holds the scratch file of the layout test.
    MachineFolder m_machine;
};

// ---------------------------------------------------------------- layouts

enum class Call { GetDriver, EnumDrivers, EnumProcessors, EnumDatatypes, EnumForms, GetForm };

// One call at one level with what its records must hold. lines are in the decoder's form, index,
// field and value, such as "0.pName=RAW", and kind tells the decoder which record layout to read.
struct LayoutCase {
    Call call;
    DWORD level;
    const char* kind;
    std::vector<std::string> lines;
    // Only these lines, in order, among the decoded ones.
    bool part = false;
};

struct LayoutParam {
    LayoutCase layout;
    bool wide;
};

// googletest prints a parameter through this operator, for instance "driver3 W call 1" for
// EnumDrivers. Without it a failure would show the object's raw bytes.
std::ostream& operator<<(std::ostream& out, const LayoutParam& p)
{
    return out << p.layout.kind << (p.wide ? " W" : " A") << " call " << (int)p.layout.call;
}

// The levels build on each other: level 2 adds version, environment and main files to the name,
// level 3 help file, dependents, monitor and data type, level 6 the rest. One list that stops
// early at the level asked for therefore serves four levels. The values are those a default
// DriverRecord carries, with its bare file names turned into installed paths.
std::vector<std::string> DriverLines(int index, DWORD level, const std::string& name)
{
    const std::string i = std::to_string(index) + ".";
    const std::string at = std::string(kInstalled);
    if (level == 1)
        return {i + "pName=" + name};
    std::vector<std::string> lines = {i + "cVersion=3", i + "pName=" + name, i + "pEnvironment=Windows x64",
                                      i + "pDriverPath=" + at + "qvdrv.dll", i + "pDataFile=" + at + "qvdrv.ppd",
                                      i + "pConfigFile=" + at + "qvui.dll"};
    if (level == 2)
        return lines;
    // The bar stands between the strings of a list. DriverRecord sets no monitor, and a null text
    // is expected back as an empty one.
    lines.insert(lines.end(), {i + "pHelpFile=" + at + "qvdrv.chm",
                               i + "pDependentFiles=" + at + "qvres.dll|" + at + "qvdrv.ini", i + "pMonitorName=",
                               i + "pDefaultDataType=RAW"});
    if (level == 3)
        return lines;
    // The numbers are DriverRecord's in decimal: 0x11223344 is 287454020, 0x01D00000 is 30408704,
    // and the version 0x0001000200030004 is 281483566841860.
    lines.insert(lines.end(), {i + "pszzPreviousNames=", i + "ftDriverDateLow=287454020",
                               i + "ftDriverDateHigh=30408704", i + "dwlDriverVersion=281483566841860",
                               i + "pszMfgName=Maltro", i + "pszOEMUrl=", i + "pszHardwareID=", i + "pszProvider="});
    return lines;
}

// Expects a printable area that covers the whole sheet, so right and bottom repeat cx and cy.
// Sizes are in thousandths of a millimetre: A4 is 210000 by 297000.
std::vector<std::string> FormLines(int index, const char* name, DWORD flags, LONG cx, LONG cy)
{
    const std::string i = std::to_string(index) + ".";
    return {i + "Flags=" + std::to_string(flags), i + "pName=" + name, i + "cx=" + std::to_string(cx),
            i + "cy=" + std::to_string(cy), i + "left=0", i + "top=0", i + "right=" + std::to_string(cx),
            i + "bottom=" + std::to_string(cy)};
}

// Takes the first list by value, so calls can be nested without touching their sources. It does
// not renumber: the index given to DriverLines or FormLines must already be the final one.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Expected texts are UTF-8 for the A and the W form alike, so both have to decode to the same
// lines. winprint is there from the start and the processor the test adds follows it. Among the
// forms the index counts from 0: A4, paper 9 to a driver, is form 8, and the test's own form comes
// at 41, after the built-in ones.
const std::vector<LayoutCase> kLayouts = {
    {Call::GetDriver, 1, "driver1", DriverLines(0, 1, "QV Drücker")},
    {Call::GetDriver, 2, "driver2", DriverLines(0, 2, "QV Drücker")},
    {Call::GetDriver, 3, "driver3", DriverLines(0, 3, "QV Drücker")},
    {Call::GetDriver, 6, "driver6", DriverLines(0, 6, "QV Drücker")},
    {Call::EnumDrivers, 1, "driver1", Join(DriverLines(0, 1, "QV Drücker"), DriverLines(1, 1, "QV Zweit"))},
    {Call::EnumDrivers, 3, "driver3", Join(DriverLines(0, 3, "QV Drücker"), DriverLines(1, 3, "QV Zweit"))},
    {Call::EnumDrivers, 6, "driver6", Join(DriverLines(0, 6, "QV Drücker"), DriverLines(1, 6, "QV Zweit"))},
    {Call::EnumProcessors, 1, "name1", {"0.pName=winprint", "1.pName=KQDRVPPC"}},
    {Call::EnumDatatypes, 1, "name1",
     {"0.pName=RAW", "1.pName=RAW [FF appended]", "2.pName=RAW [FF auto]", "3.pName=NT EMF 1.003",
      "4.pName=NT EMF 1.006", "5.pName=NT EMF 1.007", "6.pName=NT EMF 1.008", "7.pName=TEXT", "8.pName=XPS2GDI"}},
    // Drivers number the database's papers by position: paper n is form n - 1.
    {Call::EnumForms, 1, "form1",
     Join(Join(Join(FormLines(0, "Letter", FORM_BUILTIN, 215900, 279400),
                    FormLines(8, "A4", FORM_BUILTIN, 210000, 297000)),
               FormLines(26, "Envelope DL", FORM_BUILTIN, 110000, 220000)),
          Join(FormLines(40, "German Legal Fanfold", FORM_BUILTIN, 215900, 330200),
               FormLines(41, "Étiquette 10x5", FORM_USER, 100000, 50000))),
     true},
    {Call::GetForm, 1, "form1", FormLines(0, "Étiquette 10x5", FORM_USER, 100000, 50000)},
};

// Runs each layout in both character widths, A before W: 11 layouts give 22 tests.
std::vector<LayoutParam> LayoutParams()
{
    std::vector<LayoutParam> params;
    for (const LayoutCase& layout : kLayouts)
        for (bool wide : {false, true})
            params.push_back({layout, wide});
    return params;
}

class SpoolerDriverLayout : public SpoolerDrivers, public ::testing::WithParamInterface<LayoutParam> {};

// Sets up one machine with two drivers, a second print processor, a printer and a form, whichever
// call is under test, then takes the call through three buffer sizes: none, one byte short and
// exact. The records of the last are decoded by a separate program, so their layout is checked by
// something other than the structures that built them.
TEST_P(SpoolerDriverLayout, PacksRecordsFrontTextsBackAndTellsTheSize)
{
    const LayoutCase& c = GetParam().layout;
    const bool wide = GetParam().wide;
    Stage("v1");
    DriverRecord first("QV Drücker"), second("QV Zweit");
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 6, first.Bytes())) << GetLastError();
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 6, second.Bytes())) << GetLastError();
    char processorDir[512];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(processorDir),
                                            sizeof(processorDir), &needed));
    // The module only has to exist. It is never run in these tests, so any text will do as its
    // content.
    WriteFile(std::string(processorDir) + "\\KQDRVPP.DLL", "processor");
    ASSERT_TRUE(AddPrintProcessorA(nullptr, nullptr, "KQDRVPP.DLL", "KQDRVPPC")) << GetLastError();
    HANDLE printer = AddPrinterWith("Drücker", "QV Drücker");
    ASSERT_NE(nullptr, printer) << GetLastError();
    FORM_INFO_1A form = {FORM_USER, const_cast<char*>("Étiquette 10x5"), {100000, 50000}, {0, 0, 100000, 50000}};
    ASSERT_TRUE(AddFormA(printer, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();

    // Brings the calls into one form, so the size checks below are written once. count starts at 1
    // because GetPrinterDriver and GetForm report none, yet the decoder must be told how many
    // records to read; the enumerations overwrite it.
    auto call = [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) -> BOOL {
        *count = 1;
        switch (c.call) {
        case Call::GetDriver:
            return wide ? GetPrinterDriverW(printer, nullptr, c.level, buffer, size, needed)
                        : GetPrinterDriverA(printer, nullptr, c.level, buffer, size, needed);
        case Call::EnumDrivers:
            return wide ? EnumPrinterDriversW(nullptr, nullptr, c.level, buffer, size, needed, count)
                        : EnumPrinterDriversA(nullptr, nullptr, c.level, buffer, size, needed, count);
        case Call::EnumProcessors:
            return wide ? EnumPrintProcessorsW(nullptr, nullptr, c.level, buffer, size, needed, count)
                        : EnumPrintProcessorsA(nullptr, nullptr, c.level, buffer, size, needed, count);
        case Call::EnumDatatypes:
            // Asks for WinPrint although the processor is listed as winprint: names are found
            // whatever their case.
            return wide ? EnumPrintProcessorDatatypesW(nullptr, u"WinPrint", c.level, buffer, size, needed, count)
                        : EnumPrintProcessorDatatypesA(nullptr, "WinPrint", c.level, buffer, size, needed, count);
        case Call::EnumForms:
            return wide ? EnumFormsW(printer, c.level, buffer, size, needed, count)
                        : EnumFormsA(printer, c.level, buffer, size, needed, count);
        case Call::GetForm:
            // The form was added as "Étiquette 10x5". Only ASCII letters differ in case here,
            // since the É is a capital in both, so the lookup needs to fold no more than a to z.
            return wide ? GetFormW(printer, u"ÉTIQUETTE 10X5", c.level, buffer, size, needed)
                        : GetFormA(printer, "ÉTIQUETTE 10x5", c.level, buffer, size, needed);
        }
        return FALSE;
    };

    DWORD count = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // Stops here on a size of zero, which size - 1 below would turn into a huge number.
    ASSERT_GT(needed, 0u);
    // Kept apart because each call writes needed again, and the later answers are compared with
    // this first one.
    const DWORD size = needed;
    // Filled with 0xCD so that bytes the call leaves unwritten do not pass for zeros or empty
    // texts.
    std::vector<BYTE> buffer(size + 64, 0xCD);
    // One byte too few must be refused and must report the same size, so the size told is the
    // exact minimum and not a generous guess.
    EXPECT_FALSE(call(buffer.data(), size - 1, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(size, needed);
    ASSERT_TRUE(call(buffer.data(), size, &needed, &count)) << GetLastError();
    EXPECT_EQ(size, needed);
    ClosePrinter(printer);

    const std::string path = m_machine.Dir() + "/records.bin";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the decoder opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), size);
    // The records hold absolute pointers into the buffer. Its address goes along so they can be
    // resolved in the file: with a buffer at 0x1000, a pointer of 0x1040 is offset 0x40. The
    // buffer must stay where it is until this address has been taken.
    RunResult decoded = RunProgram({"/usr/bin/python3", QV_RECORD_DECODER, path,
                                    std::to_string((uintptr_t)buffer.data()), c.kind, std::to_string(count),
                                    wide ? "W" : "A"});
    ASSERT_EQ(0, decoded.status) << decoded.out;
    EXPECT_THAT(decoded.out, Not(HasSubstr("error=")));
    std::string expected;
    for (const std::string& line : c.lines)
        expected += line + "\n";
    // Most layouts have to match the decoder's output completely, so an extra or missing field
    // fails them. The form list is too long to spell out and goes on to the search below.
    if (!c.part) {
        EXPECT_EQ(expected, decoded.out);
        return;
    }
    // Only the form list gets this far: 41 built-in forms and the one added above.
    EXPECT_EQ(42u, count);
    // The newline in front lets the first line be found like the others, between two newlines.
    // Without them "8.cx=210000" would also be found inside "18.cx=210000".
    const std::string out = "\n" + decoded.out;
    size_t at = 0;
    for (const std::string& line : c.lines) {
        size_t found = out.find("\n" + line + "\n", at);
        EXPECT_NE(std::string::npos, found) << line;
        // Later lines are searched from here on, which checks their order. After a missing line
        // the position stays, so the remaining lines still get a fair search.
        if (found != std::string::npos)
            at = found;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SpoolerDriverLayout, ::testing::ValuesIn(LayoutParams()));

// The directories an installer copies into, as the size query and the answer
// give them.
struct DirectoryCase {
    // Chooses between the print processor and the driver directory. A null environment asks for
    // the machine's own, and error is 0 where the query should work; elsewhere path is null and
    // not looked at.
    bool processor;
    const char* environment;
    const char* path;
    DWORD error;
};

class SpoolerDirectory : public SpoolerDrivers, public ::testing::WithParamInterface<DirectoryCase> {};

// Asks for the size first and then passes exactly that many bytes, in both widths. An answer that
// needed more than it said would fail the second call.
TEST_P(SpoolerDirectory, GivesTheEnvironmentsFolderWithItsSize)
{
    const DirectoryCase& c = GetParam();
    auto query = [&](bool wide, LPBYTE buffer, DWORD size, DWORD* needed) {
        const std::u16string environment = c.environment ? Utf16(c.environment) : u"";
        // A null environment has to reach the wide call as null too. An empty string is a
        // different argument, so the pointer is chosen apart from the converted text.
        const char16_t* wideEnvironment = c.environment ? environment.c_str() : nullptr;
        if (c.processor)
            return wide ? GetPrintProcessorDirectoryW(nullptr, wideEnvironment, 1, buffer, size, needed)
                        : GetPrintProcessorDirectoryA(nullptr, c.environment, 1, buffer, size, needed);
        return wide ? GetPrinterDriverDirectoryW(nullptr, wideEnvironment, 1, buffer, size, needed)
                    : GetPrinterDriverDirectoryA(nullptr, c.environment, 1, buffer, size, needed);
    };
    for (bool wide : {false, true}) {
        DWORD needed = 0;
        EXPECT_FALSE(query(wide, nullptr, 0, &needed));
        // A name the spooler does not know is refused already when the size is asked for, so there
        // is no answer left to read.
        if (c.error) {
            EXPECT_EQ(c.error, GetLastError());
            continue;
        }
        EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
        const size_t unit = wide ? 2 : 1;
        // The size counts bytes, zero included, also for the wide call. The x64 driver path has 37
        // characters: 38 bytes in the A form, 76 in the W form. strlen serves both because the
        // paths are plain ASCII.
        EXPECT_EQ((std::strlen(c.path) + 1) * unit, needed);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(query(wide, buffer.data(), needed, &needed)) << GetLastError();
        std::string text = wide ? Utf8(reinterpret_cast<const char16_t*>(buffer.data()))
                                : std::string(reinterpret_cast<const char*>(buffer.data()));
        EXPECT_EQ(c.path, text);
        struct stat st;
        EXPECT_EQ(0, ::stat(QvHostPath(c.path).c_str(), &st)) << "the folder exists for the installer";
    }
}

// "windows x64" in lower case must lead to the same folder as no environment at all. Drivers and
// processors keep separate trees, and each has refusals of its own: Windows IA32 for drivers,
// Windows 95 for processors.
INSTANTIATE_TEST_SUITE_P(Environments, SpoolerDirectory, ::testing::Values(
    DirectoryCase{false, nullptr, "C:\\Windows\\System32\\spool\\drivers\\x64", 0},
    DirectoryCase{false, "windows x64", "C:\\Windows\\System32\\spool\\drivers\\x64", 0},
    DirectoryCase{false, "Windows NT x86", "C:\\Windows\\System32\\spool\\drivers\\W32X86", 0},
    DirectoryCase{false, "Windows 4.0", "C:\\Windows\\System32\\spool\\drivers\\WIN40", 0},
    DirectoryCase{false, "Windows IA32", nullptr, ERROR_INVALID_ENVIRONMENT},
    DirectoryCase{true, nullptr, "C:\\Windows\\System32\\spool\\prtprocs\\x64", 0},
    DirectoryCase{true, "Windows NT x86", "C:\\Windows\\System32\\spool\\prtprocs\\W32X86", 0},
    DirectoryCase{true, "Windows 95", nullptr, ERROR_INVALID_ENVIRONMENT}));

// ---------------------------------------------------------------- drivers

TEST_F(SpoolerDrivers, AddingCopiesTheFilesIntoTheVersionFolderAndPrintersMayUseIt)
{
    // Tried before any driver is installed: a printer needs a driver the spooler knows, and the
    // refusal names the driver as the cause.
    HANDLE none = AddPrinterWith("Drücker", "QV Drücker");
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());

    Stage("v1");
    DriverRecord driver("QV Drücker");
    ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, driver.Bytes(), APD_COPY_NEW_FILES)) << GetLastError();
    for (const std::string& file : kDriverFiles)
        EXPECT_EQ(file + " v1", ReadFile(kInstalled + file)) << file;

    // The driver was added as "QV Drücker"; the printer finds it by a name that differs in ASCII
    // case alone.
    HANDLE printer = AddPrinterWith("Drücker", "qv drücker");
    ASSERT_NE(nullptr, printer) << GetLastError();
    ClosePrinter(printer);
    // With the driver known, the unknown processor is the one thing wrong. The refused attempt
    // leaves no printer behind, as the next call can add one by the same name.
    EXPECT_EQ(nullptr, AddPrinterWith("Zweit", "QV Drücker", "NoSuchProcessor"));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTPROCESSOR, GetLastError());
    printer = AddPrinterWith("Zweit", "QV Drücker", "WinPrint");
    EXPECT_NE(nullptr, printer) << GetLastError();
    ClosePrinter(printer);

    // The record read back names the installed files; adding it again, as a
    // monitor's installer does to change the monitor, keeps them whole.
    DWORD needed = 0;
    HANDLE opened = nullptr;
    ASSERT_TRUE(OpenPrinterA("Drücker", &opened, nullptr));
    std::vector<BYTE> buffer(4096);
    ASSERT_TRUE(GetPrinterDriverA(opened, nullptr, 6, buffer.data(), (DWORD)buffer.size(), &needed))
        << GetLastError();
    ClosePrinter(opened);
    // The record and its texts lie in the buffer, so they stay valid after the handle is closed
    // but not beyond the buffer. Only the monitor's pointer is changed before the record is handed
    // back.
    auto* installed = reinterpret_cast<DRIVER_INFO_6A*>(buffer.data());
    installed->pMonitorName = const_cast<char*>("No Such Monitor");
    EXPECT_FALSE(AddPrinterDriverExA(nullptr, 6, buffer.data(), APD_COPY_NEW_FILES));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINT_MONITOR, GetLastError());
    installed->pMonitorName = const_cast<char*>("Quorvane Monitor");
    // The record's paths are now those of the installed files, so source and target are the same
    // file. Opening the target for writing before the source is read would leave it empty, hence
    // the look at the contents after both ways of copying.
    for (DWORD flags : {APD_COPY_NEW_FILES, APD_COPY_ALL_FILES}) {
        ASSERT_TRUE(AddPrinterDriverExA(nullptr, 6, buffer.data(), flags)) << GetLastError();
        for (const std::string& file : kDriverFiles)
            EXPECT_EQ(file + " v1", ReadFile(kInstalled + file)) << file;
    }
    // Read through a fresh handle, to show that the monitor was stored with the driver. Level 3 is
    // the lowest that carries its name.
    std::vector<BYTE> again(4096);
    ASSERT_TRUE(OpenPrinterA("Drücker", &opened, nullptr));
    ASSERT_TRUE(GetPrinterDriverA(opened, nullptr, 3, again.data(), (DWORD)again.size(), &needed));
    ClosePrinter(opened);
    EXPECT_STREQ("Quorvane Monitor", reinterpret_cast<DRIVER_INFO_3A*>(again.data())->pMonitorName);
}

TEST_F(SpoolerDrivers, TheWideFormTakesTheSameRecord)
{
    Stage("v1");
    // Texts are kept in variables because the record's fields are pointers to writable characters.
    std::u16string name = Utf16("QV Drücker"), files[] = {u"qvdrv.dll", u"qvdrv.ppd", u"qvui.dll"};
    // The lengths are given since a constructor that looks for the end would stop at the first
    // zero. The list is 9 + 1 + 9 + 1 units and the closing zero, 21; the previous names are 6
    // letters and two zeros, 8.
    std::u16string dependents(u"qvres.dll\0qvdrv.ini\0\0", 21), previous(u"QV Alt\0\0", 8);
    DRIVER_INFO_6W info = {};
    info.cVersion = 3;
    info.pName = name.data();
    info.pDriverPath = files[0].data();
    info.pDataFile = files[1].data();
    info.pConfigFile = files[2].data();
    info.pDependentFiles = dependents.data();
    info.pszzPreviousNames = previous.data();
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 6, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES))
        << GetLastError();
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0, count = 0;
    // Written by the W form and read by the A form, so the two must share one stored record.
    ASSERT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 6, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    ASSERT_EQ(1u, count);
    auto* read = reinterpret_cast<DRIVER_INFO_6A*>(buffer.data());
    EXPECT_STREQ("QV Drücker", read->pName);
    // The help file was null when added and is given back as an empty text, not as a null pointer.
    EXPECT_STREQ("", read->pHelpFile);
    // The list contains zeros, so it is cut out by length. Two entries each gain the 40 characters
    // of kInstalled, which with the 21 of the list as given makes 101, closing zero included.
    const std::string list(read->pDependentFiles, read->pDependentFiles + 2 * std::strlen(kInstalled) + 21);
    EXPECT_EQ(std::string(kInstalled) + "qvres.dll" + '\0' + kInstalled + "qvdrv.ini" + '\0' + '\0', list);
    EXPECT_EQ(std::string("QV Alt\0\0", 8), std::string(read->pszzPreviousNames, 8));
    EXPECT_EQ("qvdrv.ini v1", ReadFile(kInstalled + std::string("qvdrv.ini")));
}

// Which file a repeated add leaves in the version folder, by the copy flags
// and the age of the file given against the installed one.
struct CopyCase {
    DWORD flags;
    // Gives the staged file the age 200 against the installed one's 100; otherwise it gets 50.
    bool givenNewer;
    const char* kept;
};

class SpoolerDriverCopy : public SpoolerDrivers, public ::testing::WithParamInterface<CopyCase> {};

// The first add installs v1, after which the staged files become v2. The contents thus tell which
// copy was kept, while the ages are set by hand, independent of when the files were written.
TEST_P(SpoolerDriverCopy, ReplacesInstalledFilesAsTheFlagsSay)
{
    const CopyCase& c = GetParam();
    Stage("v1");
    DriverRecord driver("QV Drücker");
    ASSERT_TRUE(AddPrinterDriverExA(nullptr, 6, driver.Bytes(), APD_COPY_ALL_FILES)) << GetLastError();
    Stage("v2");
    for (const std::string& file : kDriverFiles) {
        // Must come after both Stage and the first add, as writing a file would give it the
        // current time again.
        SetAge(kInstalled + file, 100);
        SetAge(std::string(kDriverDir) + "\\" + file, c.givenNewer ? 200 : 50);
    }
    ASSERT_TRUE(AddPrinterDriverExA(nullptr, 6, driver.Bytes(), c.flags)) << GetLastError();
    for (const std::string& file : kDriverFiles)
        EXPECT_EQ(file + " " + c.kept, ReadFile(kInstalled + file)) << file;
}

// A new-files copy follows the ages: the newer v2 replaces v1, an older v2 does not. Copying all
// files brings in even the older one. With no flag the installed files stay although newer ones
// are offered, and the add still succeeds.
INSTANTIATE_TEST_SUITE_P(Flags, SpoolerDriverCopy, ::testing::Values(
    CopyCase{APD_COPY_NEW_FILES, true, "v2"},
    CopyCase{APD_COPY_NEW_FILES, false, "v1"},
    CopyCase{APD_COPY_ALL_FILES, false, "v2"},
    CopyCase{0, true, "v1"}));

TEST_F(SpoolerDrivers, FilesComeFromTheDirectoryGivenAndAFailedAddChangesNothing)
{
    const std::string source = "C:\\Setup\\Driver";
    // CreateDirectoryA makes one level at a time, so the parent has to come first.
    ASSERT_TRUE(CreateDirectoryA("C:\\Setup", nullptr));
    ASSERT_TRUE(CreateDirectoryA(source.c_str(), nullptr));
    for (const std::string& file : kDriverFiles)
        WriteFile(source + "\\" + file, file + " setup");
    // Nothing has been staged in the driver directory at this point, so the files can only come
    // from the full paths given here. The empty last path means no help file.
    DriverRecord given("QV Setup", {source + "\\qvdrv.dll", source + "\\qvdrv.ppd", source + "\\qvui.dll", ""},
                       {source + "\\qvres.dll"});
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 6, given.Bytes())) << GetLastError();
    // Full source paths are reduced to the file names: each file lands directly in the version
    // folder.
    for (const char* file : {"qvdrv.dll", "qvdrv.ppd", "qvui.dll", "qvres.dll"})
        EXPECT_EQ(std::string(file) + " setup", ReadFile(kInstalled + std::string(file))) << file;

    // One dependent file missing: no file copied, no driver known.
    Stage("v9", {"qvdrv.dll", "qvdrv.ppd", "qvui.dll"});
    DriverRecord missing("QV Missing", {"qvdrv.dll", "qvdrv.ppd", "qvui.dll", ""}, {"absent.dll"});
    // Copying all files would replace qvdrv.dll by its v9 text. That the setup text is still there
    // shows that a missing dependent leaves even the files before it in the record untouched.
    EXPECT_FALSE(AddPrinterDriverExA(nullptr, 3, missing.Bytes(), APD_COPY_ALL_FILES));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ("qvdrv.dll setup", ReadFile(std::string(kInstalled) + "qvdrv.dll"));
    DWORD needed = 0, count = 0;
    std::vector<BYTE> buffer(4096);
    ASSERT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    // The successful driver is still listed and the refused one has left no record.
    ASSERT_EQ(1u, count);
    EXPECT_STREQ("QV Setup", reinterpret_cast<DRIVER_INFO_1A*>(buffer.data())->pName);
}

// Records a driver's add refuses, and what each refusal says.
struct RefusalCase {
    const char* what;
    const char* name;
    const char* environment;
    DWORD level;
    DWORD flags;
    std::vector<std::string> files;
    DWORD error;
};

class SpoolerDriverRefusal : public SpoolerDrivers, public ::testing::WithParamInterface<RefusalCase> {};

// Each case goes to the call with otherwise usable files staged, so the error belongs to the field
// the case spoils.
TEST_P(SpoolerDriverRefusal, RefusesWithTheCallersError)
{
    const RefusalCase& c = GetParam();
    Stage("v1");
    DriverRecord driver(c.name, c.files, {});
    driver.info.pEnvironment = const_cast<char*>(c.environment);
    // The level is given apart from the record, which keeps its level 6 layout. The level case can
    // therefore pass 4 without building another structure.
    EXPECT_FALSE(AddPrinterDriverExA(nullptr, c.level, driver.Bytes(), c.flags)) << c.what;
    EXPECT_EQ(c.error, GetLastError()) << c.what;
    DWORD needed = 0, count = 0;
    // An empty list succeeds even with no buffer and needs 0 bytes, whereas one with entries would
    // fail for want of room. Success together with 0 shows that the refused driver was not
    // recorded.
    EXPECT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(0u, needed) << c.what;
}

// Driver, data and configuration file without a help file: complete enough to be accepted, for
// cases whose fault lies elsewhere.
const std::vector<std::string> kMain = {"qvdrv.dll", "qvdrv.ppd", "qvui.dll", ""};

// A data file is required, while an empty help file is not. A backslash in the driver's name and
// ".." as a file are refused as bad parameters. The strict upgrade flag is turned down as
// unsupported even when a copy flag accompanies it.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerDriverRefusal, ::testing::Values(
    RefusalCase{"environment", "QV", "Windows IA64", 3, APD_COPY_NEW_FILES, kMain, ERROR_INVALID_ENVIRONMENT},
    RefusalCase{"level", "QV", nullptr, 4, APD_COPY_NEW_FILES, kMain, ERROR_INVALID_LEVEL},
    RefusalCase{"no data file", "QV", nullptr, 3, APD_COPY_NEW_FILES, {"qvdrv.dll", "", "qvui.dll", ""},
                ERROR_INVALID_PARAMETER},
    RefusalCase{"name with a backslash", "QV\\..\\Other", nullptr, 3, APD_COPY_NEW_FILES, kMain,
                ERROR_INVALID_PARAMETER},
    RefusalCase{"file that climbs", "QV", nullptr, 3, APD_COPY_NEW_FILES, {"qvdrv.dll", "..", "qvui.dll", ""},
                ERROR_INVALID_PARAMETER},
    RefusalCase{"strict upgrade", "QV", nullptr, 3, APD_COPY_NEW_FILES | APD_STRICT_UPGRADE, kMain,
                ERROR_NOT_SUPPORTED}));

TEST_F(SpoolerDrivers, OtherEnvironmentsKeepTheirOwnDriversAndVersion)
{
    // The folder an environment uses and the version its drivers end up with, which for Windows
    // 4.0 is 0.
    const struct {
        const char* environment;
        const char* folder;
        DWORD version;
    } cases[] = {{"Windows NT x86", "C:\\Windows\\System32\\spool\\drivers\\W32X86", 3},
                 {"Windows 4.0", "C:\\Windows\\System32\\spool\\drivers\\WIN40", 0}};
    for (const auto& c : cases) {
        char directory[512];
        DWORD needed = 0, count = 0;
        ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, c.environment, 1, reinterpret_cast<LPBYTE>(directory),
                                               sizeof(directory), &needed));
        // The content names the environment, so the installed copy shows from which environment's
        // directory it was taken.
        for (const std::string& file : kDriverFiles)
            WriteFile(std::string(directory) + "\\" + file, file + " " + c.environment);
        // The same driver name is used for both environments. The record says version 3 each time,
        // yet Windows 4.0 must store it as 0: the environment decides there, not the record.
        DriverRecord driver("QV Alt");
        driver.info.pEnvironment = const_cast<char*>(c.environment);
        ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, driver.Bytes())) << c.environment << ": " << GetLastError();
        std::vector<BYTE> buffer(4096);
        ASSERT_TRUE(EnumPrinterDriversA(nullptr, c.environment, 3, buffer.data(), (DWORD)buffer.size(), &needed,
                                        &count));
        ASSERT_EQ(1u, count) << c.environment;
        auto* info = reinterpret_cast<DRIVER_INFO_3A*>(buffer.data());
        EXPECT_EQ(c.version, info->cVersion);
        EXPECT_STREQ(c.environment, info->pEnvironment);
        // The version is also the subfolder, so the Windows 4.0 file ends up as WIN40\0\qvdrv.dll.
        const std::string installed = std::string(c.folder) + "\\" + std::to_string(c.version) + "\\qvdrv.dll";
        EXPECT_EQ(installed, info->pDriverPath);
        EXPECT_EQ(std::string("qvdrv.dll ") + c.environment, ReadFile(installed));
    }
    // The spooler's own environment has none, so no printer can use them.
    DWORD needed = 0, count = 0;
    EXPECT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(0u, needed);
    EXPECT_EQ(nullptr, AddPrinterWith("Drücker", "QV Alt"));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());
    // Deleting from one environment must leave the driver of the same name in the other. The
    // repeat finds nothing under Windows 4.0, while the one for Windows NT x86 can still be
    // deleted afterwards.
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, "Windows 4.0", "QV Alt")) << GetLastError();
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, "Windows 4.0", "QV Alt"));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, "Windows NT x86", "QV Alt")) << GetLastError();

    // A printer's driver asked for an environment that lacks it, or for none
    // the spooler knows.
    Stage("v1");
    DriverRecord own("QV Drücker");
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, own.Bytes()));
    HANDLE printer = AddPrinterWith("Drücker", "QV Drücker");
    ASSERT_NE(nullptr, printer);
    // Two different answers: a known environment that lacks the driver says the driver is unknown,
    // one the spooler does not know says the environment is invalid.
    EXPECT_FALSE(GetPrinterDriverA(printer, "Windows NT x86", 3, nullptr, 0, &needed));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());
    EXPECT_FALSE(GetPrinterDriverA(printer, "Windows IA64", 3, nullptr, 0, &needed));
    EXPECT_EQ((DWORD)ERROR_INVALID_ENVIRONMENT, GetLastError());
    ClosePrinter(printer);
    EXPECT_FALSE(EnumPrinterDriversA(nullptr, "Windows IA64", 3, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INVALID_ENVIRONMENT, GetLastError());
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, "Windows IA64", "QV Drücker"));
    EXPECT_EQ((DWORD)ERROR_INVALID_ENVIRONMENT, GetLastError());
}

// The machine's own environment against the one a driver was installed for:
// printers, the calls without an environment and monitors follow the machine.
struct MachineCase {
    // The environment the machine is given, the one the driver is installed for, and whether a
    // printer can then be added with that driver, which is so where the two are equal.
    const char* machine;
    const char* driverEnvironment;
    bool printerServed;
};

std::ostream& operator<<(std::ostream& out, const MachineCase& c)
{
    return out << c.machine << " with a driver for " << c.driverEnvironment;
}

class SpoolerMachineEnvironment : public SpoolerDrivers, public ::testing::WithParamInterface<MachineCase> {};

// Follows one driver through the calls that pass no environment, first the directory and the list,
// then a printer, and ends with monitors, which must name the machine's own environment or be
// refused.
TEST_P(SpoolerMachineEnvironment, PrintersTakeTheirDriversFromTheMachinesOwnEnvironment)
{
    const MachineCase& c = GetParam();
    // Set here and not earlier, because SetUp expects the x64 folder when it asks without an
    // environment.
    MachineFolder::SetOwnEnvironment(c.machine);
    // The one of the two environments that is not the machine's, for the monitor that has to be
    // refused.
    const char* other = std::string(c.machine) == "Windows x64" ? "Windows NT x86" : "Windows x64";
    const std::string ownFolder =
        std::string("C:\\Windows\\System32\\spool\\drivers\\") + (std::string(c.machine) == "Windows x64" ? "x64" : "W32X86");

    char directory[512];
    DWORD needed = 0, count = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, c.driverEnvironment, 1, reinterpret_cast<LPBYTE>(directory),
                                           sizeof(directory), &needed));
    // Stage writes into the x64 folder alone, so the files are put where the spooler says this
    // driver's environment has its own.
    for (const std::string& file : kDriverFiles)
        WriteFile(std::string(directory) + "\\" + file, file);
    DriverRecord driver("QV Arch");
    driver.info.pEnvironment = const_cast<char*>(c.driverEnvironment);
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, driver.Bytes())) << GetLastError();

    // Without an environment: the machine's own driver directory and drivers.
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                           sizeof(directory), &needed));
    EXPECT_EQ(ownFolder, directory);
    std::vector<BYTE> buffer(4096);
    ASSERT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    // A driver for the other environment is installed but not listed here. The call still
    // succeeds, with a count of 0, and the buffer then holds no record to look at.
    ASSERT_EQ(c.printerServed ? 1u : 0u, count);
    if (count) {
        EXPECT_STREQ(c.machine, reinterpret_cast<DRIVER_INFO_2A*>(buffer.data())->pEnvironment);
    }

    HANDLE printer = AddPrinterWith("Drücker", "QV Arch");
    EXPECT_EQ(c.printerServed, printer != nullptr);
    if (!printer) {
        EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());
    } else {
        ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed))
            << GetLastError();
        auto* info = reinterpret_cast<DRIVER_INFO_2A*>(buffer.data());
        EXPECT_STREQ(c.machine, info->pEnvironment);
        // The path must lie under the machine's own folder and in version 3, also when that folder
        // is W32X86.
        EXPECT_EQ(ownFolder + "\\3\\qvdrv.dll", info->pDriverPath);
        // The printer's driver cannot go while the printer uses it.
        EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, "QV Arch"));
        EXPECT_EQ((DWORD)ERROR_PRINTER_DRIVER_IN_USE, GetLastError());
        // Deleting the printer does not end the handle, which is closed separately.
        ASSERT_TRUE(DeletePrinter(printer));
        ClosePrinter(printer);
    }

    // Monitors are the spooler's own environment's alone.
    MONITOR_INFO_2A monitor = {const_cast<char*>("Second"), const_cast<char*>(other),
                               const_cast<char*>("QvTestMon.dll")};
    // The same record is accepted below once its environment alone has changed, so nothing else in
    // it can be the cause of this refusal.
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)));
    EXPECT_EQ((DWORD)ERROR_INVALID_ENVIRONMENT, GetLastError());
    monitor.pEnvironment = const_cast<char*>(c.machine);
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor))) << GetLastError();
    ASSERT_TRUE(EnumMonitorsA(nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    // There are at least the imported monitor and the one just added. Whichever comes first has to
    // carry the machine's environment.
    ASSERT_GE(count, 1u);
    EXPECT_STREQ(c.machine, reinterpret_cast<MONITOR_INFO_2A*>(buffer.data())->pEnvironment);
    EXPECT_TRUE(DeleteMonitorA(nullptr, c.machine, "Second")) << GetLastError();
}

// The four pairings of two environments; a printer is served in the two where machine and driver
// agree.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerMachineEnvironment, ::testing::Values(
    MachineCase{.machine = "Windows x64", .driverEnvironment = "Windows x64", .printerServed = true},
    MachineCase{.machine = "Windows x64", .driverEnvironment = "Windows NT x86", .printerServed = false},
    MachineCase{.machine = "Windows NT x86", .driverEnvironment = "Windows NT x86", .printerServed = true},
    MachineCase{.machine = "Windows NT x86", .driverEnvironment = "Windows x64", .printerServed = false}));

TEST_F(SpoolerDrivers, ADriverInUseStaysAndUnusedFilesGoWithTheirLastDriver)
{
    Stage("v1");
    // The second driver shares qvdrv.ppd and qvui.dll with the first and brings its own
    // qvzwei.dll. What only the first uses is qvdrv.dll, its help file and its two dependents.
    DriverRecord first("QV Erst"), second("QV Zweit", {"qvzwei.dll", "qvdrv.ppd", "qvui.dll", ""}, {});
    Stage("v1", {"qvzwei.dll"});
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 6, first.Bytes()));
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 6, second.Bytes()));
    HANDLE printer = AddPrinterWith("Drücker", "QV Erst");
    ASSERT_NE(nullptr, printer);

    // The printer blocks the deletion whatever becomes of the files; the same driver can go once
    // the printer is gone.
    EXPECT_FALSE(DeletePrinterDriverExA(nullptr, nullptr, "QV Erst", DPD_DELETE_UNUSED_FILES, 0));
    EXPECT_EQ((DWORD)ERROR_PRINTER_DRIVER_IN_USE, GetLastError());
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    // The data and configuration files are the second driver's too.
    EXPECT_FALSE(DeletePrinterDriverExA(nullptr, nullptr, "QV Erst", DPD_DELETE_ALL_FILES, 0));
    EXPECT_EQ((DWORD)ERROR_PRINTER_DRIVER_IN_USE, GetLastError());
    // The driver is installed as version 3, so asking for version 2 finds none and leaves it in
    // place.
    EXPECT_FALSE(DeletePrinterDriverExA(nullptr, nullptr, "QV Erst", DPD_DELETE_SPECIFIC_VERSION, 2));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());
    ASSERT_TRUE(DeletePrinterDriverExA(nullptr, nullptr, "QV Erst",
                                       DPD_DELETE_UNUSED_FILES | DPD_DELETE_SPECIFIC_VERSION, 3))
        << GetLastError();
    // With the first driver gone, its four files have no user left and are removed. The two shared
    // files stay, as does the second driver's own module.
    for (const char* gone : {"qvdrv.dll", "qvdrv.chm", "qvres.dll", "qvdrv.ini"})
        EXPECT_EQ("<missing>", ReadFile(kInstalled + std::string(gone))) << gone;
    for (const char* kept : {"qvdrv.ppd", "qvui.dll", "qvzwei.dll"})
        EXPECT_NE("<missing>", ReadFile(kInstalled + std::string(kept))) << kept;
    // A plain delete leaves the files for the installer to remove.
    ASSERT_TRUE(DeletePrinterDriverA(nullptr, nullptr, "QV Zweit"));
    // Shows that removal of files depends on the flag: nothing uses qvzwei.dll any more, and it is
    // still there.
    EXPECT_NE("<missing>", ReadFile(kInstalled + std::string("qvzwei.dll")));
}

// The setup is done with the test's initial rights. After the switch of user, changes must be
// refused for lack of rights and reads must get through.
TEST_F(SpoolerDrivers, OnlyAdministratorsChangeDriversProcessorsAndForms)
{
    Stage("v1");
    DriverRecord driver("QV Drücker");
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 6, driver.Bytes()));
    HANDLE printer = AddPrinterWith("Drücker", "QV Drücker");
    ASSERT_NE(nullptr, printer);
    ClosePrinter(printer);
    char processorDir[512];
    DWORD needed = 0, count = 0;
    ASSERT_TRUE(GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(processorDir),
                                            sizeof(processorDir), &needed));
    // The module is in place, so the refusal of the processor below is about rights and not about
    // a missing file.
    WriteFile(std::string(processorDir) + "\\KQDRVPP.DLL", "processor");

    // Declared after the setup and kept to the end of the test, as the calls that follow are to
    // come from this user.
    AsUser user("alice");
    DriverRecord other("QV Other");
    EXPECT_FALSE(AddPrinterDriverA(nullptr, 6, other.Bytes()));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, "QV Drücker"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, "KQDRVPP.DLL", "KQDRVPPC"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    // No such processor is installed, as adding it was refused, and still the answer is access
    // denied. Rights are looked at before the name, so the error does not tell whether the name
    // exists.
    EXPECT_FALSE(DeletePrintProcessorA(nullptr, nullptr, "KQDRVPPC"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    HANDLE server = nullptr;
    // A null name opens the print server instead of a printer. Forms can be handled through it
    // without a printer.
    ASSERT_TRUE(OpenPrinterA(nullptr, &server, nullptr)) << GetLastError();
    FORM_INFO_1A form = {FORM_USER, const_cast<char*>("Plain"), {100000, 100000}, {0, 0, 100000, 100000}};
    EXPECT_FALSE(AddFormA(server, 1, reinterpret_cast<LPBYTE>(&form)));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    // With rights, deleting a built-in form is an invalid parameter; without them the lack of
    // rights is reported first.
    EXPECT_FALSE(DeleteFormA(server, "Letter"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    // Reading stays open to everyone.
    EXPECT_FALSE(EnumFormsA(server, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ClosePrinter(server);
    EXPECT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // The handle opened before the switch is closed, so this one belongs to the user, who may open
    // the printer and read its driver.
    ASSERT_TRUE(OpenPrinterA("Drücker", &printer, nullptr)) << GetLastError();
    EXPECT_FALSE(GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ClosePrinter(printer);
}

// ---------------------------------------------------------------- print processors

TEST_F(SpoolerDrivers, PrintProcessorsNeedTheirModuleAndStayWhileUsed)
{
    char directory[512];
    DWORD needed = 0, count = 0;
    ASSERT_TRUE(GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                            sizeof(directory), &needed));
    // The directory exists but the module is not in it yet, and the name is otherwise good.
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, "KQDRVPP.DLL", "KQDRVPPC"));
    EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
    WriteFile(std::string(directory) + "\\KQDRVPP.DLL", "processor");
    // Even with the module present, only a plain file name is taken. A path is a bad parameter and
    // not a module that could not be found.
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, "..\\prtprocs\\x64\\KQDRVPP.DLL", "KQDRVPPC"));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_FALSE(AddPrintProcessorA(nullptr, "Windows 95", "KQDRVPP.DLL", "KQDRVPPC"));
    EXPECT_EQ((DWORD)ERROR_INVALID_ENVIRONMENT, GetLastError());
    ASSERT_TRUE(AddPrintProcessorA(nullptr, nullptr, "KQDRVPP.DLL", "KQDRVPPC")) << GetLastError();
    // Processor names are compared without case, so the lower-case spelling counts as the one just
    // added. The built-in winprint blocks its name in the same way.
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, "KQDRVPP.DLL", "kqdrvppc"));
    EXPECT_EQ((DWORD)ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED, GetLastError());
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, "KQDRVPP.DLL", "WinPrint"));
    EXPECT_EQ((DWORD)ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED, GetLastError());
    // Its module is not run here, so it names no data types of its own.
    EXPECT_TRUE(EnumPrintProcessorDatatypesA(nullptr, "KQDRVPPC", 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(EnumPrintProcessorDatatypesA(nullptr, "NoSuch", 1, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTPROCESSOR, GetLastError());

    Stage("v1");
    DriverRecord driver("QV Drücker");
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 6, driver.Bytes()));
    HANDLE printer = AddPrinterWith("Drücker", "QV Drücker", "KQDRVPPC");
    ASSERT_NE(nullptr, printer) << GetLastError();
    // The printer just added uses this processor, so it has to stay. It can be deleted once the
    // printer is gone.
    EXPECT_FALSE(DeletePrintProcessorA(nullptr, nullptr, "KQDRVPPC"));
    EXPECT_EQ((DWORD)ERROR_CAN_NOT_COMPLETE, GetLastError());
    // No printer names winprint here, so this refusal is not about use: the built-in processor
    // cannot be deleted at all.
    EXPECT_FALSE(DeletePrintProcessorA(nullptr, nullptr, "winprint"));
    EXPECT_EQ((DWORD)ERROR_CAN_NOT_COMPLETE, GetLastError());
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    EXPECT_TRUE(DeletePrintProcessorA(nullptr, nullptr, "KQDRVPPC")) << GetLastError();
    EXPECT_FALSE(DeletePrintProcessorA(nullptr, nullptr, "KQDRVPPC"));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTPROCESSOR, GetLastError());
    // Called for the size alone. It fails by design with no buffer, so its result is not looked
    // at.
    EnumPrintProcessorsA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrintProcessorsA(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count));
    // winprint is the one left after the added processor was deleted.
    EXPECT_EQ(1u, count);
}

// ---------------------------------------------------------------- forms

struct FormCase {
    // what labels the case in failure messages. area is left, top, right and bottom in the unit of
    // cx and cy, and level goes to the call apart from the record.
    const char* what;
    DWORD flags;
    const char* name;
    LONG cx, cy;
    RECTL area;
    DWORD level;
    DWORD error;  // 0: added
};

class SpoolerAddForm : public SpoolerDrivers, public ::testing::WithParamInterface<FormCase> {};

// Adds by the W form and reads back by the A form. Each case starts with the built-in forms alone,
// so the count shows whether the form was stored, also where the error was the expected one.
TEST_P(SpoolerAddForm, AddsFormsThatFitTheirPaper)
{
    const FormCase& c = GetParam();
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterA(nullptr, &server, nullptr));
    FORM_INFO_1W form = {c.flags, nullptr, {c.cx, c.cy}, c.area};
    std::u16string name = Utf16(c.name);
    form.pName = c.name ? name.data() : nullptr;
    BOOL added = AddFormW(server, c.level, reinterpret_cast<LPBYTE>(&form));
    EXPECT_EQ(c.error == 0, added) << c.what;
    if (!added) {
        EXPECT_EQ(c.error, GetLastError()) << c.what;
    }
    DWORD needed = 0, count = 0;
    EnumFormsA(server, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumFormsA(server, 1, buffer.data(), needed, &needed, &count));
    // 41 forms are built in; an accepted form makes 42 and a refused one must leave 41.
    EXPECT_EQ(c.error == 0 ? 42u : 41u, count) << c.what;
    if (c.error == 0) {
        // Added forms follow the built-in ones, so the new one has index 41. The index steps over
        // records, which stand together at the front of the buffer with their texts behind them.
        auto* last = reinterpret_cast<FORM_INFO_1A*>(buffer.data()) + 41;
        EXPECT_EQ(std::string(c.name), last->pName);
        EXPECT_EQ(c.flags, last->Flags);
        EXPECT_EQ(c.area.right, last->ImageableArea.right);
    }
    ClosePrinter(server);
}

// An area may reach the edge of the paper but not pass it: "Rolle" uses its full 80000, while
// "Breit" is refused for a right edge of 100001 on a width of 100000. "Kopf" has its top at 90000
// and its bottom at 10000. "a4" collides with the built-in A4 because names are compared without
// case. Callers may add user and printer forms but not built-in ones.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerAddForm, ::testing::Values(
    FormCase{"user form", FORM_USER, "Karte 105", 105000, 148000, {5000, 5000, 100000, 143000}, 1, 0},
    FormCase{"printer form", FORM_PRINTER, "Rolle", 80000, 200000, {0, 0, 80000, 200000}, 1, 0},
    FormCase{"built-in name", FORM_USER, "a4", 210000, 297000, {0, 0, 210000, 297000}, 1, ERROR_FILE_EXISTS},
    FormCase{"built-in flag", FORM_BUILTIN, "Mein A4", 210000, 297000, {0, 0, 210000, 297000}, 1,
             ERROR_INVALID_PARAMETER},
    FormCase{"no name", FORM_USER, "", 210000, 297000, {0, 0, 210000, 297000}, 1, ERROR_INVALID_FORM_NAME},
    FormCase{"no size", FORM_USER, "Null", 0, 297000, {0, 0, 0, 297000}, 1, ERROR_INVALID_FORM_SIZE},
    FormCase{"area off the paper", FORM_USER, "Breit", 100000, 100000, {0, 0, 100001, 100000}, 1,
             ERROR_INVALID_FORM_SIZE},
    FormCase{"area upside down", FORM_USER, "Kopf", 100000, 100000, {0, 90000, 100000, 10000}, 1,
             ERROR_INVALID_FORM_SIZE},
    FormCase{"level 2", FORM_USER, "Zwei", 100000, 100000, {0, 0, 100000, 100000}, 2, ERROR_INVALID_LEVEL}));

TEST_F(SpoolerDrivers, AddedFormsKeepTheirOrderAcrossRestartsAndBuiltInOnesStay)
{
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterA(nullptr, &server, nullptr));
    // Deliberately not in alphabetical order, so a list sorted by name would not pass for one in
    // order of adding.
    for (const char* name : {"Zeta", "Alpha", "Mitte"}) {
        FORM_INFO_1A form = {FORM_USER, const_cast<char*>(name), {100000, 100000}, {0, 0, 100000, 100000}};
        ASSERT_TRUE(AddFormA(server, 1, reinterpret_cast<LPBYTE>(&form))) << name << ": " << GetLastError();
    }
    FORM_INFO_1A twice = {FORM_USER, const_cast<char*>("ALPHA"), {100000, 100000}, {0, 0, 100000, 100000}};
    EXPECT_FALSE(AddFormA(server, 1, reinterpret_cast<LPBYTE>(&twice)));
    EXPECT_EQ((DWORD)ERROR_FILE_EXISTS, GetLastError());
    // A form that exists but is built in and a form that does not exist are told apart by their
    // errors.
    EXPECT_FALSE(DeleteFormA(server, "Letter"));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_FALSE(DeleteFormA(server, "Nirgends"));
    EXPECT_EQ((DWORD)ERROR_INVALID_FORM_NAME, GetLastError());
    // Removes the first of the three, found by its lower-case spelling, which leaves a gap in
    // front of the other two.
    ASSERT_TRUE(DeleteFormA(server, "zeta")) << GetLastError();
    ClosePrinter(server);
    // Done with the handle closed. What is read afterwards has to come from what the spooler
    // stored, not from what it still had in memory.
    QvRestartSpooler();

    ASSERT_TRUE(OpenPrinterA(nullptr, &server, nullptr));
    // Added after the restart to see where it lands. It must go behind the survivors; taking the
    // deleted form's place would put it in front of them.
    FORM_INFO_1A last = {FORM_USER, const_cast<char*>("Ende"), {100000, 100000}, {0, 0, 100000, 100000}};
    ASSERT_TRUE(AddFormA(server, 1, reinterpret_cast<LPBYTE>(&last)));
    DWORD needed = 0, count = 0;
    EnumFormsA(server, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumFormsA(server, 1, buffer.data(), needed, &needed, &count));
    // 41 built-in forms, the two that were left of the three, and the one added after the restart.
    ASSERT_EQ(44u, count);
    auto* forms = reinterpret_cast<FORM_INFO_1A*>(buffer.data());
    std::vector<std::string> added;
    // Skips the built-in forms, whose indexes run from 0 to 40.
    for (DWORD i = 41; i < count; ++i)
        added.push_back(forms[i].pName);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Mitte", "Ende"}), added);
    // The deletion outlasted the restart as well: the name is unknown, where an existing form
    // would have failed for want of a buffer.
    EXPECT_FALSE(GetFormA(server, "Zeta", 1, nullptr, 0, &needed));
    EXPECT_EQ((DWORD)ERROR_INVALID_FORM_NAME, GetLastError());
    ClosePrinter(server);
}

} // namespace
