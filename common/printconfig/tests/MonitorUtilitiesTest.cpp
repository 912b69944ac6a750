// Opening printers and Xcv channels the one way the programs do.
#include "printconfig/MonitorUtilities.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "printconfig/WideText.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"
#include "testing/MachineFolder.h"

// The load comes before the opens and the free after them. This load does not look for the
// extended call, so both opens go through plain OpenPrinter.
TEST(OpenPrinterEx, OpensWithThePlainCallAndKeepsItsErrorAfterTheLogLines)
{
    MachineFolder machine;
    RegisterDriverAndPorts();
    AddTestPrinter("Alpha", "LPT1:");
    LineCapture& log = CaptureOf("qorlog.Quorvane.Common.MonitorUtilities");
    ASSERT_TRUE(LoadNewSystemCalls());
    EXPECT_TRUE(log.Has("Not a unicode module. OpenPrinter2 won't be used"));
    log.Clear();

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterEx("Alpha", &printer, nullptr)) << GetLastError();
    EXPECT_NE(nullptr, printer);
    ClosePrinter(printer);
    // An open logs one line before the call and one after it, and nothing else.
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ("Opening printer 'Alpha'...", log.Lines()[0]);
    // The handle's value differs from run to run, so only the start of the line is compared.
    EXPECT_EQ(0u, log.Lines()[1].find("  OpenPrinter returns handle:"));

    printer = nullptr;
    // Cleared first, so that the code checked below can only come from this open. The handle line
    // is logged after the call fails, and the error has to survive that logging.
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterEx("No Such Printer", &printer, nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
    EXPECT_EQ("  OpenPrinter returns handle:00000000", log.Lines().back());
    EXPECT_TRUE(FreeNewSystemCalls());
}

namespace {

// What the machine has of the extended open, and what the wide preparation
// and an open then log.
struct WideCase {
    // Also the name of the test case, so it holds only letters.
    const char* label;
    const char* removedFunction;  // from "WINSPOOL.DRV"; "" removes the library
    // FALSE only when the library itself is missing; a library without the function still counts
    // as loaded.
    BOOL loaded;
    std::vector<std::string> loadLines;  // after "Loading new system calls..."
    std::vector<std::string> openLines;  // before the handle's line
    const char* handleLine;
};

// googletest prints a failing parameter through this operator. Without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const WideCase& c)
{
    return out << c.label;
}

class WidePreparation : public ::testing::TestWithParam<WideCase> {};

TEST_P(WidePreparation, OpensWithTheCallTheSystemHasAndKeepsItsError)
{
    const WideCase& c = GetParam();
    MachineFolder machine;
    RegisterDriverAndPorts();
    AddTestPrinter("Alpha", "LPT1:");
    // Removed before the load, because the load is what looks up the library and the function.
    if (c.removedFunction) {
        ASSERT_TRUE(QvRemoveModuleExport("WINSPOOL.DRV", *c.removedFunction ? c.removedFunction : nullptr));
    }
    LineCapture& log = CaptureOf("qorlog.Quorvane.Common.MonitorUtilities");
    log.Clear();
    EXPECT_EQ(c.loaded, LoadNewSystemCallsW());
    std::vector<std::string> expected = {"Loading new system calls..."};
    expected.insert(expected.end(), c.loadLines.begin(), c.loadLines.end());
    const std::vector<std::string> loadLines = log.Lines();
    ASSERT_EQ(expected.size(), loadLines.size());
    // Only the start of each line has to match, since the line for a missing library goes on with
    // details after the bracket.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(0u, loadLines[i].find(expected[i])) << loadLines[i];

    // The defaults travel in their wide form, a device mode too.
    DEVMODEA mode = {};
    // dmSize tells the conversion where the public fields end, so it has to be set before the mode
    // is handed over.
    mode.dmSize = sizeof(mode);
    std::strcpy(reinterpret_cast<char*>(mode.dmDeviceName), "Alpha");
    char datatype[] = "RAW";
    // Data type and device mode are both given, so an open through the wide call has to convert
    // both. The structure takes a writable string, hence the char array.
    PRINTER_DEFAULTS defaults = {datatype, &mode, PRINTER_ACCESS_USE};
    for (const char* name : {"Alpha", "No Such Printer"}) {
        SCOPED_TRACE(name);
        log.Clear();
        HANDLE printer = nullptr;
        SetLastError(0);
        const BOOL opened = OpenPrinterEx(name, &printer, &defaults);
        // Only Alpha exists, so the open must succeed for that name and fail for the other in all
        // three systems.
        EXPECT_EQ(std::string(name) == "Alpha", opened != FALSE) << GetLastError();
        if (opened)
            ClosePrinter(printer);
        else
            EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
        const std::vector<std::string> lines = log.Lines();
        // The extra line is the handle's. With the extended call that makes three lines for each
        // open, in the other two cases two.
        ASSERT_EQ(c.openLines.size() + 1, lines.size());
        for (size_t i = 0; i < c.openLines.size(); ++i)
            EXPECT_EQ(std::string(c.openLines[i]) + "'" + name + "'...", lines[i]);
        // This line names the function that was called, and so proves which way the open went.
        EXPECT_EQ(0u, lines.back().find(c.handleLine)) << lines.back();
    }
    // Freeing reports success even in the case where the load returned FALSE.
    EXPECT_TRUE(FreeNewSystemCalls());
}

// The last argument names each case by its label, so a failure reads as a system and not as an
// index.
INSTANTIATE_TEST_SUITE_P(
    Systems, WidePreparation,
    ::testing::Values(
        WideCase{"WithTheCall",
                 nullptr,
                 TRUE,
                 {"'WINSPOOL.DRV' library loaded.", "Trying to get proc address for 'OpenPrinter2W'...",
                  "'OpenPrinter2W' function supported on this OS."},
                 {"Invoking OpenPrinter2 instead of OpenPrinter for ", "Opening printer[2] "},
                 "  OpenPrinter2 returns handle:"},
        WideCase{"WithoutTheCall",
                 "OpenPrinter2W",
                 TRUE,
                 {"'WINSPOOL.DRV' library loaded.", "Trying to get proc address for 'OpenPrinter2W'...",
                  "'OpenPrinter2W' function not supported on this OS."},
                 {"Opening printer "},
                 "  OpenPrinter returns handle:"},
        WideCase{"WithoutTheLibrary",
                 "",
                 FALSE,
                 {"Library 'WINSPOOL.DRV' could not be loaded ("},
                 {"Opening printer "},
                 "  OpenPrinter returns handle:"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

// A device mode in its wide form: the names widened, the other fields and the
// driver's private bytes where the wide layout has them.
TEST(ToWideDevMode, WidensTheNamesAndKeepsTheFieldsAndPrivateBytes)
{
    // The short record ends where dmFormName would begin, in the narrow and in the wide layout
    // alike, so it has neither a form name nor the fields behind it.
    const struct {
        const char* label;
        WORD size;
        WORD wideSize;
        const char16_t* formName;
    } cases[] = {
        {"whole record", sizeof(DEVMODEA), sizeof(DEVMODEW), u"A4 Wïde"},
        {"record without form name", (WORD)offsetof(DEVMODEA, dmFormName),
         (WORD)offsetof(DEVMODEW, dmFormName), u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Three more bytes than the public part, for the driver's private data.
        std::vector<BYTE> record(c.size + 3, 0);
        auto* mode = reinterpret_cast<DEVMODEA*>(record.data());
        // A device name that fills its field holds no zero.
        std::memset(mode->dmDeviceName, 'D', CCHDEVICENAME);
        // Copied without a terminator. The text takes 7 bytes of UTF-8, so 25 of the 32 bytes stay
        // 'D'.
        std::memcpy(mode->dmDeviceName, "Dévice", std::strlen("Dévice"));
        mode->dmSize = c.size;
        mode->dmDriverExtra = 3;
        mode->dmFields = DM_ORIENTATION;
        mode->dmOrientation = DMORIENT_LANDSCAPE;
        mode->dmCopies = 7;
        // The short record has no room for these fields; writing them would run past the end of
        // the buffer.
        if (c.size > offsetof(DEVMODEA, dmFormName)) {
            std::strcpy(reinterpret_cast<char*>(mode->dmFormName), "A4 Wïde");
            mode->dmLogPixels = 96;
            mode->dmPanningHeight = 1234;
        }
        // Private data starts at dmSize, not at sizeof(DEVMODEA), so in the short record it lies
        // where the form name would be.
        std::memcpy(record.data() + c.size, "\x01\x02\x03", 3);

        const std::vector<BYTE> wide = ToWideDevMode(*mode);
        ASSERT_EQ(size_t(c.wideSize) + 3, wide.size());
        const auto* out = reinterpret_cast<const DEVMODEW*>(wide.data());
        // Two bytes of UTF-8 make one wide character, so the wide name ends in its field.
        const std::u16string device = u"Dévice" + std::u16string(CCHDEVICENAME - std::strlen("Dévice"), u'D');
        // The string is read up to its zero, so the name must be terminated inside the field: 6
        // characters and 25 'D' make 31, and the zero is the 32nd.
        EXPECT_TRUE(std::u16string(out->dmDeviceName) == device);
        EXPECT_EQ(c.wideSize, out->dmSize);
        EXPECT_EQ(3, out->dmDriverExtra);
        EXPECT_EQ((DWORD)DM_ORIENTATION, out->dmFields);
        EXPECT_EQ(DMORIENT_LANDSCAPE, out->dmOrientation);
        EXPECT_EQ(7, out->dmCopies);
        if (c.size > offsetof(DEVMODEA, dmFormName)) {
            EXPECT_TRUE(std::u16string(out->dmFormName) == c.formName);
            EXPECT_EQ(96, out->dmLogPixels);
            EXPECT_EQ(1234u, out->dmPanningHeight);
        }
        // The private bytes move with the larger public part: they are looked for behind the wide
        // dmSize and must be unchanged.
        EXPECT_EQ(0, std::memcmp(wide.data() + c.wideSize, "\x01\x02\x03", 3));
    }
}
