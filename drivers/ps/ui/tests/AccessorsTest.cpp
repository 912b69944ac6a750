// The settings accessors of the UiData, each case a row: the accessor
// called on a printer's defaults (after the fields the row sets first), its
// result, the fields it changes (and that nothing else changes), and its
// getter's answer, on the record it changed and again on a record built
// afresh after the settings were stored; on real PPDs and on one of the
// maker's, as the driver sees them while its sheets are open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TemporaryFolder.h"
#include "DriverPrinter.h"
#include "platform/compstui/CompStui.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/DriverPackage.h"
#include "ui/DevModeServices.h"
#include "ui/JobAccessors.h"
#include "ui/ModuleInit.h"
#include "ui/OutputAccessors.h"
#include "ui/PageAccessors.h"
#include "ui/PrinterRecords.h"
#include "ui/PsForms.h"
#include "ui/SettingAccessors.h"
#include "ui/UiAccess.h"
#include "ui/UiData.h"

namespace {

// The maker's own features that no packaged PPD has: hole punching, image
// smoothing through the job language, resolutions with quality marks, an
// installable option and both manual-duplex procedures.
const char kMakerPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Accessors"
*LanguageLevel: "3"
*ColorDevice: True
*KWManualDuplexFront: "front"
*KWManualDuplexBack: "back"
*OpenUI *Duplex: PickOne
*DefaultDuplex: None
*Duplex None: ""
*Duplex DuplexNoTumble: ""
*Duplex DuplexTumble: ""
*CloseUI: *Duplex
*OpenUI *Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 300dpi: ""
*Resolution 600dpi: ""
*Resolution 600dpi4: ""
*Resolution 1200dpi2: ""
*CloseUI: *Resolution
*OpenUI *HolePunch: PickOne
*DefaultHolePunch: None
*HolePunch None: ""
*HolePunch True: ""
*HolePunch Left: ""
*CloseUI: *HolePunch
*JCLOpenUI *JCLKWImageSmoothing: Boolean
*DefaultJCLKWImageSmoothing: False
*JCLKWImageSmoothing False: ""
*JCLKWImageSmoothing True: ""
*JCLCloseUI: *JCLKWImageSmoothing
*OpenGroup: InstallableOptions
*OpenUI *OptionalTray: Boolean
*DefaultOptionalTray: False
*OptionalTray False: ""
*OptionalTray True: ""
*CloseUI: *OptionalTray
*CloseGroup: InstallableOptions
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter: "<</PageSize [612 792]>>setpagedevice"
*CloseUI: *PageSize
)";

// A PPD with Collate, Duplex, six input slots and two resolutions, and one
// with neither Collate nor Duplex whose slots have Windows bin numbers.
const char kFullPpd[] = "Ricoh-IM_7000_PS.ppd";
const char kPlainPpd[] = "Kyocera_Mita_KM-1530_de.ppd";

// Pairs the record that FillUiData makes with FreeUiData, so a test that an ASSERT ends early
// still gives the record back when its TUiData goes out of scope.
struct TUiDataDeleter {
    void operator()(UiData* uiData) const { FreeUiData(uiData); }
};
using TUiData = std::unique_ptr<UiData, TUiDataDeleter>;

// One field of the records: bits of a number (little-endian, of the
// width), raw bytes, or the selection of a feature (the option named, or
// none). Offsets are those of PSDEVMODE, or of PRINTERDATA for printerData.
struct TField {
    // Chooses the record the offset counts from. Locate adds sizeof(PSDEVMODE) when it is set,
    // because the two records are handled as one run of bytes with the printer data second.
    bool printerData = false;
    // Counted in bytes from the start of its record. It is left at 0 for a feature, whose place
    // Locate works out from the PPD.
    DWORD offset = 0;
    // The number of bytes, 1, 2 or 4 for a number. A field with raw bytes is read and written by
    // the length of those bytes instead.
    DWORD width = 0;
    // The bits that belong to the field. Write leaves the others as they are, and Expect counts a
    // change in one of the others as a failure unless another field of the row covers it.
    DWORD mask = 0xFFFFFFFF;
    // Given in place, not shifted down: bit 14 set is 0x4000, not 1. For a feature it is replaced
    // by the option's position.
    DWORD value = 0;
    // When not empty these are used in place of value and mask, and are compared whole.
    std::string bytes = {};
    // The PPD keyword without its asterisk. When given, it overrides offset and value.
    const char* feature = nullptr;
    // The option's keyword; null stands for PPD_NO_OPTION, a feature with nothing selected.
    const char* option = nullptr;
};

// A whole number with the default mask, which Expect cuts down to the width. Dm(86, 2, 3) stands
// for byte 86 holding 3 and byte 87 holding 0.
TField Dm(DWORD offset, DWORD width, DWORD value)
{
    return TField{.offset = offset, .width = width, .value = value};
}
// Several bits of one 32-bit number at once, both those to be set and those to be clear: the mask
// 0x1000E with the value 0x10002 asks for bits 1 and 16 on and bits 2 and 3 off, and says nothing
// about the rest.
TField DmBits(DWORD offset, DWORD mask, DWORD value)
{
    return TField{.offset = offset, .width = 4, .mask = mask, .value = value};
}
// One flag of a 32-bit number. Bit 14 on gives mask and value 0x4000; off keeps the mask and makes
// the value 0, so a flag that must be clear is checked as firmly as one that must be set.
TField DmBit(DWORD offset, int bit, bool on)
{
    return DmBits(offset, 1u << bit, on ? 1u << bit : 0);
}
// The same flag in the printer data, with the offset counted from the start of PRINTERDATA.
TField PdBit(DWORD offset, int bit, bool on)
{
    return TField{.printerData = true, .offset = offset, .width = 4, .mask = 1u << bit, .value = on ? 1u << bit : 0};
}
// A text field of that many bytes: 8-bit text, or UTF-16 when wide.
TField DmText(DWORD offset, DWORD size, const std::string& text, bool wide = false)
{
    std::string bytes;
    if (wide) {
        // Each UTF-16 unit goes in low byte first, as it lies in the record: "A" becomes the bytes
        // 41 00.
        for (char16_t unit : QvUtf16(text)) {
            bytes += char(unit & 0xFF);
            bytes += char(unit >> 8);
        }
    } else {
        bytes = text;
    }
    // Fills the rest of the field with zeros, so the bytes after the text are checked too and
    // nothing of a longer earlier text may remain. A text as long as the field leaves no room for
    // a terminator, which is how the rows build unterminated fields: 41 letters in 41 bytes, or 25
    // wide ones in 50.
    bytes.resize(size, '\0');
    return TField{.offset = offset, .width = size, .bytes = bytes};
}
// The feature's selection: the option of that keyword, or none for null.
TField Select(const char* feature, const char* option)
{
    // A selection takes one byte. Its offset and value stay 0 here because they depend on the PPD
    // in use; Locate finds them when the row runs.
    return TField{.width = 1, .feature = feature, .option = option};
}

using TSet = std::function<BOOL(UiData*)>;
using TGet = std::function<std::string(UiData*)>;

// Turns a numeric getter into the text form that TCase compares, so numbers and texts share one
// answer column. The sign is kept: a getter that gives -1 answers "-1".
TGet Number(int (*getter)(const UiData*))
{
    return [getter](UiData* uiData) { return std::to_string(getter(uiData)); };
}

// The text getter's answer, "<0>" for the result 0; the buffer starts as
// "unchanged".
TGet Text(BOOL (*getter)(UiData*, LPWSTR, DWORD), DWORD length = 256)
{
    return [getter, length](UiData* uiData) {
        // The eight units past the length given to the getter are there to show a write beyond it.
        // They also make room for the starting text in the shortest case: a length of 3 gives 11
        // units, and "unchanged" with its terminator needs 10.
        std::u16string buffer(length + 8, u'#');
        const std::u16string start = u"unchanged";
        std::copy(start.begin(), start.end(), buffer.begin());
        buffer[start.size()] = 0;
        // Copied after the starting text is in place, since part of that text can lie past a short
        // length. With length 3 the tail to compare begins with "hanged", not with the filler.
        const std::u16string initial = buffer;
        if (!getter(uiData, reinterpret_cast<LPWSTR>(buffer.data()), length))
            return std::string("<0>");
        EXPECT_EQ(initial.substr(length), buffer.substr(length)) << "written past the buffer";
        // Reads up to the first terminator. A getter that succeeds without writing answers
        // "unchanged", as the row of the unknown sub-form mode expects, and "2Tray" in a buffer of
        // 3 answers "2T".
        return QvUtf8(buffer.c_str());
    };
}

// Whether the row is read back from the stored defaults, or from the
// document's DEVMODE handed to the next build (what never persists).
enum class ReadBack { Stored, Carried };

// One row for Run: defaults, then the before fields, then the setter, then the getter, then the
// comparison with after, and last the same questions to a record built afresh. A row may leave out
// the setter to test a getter alone, or the getter when there is nothing to ask.
struct TCase {
    const char* label = nullptr;
    // Written straight into the record without going through an accessor, so a row can also start
    // from values that no setter would store.
    std::vector<TField> before = {};
    TSet set = {};
    // Compared only when the row has a setter.
    BOOL result = TRUE;
    // The complete list of what the row may change compared with the state after before. A refused
    // setter leaves it empty, which makes Run check that no bit of either record moved.
    std::vector<TField> after = {};
    // Asked twice, on the changed record and on the fresh one; both must give the same answer.
    TGet get = {};
    std::string answer = {};
    // Makes the printer number its paper sources by the Windows bin numbers of the PPD's slots.
    // Run sets it in the printer's data and in the record alike.
    bool winBins = false;
    ReadBack readBack = ReadBack::Stored;
};

// The account the test runs under, needed because the PIN getter gives its answer only when the
// record's hold name is that of the logged-on user. The zeroed buffer makes the result an empty
// text if nothing is written.
std::u16string LogonName()
{
    WCHAR name[256] = {};
    DWORD size = 256;
    GetUserNameW(name, &size);
    return std::u16string(reinterpret_cast<const char16_t*>(name));
}

// Lets a PIN row hold the logon name in capitals and still expect the PIN back, so that the
// comparison of the names must ignore case.
std::string Upper(std::string text)
{
    // Changes the letters a to z alone, by the ASCII distance of 32, and leaves bytes outside that
    // range untouched.
    for (char& c : text)
        c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return text;
}

// The file that output format 8 writes, in the case's temporary folder.
const char* const kTemporaryFolder = "C:\\Tmp\\";
// The full path that setOutputFormat 8 is expected to put in the record, built from the folder so
// the two stay in step. Its 19 characters take 38 of the field's 80 bytes, and DmText requires
// zeros in the rest.
std::string OverlayFile()
{
    return std::string(kTemporaryFolder) + "~OVR0001.TMP";
}

} // namespace

// The package's driver installed with the PPD, its module loaded and
// attached as the spooler's programs have it, and a printer of it.
class Accessors : public ::testing::Test
{
protected:
    // A member, so each test has its own and it is still there while TearDown unloads the driver:
    // members are destroyed after TearDown has run.
    const TemporaryFolder m_temporary{kTemporaryFolder};

    // Also runs when Install stopped halfway, so each step first asks whether its counterpart was
    // reached. The order is the reverse of Install: the printer's handle, the driver's attachment,
    // the module, and then the package it came from.
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        // Tied to m_attached and not to m_module, because a module whose DrvProcessAttach failed
        // was loaded but must not be detached.
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package->Unload(m_module);
        // After Unload, which is a call on the package itself. A skipped test reaches this line
        // with no package, and the reset then does nothing.
        m_package.reset();
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }

    // False, with the case skipped, when the PPD is not in the sample.
    bool Install(const std::string& ppd)
    {
        // Marks an absent PPD apart from a failed setup: both return false, and the macro
        // QV_INSTALL_OR_SKIP looks at m_skipped to choose between skipping and failing.
        if (ppd.empty()) {
            m_skipped = true;
            return false;
        }
        m_package = std::make_unique<DriverPackage>("KQDRVP1.PPD", ppd);
        EXPECT_TRUE(m_package->Installed()) << m_package->Error();
        // The ASSERT macros leave with a plain return and cannot stand in a function that returns
        // a value. Each check here is therefore an EXPECT for the message, followed by a return of
        // its own.
        if (!m_package->Installed())
            return false;
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof(system));
        // Put in the system directory before the driver is loaded. Without overwrite_existing
        // copy_file would throw when a copy from an earlier test is still there.
        std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        QvTakeMessageBoxes();
        m_module = m_package->Load();
        EXPECT_NE(nullptr, m_module) << GetLastError();
        // A null module stops here before the attach is tried. If the attach itself fails,
        // m_module stays set and TearDown unloads it without detaching.
        if (!m_module || !DrvProcessAttach(m_module))
            return false;
        m_attached = true;
        PRINTER_INFO_2A info = {};
        // The name is part of what later tests expect: the user's key is Software\Hallvik\Printers
        // followed by this name, and so is the item noted for the job summary. Changing it here
        // means changing it there.
        info.pPrinterName = const_cast<char*>("Hallvik Accessors");
        info.pPortName = const_cast<char*>("LPT1:");
        // Must be the name under which the package installed its driver, or the spooler finds no
        // driver for the printer.
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(nullptr, m_printer) << GetLastError();
        if (!m_printer)
            return false;
        // A first build from the printer's own defaults, needed only for the copies taken below;
        // it is freed when Install returns.
        TUiData first = Open();
        EXPECT_NE(nullptr, first);
        if (!first)
            return false;
        // Kept as the starting point of each row. Run stores every row's result in the printer, so
        // the printer itself no longer holds its original defaults after the first row.
        m_devMode = first->devMode;
        m_printerData = first->printerData;
        return true;
    }

    // The printer's UiData as its sheets have it: with the paper list of
    // the PPD's papers and as many bins as input slots.
    TUiData Open(const DEVMODEW* input = nullptr)
    {
        // With no input the record comes from the defaults stored in the printer; with one it is
        // built from that DEVMODE. Null is passed on for the caller to assert on.
        TUiData uiData(FillUiData(m_printer, input));
        if (!uiData)
            return uiData;
        const PPDOBJ* ppd = uiData->ppd;
        // Called without any array to learn the number of papers, then again below to fill the
        // list.
        const DWORD count = PsEnumPPDPaper(ppd, nullptr, nullptr, nullptr, nullptr);
        // One entry more than there are papers, zeroed, so the list ends in a 0. It comes from the
        // record's own heap.
        uiData->paperNumbers =
            static_cast<WORD*>(HeapAlloc(uiData->heap, HEAP_ZERO_MEMORY, (count + 1) * sizeof(WORD)));
        uiData->paperCount = PsEnumPPDPaper(ppd, nullptr, uiData->paperNumbers, nullptr, nullptr);
        // Sets where the paper source numbers end. With six slots the first is DMBIN_FORMSOURCE
        // and the others 256 to 260, so 261 is past the bins and the getter falls back to the
        // first slot.
        uiData->binCount = UIGROUP_CountOptions(ppd->predefined[GROUP_INPUTSLOT]);
        return uiData;
    }

    // What applying the sheets stores: the DEVMODE as the printer's
    // default and the printer data.
    void Store(const PSDEVMODE& devMode, const PRINTERDATA& printerData, const PPDOBJ* ppd)
    {
        // Both records are stored together, so a later Open without input sees the whole result of
        // a row. The DEVMODE goes in as the printer's default, not as a user's document settings.
        SavePSDEVMODESettings(m_printer, ppd, nullptr, &devMode);
        // An ASSERT in a helper ends the helper alone. The failure is recorded, but the calling
        // test goes on.
        ASSERT_TRUE(SavePrinterProperties(m_printer, ppd, &printerData, sizeof(printerData)));
    }

    // Writes a value of the printer's data that lies outside both records, so neither resetting
    // nor storing the records touches it.
    void SetSwitch(const char16_t* name, DWORD value)
    {
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, name, REG_DWORD, (LPBYTE)&value, sizeof(value)));
    }

    // Where the field lies in the two records taken as one run of bytes
    // (the DEVMODE, then the printer data); FALSE for a missing feature.
    static bool Locate(const UiData* uiData, const TField& field, DWORD* at, DWORD* value)
    {
        *at = (field.printerData ? sizeof(PSDEVMODE) : 0) + field.offset;
        *value = field.value;
        // A plain field is settled by its offset. What follows looks a feature up in the PPD,
        // since the same keyword has another place and other option numbers in another PPD.
        if (!field.feature)
            return true;
        const UIGROUP* feature = nullptr;
        // The groups are chained through their leading LISTOBJ, which is why next can be cast back
        // to UIGROUP; list must stay the first member for this to hold.
        for (const UIGROUP* f = uiData->ppd->features; f && !feature; f = (const UIGROUP*)f->list.next) {
            if (strcmp(f->list.name, field.feature) == 0)
                feature = f;
        }
        // The selection bytes form an array indexed by classIndex, and a group beyond its end has
        // no byte to look at. For the others, printerFeature tells whether the array is the one in
        // the printer data or the one in the DEVMODE.
        if (!feature || feature->classIndex >= FEATURE_SELECTIONS)
            return false;
        *at = feature->printerFeature ? sizeof(PSDEVMODE) + offsetof(PRINTERDATA, features) + feature->classIndex
                                      : offsetof(PSDEVMODE, features) + feature->classIndex;
        *value = PPD_NO_OPTION;
        DWORD position = 0;
        // The position in the PPD's own order is what the selection byte holds, so "DuplexTumble"
        // as the third option means 2. With a null option the loop does not run and the value
        // stays PPD_NO_OPTION.
        for (const LISTOBJ* o = (const LISTOBJ*)feature->options; o && field.option; o = o->next, ++position) {
            if (strcmp(o->name, field.option) == 0) {
                *value = position;
                return true;
            }
        }
        // An option that was asked for but not found is an error of the row, and the caller's
        // ASSERT reports it; finding nothing is right only when none was asked for.
        return !field.option;
    }

    // A copy of both records end to end, so that one index reaches either and a later change in
    // the record does not alter a state saved earlier.
    static std::vector<BYTE> Records(const UiData* uiData)
    {
        std::vector<BYTE> bytes(sizeof(PSDEVMODE) + sizeof(PRINTERDATA));
        memcpy(bytes.data(), &uiData->devMode, sizeof(PSDEVMODE));
        memcpy(bytes.data() + sizeof(PSDEVMODE), &uiData->printerData, sizeof(PRINTERDATA));
        return bytes;
    }

    // Works on a copy of the bytes and puts both records back at the end. Fields are applied one
    // after another, so a later field of a row wins where two overlap.
    static void Write(UiData* uiData, const TField& field)
    {
        DWORD at = 0, value = 0;
        ASSERT_TRUE(Locate(uiData, field, &at, &value)) << field.feature;
        std::vector<BYTE> bytes = Records(uiData);
        // DmText pads to the size of its field, so even an empty text arrives here as a run of
        // zeros and not as an empty string.
        if (!field.bytes.empty()) {
            memcpy(bytes.data() + at, field.bytes.data(), field.bytes.size());
        } else {
            for (DWORD i = 0; i < field.width; ++i) {
                // The part of the mask that falls on this byte. For bit 14 at offset 224 the mask
                // is 0x4000: byte 224 gets 0x00 and stays as it is, byte 225 gets 0x40 and changes
                // in that bit alone.
                const BYTE mask = BYTE(field.mask >> (8 * i));
                bytes[at + i] = BYTE((bytes[at + i] & ~mask) | (BYTE(value >> (8 * i)) & mask));
            }
        }
        memcpy(&uiData->devMode, bytes.data(), sizeof(PSDEVMODE));
        memcpy(&uiData->printerData, bytes.data() + sizeof(PSDEVMODE), sizeof(PRINTERDATA));
    }

    // The fields hold their values; with the record as it was before, no
    // other bit has changed.
    static void Expect(const UiData* uiData, const std::vector<TField>& fields,
                       const std::vector<BYTE>* before = nullptr)
    {
        const std::vector<BYTE> bytes = Records(uiData);
        // Collects, bit by bit, what the row's fields account for. What is left at 0 must be the
        // same as before.
        std::vector<BYTE> covered(bytes.size(), 0);
        for (const TField& field : fields) {
            DWORD at = 0, value = 0;
            ASSERT_TRUE(Locate(uiData, field, &at, &value)) << field.feature;
            if (!field.bytes.empty()) {
                EXPECT_EQ(field.bytes, std::string((const char*)bytes.data() + at, field.bytes.size()))
                    << "at " << at;
                std::fill_n(covered.begin() + at, field.bytes.size(), 0xFF);
                continue;
            }
            DWORD actual = 0;
            for (DWORD i = 0; i < field.width; ++i) {
                // Puts the number together from its bytes, lowest first, in the same order as
                // Write takes it apart.
                actual |= DWORD(bytes[at + i]) << (8 * i);
                // Joined with OR because fields can share a number. Bits 10 and 31 at offset 224
                // mark bytes 225 and 227; a plain assignment for the second field would wipe the
                // mark of the first, and its change would be reported as unexpected.
                covered[at + i] |= BYTE(field.mask >> (8 * i));
            }
            // Cuts the default mask to the width, 0xFF for one byte and 0xFFFF for two. Four bytes
            // are taken apart because shifting a 32-bit number by 32 is undefined.
            const DWORD mask = field.width == 4 ? field.mask : field.mask & ((1u << (8 * field.width)) - 1);
            EXPECT_EQ(value & mask, actual & mask) << "at " << at << (field.feature ? field.feature : "");
        }
        // The fresh record is checked without a state to compare with: a new build may settle
        // other fields in its own way, so only the named ones are required.
        if (!before)
            return;
        // The exclusive OR leaves the bits that differ, and ~covered removes those the row allows.
        // A byte going from 0x01 to 0x41 passes when 0x40 is covered and fails when it is not.
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(0, ((*before)[i] ^ bytes[i]) & ~covered[i]) << "byte " << i << " changed";
    }

    // Takes the rows in order on one record. A row does not depend on the one before it, since the
    // switch and both records are set anew each time, and its Store replaces what the previous row
    // left in the printer.
    void Run(const std::vector<TCase>& cases)
    {
        // One record as the sheets hold it, reset to the printer's defaults
        // for each row; each row's read-back is a build of its own.
        TUiData uiData = Open();
        ASSERT_NE(nullptr, uiData);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.label);
            // Written for rows without it too, as 0; otherwise a row with Windows bins would leave
            // the switch on for the rows after it.
            SetSwitch(u"UseWinBinIndex", c.winBins ? 1 : 0);
            // Only the two records are put back. The rest of the UiData, such as the PPD, the
            // paper list and the heap, is shared by all the rows of the test.
            uiData->devMode = m_devMode;
            uiData->printerData = m_printerData;
            // The record was built before this row's switch was written, so its flag has to be set
            // by hand to match. The fresh record further down is built with the switch already in
            // the printer's data.
            SetFlag(&uiData->devMode.optionFlags2, PSDM2_WIN_BIN_INDEX, c.winBins);
            for (const TField& field : c.before)
                Write(uiData.get(), field);
            // Taken after the row's own starting fields, so those do not count as changes of the
            // setter.
            const std::vector<BYTE> before = Records(uiData.get());
            if (c.set) {
                EXPECT_EQ(c.result, c.set(uiData.get()));
            }
            if (c.get) {
                // Asked before the comparison, so what a getter stores counts as well: the row of
                // the empty hold name has no setter and lists the logon name that appears in the
                // field.
                EXPECT_EQ(c.answer, c.get(uiData.get()));
            }
            // Comes before Store, so a wrong setter is seen on the record itself and not only
            // through what the printer gives back.
            Expect(uiData.get(), c.after, &before);
            Store(uiData->devMode, uiData->printerData, uiData->ppd);
            // Carried hands the changed DEVMODE to the build as an application would, for values
            // such as the PIN that a stored default drops. Stored passes null and relies on what
            // Store wrote.
            TUiData fresh = Open(c.readBack == ReadBack::Carried ? &uiData->devMode.dm : nullptr);
            ASSERT_NE(nullptr, fresh);
            Expect(fresh.get(), c.after);
            if (c.get) {
                // Shows that the setting survived the way through the printer, not just that the
                // getter reads what the setter wrote.
                EXPECT_EQ(c.answer, c.get(fresh.get())) << "read back";
            }
        }
    }

    // Made in Install and not with the fixture, because the PPD is chosen by each test.
    std::unique_ptr<DriverPackage> m_package;
    HMODULE m_module = nullptr;
    bool m_attached = false;
    // Tells the macro that Install returned false for want of the PPD and not because something
    // failed.
    bool m_skipped = false;
    HANDLE m_printer = nullptr;
    // The printer's defaults as the first build gave them, from which each row starts.
    PSDEVMODE m_devMode = {};
    PRINTERDATA m_printerData = {};
};

// A macro and not a function, because GTEST_SKIP and FAIL return from the function they stand in.
// In a helper they would end the helper, and the test would go on without a printer.
#define QV_INSTALL_OR_SKIP(ppd)                                               \
    if (!Install(ppd)) {                                                      \
        if (m_skipped) {                                                      \
            GTEST_SKIP() << "the PPD is not in the sample of Debian's PPDs"; \
        }                                                                     \
        FAIL() << "the driver's printer could not be set up";                \
    }

// Page, paper, duplex and page layout on a real PPD with every group they
// also select in.
TEST_F(Accessors, PageAndLayoutOnAFullPpd)
{
    // Needs a PPD with Collate, Duplex and InputSlot, since many rows check that the public
    // DEVMODE field and the feature's selection move together.
    QV_INSTALL_OR_SKIP(SampledPpd(kFullPpd));
    // Offsets up to 100 are the public fields of DEVMODEW: 72 is dmFields, 78 the paper size, 88
    // the source, 94 the duplex mode. Choosing A5 shows how dmFields must follow: under the mask
    // 0x1000E the result is 0x10002, so the paper size and form name bits are on, and the length
    // and width bits that the row had set are off.
    const std::vector<TCase> cases = {
        {.label = "setCopies 3", .set = [](UiData* u) { return setCopies(u, 3); }, .after = {Dm(86, 2, 3)},
         .get = Number(getCopies), .answer = "3"},
        {.label = "setCopies keeps the low 16 bits", .set = [](UiData* u) { return setCopies(u, 0x10005); },
         .after = {Dm(86, 2, 5)}, .get = Number(getCopies), .answer = "5"},
        {.label = "setScaling 250", .set = [](UiData* u) { return setScaling(u, 250); }, .after = {Dm(84, 2, 250)},
         .get = Number(getScaling), .answer = "250"},
        {.label = "setOrientation 2", .set = [](UiData* u) { return setOrientation(u, 2); },
         .after = {Dm(76, 2, 2)}, .get = Number(getOrientation), .answer = "2"},
        {.label = "setCollate on selects option 1", .before = {Dm(100, 2, 0), Select("Collate", "False")},
         .set = [](UiData* u) { return setCollate(u, 7); }, .after = {Dm(100, 2, 1), Select("Collate", "True")},
         .get = Number(getCollate), .answer = "1"},
        {.label = "setCollate off selects option 0", .before = {Dm(100, 2, 1), Select("Collate", "True")},
         .set = [](UiData* u) { return setCollate(u, 0); }, .after = {Dm(100, 2, 0), Select("Collate", "False")},
         .get = Number(getCollate), .answer = "0"},
        {.label = "setPageSize of a paper not in the list", .before = {Dm(78, 2, DMPAPER_A4)},
         .set = [](UiData* u) { return setPageSize(u, 0x7FF0); }, .result = FALSE, .get = Number(getPageSize),
         .answer = "9"},
        {.label = "setPageSize A5", .before = {DmBits(72, 0xC, 0xC)},
         .set = [](UiData* u) { return setPageSize(u, DMPAPER_A5); },
         .after = {Dm(78, 2, DMPAPER_A5), DmBits(72, 0x1000E, 0x10002), Select("PageSize", "A5")},
         .get = Number(getPageSize), .answer = "11"},
        {.label = "setPaperSource the first slot", .before = {Dm(88, 2, 300)},
         .set = [](UiData* u) { return setPaperSource(u, u"MultiTray"); },
         .after = {Dm(88, 2, DMBIN_FORMSOURCE), DmBits(72, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE),
                   Select("InputSlot", "MultiTray")},
         .get = Text(getPaperSource), .answer = "MultiTray"},
        {.label = "setPaperSource the third slot",
         .set = [](UiData* u) { return setPaperSource(u, u"2Tray"); },
         .after = {Dm(88, 2, 257), DmBits(72, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE), Select("InputSlot", "2Tray")},
         .get = Text(getPaperSource), .answer = "2Tray"},
        {.label = "setPaperSource of no slot", .set = [](UiData* u) { return setPaperSource(u, u"Tray9"); },
         .result = FALSE},
        {.label = "getPaperSource without the default-source field",
         .before = {Dm(88, 2, 258), DmBits(72, DM_DEFAULTSOURCE, 0)}, .get = Text(getPaperSource),
         .answer = "MultiTray"},
        {.label = "getPaperSource 258", .before = {Dm(88, 2, 258), DmBits(72, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE)},
         .get = Text(getPaperSource), .answer = "3Tray"},
        {.label = "getPaperSource past the bins",
         .before = {Dm(88, 2, 261), DmBits(72, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE)}, .get = Text(getPaperSource),
         .answer = "MultiTray"},
        {.label = "getPaperSource in a short buffer", .before = {Dm(88, 2, 257)},
         .get = Text(getPaperSource, 3), .answer = "2T"},
        {.label = "getResolution of the default", .get = Text(getResolution), .answer = "_600dpi"},
        {.label = "setResolution 1200", .before = {DmBit(224, 14, true), DmBit(228, 8, true)},
         .set = [](UiData* u) { return setResolution(u, 1200, 0, 0); },
         .after = {Select("Resolution", "1200dpi"), Dm(90, 2, 1200), DmBit(224, 14, false), DmBit(228, 8, false)},
         .get = Text(getResolution), .answer = "_1200dpi"},
        {.label = "setResolution of no option", .set = [](UiData* u) { return setResolution(u, 300, 0, 0); },
         .result = FALSE},
        {.label = "setResolution 600 with a mark the PPD has not",
         .set = [](UiData* u) { return setResolution(u, 600, 1, 2); }, .result = FALSE},
        {.label = "setDuplex 4", .set = [](UiData* u) { return setDuplex(u, 4); }, .result = FALSE,
         .get = Text(getDuplex), .answer = "Simplex"},
        {.label = "setDuplex 0", .set = [](UiData* u) { return setDuplex(u, 0); }, .result = FALSE},
        {.label = "setDuplex 3", .set = [](UiData* u) { return setDuplex(u, 3); },
         .after = {Dm(94, 2, 3), Select("Duplex", "DuplexTumble")}, .get = Text(getDuplex), .answer = "Shortedge"},
        {.label = "setDuplex 2", .set = [](UiData* u) { return setDuplex(u, 2); },
         .after = {Dm(94, 2, 2), Select("Duplex", "DuplexNoTumble")}, .get = Text(getDuplex), .answer = "Longedge"},
        {.label = "setDuplex 1", .before = {Dm(94, 2, 3), Select("Duplex", "DuplexTumble")},
         .set = [](UiData* u) { return setDuplex(u, 1); }, .after = {Dm(94, 2, 1), Select("Duplex", "None")},
         .get = Text(getDuplex), .answer = "Simplex"},
        {.label = "setManualDuplex leaves the passthrough bit", .before = {DmBit(228, 0, true)},
         .set = [](UiData* u) { return setManualDuplex(u, 1); }, .after = {DmBit(228, 5, true)},
         .get = Number(getManualDuplex), .answer = "1"},
        {.label = "setManualDuplexInst 7", .set = [](UiData* u) { return setManualDuplexInst(u, 7); },
         .after = {DmBit(228, 6, true)}, .get = Number(getManualDuplexInst), .answer = "1"},
        {.label = "setMargins NoMargins", .set = [](UiData* u) { return setMargins(u, u"NoMargins"); },
         .after = {DmBit(224, 25, true)}, .get = Text(getMargins), .answer = "NoMargins"},
        {.label = "setMargins of another word", .before = {DmBit(224, 25, true)},
         .set = [](UiData* u) { return setMargins(u, u"nomargins"); }, .after = {DmBit(224, 25, false)},
         .get = Text(getMargins), .answer = "PrinterDefault"},
        {.label = "setSubForms 5", .set = [](UiData* u) { return setSubForms(u, 5); }, .after = {Dm(236, 2, 5)},
         .get = Text(getSubForms), .answer = "UseNearestSize"},
        {.label = "setSubForms keeps the low 16 bits", .set = [](UiData* u) { return setSubForms(u, 0x10007); },
         .after = {Dm(236, 2, 7)}, .get = Text(getSubForms), .answer = "IgnoreSizeUseTray"},
        {.label = "getSubForms of an unknown mode", .before = {Dm(236, 2, 9)}, .get = Text(getSubForms),
         .answer = "unchanged"},
        {.label = "setMultiPage 5", .set = [](UiData* u) { return setMultiPage(u, 5); }, .result = FALSE,
         .get = Text(getMultiPage), .answer = "_1up"},
        {.label = "setMultiPage 9", .set = [](UiData* u) { return setMultiPage(u, 9); },
         .after = {Dm(408, 2, 5), Dm(1684, 2, 1)}, .get = Text(getMultiPage), .answer = "_9up"},
        {.label = "setMultiPage 9 with last page first", .before = {Dm(1688, 4, 1)},
         .set = [](UiData* u) { return setMultiPage(u, 9); }, .after = {Dm(408, 2, 5), Dm(1684, 2, 2)},
         .get = Text(getMultiPage), .answer = "_9up"},
        {.label = "setMultiPage 16 without manual-duplex procedures", .before = {Dm(94, 2, 2)},
         .set = [](UiData* u) { return setMultiPage(u, 16); }, .after = {Dm(408, 2, 7), Dm(1684, 2, 1)},
         .get = Text(getMultiPage), .answer = "_16up"},
        {.label = "setMultiPage 1 in mode 2", .before = {Dm(408, 2, 3), Dm(1684, 2, 2)},
         .set = [](UiData* u) { return setMultiPage(u, 1); }, .after = {Dm(408, 2, 0), Dm(1684, 2, 0)},
         .get = Text(getMultiPage), .answer = "_1up"},
        {.label = "setMultiPage 1 in booklet mode", .before = {Dm(408, 2, 3), Dm(1684, 2, 3)},
         .set = [](UiData* u) { return setMultiPage(u, 1); }, .after = {Dm(408, 2, 0)},
         .get = Number(getBooklet), .answer = "1"},
        {.label = "setMultiPage 4 in poster mode", .before = {Dm(1684, 2, 4)},
         .set = [](UiData* u) { return setMultiPage(u, 4); }, .after = {Dm(408, 2, 3)},
         .get = Number(getPoster), .answer = "1"},
        {.label = "getMultiPage of an unknown code", .before = {Dm(408, 2, 8)}, .get = Text(getMultiPage),
         .answer = "<0>"},
        {.label = "setPrintBorder keeps the low byte", .set = [](UiData* u) { return setPrintBorder(u, 0x100); },
         .after = {Dm(411, 1, 0)}, .get = Number(getPrintBorder), .answer = "0"},
        {.label = "setPrintBorder 2", .set = [](UiData* u) { return setPrintBorder(u, 2); }, .after = {Dm(411, 1, 2)},
         .get = Number(getPrintBorder), .answer = "2"},
        {.label = "setPageLayout Down", .set = [](UiData* u) { return setPageLayout(u, u"Down"); },
         .after = {Dm(410, 1, 1)}, .get = Text(getPageLayout), .answer = "Down"},
        {.label = "setPageLayout of another word", .before = {Dm(410, 1, 1)},
         .set = [](UiData* u) { return setPageLayout(u, u"down"); }, .after = {Dm(410, 1, 0)},
         .get = Text(getPageLayout), .answer = "Across"},
        {.label = "setPrinterMultiPage on clears last page first", .before = {Dm(1688, 4, 1)},
         .set = [](UiData* u) { return setPrinterMultiPage(u, 1); }, .after = {Dm(412, 1, 1), Dm(1688, 4, 0)},
         .get = Number(getPrinterMultiPage), .answer = "1"},
        {.label = "setLastPageFirst on clears the printer's pages per sheet",
         .before = {Dm(412, 1, 1), Dm(408, 2, 3), Dm(1684, 2, 1)},
         .set = [](UiData* u) { return setLastPageFirst(u, 1); },
         .after = {Dm(1688, 4, 1), Dm(412, 1, 0), Dm(1684, 2, 2)}, .get = Number(getLastPageFirst), .answer = "1"},
        {.label = "setLastPageFirst off", .before = {Dm(1688, 4, 1), Dm(408, 2, 3), Dm(1684, 2, 2)},
         .set = [](UiData* u) { return setLastPageFirst(u, 0); }, .after = {Dm(1688, 4, 0), Dm(1684, 2, 1)},
         .get = Number(getLastPageFirst), .answer = "0"},
        {.label = "setBooklet on", .set = [](UiData* u) { return setBooklet(u, 1); }, .after = {Dm(1684, 2, 3)},
         .get = Number(getBooklet), .answer = "1"},
        {.label = "setBooklet off in booklet mode", .before = {Dm(1684, 2, 3)},
         .set = [](UiData* u) { return setBooklet(u, 0); }, .after = {Dm(1684, 2, 0)}, .get = Number(getBooklet),
         .answer = "0"},
        {.label = "setBooklet off in poster mode", .before = {Dm(1684, 2, 4)},
         .set = [](UiData* u) { return setBooklet(u, 0); }, .get = Number(getPoster), .answer = "1"},
        {.label = "setPoster on", .set = [](UiData* u) { return setPoster(u, 1); }, .after = {Dm(1684, 2, 4)},
         .get = Number(getPoster), .answer = "1"},
        {.label = "setPoster off in booklet mode", .before = {Dm(1684, 2, 3)},
         .set = [](UiData* u) { return setPoster(u, 0); }, .get = Number(getBooklet), .answer = "1"},
        {.label = "getSheetsPerBundle of 0", .get = Text(getSheetsPerBundle), .answer = "_16"},
        {.label = "setSheetsPerBundle 4", .set = [](UiData* u) { return setSheetsPerBundle(u, 4); },
         .after = {Dm(1692, 2, 4)}, .get = Text(getSheetsPerBundle), .answer = "_4"},
        {.label = "setFoldMark 5", .set = [](UiData* u) { return setFoldMark(u, 5); }, .after = {Dm(1696, 4, 5)},
         .get = Number(getFoldMark), .answer = "1"},
        {.label = "setBindingEdge Right", .set = [](UiData* u) { return setBindingEdge(u, u"Right"); },
         .after = {Dm(1700, 2, 1)}, .get = Text(getBindingEdge), .answer = "Right"},
        {.label = "setBindingEdge Left", .before = {Dm(1700, 2, 1)},
         .set = [](UiData* u) { return setBindingEdge(u, u"Left"); }, .after = {Dm(1700, 2, 0)},
         .get = Text(getBindingEdge), .answer = "Left"},
        {.label = "setBindingEdge of another word", .set = [](UiData* u) { return setBindingEdge(u, u"left"); },
         .after = {Dm(1700, 2, 1)}, .get = Text(getBindingEdge), .answer = "Right"},
        {.label = "setPosterSize _3x3", .set = [](UiData* u) { return setPosterSize(u, u"_3x3"); },
         .after = {Dm(1702, 2, 1)}, .get = Text(getPosterSize), .answer = "_3x3"},
        {.label = "setPosterSize _2x2", .before = {Dm(1702, 2, 2)},
         .set = [](UiData* u) { return setPosterSize(u, u"_2x2"); }, .after = {Dm(1702, 2, 0)},
         .get = Text(getPosterSize), .answer = "_2x2"},
        {.label = "setPosterSize of another word", .set = [](UiData* u) { return setPosterSize(u, u"_5x5"); },
         .after = {Dm(1702, 2, 2)}, .get = Text(getPosterSize), .answer = "_4x4"},
        {.label = "getPosterSize above 2", .before = {Dm(1702, 2, 7)}, .get = Text(getPosterSize),
         .answer = "_4x4"},
        {.label = "setCropMark 3", .set = [](UiData* u) { return setCropMark(u, 3); }, .after = {Dm(1704, 4, 3)},
         .get = Number(getCropMark), .answer = "3"},
        {.label = "setOverlap keeps the low 16 bits", .set = [](UiData* u) { return setOverlap(u, 0x1FFFF); },
         .after = {Dm(1708, 2, 0xFFFF)}, .get = Number(getOverlap), .answer = "65535"},
    };
    // The pages per sheet rows tie three fields together. The number becomes a code at 408 (4
    // gives 3, 9 gives 5, 16 gives 7; 5 is refused), and the mode at 1684 becomes 1, or 2 with the
    // last page first. Modes 3 and 4, booklet and poster, are kept, and switching one of them off
    // leaves the other alone.
    Run(cases);
}

// Where the PPD has no Collate or Duplex group only the public field
// changes; slots that carry Windows bin numbers take theirs.
TEST_F(Accessors, PageSettingsOnAPpdWithoutCollateOrDuplex)
{
    // This PPD's slots carry bin numbers, so the same slot can be asked for in both ways of
    // numbering.
    QV_INSTALL_OR_SKIP(SampledPpd(kPlainPpd));
    // The third slot is 257 by position (the second is 256) and 3 by its Windows bin. The first
    // slot is DMBIN_FORMSOURCE either way. By bin there is no fallback: 99, which no slot has,
    // makes the getter return 0 where a position past the end would give the first slot.
    const std::vector<TCase> cases = {
        {.label = "setCollate on", .before = {Dm(100, 2, 0)}, .set = [](UiData* u) { return setCollate(u, 1); },
         .after = {Dm(100, 2, 1)}, .get = Number(getCollate), .answer = "1"},
        {.label = "setDuplex 2", .set = [](UiData* u) { return setDuplex(u, 2); }, .after = {Dm(94, 2, 2)},
         .get = Text(getDuplex), .answer = "Longedge"},
        {.label = "setPaperSource the third slot",
         .set = [](UiData* u) { return setPaperSource(u, u"Tray3"); },
         .after = {Dm(88, 2, 257), DmBits(72, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE), Select("InputSlot", "Tray3")},
         .get = Text(getPaperSource), .answer = "Tray3"},
        {.label = "setPaperSource the third slot by its bin",
         .set = [](UiData* u) { return setPaperSource(u, u"Tray3"); },
         .after = {Dm(88, 2, 3), DmBits(72, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE), Select("InputSlot", "Tray3")},
         .get = Text(getPaperSource), .answer = "Tray3", .winBins = true},
        {.label = "setPaperSource the first slot by its bin", .before = {Dm(88, 2, 3)},
         .set = [](UiData* u) { return setPaperSource(u, u"Tray1"); },
         .after = {Dm(88, 2, DMBIN_FORMSOURCE), DmBits(72, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE),
                   Select("InputSlot", "Tray1")},
         .get = Text(getPaperSource), .answer = "Tray1", .winBins = true},
        {.label = "getPaperSource of a bin no slot has", .before = {Dm(88, 2, 99)}, .get = Text(getPaperSource),
         .answer = "<0>", .winBins = true},
        {.label = "getHolePunch without the feature", .get = [](UiData* u) {
             // Written out here because getHolePunch has a third argument for the count, which the
             // Text wrapper cannot pass. The PPD has no such feature, so the result is 0.
             WCHAR buffer[8];
             WORD holes = 0;
             return std::to_string(getHolePunch(u, buffer, 8, &holes));
         }, .answer = "0"},
    };
    Run(cases);
}

namespace {

// Joins the option and the count into one answer, "True 3", so that a row checks both values of
// the getter at once.
TGet HolePunch()
{
    return [](UiData* uiData) {
        WCHAR buffer[32] = {};
        // A count that the getter fails to write shows up in the answer as 61166 and cannot pass
        // for a 0.
        WORD holes = 0xEEEE;
        if (!getHolePunch(uiData, buffer, 32, &holes))
            return std::string("<0>");
        return QvUtf8(buffer) + " " + std::to_string(holes);
    };
}

// Binds the feature and its kind, since getOptFeat has to be told whether to look among the
// installable options or the document's features. The wrong kind finds nothing, even for a feature
// the PPD has.
TGet OptFeat(const char16_t* feature, BOOL installable, DWORD length = 32)
{
    return [feature, installable, length](UiData* uiData) {
        // Exactly as long as the getter is told and without a terminator of its own among the
        // filler, so the getter has to cut and end the text itself: "Left" in 3 units gives "Le".
        std::u16string buffer(length, u'#');
        if (!getOptFeat(uiData, reinterpret_cast<LPCWSTR>(feature), reinterpret_cast<LPWSTR>(buffer.data()), length,
                        installable))
            return std::string("<0>");
        return QvUtf8(buffer.c_str());
    };
}

} // namespace

// The maker's features: hole punching with its count, optional features of
// both kinds, resolutions with quality marks, image smoothing through the
// job language, and the pages per sheet with manual duplex.
TEST_F(Accessors, MakerFeatures)
{
    // The text is part of this source and not empty, so this test is not skipped for want of a
    // PPD.
    QV_INSTALL_OR_SKIP(std::string(kMakerPpd));
    // Two numbers are narrowed on the way in. A hole count of 0xFFFF is taken as a signed 16-bit
    // -1 and stored as 0xFFFFFFFF, which the getter answers with 0. A resolution of 0x10000 + 300
    // is compared by its low 16 bits and selects 300dpi.
    const std::vector<TCase> cases = {
        {.label = "setHolePunch True with 3 holes", .set = [](UiData* u) { return setHolePunch(u, u"True", 3); },
         .after = {Select("HolePunch", "True"), Dm(1792, 4, 3)}, .get = HolePunch(), .answer = "True 3"},
        {.label = "setHolePunch sign-extends the count",
         .set = [](UiData* u) { return setHolePunch(u, u"Left", 0xFFFF); },
         .after = {Select("HolePunch", "Left"), Dm(1792, 4, 0xFFFFFFFF)}, .get = HolePunch(), .answer = "Left 0"},
        {.label = "setHolePunch of no option", .set = [](UiData* u) { return setHolePunch(u, u"Right", 2); },
         .result = FALSE, .get = HolePunch(), .answer = "None 0"},
        {.label = "getHolePunch of no selection", .before = {Select("HolePunch", nullptr)}, .get = HolePunch(),
         .answer = "<0>"},
        {.label = "setOptFeat of a document feature",
         .set = [](UiData* u) { return setOptFeat(u, u"HolePunch", u"Left", FALSE); },
         .after = {Select("HolePunch", "Left")}, .get = OptFeat(u"HolePunch", FALSE), .answer = "Left"},
        {.label = "setOptFeat of an installable option",
         .set = [](UiData* u) { return setOptFeat(u, u"OptionalTray", u"True", TRUE); },
         .after = {Select("OptionalTray", "True")}, .get = OptFeat(u"OptionalTray", TRUE), .answer = "True"},
        {.label = "setOptFeat of an installable option as a document feature",
         .set = [](UiData* u) { return setOptFeat(u, u"OptionalTray", u"True", FALSE); }, .result = FALSE,
         .get = OptFeat(u"OptionalTray", FALSE), .answer = "<0>"},
        {.label = "setOptFeat of no option",
         .set = [](UiData* u) { return setOptFeat(u, u"HolePunch", u"Middle", FALSE); }, .result = FALSE},
        {.label = "setOptFeat of no feature",
         .set = [](UiData* u) { return setOptFeat(u, u"Stapler", u"None", FALSE); }, .result = FALSE,
         .get = OptFeat(u"Stapler", FALSE), .answer = "<0>"},
        {.label = "getOptFeat in a short buffer", .before = {Select("HolePunch", "Left")},
         .get = OptFeat(u"HolePunch", FALSE, 3), .answer = "Le"},
        {.label = "setResolution 600 of kind 4", .set = [](UiData* u) { return setResolution(u, 600, 1, 4); },
         .after = {Select("Resolution", "600dpi4"), Dm(90, 2, 600), DmBit(224, 14, true), DmBit(228, 8, true)},
         .get = Text(getResolution), .answer = "_600dpi4"},
        {.label = "setResolution 1200 of kind 2", .before = {DmBit(228, 8, true)},
         .set = [](UiData* u) { return setResolution(u, 1200, 1, 2); },
         .after = {Select("Resolution", "1200dpi2"), Dm(90, 2, 1200), DmBit(224, 14, true), DmBit(228, 8, false)},
         .get = Text(getResolution), .answer = "_1200dpi2"},
        {.label = "setResolution compares the number as 16 bits",
         .set = [](UiData* u) { return setResolution(u, 0x10000 + 300, 0, 0); },
         .after = {Select("Resolution", "300dpi"), Dm(90, 2, 300)}, .get = Text(getResolution), .answer = "_300dpi"},
        {.label = "setResolution 600 of kind 2", .set = [](UiData* u) { return setResolution(u, 600, 1, 2); },
         .result = FALSE},
        {.label = "setSmoothImg on", .set = [](UiData* u) { return setSmoothImg(u, 1); },
         .after = {DmBit(224, 29, true), Select("JCLKWImageSmoothing", "True")}, .get = Number(getSmoothImg),
         .answer = "1"},
        {.label = "setSmoothImg off",
         .before = {DmBit(224, 29, true), Select("JCLKWImageSmoothing", "True")},
         .set = [](UiData* u) { return setSmoothImg(u, 0); },
         .after = {DmBit(224, 29, false), Select("JCLKWImageSmoothing", "False")}, .get = Number(getSmoothImg),
         .answer = "0"},
        {.label = "setMultiPage 2 with manual duplex", .before = {Dm(94, 2, 2)},
         .set = [](UiData* u) { return setMultiPage(u, 2); }, .after = {Dm(408, 2, 1), Dm(1684, 2, 2)},
         .get = Text(getMultiPage), .answer = "_2up"},
        {.label = "setMultiPage 2 simplex", .set = [](UiData* u) { return setMultiPage(u, 2); },
         .after = {Dm(408, 2, 1), Dm(1684, 2, 1)}, .get = Text(getMultiPage), .answer = "_2up"},
    };
    // The quality rows use two flags: kind 4 sets both bit 14 at 224 and bit 8 at 228, kind 2 sets
    // the first and clears the second. A resolution must match with its mark: 600 of kind 2 is
    // refused, although 600dpi and 600dpi4 exist. Two pages per sheet take mode 2 here when the
    // duplex field is 2, because this PPD has the manual-duplex procedures, and mode 1 when
    // simplex.
    Run(cases);
}

// The output, colour, job and font settings of the DEVMODE and of the
// printer data.
TEST_F(Accessors, OutputColourJobAndFonts)
{
    QV_INSTALL_OR_SKIP(SampledPpd(kFullPpd));
    // As 8-bit text, the form in which DmText takes its argument even for a wide field.
    const std::string logon = QvUtf8(LogonName().c_str());
    // The low ten bits at 224 with three things in them: 5, which is what output format 1 stores,
    // the hold value 64, and the 512 that keeps duplicates. Rows starting from it show which parts
    // a setter replaces: setPrintHold 0 leaves 5, setOutputFormat 3 leaves 0.
    const TField held = DmBits(224, 0x3FF, 5 | 64 | 512);
    // Each single bit: its setter from off, its getter's answer.
    struct TBit {
        const char* label;
        BOOL (*set)(UiData*, int);
        int (*get)(const UiData*);
        DWORD offset;
        int bit;
        // Says which record the offset belongs to, and so whether DmBit or PdBit builds the row's
        // fields.
        bool printerData;
    };
    // These flags need nothing but their own bit. Image smoothing is among them because this PPD
    // lacks the feature; with the maker's PPD the same setter also moves a selection.
    const TBit bits[] = {
        {"ErrorInfo", setErrorInfo, getErrorInfo, 224, 23, false},
        {"ClearMemory", setClearMemory, getClearMemory, 224, 12, false},
        {"CtrlDStart", setCtrlDStart, getCtrlDStart, 224, 15, false},
        {"CtrlDEnd", setCtrlDEnd, getCtrlDEnd, 224, 16, false},
        {"DisablePass", setDisablePass, getDisablePass, 228, 0, false},
        {"Rotate180", setRotate180, getRotate180, 224, 21, false},
        {"Mirror", setMirror, getMirror, 224, 24, false},
        {"Negative", setNegative, getNegative, 224, 28, false},
        {"AllBlack", setAllBlack, getAllBlack, 224, 27, false},
        {"SmoothImg without the feature", setSmoothImg, getSmoothImg, 224, 29, false},
        {"HTCustom", setHTCustom, getHTCustom, 224, 20, false},
        {"FontSubstitution", setFontSubstitution, getFontSubstitution, 224, 30, false},
        {"EnumDevFonts", setEnumDevFonts, getEnumDevFonts, 224, 11, false},
        {"AutoBidiUpdate", setAutoBidiUpdate, getAutoBidiUpdate, 8, 22, true},
        {"PrinterCollation", setPrinterCollation, getPrinterCollation, 8, 5, true},
    };
    std::vector<TCase> cases;
    for (const TBit& b : bits) {
        // Both states are built once and swap places between the two rows, so each row starts from
        // the opposite value and the setter has to make a real change whatever the default is.
        const TField off = b.printerData ? PdBit(b.offset, b.bit, false) : DmBit(b.offset, b.bit, false);
        const TField on = b.printerData ? PdBit(b.offset, b.bit, true) : DmBit(b.offset, b.bit, true);
        auto set = b.set;
        // The setter is given 2 and the answer must be 1: a value other than 0 counts as on, and
        // is not stored as it stands in the neighbouring bits.
        cases.push_back({.label = b.label, .before = {off}, .set = [set](UiData* u) { return set(u, 2); },
                         .after = {on}, .get = Number(b.get), .answer = "1"});
        cases.push_back({.label = b.label, .before = {on}, .set = [set](UiData* u) { return set(u, 0); },
                         .after = {off}, .get = Number(b.get), .answer = "0"});
    }
    // Each 16-bit number: the low 16 bits of what it is given.
    struct TNumber {
        const char* label;
        BOOL (*set)(UiData*, int);
        int (*get)(const UiData*);
        DWORD offset;
        // Differs although the stored bits are the same: 0xFFFF reads as 65535 from an unsigned
        // field and as -1 from the signed colour balance.
        const char* answer;
    };
    const TNumber numbers[] = {
        {"RGBText", setRGBText, getRGBText, 1744, "65535"},
        {"RGBGraphics", setRGBGraphics, getRGBGraphics, 1746, "65535"},
        {"RGBImages", setRGBImages, getRGBImages, 1748, "65535"},
        {"CMYKCorr", setCMYKCorr, getCMYKCorr, 1750, "65535"},
        {"ColorBalanceCyan", setColorBalanceCyan, getColorBalanceCyan, 1752, "-1"},
        {"ColorBalanceMagenta", setColorBalanceMagenta, getColorBalanceMagenta, 1754, "-1"},
        {"ColorBalanceYellow", setColorBalanceYellow, getColorBalanceYellow, 1756, "-1"},
        {"ColorBalanceBlack", setColorBalanceBlack, getColorBalanceBlack, 1758, "-1"},
    };
    for (const TNumber& n : numbers) {
        auto set = n.set;
        // 0x2FFFF has bits above the low 16, which must be dropped and not spill into the next
        // field two bytes on; the check for unexpected changes would show it.
        cases.push_back({.label = n.label, .set = [set](UiData* u) { return set(u, 0x2FFFF); },
                         .after = {Dm(n.offset, 2, 0xFFFF)}, .get = Number(n.get), .answer = n.answer});
    }
    // Three things to keep in mind in these rows. Halftone values go to an entry chosen by the
    // print quality at offset 90, so 600 and 1200 dpi write to different places, and 300, with no
    // entry, answers 60. Texts are cut to leave a terminator: 40 of 41 bytes, 24 of 25 wide units.
    // A PIN is padded to four digits, "42" becoming "0042", and is given back only when the hold
    // name matches the user.
    const std::vector<TCase> rows = {
        {.label = "setOutputFormat 8 while held", .before = {held},
         .set = [](UiData* u) { return setOutputFormat(u, 8); },
         .after = {DmBits(224, 0x3FF, 14), DmText(238, 80, OverlayFile(), true)}, .get = Number(getOutputFormat),
         .answer = "8"},
        {.label = "setOutputFormat 3", .before = {held}, .set = [](UiData* u) { return setOutputFormat(u, 3); },
         .after = {DmBits(224, 0x3FF, 0)}, .get = Number(getOutputFormat), .answer = "0"},
        {.label = "setOutputFormat 1", .set = [](UiData* u) { return setOutputFormat(u, 1); },
         .after = {DmBits(224, 0x3FF, 5)}, .get = Number(getOutputFormat), .answer = "1"},
        {.label = "setOutputFormat 2", .set = [](UiData* u) { return setOutputFormat(u, 2); },
         .after = {DmBits(224, 0x3FF, 6)}, .get = Number(getOutputFormat), .answer = "2"},
        {.label = "setOutputFormat 4", .set = [](UiData* u) { return setOutputFormat(u, 4); },
         .after = {DmBits(224, 0x3FF, 4)}, .get = Number(getOutputFormat), .answer = "4"},
        {.label = "getOutputFormat of fax", .before = {DmBits(224, 0x1F, 16)}, .get = Number(getOutputFormat),
         .answer = "0"},
        {.label = "setDataCompress High", .before = {DmBit(224, 10, false), DmBit(224, 31, true)},
         .set = [](UiData* u) { return setDataCompress(u, u"High"); },
         .after = {DmBit(224, 10, true), DmBit(224, 31, false)}, .get = Text(getDataCompress), .answer = "High"},
        {.label = "setDataCompress Low", .before = {DmBit(224, 10, true)},
         .set = [](UiData* u) { return setDataCompress(u, u"Low"); },
         .after = {DmBit(224, 10, false), DmBit(224, 31, true)}, .get = Text(getDataCompress), .answer = "Low"},
        {.label = "setDataCompress Medium", .before = {DmBit(224, 10, true), DmBit(224, 31, true)},
         .set = [](UiData* u) { return setDataCompress(u, u"Medium"); },
         .after = {DmBit(224, 10, false), DmBit(224, 31, false)}, .get = Text(getDataCompress), .answer = "None"},
        {.label = "setBinary TaggedBinary", .before = {DmBit(224, 18, false)},
         .set = [](UiData* u) { return setBinary(u, u"TaggedBinary"); }, .after = {DmBit(224, 18, true)},
         .get = Text(getBinary), .answer = "TaggedBinary"},
        {.label = "setBinary of another word", .before = {DmBit(224, 18, true)},
         .set = [](UiData* u) { return setBinary(u, u"Binary"); }, .after = {DmBit(224, 18, false)},
         .get = Text(getBinary), .answer = "ASCII85"},
        {.label = "setHTFrequency at 600 dpi", .set = [](UiData* u) { return setHTFrequency(u, 85); },
         .after = {Dm(346, 2, 85)}, .get = Number(getHTFrequency), .answer = "85"},
        {.label = "setHTAngle at 1200 dpi", .before = {Dm(90, 2, 1200)},
         .set = [](UiData* u) { return setHTAngle(u, 30); }, .after = {Dm(356, 2, 30)}, .get = Number(getHTAngle),
         .answer = "30"},
        {.label = "getHTFrequency of no entry", .before = {Dm(90, 2, 300)}, .get = Number(getHTFrequency),
         .answer = "60"},
        {.label = "setFillRes Coarse", .set = [](UiData* u) { return setFillRes(u, u"Coarse"); },
         .after = {Dm(1576, 4, 1)}, .get = Text(getFillRes), .answer = "Coarse"},
        {.label = "setFillRes of another word", .before = {Dm(1576, 4, 1)},
         .set = [](UiData* u) { return setFillRes(u, u"coarse"); }, .after = {Dm(1576, 4, 0)},
         .get = Text(getFillRes), .answer = "Fine"},
        {.label = "setPrintBW on", .before = {Dm(1004, 4, 1), Dm(92, 2, 2)},
         .set = [](UiData* u) { return setPrintBW(u, 1); }, .after = {Dm(1004, 4, 0), Dm(92, 2, 1)},
         .get = Number(getPrintBW), .answer = "1"},
        {.label = "setPrintBW off", .before = {Dm(1004, 4, 0), Dm(92, 2, 1)},
         .set = [](UiData* u) { return setPrintBW(u, 0); }, .after = {Dm(1004, 4, 1), Dm(92, 2, 2)},
         .get = Number(getPrintBW), .answer = "0"},
        {.label = "setColorMethod on", .before = {Dm(188, 4, 1), Dm(1008, 2, 3)},
         .set = [](UiData* u) { return setColorMethod(u, 1); }, .after = {Dm(188, 4, 3)},
         .get = Number(getColorMethod), .answer = "1"},
        {.label = "setColorMethod off", .before = {Dm(188, 4, 2)},
         .set = [](UiData* u) { return setColorMethod(u, 0); },
         .after = {Dm(188, 4, 1)}, .get = Number(getColorMethod), .answer = "0"},
        {.label = "setColorIntent sign-extends", .set = [](UiData* u) { return setColorIntent(u, 0x18003); },
         .after = {Dm(192, 4, 0xFFFF8003)}, .get = Number(getColorIntent), .answer = "-32765"},
        {.label = "setPrintHold 64 keeping duplicates",
         .set = [](UiData* u) { return setPrintHold(u, 64, TRUE); }, .after = {DmBits(224, 0x3FF, 64 + 512)},
         .get = Number(getPrintHold), .answer = "64"},
        {.label = "setPrintHold 0", .before = {held}, .set = [](UiData* u) { return setPrintHold(u, 0, FALSE); },
         .after = {DmBits(224, 0x3FF, 5)}, .get = Number(getPrintHold), .answer = "0"},
        {.label = "setPrintHold takes only the destination and hold bits", .before = {held},
         .set = [](UiData* u) { return setPrintHold(u, 0x80020, FALSE); }, .after = {DmBits(224, 0x3FF, 32)},
         .get = Number(getPrintHold), .answer = "32"},
        {.label = "setFax on while held", .before = {held}, .set = [](UiData* u) { return setFax(u, 1); },
         .after = {DmBits(224, 0x3FF, 16)}, .get = Number(getPrintHold), .answer = "0"},
        {.label = "setFax off", .before = {DmBits(224, 0x3FF, 16 | 64)}, .set = [](UiData* u) { return setFax(u, 0); },
         .after = {DmBits(224, 0x3FF, 64)}, .get = Number(getFax), .answer = "0"},
        {.label = "getFax", .before = {DmBits(224, 0x1F, 16)}, .get = Number(getFax), .answer = "1"},
        {.label = "setAcctTrack 7", .set = [](UiData* u) { return setAcctTrack(u, 7); }, .after = {Dm(1580, 4, 7)},
         .get = Number(getAcctTrack), .answer = "7"},
        {.label = "setAcctMsg 2", .set = [](UiData* u) { return setAcctMsg(u, 2); }, .after = {Dm(1760, 4, 2)},
         .get = Number(getAcctMsg), .answer = "2"},
        {.label = "setJobMsg 1", .set = [](UiData* u) { return setJobMsg(u, 1); }, .after = {Dm(1764, 4, 1)},
         .get = Number(getJobMsg), .answer = "1"},
        {.label = "setFaxMsg 3", .set = [](UiData* u) { return setFaxMsg(u, 3); }, .after = {Dm(1768, 4, 3)},
         .get = Number(getFaxMsg), .answer = "3"},
        {.label = "setAcctCmpName", .set = [](UiData* u) { return setAcctCmpName(u, u"WS-042"); },
         .after = {DmText(1601, 41, "WS-042")}, .get = Text(getAcctCmpName), .answer = "WS-042"},
        {.label = "setAcctCmpName of 45 characters",
         .set = [](UiData* u) { return setAcctCmpName(u, u"0123456789012345678901234567890123456789abcde"); },
         .after = {DmText(1601, 41, "0123456789012345678901234567890123456789")}, .get = Text(getAcctCmpName),
         .answer = "0123456789012345678901234567890123456789"},
        {.label = "setAcctCmpName of no text", .set = [](UiData* u) { return setAcctCmpName(u, nullptr); },
         .result = FALSE},
        {.label = "setAcctUserName", .set = [](UiData* u) { return setAcctUserName(u, u"bob"); },
         .after = {DmText(1642, 41, "bob")}, .get = Text(getAcctUserName), .answer = "bob"},
        {.label = "getAcctUserName of an unterminated field", .before = {DmText(1642, 41, std::string(41, 'u'))},
         .get = Text(getAcctUserName), .answer = std::string(40, 'u')},
        {.label = "setPHUserName", .set = [](UiData* u) { return setPHUserName(u, u"alice"); },
         .after = {DmText(1520, 50, "alice", true)}, .get = Text(getPHUserName), .answer = "alice"},
        {.label = "setPHUserName of 30 characters",
         .set = [](UiData* u) { return setPHUserName(u, u"abcdefghijklmnopqrstuvwxyz0123"); },
         .after = {DmText(1520, 50, "abcdefghijklmnopqrstuvwx", true)}, .get = Text(getPHUserName),
         .answer = "abcdefghijklmnopqrstuvwx"},
        {.label = "getPHUserName of an unterminated field", .before = {DmText(1520, 50, std::string(25, 'n'), true)},
         .get = Text(getPHUserName), .answer = std::string(24, 'n')},
        {.label = "setPHUserName of no text", .set = [](UiData* u) { return setPHUserName(u, nullptr); },
         .result = FALSE},
        {.label = "getPHUserName of an empty field", .after = {DmText(1520, 50, logon.substr(0, 24), true)},
         .get = Text(getPHUserName), .answer = logon.substr(0, 24)},
        {.label = "setPHPssd of two digits", .before = {DmText(1520, 50, logon, true)},
         .set = [](UiData* u) { return setPHPssd(u, u"42"); }, .after = {DmText(1570, 6, "0042")},
         .get = Text(getPHPssd), .answer = "42", .readBack = ReadBack::Carried},
        {.label = "setPHPssd of four digits", .before = {DmText(1520, 50, Upper(logon), true)},
         .set = [](UiData* u) { return setPHPssd(u, u"1234"); }, .after = {DmText(1570, 6, "1234")},
         .get = Text(getPHPssd), .answer = "1234", .readBack = ReadBack::Carried},
        {.label = "setPHPssd of zeros", .before = {DmText(1520, 50, logon, true)},
         .set = [](UiData* u) { return setPHPssd(u, u"0000"); }, .after = {DmText(1570, 6, "0000")},
         .get = Text(getPHPssd), .answer = "0000", .readBack = ReadBack::Carried},
        {.label = "getPHPssd for another user",
         .before = {DmText(1520, 50, "x" + logon, true), DmText(1570, 6, "0070")},
         .get = Text(getPHPssd), .answer = "", .readBack = ReadBack::Carried},
        {.label = "getPHPssd without a hold user", .before = {DmText(1570, 6, "0070")}, .get = Text(getPHPssd),
         .answer = "", .readBack = ReadBack::Carried},
        {.label = "setPHPssd of five digits", .set = [](UiData* u) { return setPHPssd(u, u"12345"); },
         .result = FALSE},
        {.label = "setPHPssd of a letter", .set = [](UiData* u) { return setPHPssd(u, u"12a"); }, .result = FALSE},
        {.label = "setPHPssd of an empty text", .set = [](UiData* u) { return setPHPssd(u, u""); }, .result = FALSE},
        {.label = "setPHPssd of no text", .set = [](UiData* u) { return setPHPssd(u, nullptr); }, .result = FALSE},
        {.label = "setFontDownloadFormat Type42", .before = {Dm(232, 4, 0x13)},
         .set = [](UiData* u) { return setFontDownloadFormat(u, u"Type42"); }, .after = {DmBits(232, 0x7, 0x4)},
         .get = Text(getFontDownloadFormat), .answer = "Type42"},
        {.label = "setFontDownloadFormat Bitmaps", .before = {Dm(232, 4, 0x2)},
         .set = [](UiData* u) { return setFontDownloadFormat(u, u"Bitmaps"); }, .after = {Dm(232, 4, 0x1)},
         .get = Text(getFontDownloadFormat), .answer = "Bitmaps"},
        {.label = "setFontDownloadFormat of another word",
         .set = [](UiData* u) { return setFontDownloadFormat(u, u"Type3"); }, .result = FALSE,
         .get = Text(getFontDownloadFormat), .answer = "Type1"},
        {.label = "getFontDownloadFormat of none", .before = {Dm(232, 4, 0x10)}, .get = Text(getFontDownloadFormat),
         .answer = "<0>"},
        {.label = "setUsePrinterWidths on", .before = {DmBit(224, 26, true)},
         .set = [](UiData* u) { return setUsePrinterWidths(u, 1); }, .after = {DmBit(224, 26, false)},
         .get = Number(getUsePrinterWidths), .answer = "1"},
        {.label = "setUsePrinterWidths off", .set = [](UiData* u) { return setUsePrinterWidths(u, 0); },
         .after = {DmBit(224, 26, true)}, .get = Number(getUsePrinterWidths), .answer = "0"},
        {.label = "setCharSetEnable WX", .set = [](UiData* u) { return setCharSetEnable(u, u"WX", 1); },
         .get = [](UiData* u) { return std::to_string(isCharSetEnabled(u, u"WX")); }, .answer = "0"},
        {.label = "setCharSetEnable WL", .set = [](UiData* u) { return setCharSetEnable(u, u"WL", 1); },
         .after = {DmBit(1016, 7, true)}, .get = [](UiData* u) { return std::to_string(isCharSetEnabled(u, u"WL")); },
         .answer = "1"},
        {.label = "setCharSetEnable W1 off", .before = {DmBit(1016, 0, true)},
         .set = [](UiData* u) { return setCharSetEnable(u, u"W1", 0); }, .after = {DmBit(1016, 0, false)},
         .get = [](UiData* u) { return std::to_string(isCharSetEnabled(u, u"W1")); }, .answer = "0"},
    };
    // Put after the generated rows in the same list, so one record and one printer serve them all.
    cases.insert(cases.end(), rows.begin(), rows.end());
    struct TCharSet {
        const char16_t* name;
        int bit;
    };
    // Together with the rows for WL, W1 and WX these cover the names tested: each known name has a
    // bit of its own at 1016, while WX has none and the setter still returns TRUE without changing
    // anything.
    for (const TCharSet& c : {TCharSet{u"WE", 1}, TCharSet{u"WR", 2}, TCharSet{u"WG", 3}, TCharSet{u"WT", 4}}) {
        // The closures run after this loop has ended and its list of cases is gone, so they take a
        // copy of the pointer. The text it points to is a literal and stays.
        const char16_t* name = c.name;
        // The four rows share one label; in a failure the offset and the mask show which bit was
        // meant.
        cases.push_back({.label = "setCharSetEnable", .before = {DmBit(1016, c.bit, false)},
                         .set = [name](UiData* u) { return setCharSetEnable(u, reinterpret_cast<LPCWSTR>(name), 1); },
                         .after = {DmBit(1016, c.bit, true)},
                         .get = [name](UiData* u) {
                             return std::to_string(isCharSetEnabled(u, reinterpret_cast<LPCWSTR>(name)));
                         },
                         .answer = "1"});
    }
    Run(cases);
}

// The PIN belongs to the job it was typed for: a stored default never
// carries it.
TEST_F(Accessors, AStoredDefaultHasNoPin)
{
    QV_INSTALL_OR_SKIP(SampledPpd(kFullPpd));
    {
        // In a block of its own, so this record is freed before the next one is built and the PIN
        // can come back only from what was stored.
        TUiData uiData = Open();
        ASSERT_NE(nullptr, uiData);
        // Without the logon name in the record the getter would answer an empty text anyway, and
        // the test would prove nothing about storing.
        ASSERT_TRUE(setPHUserName(uiData.get(), reinterpret_cast<LPCWSTR>(LogonName().c_str())));
        ASSERT_TRUE(setPHPssd(uiData.get(), u"42"));
        Store(uiData->devMode, uiData->printerData, uiData->ppd);
    }
    TUiData fresh = Open();
    ASSERT_NE(nullptr, fresh);
    // Compares all six bytes, since digits left behind a leading zero byte would still read as an
    // empty text.
    EXPECT_EQ(std::string(6, '\0'), std::string(fresh->devMode.holdPin, 6));
    EXPECT_EQ("", Text(getPHPssd)(fresh.get()));
    // The name did survive, so the empty PIN above comes from the cleared field and not from a
    // name that no longer matches.
    EXPECT_EQ(QvUtf8(LogonName().c_str()), Text(getPHUserName)(fresh.get()));
}

namespace {

// Reads the journal's lines about registry items and then removes it, so each call returns what
// was added since the previous one. Without a journal the stream does not open, the loop does not
// run and the result is empty.
std::vector<std::string> TakeRegistryItems()
{
    std::vector<std::string> items;
    const std::string path = QvMachineDir() + "/hlvlog-journal.txt";
    std::ifstream journal(path);
    for (std::string line; std::getline(journal, line);) {
        // Keeps the lines that begin with the word and a tab; lines of other kinds are dropped and
        // are lost when the journal goes.
        if (line.rfind("registry\t", 0) == 0)
            items.push_back(line);
    }
    // Closed first, because some systems refuse to remove a file that is still open.
    journal.close();
    std::filesystem::remove(path);
    return items;
}

} // namespace

// The switches kept outside the records: the job summary in the user's
// printer key, the status window in the printer's data.
TEST_F(Accessors, SwitchesInTheUsersKeyAndThePrintersData)
{
    QV_INSTALL_OR_SKIP(SampledPpd(kFullPpd));
    TUiData uiData = Open();
    ASSERT_NE(nullptr, uiData);
    // Throws away what the installation and the first builds noted, so the list taken later
    // belongs to setJobSummary.
    TakeRegistryItems();
    EXPECT_EQ(0, getJobSummary(uiData.get()));
    EXPECT_TRUE(setJobSummary(uiData.get(), 1));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Hallvik\\Printers\\Hallvik Accessors", 0,
                                           KEY_READ, &key));
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"EnableSummary", nullptr, &type, (LPBYTE)&value, &size));
    RegCloseKey(key);
    // The value is a four-byte number but is stored with the type REG_BINARY, so a reader that
    // insists on REG_DWORD would not accept it.
    EXPECT_EQ(DWORD(REG_BINARY), type);
    EXPECT_EQ(4u, size);
    EXPECT_EQ(1u, value);
    const std::vector<std::string> items = TakeRegistryItems();
    const std::string summary =
        "registry\tPrinter Hallvik Accessors\thkcu, \"Software\\Hallvik\\Printers\\Hallvik Accessors\", EnableSummary";
    // Searched for and not compared as a whole list, because the call may note other items besides
    // this one.
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), summary));

    // Every build writes the status switch when it is missing; without it
    // the window is on.
    EXPECT_EQ(0, getShowPrinterStatus(uiData.get()));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), DeletePrinterDataW(m_printer, u"SWEnable"));
    EXPECT_EQ(1, getShowPrinterStatus(uiData.get()));
    // Given 5, the setter must store the single byte 1: the size and the value are both checked
    // below, from the spooler and not through the getter.
    EXPECT_TRUE(setShowPrinterStatus(uiData.get(), 5));
    BYTE stored[4] = {};
    DWORD needed = 0;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataW(m_printer, u"SWEnable", &type, stored, sizeof(stored), &needed));
    EXPECT_EQ(DWORD(REG_BINARY), type);
    EXPECT_EQ(1u, needed);
    EXPECT_EQ(1, stored[0]);
    // Leaves the switch off for the fresh record. Since a missing value reads as on, the 0 found
    // there shows that the stored value was kept.
    EXPECT_TRUE(setShowPrinterStatus(uiData.get(), 0));
    uiData.reset();

    TUiData fresh = Open();
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(1, getJobSummary(fresh.get()));
    EXPECT_EQ(0, getShowPrinterStatus(fresh.get()));
}

// The values of the user's printers key that the DEVMODE holds open, and
// of the printer's data, read and written by name.
TEST_F(Accessors, RegistryDataOfTheUserKeyOrThePrinter)
{
    QV_INSTALL_OR_SKIP(SampledPpd(kFullPpd));
    TUiData uiData = Open();
    ASSERT_NE(nullptr, uiData);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Hallvik\\Printers", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    uiData->userKey = key;
    // UiGetRegData and UiSetRegData are handed the DEVMODE and not the UiData, so the open key has
    // to be in it as well, as a 32-bit number.
    uiData->devMode.userKey = DWORD(reinterpret_cast<ULONG_PTR>(key));
    // Clears the journal, so the exact list compared below holds what the calls in the loop added.
    TakeRegistryItems();

    struct TRegCase {
        const char* label;
        BOOL fromPrinter;
        DWORD value;
    };
    // The same name is written to both places with different numbers, so a call that went to the
    // wrong one would be noticed: the printer's own data must hold 22 at the end.
    for (const TRegCase& c : {TRegCase{"user", FALSE, 11}, TRegCase{"printer", TRUE, 22}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DWORD(ERROR_SUCCESS), UiSetRegData(m_printer, &uiData->devMode, u"Number of Watermark Strings",
                                                     (const BYTE*)&c.value, REG_DWORD, sizeof(c.value),
                                                     c.fromPrinter));
        DWORD read = 0, size = sizeof(read);
        EXPECT_EQ(DWORD(ERROR_SUCCESS), UiGetRegData(m_printer, &uiData->devMode, u"Number of Watermark Strings",
                                                     (LPBYTE)&read, &size, c.fromPrinter));
        EXPECT_EQ(c.value, read);
        EXPECT_EQ(4u, size);
        BYTE small = 0;
        size = sizeof(small);
        // A buffer of one byte for a value of four: the call must say ERROR_MORE_DATA and put the
        // needed 4 in size, whichever of the two places is asked.
        EXPECT_EQ(DWORD(ERROR_MORE_DATA), UiGetRegData(m_printer, &uiData->devMode, u"Number of Watermark Strings",
                                                       &small, &size, c.fromPrinter));
        EXPECT_EQ(4u, size);
        size = sizeof(read);
        EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND),
                  UiGetRegData(m_printer, &uiData->devMode, u"Watermark9", (LPBYTE)&read, &size, c.fromPrinter));
    }
    // Only the user's value is the driver's to remove at uninstallation.
    EXPECT_EQ((std::vector<std::string>{"registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\"",
                                        "registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\", "
                                        "Number of Watermark Strings"}),
              TakeRegistryItems());
    DWORD printerValue = 0, type = 0, needed = 0;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataW(m_printer, u"Number of Watermark Strings", &type,
                                                    (LPBYTE)&printerValue, sizeof(printerValue), &needed));
    EXPECT_EQ(22u, printerValue);

    // A copy, so the record itself keeps its key. A DEVMODE whose key is 0 has no user's key open,
    // and both reading and writing must then answer ERROR_INVALID_HANDLE.
    PSDEVMODE closed = uiData->devMode;
    closed.userKey = 0;
    DWORD read = 0, size = sizeof(read);
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE),
              UiGetRegData(m_printer, &closed, u"Number of Watermark Strings", (LPBYTE)&read, &size, FALSE));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE),
              UiSetRegData(m_printer, &closed, u"Number of Watermark Strings", (const BYTE*)&read, REG_DWORD, 4,
                           FALSE));
}

namespace {

// The arguments of one call to the property sheet's function, kept so the test can look at them
// afterwards.
struct TSheetCall {
    HANDLE sheet;
    UINT function;
    LPARAM first;
    LPARAM second;
};
// At file level because the callback is a plain function with no pointer to the test. The test
// clears it before it counts calls.
std::vector<TSheetCall> g_sheetCalls;

// Takes the place of the function that the host of the sheets supplies. It notes the call and
// returns 1, the nonzero value that stands for success.
LONG_PTR CALLBACK RecordSheetCall(HANDLE sheet, UINT function, LPARAM first, LPARAM second)
{
    g_sheetCalls.push_back({sheet, function, first, second});
    return 1;
}

} // namespace

// What every accessor shares: lookup by keyword, the sheet's identity, its
// flags, and the paths the requests are built from.
TEST_F(Accessors, SharedRoutines)
{
    QV_INSTALL_OR_SKIP(std::string(kMakerPpd));
    TUiData uiData = Open();
    ASSERT_NE(nullptr, uiData);

    // Nodes without a keyword are passed over but counted.
    char empty[] = "", none[] = "None", trueName[] = "True", left[] = "Left";
    LISTOBJ nodes[5] = {};
    // Node 1 has an empty keyword and node 3 none at all. They must not match or stop the search,
    // yet they take a position, so "True" is at 2 and "Left" at 4.
    char* names[5] = {none, empty, trueName, nullptr, left};
    for (int i = 0; i < 5; ++i) {
        nodes[i].name = names[i];
        nodes[i].next = i < 4 ? &nodes[i + 1] : nullptr;
    }
    struct TLookupCase {
        const char* name;
        // The index of the node that must be found, or -1 for a null result.
        int node;
        BYTE position;
    };
    for (const TLookupCase& c : {TLookupCase{"None", 0, 0}, TLookupCase{"True", 2, 2}, TLookupCase{"Left", 4, 4},
                                 TLookupCase{"left", -1, 0xEE}, TLookupCase{"", -1, 0xEE}}) {
        SCOPED_TRACE(c.name);
        // A value that no position in this list has, so a search that fails can be seen to leave
        // the caller's byte alone. "left" shows that case matters, and an empty name must not find
        // the node with the empty keyword.
        BYTE position = 0xEE;
        EXPECT_EQ(c.node < 0 ? nullptr : &nodes[c.node], getOptionFromName(nodes, c.name, &position));
        EXPECT_EQ(c.position, position);
        position = 0xEE;
        // The same search with a wide name must agree with the 8-bit one in both the node and the
        // position.
        EXPECT_EQ(c.node < 0 ? nullptr : &nodes[c.node],
                  getOptionFromNameW(nodes, reinterpret_cast<LPCWSTR>(QvUtf16(c.name).c_str()), &position));
        EXPECT_EQ(c.position, position);
    }
    // A node past what a selection byte holds is found without a position
    // that would select another option.
    std::vector<LISTOBJ> many(300);
    char last[] = "Last";
    for (size_t i = 0; i < many.size(); ++i) {
        many[i].name = i + 1 == many.size() ? last : none;
        many[i].next = i + 1 < many.size() ? &many[i + 1] : nullptr;
    }
    BYTE position = 0;
    EXPECT_EQ(&many.back(), getOptionFromName(many.data(), "Last", &position));
    EXPECT_EQ(BYTE(PPD_NO_OPTION), position);

    EXPECT_EQ(u"DocProps", std::u16string(reinterpret_cast<const char16_t*>(getFrameId(uiData.get()))));
    uiData->printerProperties = 1;
    EXPECT_EQ(u"PrintProps", std::u16string(reinterpret_cast<const char16_t*>(getFrameId(uiData.get()))));
    EXPECT_EQ(1u, isPrnProp(uiData.get()));
    EXPECT_EQ(m_printer, getPrinterHandle(uiData.get()));
    // Given 7 and expected back as 1, so the field holds a plain yes or no.
    SetbEnableApply(uiData.get(), 7);
    EXPECT_EQ(1u, uiData->enableApply);
    SetbEnableApply(uiData.get(), 0);
    EXPECT_EQ(0u, uiData->enableApply);

    // A set flag ends the apply with the result 1 on the handle after the sheet's.
    uiData->comPropSheet = RecordSheetCall;
    // A made-up handle that is passed on but not used. It lets the test recognise the number after
    // it, 0x4001, as the first argument of the recorded call.
    uiData->comPropSheetHandle = reinterpret_cast<HANDLE>(0x4000);
    g_sheetCalls.clear();
    // A flag of 0 is accepted but must not tell the sheet anything; the call belongs to a set
    // flag.
    EXPECT_TRUE(setSaveSettings(uiData.get(), 0));
    EXPECT_TRUE(g_sheetCalls.empty());
    EXPECT_TRUE(setSaveSettings(uiData.get(), 3));
    // Unlike enableApply, the flag is kept as it was given, 3 and not 1.
    EXPECT_EQ(3u, getSaveSettings(uiData.get()));
    ASSERT_EQ(1u, g_sheetCalls.size());
    EXPECT_EQ(reinterpret_cast<HANDLE>(0x4000), g_sheetCalls[0].sheet);
    EXPECT_EQ(UINT(CPSFUNC_SET_RESULT), g_sheetCalls[0].function);
    EXPECT_EQ(LPARAM(0x4001), g_sheetCalls[0].first);
    EXPECT_EQ(LPARAM(1), g_sheetCalls[0].second);
    // A printer's sheet publishes the printer again only with an apply pending.
    auto published = [this] {
        BYTE buffer[64];
        DWORD needed = 0;
        return GetPrinterW(m_printer, 7, buffer, sizeof(buffer), &needed)
               && reinterpret_cast<PRINTER_INFO_7W*>(buffer)->dwAction == DSPRINT_PUBLISH;
    };
    // The earlier setSaveSettings with 3 ran while enableApply was 0, so nothing may have been
    // published yet.
    EXPECT_FALSE(published());
    SetbEnableApply(uiData.get(), 1);
    EXPECT_TRUE(setSaveSettings(uiData.get(), 1));
    EXPECT_TRUE(published());

    // The module's folder and the PPD's path, whole or not at all.
    const std::u16string folder = QvUtf16(DriverPackage::DriverFile(""));
    const std::u16string ppd = reinterpret_cast<const char16_t*>(uiData->ppd->path);
    struct TPathCase {
        const char* label;
        std::function<BOOL(LPWSTR, DWORD)> call;
        DWORD size;
        BOOL ok;
        std::u16string path;
    };
    // The sizes count characters with the terminator. A folder of n characters fits in n + 1 and
    // must be refused in n, and a refusal leaves the buffer as it was, with no cut path in it.
    const TPathCase paths[] = {
        {"module", [](LPWSTR b, DWORD s) { return GetModulePath(b, s); }, MAX_PATH, TRUE, folder},
        {"module exactly", [](LPWSTR b, DWORD s) { return GetModulePath(b, s); }, DWORD(folder.size() + 1), TRUE,
         folder},
        {"module short", [](LPWSTR b, DWORD s) { return GetModulePath(b, s); }, DWORD(folder.size()), FALSE,
         u"unchanged"},
        {"ppd", [&](LPWSTR b, DWORD s) { return getPPDName(uiData.get(), b, s); }, MAX_PATH, TRUE, ppd},
        {"ppd short", [&](LPWSTR b, DWORD s) { return getPPDName(uiData.get(), b, s); }, DWORD(ppd.size()), FALSE,
         u"unchanged"},
    };
    for (const TPathCase& c : paths) {
        SCOPED_TRACE(c.label);
        // One unit longer than the largest size passed, and filled so that a write past the given
        // size shows.
        std::u16string buffer(MAX_PATH + 1, u'#');
        const std::u16string start = u"unchanged";
        memcpy(buffer.data(), start.c_str(), (start.size() + 1) * sizeof(char16_t));
        EXPECT_EQ(c.ok, c.call(reinterpret_cast<LPWSTR>(buffer.data()), c.size));
        EXPECT_EQ(c.path, std::u16string(buffer.c_str()));
        // Looks at the first unit after the size given to the call, which must still be the
        // filler. In the exact case the terminator takes the last allowed unit, just before it.
        if (c.size < MAX_PATH) {
            EXPECT_EQ(u'#', buffer[c.size]);
        }
    }
}
