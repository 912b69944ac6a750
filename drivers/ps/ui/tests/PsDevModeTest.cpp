// The driver's DEVMODE and printer data on printers whose data files are
// Debian's real PPDs: new records byte for byte as an encoder written from
// the record tables makes them, the version checks, the merge of an incoming
// DEVMODE with its corrections, the public fields carried to the feature
// selections, the metric-country rule and the halftone screen table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DriverPrinter.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"
#include "testing/HostTempDir.h"
#include "ui/PpdQuery.h"
#include "ui/PsDevMode.h"

namespace {

// Three PPDs of the sample: monochrome without duplex or a "True" Collate
// option, colour with both, colour with duplex alone.
const char kMonoPlain[] = "Kyocera_Mita_KM-1530_de.ppd";
const char kColourFull[] = "hp-color_laserjet_3800-ps.ppd";
const char kColourDuplex[] = "Kyocera_FS-C5350DN.ppd";

// Fields of the profile other than the country and code page keep the defaults of QvLocaleProfile.
// Call this before making any record: IsMetricCountry takes no country argument, so the records
// can only follow the profile that is already set.
void SetLocale(DWORD country, UINT codePage = 1252)
{
    QvLocaleProfile profile;
    profile.country = country;
    profile.ansiCodePage = codePage;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
}

// DefaultPrinterProperties hands its caller a block from the process heap, so it has to go back
// through HeapFree and not delete. unique_ptr skips the deleter for a null pointer, so a failed
// call needs no special handling.
struct TPrinterDataDeleter {
    void operator()(PRINTERDATA* data) const { HeapFree(GetProcessHeap(), 0, data); }
};
using TPrinterData = std::unique_ptr<PRINTERDATA, TPrinterDataDeleter>;

// Writes two lowercase digits per byte in memory order, so byte n stands at characters 2n and 2n +
// 1. The encoder's lines are compared with this text as plain strings, so they must use the same
// case and no separators.
std::string Hex(const void* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        const BYTE b = ((const BYTE*)bytes)[i];
        // The high half comes first: 0xA5 gives 'a' from 0xA5 >> 4 = 10, then '5' from 0xA5 & 15 =
        // 5.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// The offsets at which two hex texts of one record differ, for the message.
std::string Differences(const std::string& a, const std::string& b)
{
    std::ostringstream out;
    // Steps by two characters, one byte, so i / 2 is the decimal byte offset in the record. For
    // "a500" and "a5ff" the pair at i = 2 differs and the result is " 1"; equal texts give an
    // empty string.
    for (size_t i = 0; i + 1 < std::max(a.size(), b.size()); i += 2) {
        if (a.compare(i, 2, b, i, 2) != 0)
            out << " " << i / 2;
    }
    return out.str();
}

// Makes a JSON string for the encoder's input. A quote or backslash inside the text would end or
// alter the string, so each gets a backslash in front; other characters pass through as they are.
// The text must not be null.
std::string Quoted(LPCSTR text)
{
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// A JSON array of decimal numbers: the bytes 1 and 255 become [1,255], and an empty vector becomes
// [].
std::string Bytes(const std::vector<BYTE>& bytes)
{
    std::string out = "[";
    for (size_t i = 0; i < bytes.size(); ++i)
        out += (i ? "," : "") + std::to_string(bytes[i]);
    return out + "]";
}

// A JSON array of option names in list order, so a name's position in the array is its option
// index. A group the PPD does not have gives [] and not an error.
std::string OptionNames(const UIGROUP* group)
{
    std::string out = "[";
    // Each option structure starts with its LISTOBJ header, which is what allows the cast and the
    // walk over next whatever the group's real option type. A size above 1 means that something
    // already follows the bracket, so a comma is due.
    for (const LISTOBJ* option = group ? (const LISTOBJ*)group->options : nullptr; option; option = option->next)
        out += (out.size() > 1 ? "," : "") + Quoted(option->name);
    return out + "]";
}

// What the encoder cannot read from the PPD's text: the parse's checksum,
// features, defaults and Resolution options.
struct TEncoderInput {
    // This name goes both to SetDefaultDevMode and to the encoder, so the two records carry the
    // same device name or the comparison fails at once.
    const char* printer;
    bool metric;
    DWORD country;
    UINT codePage;
    // No value means that "FreeMem" is not written to the printer's data and the encoder receives
    // null. That is a different case from a stored number, so zero must not be used to mean
    // absent; printerHt works the same way, and one case does store 0 there.
    std::optional<DWORD> freeMem;
    std::optional<DWORD> printerHt;
};

// Builds the single JSON object that the encoder reads. The PPD must have a PageSize group, which
// is read without a test; the Resolution and VMOption groups may be missing and then appear as an
// empty list, zeros or null.
std::string Facts(const DriverPrinter& printer, const TEncoderInput& in)
{
    const PPDOBJ* ppd = printer.Ppd();
    // The two default functions fill arrays that the caller provides, with one byte per feature,
    // so the vectors take their sizes from the PPD's own counts of document and printer features.
    std::vector<BYTE> document(ppd->documentFeatures), printerSide(ppd->printerFeatures);
    PpdDefaultDocumentStickyFeatures(ppd, document.data());
    PpdDefaultPrinterStickyFeatures(ppd, printerSide.data());
    const UIGROUP* resolutions = ppd->predefined[GROUP_RESOLUTION];
    std::string list = "[";
    // A RESOPTION holds its list header two levels down, in head.list, so next has to be cast back
    // to reach the screen values of the following option. Each entry becomes a triple of name,
    // frequency and angle.
    for (const RESOPTION* r = resolutions ? (const RESOPTION*)resolutions->options : nullptr; r;
         r = (const RESOPTION*)r->head.list.next) {
        list += (list.size() > 1 ? "," : "") + std::string("[") + Quoted(r->head.list.name) + "," +
                std::to_string(r->screenFreq) + "," + std::to_string(r->screenAngle) + "]";
    }
    list += "]";
    // The default option may be null, for instance without a Resolution group; the mark and the
    // kind are then both written as 0.
    const RESOPTION* quality = (const RESOPTION*)UIGROUP_GetDefaultOption(resolutions);
    const UIGROUP* vm = ppd->predefined[GROUP_VMOPTION];
    std::ostringstream out;
    // The key names are the contract with the encoder script. A key renamed or dropped here has to
    // change there too, or the encoder fails and the test sees no records.
    out << "{\"ppd\":" << Quoted(printer.PpdHost().c_str()) << ",\"printer\":" << Quoted(in.printer)
        << ",\"metric\":" << (in.metric ? "true" : "false") << ",\"country\":" << in.country
        << ",\"codepage\":" << in.codePage << ",\"checksum\":" << ppd->checksum
        << ",\"default_resolution\":" << PpdDefaultResolution(ppd) << ",\"resolutions\":" << list
        << ",\"screen\":[" << ppd->screenFreq << "," << ppd->screenAngle << "]"
        << ",\"quality\":[" << (quality ? quality->qualityMark : 0) << "," << (quality ? quality->qualityKind : 0)
        << "],\"document_defaults\":" << Bytes(document) << ",\"printer_defaults\":" << Bytes(printerSide)
        << ",\"page_sizes\":" << OptionNames(ppd->predefined[GROUP_PAGESIZE])
        << ",\"page_size_index\":" << ppd->predefined[GROUP_PAGESIZE]->classIndex
        << ",\"vm_options\":" << OptionNames(vm)
        << ",\"vm_option_index\":" << (vm ? std::to_string(vm->classIndex) : "null")
        << ",\"free_mem\":" << (in.freeMem ? std::to_string(*in.freeMem) : "null")
        << ",\"printer_ht\":" << (in.printerHt ? std::to_string(*in.printerHt) : "null") << "}";
    return out.str();
}

// The encoder's two records in hex, or empty lines when it fails.
std::vector<std::string> Encode(const std::string& facts)
{
    // The temporary directory holds the encoder's input, so it has to stay alive until pclose has
    // returned. Being declared first in the function, it is destroyed last.
    HostTempDir dir;
    const std::string input = dir.Write("facts.json", facts);
    // The shell redirects the file to the script's standard input, with the path in single quotes
    // so that spaces in it do no harm. The exit status is not looked at: a failed run shows itself
    // by the number of lines, which the caller requires to be two.
    FILE* encoder = popen(("/usr/bin/python3 " QV_DEVMODE_ENCODER " < '" + input + "'").c_str(), "r");
    std::vector<std::string> lines;
    if (!encoder)
        return lines;
    std::string text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof(buffer), encoder))
        text.append(buffer, n);
    pclose(encoder);
    std::istringstream split(text);
    // getline drops the line end, so each entry is pure hex and can be compared directly with the
    // text from Hex.
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    return lines;
}

// Stores the value in the printer's data as four bytes of type REG_DWORD. It must run before
// DefaultPrinterProperties, which gets the same printer handle and builds its record from what is
// stored by then.
void SetDword(HANDLE printer, LPCWSTR name, DWORD value)
{
    ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(printer, name, REG_DWORD, (LPBYTE)&value, sizeof(value)));
}

struct TRealCase {
    const char* ppd;
    TEncoderInput in;
};

// GoogleTest prints a parameter with this operator; without it, a failing case would be shown as a
// dump of the structure's raw bytes.
std::ostream& operator<<(std::ostream& out, const TRealCase& c) { return out << c.ppd; }

class NewRecords : public ::testing::TestWithParam<TRealCase> {};

// Locale and printer data are set first, then both records are made, then the encoder computes the
// same records from the facts. A change in the driver's defaults or layout therefore has to be
// made in the encoder as well.
TEST_P(NewRecords, AreTheEncodersBytes)
{
    const TRealCase& c = GetParam();
    // An empty sample means the PPD package is not installed, and the test is skipped. A sample
    // that is there but lacks this file is a failure, so a misspelt or dropped name does not pass
    // unnoticed.
    const std::string bytes = SampledPpd(c.ppd);
    if (SamplePpds().empty())
        GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
    ASSERT_FALSE(bytes.empty()) << c.ppd << " is not in the sample";
    SetLocale(c.in.country, c.in.codePage);
    DriverPrinter printer(c.ppd, bytes);
    ASSERT_TRUE(printer.Ready());
    if (c.in.freeMem)
        SetDword(printer.Printer(), u"FreeMem", *c.in.freeMem);
    if (c.in.printerHt)
        SetDword(printer.Printer(), u"PrinterHT", *c.in.printerHt);

    PSDEVMODE devMode;
    // The record starts out full of 0xA5, so a byte that SetDefaultDevMode leaves unwritten,
    // padding included, shows up as "a5" in the comparison instead of passing by chance as zero.
    memset(&devMode, 0xA5, sizeof(devMode));
    ASSERT_TRUE(SetDefaultDevMode(&devMode, QvUtf16(c.in.printer).c_str(), printer.Ppd(), c.in.metric));
    TPrinterData data(DefaultPrinterProperties(printer.Printer(), printer.Ppd()));
    ASSERT_TRUE(data);

    const std::vector<std::string> expected = Encode(Facts(printer, c.in));
    // The first line is the DEVMODE and the second the printer data. The exact count is checked
    // before indexing because Encode returns an empty vector when the encoder cannot run.
    ASSERT_EQ(2u, expected.size());
    const std::string devModeHex = Hex(&devMode, sizeof(devMode));
    const std::string dataHex = Hex(data.get(), sizeof(PRINTERDATA));
    EXPECT_EQ(expected[0], devModeHex) << "DEVMODE offsets:" << Differences(expected[0], devModeHex);
    EXPECT_EQ(expected[1], dataHex) << "printer data offsets:" << Differences(expected[1], dataHex);
    EXPECT_TRUE(IsLatestPSDEVMODE(&devMode, u"Hallvik P", printer.Ppd()));
    EXPECT_TRUE(IsLatestPRINTERDATA(data.get(), printer.Ppd()));
}

// Between them the cases leave the two stored values absent, set them, and set one to 0. The
// second name does not fit dmDeviceName, which has 32 units with its terminator, and so tests how
// a long name is cut.
INSTANTIATE_TEST_SUITE_P(SampledPpds, NewRecords, ::testing::Values(
    // Country 52 uses metric paper for the relaxed test, not the strict one;
    // the third PPD's A4 default gives way to Letter.
    TRealCase{.ppd = kMonoPlain,
              .in = {.printer = "Hallvik P", .metric = true, .country = 52, .codePage = 1252, .freeMem = {},
                     .printerHt = {}}},
    TRealCase{.ppd = kColourFull,
              .in = {.printer = "A printer name far longer than thirty-one units", .metric = false, .country = 1,
                     .codePage = 1250, .freeMem = 8192, .printerHt = 1}},
    TRealCase{.ppd = kColourDuplex,
              .in = {.printer = "Hallvik P", .metric = false, .country = 49, .codePage = 1252, .freeMem = 50,
                     .printerHt = 0}}));

// The records of a real PPD, made once per case.
class RealPrinter : public ::testing::Test
{
protected:
    // Makes the printer from the named PPD and then a new DEVMODE for it. Tests that depend on the
    // country must call SetLocale before this, as the record is filled here.
    void Load(const char* name)
    {
        const std::string bytes = SampledPpd(name);
        if (SamplePpds().empty())
            GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
        ASSERT_FALSE(bytes.empty()) << name << " is not in the sample";
        m_printer = std::make_unique<DriverPrinter>(name, bytes);
        ASSERT_TRUE(m_printer->Ready());
        SetDefaultDevMode(&m_devMode, u"Hallvik P", Ppd(), FALSE);
    }
    // Valid only after Load has made the printer; before that m_printer is null.
    PPDOBJ* Ppd() const { return m_printer->Ppd(); }

    std::unique_ptr<DriverPrinter> m_printer;
    PSDEVMODE m_devMode;
};

// One change to a current record, and whether the check still holds.
struct TVersionCase {
    const char* label;
    // Gets both records at once, so one case can make the same kind of change in each; a case that
    // concerns only one of them ignores the other.
    std::function<void(PSDEVMODE&, PRINTERDATA&)> change;
    bool devModeCurrent;
    bool dataCurrent;
};

std::ostream& operator<<(std::ostream& out, const TVersionCase& c) { return out << c.label; }

// RealPrinter already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class VersionChecks : public RealPrinter, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(VersionChecks, HoldOnlyForTheLayoutAndThePpd)
{
    Load(kMonoPlain);
    TPrinterData data(DefaultPrinterProperties(m_printer->Printer(), Ppd()));
    ASSERT_TRUE(data);
    GetParam().change(m_devMode, *data);
    EXPECT_EQ(GetParam().devModeCurrent, (bool)IsLatestPSDEVMODE(&m_devMode, u"Hallvik P", Ppd()));
    EXPECT_EQ(GetParam().dataCurrent, (bool)IsLatestPRINTERDATA(data.get(), Ppd()));
}

// Each case spoils one property of otherwise current records, so a failure points to one
// comparison. Flipping the lowest checksum bit gives a different value whatever the PPD's checksum
// is. PrivateSize touches the DEVMODE alone, so the printer data stays current there.
INSTANTIATE_TEST_SUITE_P(Cases, VersionChecks, ::testing::Values(
    TVersionCase{"AsMade", [](PSDEVMODE&, PRINTERDATA&) {}, true, true},
    TVersionCase{"SpecificationVersionIsNotTested", [](PSDEVMODE& d, PRINTERDATA&) { d.dm.dmSpecVersion = 0x0320; },
                 true, true},
    TVersionCase{"OtherPpdChecksum",
                 [](PSDEVMODE& d, PRINTERDATA& p) { d.checksum ^= 1; p.checksum ^= 1; }, false, false},
    TVersionCase{"DriverVersion",
                 [](PSDEVMODE& d, PRINTERDATA& p) { d.dm.dmDriverVersion = 0x0101; p.version = 0x0101; }, false,
                 false},
    TVersionCase{"PublicSize", [](PSDEVMODE& d, PRINTERDATA& p) { d.dm.dmSize = 156; p.size = 112; }, false, false},
    TVersionCase{"PrivateSize", [](PSDEVMODE& d, PRINTERDATA&) { d.dm.dmDriverExtra = 1580; }, false, true},
    TVersionCase{"OpeningMark", [](PSDEVMODE& d, PRINTERDATA& p) { d.privateMark = 44; p.mark = 20; }, false, false},
    TVersionCase{"ClosingMark",
                 [](PSDEVMODE& d, PRINTERDATA& p) { d.closingMark = 0; p.closingMark = 0; }, false, false}));

// A missing argument makes either check fail instead of crashing. The printer name only has to be
// present: a record made for "Hallvik P" still counts as current under another name.
TEST_F(RealPrinter, VersionChecksNeedEveryArgument)
{
    Load(kMonoPlain);
    TPrinterData data(DefaultPrinterProperties(m_printer->Printer(), Ppd()));
    ASSERT_TRUE(data);
    EXPECT_FALSE(IsLatestPSDEVMODE(&m_devMode, nullptr, Ppd()));
    EXPECT_FALSE(IsLatestPSDEVMODE(&m_devMode, u"Hallvik P", nullptr));
    EXPECT_FALSE(IsLatestPSDEVMODE(nullptr, u"Hallvik P", Ppd()));
    EXPECT_TRUE(IsLatestPSDEVMODE(&m_devMode, u"Another printer", Ppd()));
    EXPECT_FALSE(IsLatestPRINTERDATA(data.get(), nullptr));
    EXPECT_FALSE(IsLatestPRINTERDATA(nullptr, Ppd()));
}

// An incoming DEVMODE merged into a new one: the fields it names, with
// their values, and what the valid record then holds. Everything else of
// the 1804 bytes stays as it was.
struct TMergeCase {
    const char* label;
    const char* ppd;
    DWORD fields;
    std::function<void(DEVMODEW&)> incoming;
    // Gives the valid record a value other than its default. A correction can then be told apart
    // from a field that was merely left alone. Empty when the new record serves as it is.
    std::function<void(PSDEVMODE&)> before;      // the valid record before the merge
    std::function<void(DEVMODEW&)> expected;     // applied to the valid record as it was
};

std::ostream& operator<<(std::ostream& out, const TMergeCase& c) { return out << c.label; }

class Merge : public RealPrinter, public ::testing::WithParamInterface<TMergeCase> {};

// The expected record is a copy taken after the preparation and before the merge, with only the
// case's changes applied. Comparing all bytes also catches a merge that touches a field it should
// not. MergeDEVMODE returns TRUE even when it had to correct a value.
TEST_P(Merge, CopiesOrCorrectsTheNamedFields)
{
    const TMergeCase& c = GetParam();
    Load(c.ppd);
    if (c.before)
        c.before(m_devMode);
    // Starting from zeros, a field that a case does not set is 0 and not a leftover. A case can
    // thus leave out fields without affecting the result.
    DEVMODEW incoming = {};
    incoming.dmSize = sizeof(incoming);
    incoming.dmFields = c.fields;
    c.incoming(incoming);
    PSDEVMODE expected = m_devMode;
    c.expected(expected.dm);
    EXPECT_TRUE(MergeDEVMODE(&m_devMode, &incoming, Ppd()));
    EXPECT_EQ(Hex(&expected, sizeof(expected)), Hex(&m_devMode, sizeof(m_devMode)))
        << "offsets:" << Differences(Hex(&expected, sizeof(expected)), Hex(&m_devMode, sizeof(m_devMode)));
}

// The field mask of a new record. The paper cases work out their result from it: a paper size
// drops DM_FORMNAME, while a length and width drop both DM_PAPERSIZE and DM_FORMNAME.
const DWORD kNewFields = PSDEVMODE_DEFAULT_FIELDS;

// A bad value is replaced by a default and not by the record's earlier value: copies 0 over a
// stored 5 give 1, and a resolution of 1200 that the PPD lacks over a stored 300 gives 600. The
// neighbours 400 and 401 for scale, and 9999 and 10000 for copies, fix the upper limits.
INSTANTIATE_TEST_SUITE_P(Corrections, Merge, ::testing::Values(
    TMergeCase{"Scale9", kMonoPlain, DM_SCALE, [](DEVMODEW& d) { d.dmScale = 9; }, {},
               [](DEVMODEW& d) { d.dmScale = 100; }},
    TMergeCase{"Scale401", kMonoPlain, DM_SCALE, [](DEVMODEW& d) { d.dmScale = 401; }, {},
               [](DEVMODEW& d) { d.dmScale = 100; }},
    TMergeCase{"Scale400", kMonoPlain, DM_SCALE, [](DEVMODEW& d) { d.dmScale = 400; }, {},
               [](DEVMODEW& d) { d.dmScale = 400; }},
    TMergeCase{"Copies0", kMonoPlain, DM_COPIES, [](DEVMODEW& d) { d.dmCopies = 0; },
               [](PSDEVMODE& v) { v.dm.dmCopies = 5; }, [](DEVMODEW& d) { d.dmCopies = 1; }},
    TMergeCase{"Copies10000", kMonoPlain, DM_COPIES, [](DEVMODEW& d) { d.dmCopies = 10000; },
               [](PSDEVMODE& v) { v.dm.dmCopies = 5; }, [](DEVMODEW& d) { d.dmCopies = 1; }},
    TMergeCase{"Copies9999", kMonoPlain, DM_COPIES, [](DEVMODEW& d) { d.dmCopies = 9999; }, {},
               [](DEVMODEW& d) { d.dmCopies = 9999; }},
    TMergeCase{"Orientation3", kMonoPlain, DM_ORIENTATION, [](DEVMODEW& d) { d.dmOrientation = 3; },
               [](PSDEVMODE& v) { v.dm.dmOrientation = 2; }, [](DEVMODEW& d) { d.dmOrientation = 1; }},
    TMergeCase{"Orientation2", kMonoPlain, DM_ORIENTATION, [](DEVMODEW& d) { d.dmOrientation = 2; }, {},
               [](DEVMODEW& d) { d.dmOrientation = 2; }},
    TMergeCase{"PaperSizeWinsOverLengthAndWidth", kMonoPlain, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH,
               [](DEVMODEW& d) { d.dmPaperSize = 8; d.dmPaperLength = 4200; d.dmPaperWidth = 2970; },
               [](PSDEVMODE& v) { v.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH; },
               [](DEVMODEW& d) { d.dmPaperSize = 8; d.dmFields = kNewFields & ~DM_FORMNAME; }},
    TMergeCase{"LengthAndWidthWithoutPaperSize", kMonoPlain, DM_PAPERLENGTH | DM_PAPERWIDTH,
               [](DEVMODEW& d) { d.dmPaperLength = 2970; d.dmPaperWidth = 2100; }, {},
               [](DEVMODEW& d) {
                   // Both measures are in tenths of a millimetre, so 2970 by 2100 is A4.
                   // dmPaperSize keeps its old number; only its bit in dmFields goes, which is
                   // what tells readers to use the length and width.
                   d.dmPaperLength = 2970;
                   d.dmPaperWidth = 2100;
                   d.dmFields = (kNewFields & ~(DM_PAPERSIZE | DM_FORMNAME)) | DM_PAPERLENGTH | DM_PAPERWIDTH;
               }},
    TMergeCase{"LengthZeroChangesNothing", kMonoPlain, DM_PAPERLENGTH | DM_PAPERWIDTH,
               [](DEVMODEW& d) { d.dmPaperLength = 0; d.dmPaperWidth = 2100; }, {}, [](DEVMODEW&) {}},
    TMergeCase{"DuplexWithoutDuplexFeature", kMonoPlain, DM_DUPLEX, [](DEVMODEW& d) { d.dmDuplex = 2; },
               [](PSDEVMODE& v) { v.dm.dmDuplex = 3; }, [](DEVMODEW& d) { d.dmDuplex = 1; }},
    TMergeCase{"DuplexOnDuplexPrinter", kColourFull, DM_DUPLEX, [](DEVMODEW& d) { d.dmDuplex = 2; }, {},
               [](DEVMODEW& d) { d.dmDuplex = 2; }},
    TMergeCase{"DuplexOutOfRange", kColourFull, DM_DUPLEX, [](DEVMODEW& d) { d.dmDuplex = 4; },
               [](PSDEVMODE& v) { v.dm.dmDuplex = 3; v.dm.dmFields &= ~DM_DUPLEX; },
               [](DEVMODEW& d) { d.dmDuplex = 1; d.dmFields &= ~DM_DUPLEX; }},
    TMergeCase{"CollateWithoutTrueOption", kMonoPlain, DM_COLLATE, [](DEVMODEW& d) { d.dmCollate = 1; }, {},
               [](DEVMODEW& d) { d.dmCollate = 0; }},
    TMergeCase{"CollateWithTrueOption", kColourFull, DM_COLLATE, [](DEVMODEW& d) { d.dmCollate = 0; }, {},
               [](DEVMODEW& d) { d.dmCollate = 0; }},
    TMergeCase{"CollateOutOfRange", kColourFull, DM_COLLATE, [](DEVMODEW& d) { d.dmCollate = 2; }, {},
               [](DEVMODEW& d) { d.dmCollate = 0; }},
    TMergeCase{"ColourOnMonochromePrinter", kMonoPlain, DM_COLOR, [](DEVMODEW& d) { d.dmColor = 2; }, {},
               [](DEVMODEW& d) { d.dmColor = 1; d.dmFields |= DM_COLOR; }},
    TMergeCase{"ColourOnColourPrinter", kColourFull, DM_COLOR, [](DEVMODEW& d) { d.dmColor = 2; },
               [](PSDEVMODE& v) { v.dm.dmColor = 1; }, [](DEVMODEW& d) { d.dmColor = 2; }},
    TMergeCase{"ResolutionThePpdHas", kMonoPlain, DM_PRINTQUALITY, [](DEVMODEW& d) { d.dmPrintQuality = 300; }, {},
               [](DEVMODEW& d) { d.dmPrintQuality = 300; }},
    TMergeCase{"ResolutionThePpdLacks", kMonoPlain, DM_PRINTQUALITY, [](DEVMODEW& d) { d.dmPrintQuality = 1200; },
               [](PSDEVMODE& v) { v.dm.dmPrintQuality = 300; }, [](DEVMODEW& d) { d.dmPrintQuality = 600; }},
    TMergeCase{"SourceAndColourMatchingCopied", kMonoPlain, DM_DEFAULTSOURCE | DM_ICMMETHOD | DM_ICMINTENT,
               [](DEVMODEW& d) { d.dmDefaultSource = 7; d.dmICMMethod = 3; d.dmICMIntent = 4; }, {},
               [](DEVMODEW& d) {
                   // These three values are copied as they come. The two colour matching bits are
                   // also added to the record's mask, so that the copied values count as set.
                   d.dmDefaultSource = 7;
                   d.dmICMMethod = 3;
                   d.dmICMIntent = 4;
                   d.dmFields |= DM_ICMMETHOD | DM_ICMINTENT;
               }},
    TMergeCase{"UnnamedFieldsLeftAlone", kMonoPlain, DM_SCALE,
               [](DEVMODEW& d) { d.dmScale = 50; d.dmCopies = 0; d.dmOrientation = 3; d.dmFormName[0] = u'X'; }, {},
               [](DEVMODEW& d) { d.dmScale = 50; }}));

// Any null argument turns the merge into a call that still returns TRUE, so the return value does
// not tell whether anything was merged. The byte comparison shows that the record was left alone.
TEST_F(RealPrinter, MergeWithAnArgumentMissingChangesNothing)
{
    Load(kMonoPlain);
    DEVMODEW incoming = {};
    incoming.dmFields = DM_SCALE;
    incoming.dmScale = 50;
    const PSDEVMODE before = m_devMode;
    EXPECT_TRUE(MergeDEVMODE(&m_devMode, &incoming, nullptr));
    EXPECT_TRUE(MergeDEVMODE(&m_devMode, nullptr, Ppd()));
    EXPECT_TRUE(MergeDEVMODE(nullptr, &incoming, Ppd()));
    EXPECT_EQ(0, memcmp(&before, &m_devMode, sizeof(before)));
}

// The public fields carried to the feature selections of the colour PPD,
// which has Collate, Duplex, PageSize and InputSlot features.
struct TOptionsCase {
    const char* label;
    // The mask passed to DevModeFieldsToOptions, separate from dmFields in the record itself; the
    // cases do not change dmFields.
    DWORD fields;
    std::function<void(PSDEVMODE&)> set;
    WORD group;
    const char* option;     // the option then selected; null for none (255)
    bool changed;           // false: the selection stays as the defaults made it
};

std::ostream& operator<<(std::ostream& out, const TOptionsCase& c) { return out << c.label; }

class FieldsToOptions : public RealPrinter, public ::testing::WithParamInterface<TOptionsCase> {};

// Carries one public field over and reads the selection back at the group's classIndex. The group
// must be a document feature, because only then does that index belong to the DEVMODE's features
// array.
TEST_P(FieldsToOptions, SelectTheMatchingOption)
{
    const TOptionsCase& c = GetParam();
    Load(kColourFull);
    const UIGROUP* group = Ppd()->predefined[c.group];
    ASSERT_NE(nullptr, group);
    ASSERT_FALSE(group->printerFeature);
    // A marker planted over the default selection. It tells a selection that was not written from
    // one that was written with the default option again, which would otherwise look the same.
    const BYTE before = 0x77;
    m_devMode.features[group->classIndex] = before;
    c.set(m_devMode);
    DevModeFieldsToOptions(&m_devMode, c.fields, Ppd());
    // Stays at this value when the case names no option, so a null option with changed set expects
    // the selection to be cleared. Otherwise the name is looked up in the PPD's own list, which
    // keeps option indexes out of the table.
    WORD index = PPD_NO_OPTION;
    if (c.option) {
        ASSERT_NE(nullptr, LISTOBJ_FindItemIndex((LISTOBJ*)group->options, c.option, &index)) << c.option;
    }
    EXPECT_EQ(c.changed ? index : before, m_devMode.features[group->classIndex]);
}

// Collate, duplex and source are carried only when their bit is in the mask, but the paper size is
// carried even with a mask of 0. The source also needs PSDM2_WIN_BIN_INDEX: with it bin 3 selects
// "Tray3" and the unmatched bin 99 falls back to the first option, without it nothing is written.
INSTANTIATE_TEST_SUITE_P(Cases, FieldsToOptions, ::testing::Values(
    TOptionsCase{"CollateOn", DM_COLLATE, [](PSDEVMODE& d) { d.dm.dmCollate = 1; }, GROUP_COLLATE, "True", true},
    TOptionsCase{"CollateOff", DM_COLLATE, [](PSDEVMODE& d) { d.dm.dmCollate = 0; }, GROUP_COLLATE, "False", true},
    TOptionsCase{"CollateNotInTheMask", DM_DUPLEX, [](PSDEVMODE& d) { d.dm.dmCollate = 1; }, GROUP_COLLATE, nullptr,
                 false},
    TOptionsCase{"DuplexLongEdge", DM_DUPLEX, [](PSDEVMODE& d) { d.dm.dmDuplex = 2; }, GROUP_DUPLEX,
                 "DuplexNoTumble", true},
    TOptionsCase{"DuplexShortEdge", DM_DUPLEX, [](PSDEVMODE& d) { d.dm.dmDuplex = 3; }, GROUP_DUPLEX, "DuplexTumble",
                 true},
    TOptionsCase{"Simplex", DM_DUPLEX, [](PSDEVMODE& d) { d.dm.dmDuplex = 1; }, GROUP_DUPLEX, "None", true},
    TOptionsCase{"PaperWhateverTheMask", 0, [](PSDEVMODE& d) { d.dm.dmPaperSize = 9; }, GROUP_PAGESIZE, "A4", true},
    TOptionsCase{"PaperThePpdLacks", 0, [](PSDEVMODE& d) { d.dm.dmPaperSize = 258; }, GROUP_PAGESIZE, nullptr, true},
    TOptionsCase{"SourceByWindowsBin", DM_DEFAULTSOURCE,
                 [](PSDEVMODE& d) { d.dm.dmDefaultSource = 3; d.optionFlags2 |= PSDM2_WIN_BIN_INDEX; }, GROUP_INPUTSLOT,
                 "Tray3", true},
    TOptionsCase{"SourceWithoutBinMatchIsFirstOption", DM_DEFAULTSOURCE,
                 [](PSDEVMODE& d) { d.dm.dmDefaultSource = 99; d.optionFlags2 |= PSDM2_WIN_BIN_INDEX; },
                 GROUP_INPUTSLOT, "Auto", true},
    TOptionsCase{"SourceWithoutBinNumbers", DM_DEFAULTSOURCE, [](PSDEVMODE& d) { d.dm.dmDefaultSource = 3; },
                 GROUP_INPUTSLOT, nullptr, false}));

// The user's country against both tests, and the records that follow them.
struct TCountryCase {
    DWORD country;
    // The answer of IsMetricCountry(FALSE), which the DEVMODE's posterMetric follows; strict is
    // the answer for TRUE, which the printer data's PD_METRIC flag follows.
    bool relaxed;
    bool strict;
};

std::ostream& operator<<(std::ostream& out, const TCountryCase& c) { return out << "country " << c.country; }

class MetricCountry : public RealPrinter, public ::testing::WithParamInterface<TCountryCase> {};

// The locale is set before Load because the DEVMODE is made there. Load passes FALSE as the metric
// argument, yet posterMetric is expected to follow the country, so the two are independent.
TEST_P(MetricCountry, FollowsTheLocaleProfile)
{
    const TCountryCase& c = GetParam();
    SetLocale(c.country);
    Load(kMonoPlain);
    EXPECT_EQ(c.relaxed, (bool)IsMetricCountry(FALSE));
    EXPECT_EQ(c.strict, (bool)IsMetricCountry(TRUE));
    EXPECT_EQ(c.relaxed ? 1u : 0u, m_devMode.posterMetric);
    TPrinterData data(DefaultPrinterProperties(m_printer->Printer(), Ppd()));
    ASSERT_TRUE(data);
    EXPECT_EQ(c.strict, (data->flags & PD_METRIC) != 0);
}

// Countries 500 and 599 against 600 mark the end of a range that is metric only in the relaxed
// test. In these rows a country that passes the strict test also passes the relaxed one. The last
// argument names each case by its code, such as Country52.
INSTANTIATE_TEST_SUITE_P(Codes, MetricCountry, ::testing::Values(
    TCountryCase{1, false, false}, TCountryCase{2, false, false}, TCountryCase{52, true, false},
    TCountryCase{55, true, true}, TCountryCase{500, true, false}, TCountryCase{599, true, false},
    TCountryCase{600, true, true}, TCountryCase{49, true, true}),
    [](const auto& info) { return "Country" + std::to_string(info.param.country); });

// The halftone screen table of a PPD with ten resolutions, two of them
// 300 dpi, and one option without screen values of its own.
const char kTenResolutions[] = R"(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*ModelName: "Ten resolutions"
*NickName: "Ten resolutions"
*ScreenFreq: "71.0"
*ScreenAngle: "37.0"
*OpenUI *Resolution: PickOne
*DefaultResolution: 300dpi
*Resolution 100dpi: ""
*Resolution 200dpi: ""
*Resolution 300dpi: ""
*Resolution 300x300dpi: ""
*Resolution 400dpi: ""
*Resolution 500dpi: ""
*Resolution 600dpi: ""
*Resolution 700dpi: ""
*Resolution 800dpi: ""
*Resolution 900dpi: ""
*CloseUI: *Resolution
*ResScreenFreq 100dpi: "53.5"
*ResScreenAngle 100dpi: "15.0"
*ResScreenFreq 300dpi: "85.0"
*ResScreenAngle 300dpi: "45.0"
*ResScreenFreq 300x300dpi: "90.0"
*ResScreenAngle 300x300dpi: "30.0"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: ""
*CloseUI: *PageSize
)";

// Checks first how the table is filled from the PPD, then how the current resolution picks rows
// for reading and writing. The steps build on each other: the last part relies on the values
// stored before it.
TEST(Halftone, TableHoldsEightResolutionsAndTheCurrentOnesScreen)
{
    DriverPrinter printer("ten.ppd", kTenResolutions);
    ASSERT_TRUE(printer.Ready());
    PSDEVMODE devMode;
    SetDefaultDevMode(&devMode, u"Hallvik P", printer.Ppd(), FALSE);
    // Rows follow the PPD's option order and stop after eight, so 800 and 900 dpi have none. The
    // fraction is dropped: 53.5 becomes 53. An option without values of its own, such as 200dpi,
    // takes the PPD's general 71 and 37, and 300x300dpi gets a row separate from 300dpi.
    const HTSCREEN expected[HT_SCREEN_ENTRIES] = {{100, 100, 53, 15}, {200, 200, 71, 37}, {300, 300, 85, 45},
                                                  {300, 300, 90, 30}, {400, 400, 71, 37}, {500, 500, 71, 37},
                                                  {600, 600, 71, 37}, {700, 700, 71, 37}};
    for (DWORD i = 0; i < HT_SCREEN_ENTRIES; ++i) {
        const HTSCREEN& screen = devMode.htScreens[i];
        EXPECT_EQ(expected[i].xResolution, screen.xResolution) << i;
        EXPECT_EQ(expected[i].yResolution, screen.yResolution) << i;
        EXPECT_EQ(expected[i].frequency, screen.frequency) << i;
        EXPECT_EQ(expected[i].angle, screen.angle) << i;
    }

    EXPECT_EQ(300, devMode.dm.dmPrintQuality);
    // Two rows match 300 dpi and reading takes the first, row 2 with 85 and 45, not row 3 with 90
    // and 30.
    EXPECT_EQ(85, GetCurrentFreq(&devMode));
    EXPECT_EQ(45, GetCurrentAng(&devMode));
    // Writing, unlike reading, goes to every row that matches the current resolution. Rows 2 and 3
    // both become 120 and 10, while row 1, at 200 dpi, keeps its 71.
    SetCurrentFreq(&devMode, 120);
    SetCurrentAng(&devMode, 10);
    EXPECT_EQ(120, devMode.htScreens[2].frequency);
    EXPECT_EQ(120, devMode.htScreens[3].frequency);
    EXPECT_EQ(10, devMode.htScreens[3].angle);
    EXPECT_EQ(71, devMode.htScreens[1].frequency);

    // The PPD offers 900 dpi but the table ended at 700, so no row matches. Reading then answers
    // with the fixed values 60 and 45, and not with the PPD's general 71 and 37.
    devMode.dm.dmPrintQuality = 900;
    EXPECT_EQ(60, GetCurrentFreq(&devMode));
    EXPECT_EQ(45, GetCurrentAng(&devMode));
    // No row holds a frequency of 1 by now, so finding none afterwards proves that a write without
    // a matching row changes nothing.
    SetCurrentFreq(&devMode, 1);
    for (const HTSCREEN& screen : devMode.htScreens)
        EXPECT_NE(1, screen.frequency);
}

struct TPatternCase {
    DWORD x;
    DWORD y;
    // Asks for a pattern two steps smaller: 600 dpi would give 7 and gives 5 with this set, and 72
    // dpi gives 1 instead of 3.
    BOOL smaller;
    WORD size;
};

// The lower of the two resolutions decides: 2400 by 2399 already falls from 15 to 13. The pairs
// 900 and 899, 400 and 399, and 180 and 179 sit on both sides of a limit, so a comparison changed
// from "at least" to "above" would fail here.
TEST(Halftone, PatternSizeFollowsTheSmallerResolution)
{
    const TPatternCase cases[] = {
        {2400, 2400, FALSE, 15}, {2400, 2399, FALSE, 13}, {1800, 3000, FALSE, 13}, {1200, 1200, FALSE, 11},
        {900, 1200, FALSE, 9},   {899, 900, FALSE, 7},    {400, 400, FALSE, 7},    {399, 600, FALSE, 5},
        {180, 180, FALSE, 5},    {179, 180, FALSE, 3},    {600, 600, TRUE, 5},     {72, 72, TRUE, 1},
    };
    for (const TPatternCase& c : cases)
        EXPECT_EQ(c.size, PickDefaultHTPatSize(c.x, c.y, c.smaller)) << c.x << "x" << c.y << " " << c.smaller;
    EXPECT_EQ(2u, GetDefdownloadFmt());
}

} // namespace
