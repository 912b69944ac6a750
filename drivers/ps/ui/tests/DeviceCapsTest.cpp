// The capabilities the driver answers: every code on real PPDs, with and
// without an output buffer; the edges of bins, resolutions, duplex, memory,
// stapling and the fixed answers on small PPDs; the media loaded in the
// printer as its bidirectional module reports them, and every paper without
// it; the answer reached through DeviceCapabilitiesW; the printer's first port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CupsRead.h"
#include "DriverPrinter.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/MachineFolder.h"
#include "ui/DeviceCaps.h"
#include "ui/ModuleInit.h"
#include "ui/PrinterPorts.h"
#include "ui/PsDevMode.h"
#include "ui/PsForms.h"

namespace {

// The same name appears as a narrow literal in Install, because the printer is added through the
// ANSI call and queried through the wide one. The expected journals of the bidirectional module
// spell it out too, so all of them must change together.
const char16_t kPrinterName[] = u"Hallvik Caps";
// An unhandled capability answers with all bits set. As an unsigned count that is 4294967295, so
// it has to be ruled out before it is multiplied into a byte size or used to read entries.
const DWORD kFailed = DWORD(-1);

// A printer of the installed driver on a PPD, with this program's core
// attached as the module in the driver folder.
class CapsPrinter : public ::testing::Test
{
protected:
    // Call it through ASSERT_NO_FATAL_FAILURE: a failed ASSERT inside leaves only this function,
    // and the test would otherwise go on with a null printer handle. The module must be loaded and
    // attached before any capability is asked, since Caps calls the core directly.
    void Install(const std::string& ppdName, const std::string& ppd, const char* port = "LPT1:")
    {
        m_package = std::make_unique<DriverPackage>(ppdName, ppd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        QvTakeMessageBoxes();
        m_module = m_package->Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        // Set only after the attach has succeeded, so that TearDown never detaches a core that was
        // not attached.
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik Caps");
        info.pPortName = const_cast<char*>(port);
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        // The cases store the settings the driver's first build reads, so
        // the spooler's initialisation must not build them before.
        ASSERT_TRUE(QvRemoveModuleExport("KQDRVUI.DLL", "DrvPrinterEvent"));
        // Level 2 tells the spooler that the bytes are a PRINTER_INFO_2A. The handle returned
        // stays open for the whole test and is closed in TearDown.
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        // The export is missing only while the printer is added. If the assertion above fails
        // first, TearDown restores it instead.
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }
    // Runs even when Install stopped halfway, hence a guard for each step. The order is the
    // reverse of Install: the module is unloaded through the package, so the package has to go
    // last.
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package->Unload(m_module);
        // Covers the modules that a MediaReady case removes as well, which would otherwise stay
        // missing for the tests that follow.
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
        m_package.reset();
    }

    DWORD Caps(WORD capability, void* output = nullptr, const DEVMODEW* devMode = nullptr) const
    {
        // Goes straight to the core attached by Install, without winspool's lookup of the driver.
        // A null output asks for the value or the number of entries alone.
        return PsDeviceCapabilities(m_printer, kPrinterName, capability, output, devMode);
    }
    // Printer data as the driver reads a feature's stored keyword.
    void SetKeyword(const char16_t* feature, const char* keyword) const
    {
        // The value is narrow text although the call is the wide one, so the size is counted in
        // bytes with the terminator: "True" is stored as 5 bytes.
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, feature, REG_SZ, (LPBYTE)keyword,
                                                        DWORD(std::strlen(keyword) + 1)));
    }
    void SetNumber(const char16_t* name, DWORD value) const
    {
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, name, REG_DWORD, (LPBYTE)&value, sizeof(value)));
    }

    std::unique_ptr<DriverPackage> m_package;
    // Comes from m_package and is given back to it, so it must not outlive the package.
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
};

// The bytes an answer writes per entry, for the codes that write.
size_t EntryBytes(WORD capability)
{
    switch (capability) {
    case DC_PAPERS:
    case DC_BINS:
        return 2;
    case DC_PAPERSIZE:
    case DC_ENUMRESOLUTIONS:
        // Both codes write pairs of 32-bit values: width and height of a paper, or horizontal and
        // vertical resolution.
        return 8;
    case DC_BINNAMES:
        return BIN_NAME_CHARS * 2;
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
        // DC_PAPERNAMES shares the width of DC_MEDIAREADY here, while its names are read back with
        // PAPER_NAME_CHARS. The check for stray bytes is exact only as long as the two constants
        // are equal.
        return MEDIA_READY_CHARS * 2;
    case DC_NUP:
        return 4;
    default:
        // Stands for answers that are the return value alone. DC_PERSONALITY and
        // DC_FILEDEPENDENCIES land here too, and the test of the real PPDs sets their sizes
        // itself.
        return 0;
    }
}

// Codes 20 and 34 are left out on purpose: the edge cases expect them to fail, and this list holds
// codes whose answers are compared with and without a buffer.
const WORD kAllCodes[] = {DC_FIELDS,      DC_PAPERS,          DC_PAPERSIZE,        DC_MINEXTENT,  DC_MAXEXTENT,
                          DC_BINS,        DC_DUPLEX,          DC_SIZE,             DC_EXTRA,      DC_VERSION,
                          DC_DRIVER,      DC_BINNAMES,        DC_ENUMRESOLUTIONS,  DC_FILEDEPENDENCIES,
                          DC_TRUETYPE,    DC_PAPERNAMES,      DC_ORIENTATION,      DC_COPIES,     DC_COLLATE,
                          DC_PERSONALITY, DC_PRINTRATE,       DC_PRINTRATEUNIT,    DC_PRINTERMEM, DC_MEDIAREADY,
                          DC_STAPLE,      DC_PRINTRATEPPM,    DC_COLORDEVICE,      DC_NUP};

// Entries are fields of a fixed width, so entry i starts at i * chars. The search for the
// terminator ends at the field's edge, which keeps a name that fills its field from running into
// the next one. The count must be a real number of entries, not kFailed.
std::vector<std::string> Names(const std::vector<BYTE>& buffer, DWORD count, size_t chars)
{
    std::vector<std::string> names;
    for (DWORD i = 0; i < count; ++i) {
        const auto* field = reinterpret_cast<const WCHAR*>(buffer.data()) + i * chars;
        names.push_back(QvUtf8(std::u16string(field, std::find(field, field + chars, u'\0')).c_str()));
    }
    return names;
}

// Copies the bytes instead of casting the pointer, so the buffer's alignment does not matter. The
// count is in units of T: two resolutions read as LONG need a count of 4.
template <class T> std::vector<T> Values(const std::vector<BYTE>& buffer, DWORD count)
{
    std::vector<T> values(count);
    std::memcpy(values.data(), buffer.data(), count * sizeof(T));
    return values;
}

// One real PPD: what its text says, read by hand.
struct TRealCapsCase {
    const char* ppd;
    // Codes absent from this map are still asked, but only for the same answer with and without a
    // buffer.
    std::map<WORD, DWORD> scalars;
    std::vector<WORD> bins;
    std::vector<std::string> binNames;
    // Flat pairs: {600, 600, 300, 300} means two resolutions.
    std::vector<LONG> resolutions;
    DWORD papers;
    WORD firstPaper;
    // In tenths of a millimetre. Letter, 612 by 792 points, gives 612 * 254 / 72 = 2159 and 792 *
    // 254 / 72 = 2794.
    POINTL firstSize;
    // Compared with the DM_COLOR bit of DC_FIELDS, apart from the DC_COLORDEVICE value among the
    // scalars.
    bool colour;
};

// Lets googletest print a failing parameter as its PPD's name instead of a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const TRealCapsCase& c) { return out << c.ppd; }

class RealCaps : public CapsPrinter, public ::testing::WithParamInterface<TRealCapsCase> {};

TEST_P(RealCaps, AnswerEveryCodeWithAndWithoutABuffer)
{
    const TRealCapsCase& c = GetParam();
    // Without any samples the test is skipped, but a sample that lacks this one PPD is a failure,
    // so a mistyped name cannot pass as a skip.
    if (SamplePpds().empty())
        GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
    const std::string bytes = SampledPpd(c.ppd);
    ASSERT_FALSE(bytes.empty()) << c.ppd << " is not in the sample";
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", bytes));

    std::map<WORD, std::vector<BYTE>> outputs;
    for (WORD code : kAllCodes) {
        SCOPED_TRACE("capability " + std::to_string(code));
        const DWORD count = Caps(code);
        // The filler byte makes stray writes visible. Everything past the expected entries must
        // still be 0xA5 after the call.
        std::vector<BYTE> buffer(8192, 0xA5);
        EXPECT_EQ(count, Caps(code, buffer.data())) << "the same answer with a buffer";
        // A failed answer counts as no bytes written. Multiplying kFailed by an entry size would
        // give a length far beyond the buffer.
        size_t written = EntryBytes(code) * (count == kFailed ? 0 : count);
        // The answer is 1 but the output is a single string: 10 letters and a terminator, 22
        // bytes.
        if (code == DC_PERSONALITY)
            written = sizeof(u"Postscript");
        // The answer is 0 here, yet room for one UTF-16 unit is exempted from the check, enough
        // for the terminator of an empty list.
        if (code == DC_FILEDEPENDENCIES)
            written = 2;
        // Has to be fatal, because the next check builds an iterator at this offset and subtracts
        // it from the buffer's size.
        ASSERT_LT(written, buffer.size());
        EXPECT_EQ(std::vector<BYTE>(buffer.size() - written, 0xA5), std::vector<BYTE>(buffer.begin() + written,
                                                                                   buffer.end()))
            << "nothing written past the entries";
        if (auto expected = c.scalars.find(code); expected != c.scalars.end()) {
            EXPECT_EQ(expected->second, count);
        }
        outputs[code] = buffer;
    }

    EXPECT_EQ(c.bins, Values<WORD>(outputs[DC_BINS], Caps(DC_BINS)));
    EXPECT_EQ(c.binNames, Names(outputs[DC_BINNAMES], Caps(DC_BINNAMES), BIN_NAME_CHARS));
    // Doubled because each counted resolution is two LONGs.
    EXPECT_EQ(c.resolutions, Values<LONG>(outputs[DC_ENUMRESOLUTIONS], Caps(DC_ENUMRESOLUTIONS) * 2));
    // Fatal, because this count sizes the reads below and sizes[0] needs at least one paper.
    ASSERT_EQ(c.papers, Caps(DC_PAPERS));
    EXPECT_EQ(c.papers, Caps(DC_PAPERSIZE));
    EXPECT_EQ(c.papers, Caps(DC_PAPERNAMES));
    EXPECT_EQ(c.firstPaper, Values<WORD>(outputs[DC_PAPERS], 1)[0]);
    const std::vector<POINTL> sizes = Values<POINTL>(outputs[DC_PAPERSIZE], c.papers);
    EXPECT_EQ(c.firstSize.x, sizes[0].x);
    EXPECT_EQ(c.firstSize.y, sizes[0].y);
    // The extents are worked out again from the paper sizes the driver itself returned. Smallest
    // width and smallest height are taken separately, so they may come from different papers.
    LONG minX = 0x7FFF, minY = 0x7FFF, maxX = 0, maxY = 0;
    for (const POINTL& size : sizes) {
        minX = std::min(minX, size.x), minY = std::min(minY, size.y);
        maxX = std::max(maxX, size.x), maxY = std::max(maxY, size.y);
    }
    // Width goes in the low word and height in the high word. No cap is needed here, since the
    // minimum starts at 0x7FFF and can only fall.
    EXPECT_EQ(DWORD(minX) | DWORD(minY) << 16, Caps(DC_MINEXTENT));
    // Each side is capped at 0x7FFF, the largest signed 16-bit value. A wider paper would
    // otherwise spill its upper bits into the height.
    EXPECT_EQ(DWORD(std::min<LONG>(maxX, 0x7FFF)) | DWORD(std::min<LONG>(maxY, 0x7FFF)) << 16, Caps(DC_MAXEXTENT));

    // The papers' names are the PageSize translations libcups reads, and
    // without the communication module every one of them is ready.
    const std::string host = m_package->DriverHostFile("KQDRVP1.PPD");
    // CupsRead answers by file path, so the result is looked up with the same host path that was
    // passed in.
    const TCupsPpd cups = CupsRead({host})[host];
    ASSERT_TRUE(cups.read);
    std::vector<std::string> translations;
    for (const auto& group : cups.groups)
        for (const TCupsOption& option : group)
            if (option.keyword == "PageSize")
                for (size_t i = 0; i < option.choices.size(); ++i)
                    translations.push_back(option.texts[i].empty() ? option.choices[i] : option.texts[i]);
    // libcups lists a custom size as one more choice; the driver's papers are the PPD's own.
    if (cups.variableSizes && !translations.empty() && translations.back() == "Custom")
        translations.pop_back();
    EXPECT_EQ(translations, Names(outputs[DC_PAPERNAMES], c.papers, PAPER_NAME_CHARS));
    EXPECT_EQ(translations, Names(outputs[DC_MEDIAREADY], Caps(DC_MEDIAREADY), MEDIA_READY_CHARS))
        << "without the communication module every paper is ready";

    const DWORD fields = Caps(DC_FIELDS);
    // Only the default bits are required. Further bits may be set, depending on the PPD.
    EXPECT_EQ(DWORD(PSDEVMODE_DEFAULT_FIELDS), fields & PSDEVMODE_DEFAULT_FIELDS);
    EXPECT_EQ(c.colour, (fields & DM_COLOR) != 0);
    EXPECT_EQ(std::string("Postscript"), Names(outputs[DC_PERSONALITY], 1, 11)[0]);
    EXPECT_EQ((std::vector<DWORD>{1, 2, 3, 4, 6, 9, 12, 16}), Values<DWORD>(outputs[DC_NUP], 8));
}

// Holds the answers that are the same for all the sampled PPDs, so a case lists just what is its
// own.
std::map<WORD, DWORD> Common(const std::map<WORD, DWORD>& own)
{
    std::map<WORD, DWORD> all = {{DC_SIZE, 220},       {DC_EXTRA, 1584},     {DC_VERSION, DM_SPECVERSION},
                                 {DC_DRIVER, 0x0100},  {DC_TRUETYPE, 6},     {DC_COPIES, 9999},
                                 {DC_FILEDEPENDENCIES, 0}, {DC_PERSONALITY, 1}, {DC_PRINTRATEUNIT, 1},
                                 {DC_STAPLE, 0},       {DC_NUP, 8},          {DC_ORIENTATION, 90},
                                 {DC_DUPLEX, 0}};
    // Assignment lets a case replace a common answer as well as add one; inserting would keep the
    // common value.
    for (const auto& [code, value] : own)
        all[code] = value;
    return all;
}

// Memory is expected in whole kilobytes, with the remainder dropped: 1000000 / 1024 is 976 and
// 6000000 / 1024 is 5859. The first bin is reported as 15 and the others are numbered upwards from
// 256.
INSTANTIATE_TEST_SUITE_P(SampledPpds, RealCaps, ::testing::Values(
    TRealCapsCase{.ppd = "Kyocera_Mita_KM-1530_de.ppd",
                  .scalars = Common({{DC_COLLATE, 0}, {DC_PRINTRATE, 15}, {DC_PRINTRATEPPM, 15},
                                     {DC_COLORDEVICE, 0}, {DC_PRINTERMEM, 1000000 / 1024}}),
                  .bins = {15, 256, 257, 258, 259},
                  .binNames = {"Kassette 1", "Kassette 2", "Kassette 3", "Kassette 4", "Bypass Tisch"},
                  .resolutions = {600, 600, 300, 300}, .papers = 16, .firstPaper = DMPAPER_A3,
                  .firstSize = {2970, 4201}, .colour = false},
    TRealCapsCase{.ppd = "Kyocera_FS-C5350DN.ppd",
                  .scalars = Common({{DC_COLLATE, 0}, {DC_PRINTRATE, 30}, {DC_PRINTRATEPPM, 30},
                                     {DC_COLORDEVICE, 1}, {DC_PRINTERMEM, 32000000 / 1024},
                                     {DC_ENUMRESOLUTIONS, 1}}),
                  .bins = {15, 256, 257, 258, 259},
                  .binNames = {"Cassetto 1", "Cassetto 2", "Cassetto 3", "Cassetto 4", "Vassoio bypass"},
                  .resolutions = {600, 600}, .papers = 19, .firstPaper = DMPAPER_A4, .firstSize = {2099, 2970},
                  .colour = true},
    TRealCapsCase{.ppd = "hp-color_laserjet_3800-ps.ppd",
                  .scalars = Common({{DC_COLLATE, 1}, {DC_PRINTRATE, 21}, {DC_PRINTRATEPPM, 21},
                                     {DC_COLORDEVICE, 1}, {DC_PRINTERMEM, 6000000 / 1024}}),
                  .bins = {15, 256, 257, 258, 259},
                  .binNames = {"Automatic", "Tray 1", "Tray 2", "Tray 3", "Tray 1 (Manual)"},
                  .resolutions = {600, 600}, .papers = 16, .firstPaper = DMPAPER_LETTER, .firstSize = {2159, 2794},
                  .colour = true}));

// A small PPD: three input slots and manual feed, resolutions that are all
// second renderings, duplex with an installable duplexer, memory, stapling
// that conflicts with punching, and four papers; the extra lines change it.
std::string EdgePpd(const std::string& extra = "")
{
    // The extra lines are appended after the last group has closed, so each must be a complete PPD
    // statement ending in a newline. Changing the slots, papers or constraints here shifts the
    // answers expected by the edge cases, the MediaReady cases and the DeviceCapabilitiesW test
    // alike.
    return R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Caps"
*LanguageLevel: "3"
*Throughput: "40"
*ColorDevice: False
*OpenUI *InputSlot: PickOne
*DefaultInputSlot: Upper
*InputSlot Upper/Upper Tray: "<</MediaPosition 1>>setpagedevice"
*InputSlot Lower: "<</MediaPosition 2>>setpagedevice"
*InputSlot Tray3/A third tray whose name is longer than a bin's: "<</MediaPosition 3>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *ManualFeed: Boolean
*DefaultManualFeed: False
*ManualFeed True: "<</ManualFeed true>>setpagedevice"
*ManualFeed False: "<</ManualFeed false>>setpagedevice"
*CloseUI: *ManualFeed
*OpenUI *Resolution: PickOne
*DefaultResolution: 600dpi2
*Resolution 600dpi2: "<</HWResolution [600 600]>>setpagedevice"
*Resolution 1200dpi2: "<</HWResolution [1200 1200]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *Duplex: PickOne
*DefaultDuplex: None
*Duplex None: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble: "<</Duplex true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *StapleLocation: PickOne
*DefaultStapleLocation: None
*StapleLocation None: ""
*StapleLocation TopLeft: ""
*CloseUI: *StapleLocation
*OpenUI *KWPunch: PickOne
*DefaultKWPunch: Off
*KWPunch Off: ""
*KWPunch TwoHoles: ""
*CloseUI: *KWPunch
*UIConstraints: *StapleLocation TopLeft *KWPunch TwoHoles
*UIConstraints: *KWPunch TwoHoles *StapleLocation TopLeft
*OpenGroup: InstallableOptions
*OpenUI *Duplexer: Boolean
*DefaultDuplexer: False
*Duplexer True: ""
*Duplexer False: ""
*CloseUI: *Duplexer
*OpenUI *InstalledMemory: PickOne
*DefaultInstalledMemory: 16MB
*InstalledMemory 16MB: ""
*InstalledMemory 32MB: ""
*CloseUI: *InstalledMemory
*CloseGroup: InstallableOptions
*VMOption 16MB: "16000000"
*VMOption 32MB: "32000000"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize [612 792]>>setpagedevice"
*PageSize Legal: "<</PageSize [612 1008]>>setpagedevice"
*PageSize B4: "<</PageSize [729 1032]>>setpagedevice"
*PaperDimension A4: "595 842"
*PaperDimension Letter: "612 792"
*PaperDimension Legal: "612 1008"
*PaperDimension B4: "729 1032"
*ImageableArea A4: "12 12 583 830"
*ImageableArea Letter: "12 12 600 780"
*ImageableArea Legal: "12 12 600 996"
*ImageableArea B4: "12 12 717 1020"
)" + extra;
}

// A printer of a small PPD, the printer data set before its settings are
// first built, and one capability's answer and output.
struct TEdgeCase {
    std::string label;
    WORD capability;
    // Expected twice, without a buffer and with one.
    DWORD answer;
    std::string ppd;
    std::map<std::u16string, std::string> keywords;   // feature keyword -> option, stored as printer data
    std::map<std::u16string, DWORD> switches;
    std::vector<DWORD> words;            // the output, as entries of the capability's kind
    // Left empty, like the words, when the output is not to be compared.
    std::vector<std::string> names;

    // Returns a changed copy, as do the three methods below, so that a case can be built as one
    // chained expression inside the list of parameters.
    TEdgeCase Keyword(const char16_t* feature, const char* option) const
    {
        TEdgeCase c = *this;
        c.keywords[feature] = option;
        return c;
    }
    TEdgeCase Switch(const char16_t* name, DWORD value) const
    {
        TEdgeCase c = *this;
        c.switches[name] = value;
        return c;
    }
    TEdgeCase Words(std::vector<DWORD> values) const
    {
        TEdgeCase c = *this;
        c.words = std::move(values);
        return c;
    }
    TEdgeCase Names(std::vector<std::string> values) const
    {
        TEdgeCase c = *this;
        c.names = std::move(values);
        return c;
    }
};

// The four empty braces are the keywords, switches, words and names, in the order the struct
// declares them. A new field there needs its place here.
TEdgeCase Edge(const char* label, WORD capability, DWORD answer, const std::string& extra = "")
{
    return TEdgeCase{label, capability, answer, EdgePpd(extra), {}, {}, {}, {}};
}

std::ostream& operator<<(std::ostream& out, const TEdgeCase& c) { return out << c.label; }

class EdgeCaps : public CapsPrinter, public ::testing::WithParamInterface<TEdgeCase> {};

TEST_P(EdgeCaps, AnswerAsThePrinterIsSetUp)
{
    const TEdgeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", c.ppd));
    // The settings are stored before the first question, because the driver reads them when it
    // first builds its own. Stored later, they could miss that build.
    for (const auto& [feature, keyword] : c.keywords)
        ASSERT_NO_FATAL_FAILURE(SetKeyword(feature.c_str(), keyword.c_str()));
    for (const auto& [name, value] : c.switches)
        ASSERT_NO_FATAL_FAILURE(SetNumber(name.c_str(), value));
    EXPECT_EQ(c.answer, Caps(c.capability));
    std::vector<BYTE> buffer(4096, 0);
    EXPECT_EQ(c.answer, Caps(c.capability, buffer.data()));
    if (!c.names.empty()) {
        // The two kinds of name have different field widths, and reading with the wrong one would
        // put every name after the first out of step.
        const size_t chars = c.capability == DC_BINNAMES ? BIN_NAME_CHARS : MEDIA_READY_CHARS;
        EXPECT_EQ(c.names, Names(buffer, c.answer, chars));
    }
    if (!c.words.empty()) {
        std::vector<DWORD> words;
        // Reads as many units as the case lists, not as many as the answer counts: one resolution
        // is an answer of 1 but two words, {600, 600}. Bins are read as 16-bit values and the rest
        // as 32-bit ones, then widened for the comparison.
        for (size_t i = 0; i < c.words.size(); ++i)
            words.push_back(EntryBytes(c.capability) == 2 ? Values<WORD>(buffer, DWORD(i + 1))[i]
                                                          : Values<LONG>(buffer, DWORD(i + 1))[i]);
        EXPECT_EQ(c.words, words);
    }
}

// The long tray name is cut after 23 characters. With UseWinBinIndex the second and third slots
// become 2 and 3 instead of 256 and 257, while 15 and manual feed's 4 stay. A 300dpi option
// replaces the fallback to the default 600, and 0dpi is dropped. Manual duplex answers 1 though
// the duplexer is not fitted. Memory follows the keyword stored under VMOption: 32000000 / 1024 =
// 31250. Stapling answers 0 only when both constrained options are chosen, not for TopLeft alone.
INSTANTIATE_TEST_SUITE_P(Cases, EdgeCaps, ::testing::Values(
    Edge("three slots and manual feed", DC_BINS, 4).Words({15, 256, 257, 4}),
    Edge("their names, the long one cut", DC_BINNAMES, 4)
        .Names({"Upper Tray", "Lower", "A third tray whose name", "Manual Feed"}),
    Edge("the bins' own numbers", DC_BINS, 4).Switch(u"UseWinBinIndex", 1).Words({15, 2, 3, 4}),
    Edge("only second renderings: the default resolution", DC_ENUMRESOLUTIONS, 1).Words({600, 600}),
    Edge("resolutions of their own", DC_ENUMRESOLUTIONS, 1, "*Resolution 300dpi: \"\"\n*Resolution 0dpi: \"\"\n")
        .Words({300, 300}),
    Edge("no duplexer fitted", DC_DUPLEX, 0),
    Edge("the duplexer fitted", DC_DUPLEX, 1).Keyword(u"Duplexer", "True"),
    Edge("manual duplex", DC_DUPLEX, 1, "*KWManualDuplexFront: \"front\"\n*KWManualDuplexBack: \"back\"\n"),
    Edge("the default memory", DC_PRINTERMEM, 16000000 / 1024),
    Edge("the memory installed", DC_PRINTERMEM, 32000000 / 1024).Keyword(u"VMOption", "32MB"),
    Edge("stapling free", DC_STAPLE, 1),
    Edge("stapling alone", DC_STAPLE, 1).Keyword(u"StapleLocation", "TopLeft"),
    Edge("stapling against punching", DC_STAPLE, 0).Keyword(u"StapleLocation", "TopLeft").Keyword(u"KWPunch",
                                                                                                  "TwoHoles"),
    Edge("landscape turned back", DC_ORIENTATION, 270, "*LandscapeOrientation: Minus90\n"),
    Edge("no collate invocation", DC_COLLATE, 0),
    Edge("every paper ready without the communication module", DC_MEDIAREADY, 4)
        .Names({"A4", "US Letter", "Legal", "B4"}),
    Edge("capability 20 is not handled", 20, kFailed),
    Edge("nor is 34", 34, kFailed)));

// The media loaded in the printer, as its bidirectional module reports the
// trays from the printer's profile, and the module's calls.
struct TMediaReadyCase {
    const char* label;
    const char* port;
    const char* profile;          // null: none, the printer does not answer
    const char* removed;          // a module the machine lacks
    // In the order of the trays, not of the PPD: media codes 52, 116 and 22 give B4 once and then
    // A4, although the PPD lists A4 first.
    std::vector<std::string> names;
    // The calls expected from one question. Removing either module leaves it empty.
    std::vector<std::string> journal;
};

std::ostream& operator<<(std::ostream& out, const TMediaReadyCase& c) { return out << c.label; }

class MediaReady : public CapsPrinter, public ::testing::WithParamInterface<TMediaReadyCase> {};

TEST_P(MediaReady, NameEachLoadedPaperOnce)
{
    const TMediaReadyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", EdgePpd(), c.port));
    ASSERT_TRUE(m_package->PlacePrinterModules());
    if (c.profile)
        DriverPackage::SetPrinterProfile(c.profile);
    if (c.removed) {
        ASSERT_TRUE(QvRemoveModuleExport(c.removed, nullptr));
    }
    // Room for 64 names, well above the four papers of the PPD.
    std::vector<BYTE> buffer(64 * MEDIA_READY_CHARS * 2, 0xA5);
    const DWORD count = Caps(DC_MEDIAREADY, buffer.data());
    EXPECT_EQ(c.names, Names(buffer, count, MEDIA_READY_CHARS));
    EXPECT_EQ(count, Caps(DC_MEDIAREADY)) << "the count alone";
    const std::vector<std::string> journal = DriverPackage::TakeBidiJournal();
    // The journal covers both questions above, with and without the buffer. The first half belongs
    // to the first one: four recorded calls leave two to compare, and an empty journal leaves
    // none.
    EXPECT_EQ(c.journal, std::vector<std::string>(journal.begin(), journal.begin() + journal.size() / 2));
}

// The fallback whenever the trays cannot be used: translations where the PPD has them, in the
// PPD's order.
const std::vector<std::string> kEveryPaper = {"A4", "US Letter", "Legal", "B4"};
// The data is freed after every answer, even one that is then rejected, such as 33 trays or a
// first word of 0. When the printer does not answer there is nothing to free, and that case
// expects the first call alone.
const std::vector<std::string> kAsked = {"GetDrvNPAData\tHallvik Caps\tLPT1:\t8\t2", "FreeDrvNPAData"};

// Profile lines of trays: code, capacity, media code, the second value.
INSTANTIATE_TEST_SUITE_P(Cases, MediaReady, ::testing::Values(
    TMediaReadyCase{"two trays of A4 and one of Letter", "LPT1:",
                    "tray\t7104\t250\t22\ntray\t7105\t500\t22\ntray\t7112\t100\t1\n", nullptr,
                    {"A4", "US Letter"}, kAsked},
    TMediaReadyCase{"a paper the PPD lacks and an unknown code", "LPT1:",
                    "tray\t7104\t250\t21\ntray\t7105\t250\t99\ntray\t7106\t250\t7\n", nullptr, {"Legal"},
                    kAsked},
    TMediaReadyCase{"two codes of one paper", "LPT1:",
                    "tray\t7104\t250\t52\ntray\t7105\t250\t116\ntray\t7106\t250\t22\n", nullptr,
                    {"B4", "A4"}, kAsked},
    TMediaReadyCase{"the media code, not the tray's second value", "LPT1:", "tray\t7104\t250\t7\t22\n", nullptr,
                    {"Legal"}, kAsked},
    TMediaReadyCase{"the printer's own port", "COM2:", "tray\t7104\t250\t7\n", nullptr, {"Legal"},
                    {"GetDrvNPAData\tHallvik Caps\tCOM2:\t8\t2", "FreeDrvNPAData"}},
    TMediaReadyCase{"more trays counted than a printer has", "LPT1:", "tray\t7104\t250\t22\nclaim\ttrays\t33\n",
                    nullptr, kEveryPaper, kAsked},
    TMediaReadyCase{"trays counted without their records", "LPT1:", "claim\ttrays\t1\n", nullptr, kEveryPaper,
                    kAsked},
    TMediaReadyCase{"an answer whose first word is 0", "LPT1:", "answered\t0\ntray\t7104\t250\t22\n", nullptr,
                    kEveryPaper, kAsked},
    TMediaReadyCase{"the printer does not answer", "LPT1:", nullptr, nullptr, kEveryPaper,
                    {"GetDrvNPAData\tHallvik Caps\tLPT1:\t8\t2"}},
    TMediaReadyCase{"no communication module", "LPT1:", "tray\t7104\t250\t22\n", "KQCOMM.DLL", kEveryPaper, {}},
    TMediaReadyCase{"no bidirectional module", "LPT1:", "tray\t7104\t250\t22\n", "KQDRVBJ.DLL", kEveryPaper, {}}));

// The text before the first comma in the ANSI code page, cut at a
// character's end.
struct TCutCase {
    const char* label;
    // The cases with 0 expect UTF-8 output.
    UINT codePage;
    std::u16string text;
    // Does not count the terminator, which may take one byte more.
    DWORD maxBytes;
    std::string cut;
};

TEST(PrinterPorts, TheFirstPortIsCutAtACharactersEnd)
{
    MachineFolder machine;
    // 303 characters of one byte each, so the limit falls inside the run of nines.
    const std::u16string longPort = u"IP_" + std::u16string(300, u'9');
    // A character is kept only if all its bytes fit. In UTF-8 the u with umlaut takes 2 bytes, so
    // "ab" and it need 4 and do not fit in 3. The surrogate pair takes 4 bytes: after "a" it fits
    // in 5 but not in 4. In code page 932 the kana takes 2 bytes, so "a" and it need 3. The
    // expected "Dr\xFC" is split from "cker:" because the c would be read as another hexadecimal
    // digit.
    const TCutCase cases[] = {
        {"one port", 1252, u"LPT1:", FIRST_PORT_CHARS, "LPT1:"},
        {"a pooled printer", 1252, u"LPT2:,LPT1:", FIRST_PORT_CHARS, "LPT2:"},
        {"an empty first port", 1252, u",LPT1:", FIRST_PORT_CHARS, ""},
        {"no ports", 1252, u"", FIRST_PORT_CHARS, ""},
        {"a long port cut to 260 bytes", 1252, longPort, FIRST_PORT_CHARS,
         "IP_" + std::string(FIRST_PORT_CHARS - 3, '9')},
        {"the code page's byte", 1252, u"Dr\u00FCcker:", FIRST_PORT_CHARS, "Dr\xFC" "cker:"},
        {"UTF-8 never split", 0, u"ab\u00FC", 3, "ab"},
        {"a pair of surrogates whole", 0, u"a\U0001F5A8b", 5, "a\xF0\x9F\x96\xA8"},
        {"a pair of surrogates never split", 0, u"a\U0001F5A8b", 4, "a"},
        {"a double-byte character never split", 932, u"a\u30D7", 2, "a"},
    };
    for (const TCutCase& c : cases) {
        SCOPED_TRACE(c.label);
        QvLocaleProfile profile;
        profile.ansiCodePage = c.codePage;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        // Larger than the limit passed on, so that a write past the room hits the filler instead
        // of foreign memory.
        std::vector<char> output(c.maxBytes + 8, '#');
        const DWORD length = AnsiCut(c.text.c_str(), u',', output.data(), c.maxBytes);
        EXPECT_EQ(c.cut.size(), length);
        // Built from the bare pointer on purpose: without a terminator the filler would show up in
        // the string.
        EXPECT_EQ(c.cut, std::string(output.data()));
        // Index maxBytes may hold the terminator, so the first byte that must stay untouched is
        // the one after it.
        EXPECT_EQ('#', output[c.maxBytes + 1]) << "nothing past the room";
    }
}

TEST_F(CapsPrinter, TheFirstPortIsTheSpoolersPortOfThePrinter)
{
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", EdgePpd(), "COM2:"));
    CHAR port[FIRST_PORT_CHARS + 1];
    HANDLE heap = HeapCreate(0, 4096, 0);
    EXPECT_TRUE(GetFirstPrinterPort(heap, m_printer, port));
    EXPECT_STREQ("COM2:", port);
    // The name was copied into the local array, so the heap can go before the next call.
    HeapDestroy(heap);
    EXPECT_TRUE(GetFirstPrinterPort(nullptr, m_printer, port)) << "the process heap";
    // Filled with other characters first, so that the empty string below proves that a failed call
    // clears the output.
    std::memset(port, 'x', sizeof(port));
    EXPECT_FALSE(GetFirstPrinterPort(nullptr, nullptr, port));
    EXPECT_STREQ("", port);
    EXPECT_FALSE(GetFirstPrinterPort(nullptr, m_printer, nullptr));
}

// The route of an application: winspool loads the installed module, which
// answers in the caller's process.
TEST_F(CapsPrinter, DeviceCapabilitiesReachTheInstalledModule)
{
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", EdgePpd()));
    // The core is detached so that the module winspool loads does its own start. The flag is
    // cleared with it, or TearDown would detach a second time.
    DrvProcessDetach();
    m_attached = false;
    WORD bins[8] = {};
    // The parameter is typed as text for every capability; for DC_BINS it receives 16-bit numbers,
    // hence the cast. The array has room for 8 and 4 are expected.
    EXPECT_EQ(4, DeviceCapabilitiesW(kPrinterName, u"LPT1:", DC_BINS, reinterpret_cast<LPWSTR>(bins), nullptr));
    EXPECT_EQ((std::vector<WORD>{15, 256, 257, 4}), std::vector<WORD>(bins, bins + 4));
    // Neither a port nor a buffer is needed to get the count.
    EXPECT_EQ(4, DeviceCapabilitiesW(kPrinterName, nullptr, DC_MEDIAREADY, nullptr, nullptr));
    // The core's DWORD(-1) reaches the caller as the signed -1.
    EXPECT_EQ(-1, DeviceCapabilitiesW(kPrinterName, nullptr, 20, nullptr, nullptr));
    EXPECT_EQ(-1, DeviceCapabilitiesW(u"No Such Printer", nullptr, DC_BINS, nullptr, nullptr));
    // Tells a printer that cannot be opened from a capability that is not handled, as both return
    // -1. It must follow the failing call directly, before another call changes the last error.
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
}

} // namespace
