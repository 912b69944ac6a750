// The job's DEVMODE as the core assembles it from a caller's: the public
// fields it names, the core's own part, and the plug-in's part through the
// plug-in's DevMode, byte for byte as the part's independent encoder makes
// the defaults and merges.
#include <cstring>

#include <gtest/gtest.h>

#include "CoreDevMode.h"
#include "PlugInHost.h"
#include "PsCoreSupport.h"
#include "testing/ChildProcess.h"
#include "platform/win32/LastError.h"

namespace {

// The encoder gives this many bytes whatever size its header claims; the tests cut or lengthen the
// result themselves.
constexpr size_t kPartSize = 7672;

// Runs the Python encoder and reads the first line of its output as hex, two digits a byte, so
// "0a1f" becomes 0x0a and 0x1f. The loop ends at the line break or when fewer than two digits are
// left, and the size check then reports output that is too short.
std::vector<BYTE> Encoded(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"/usr/bin/python3", QV_DEVMODE_ENCODER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess encoder(command);
    EXPECT_TRUE(encoder.Started());
    EXPECT_EQ(0, encoder.WaitExit());
    const std::string hex = encoder.Output();
    std::vector<BYTE> bytes;
    for (size_t at = 0; at + 1 < hex.size() && hex[at] != '\n'; at += 2)
        bytes.push_back(BYTE(std::stoul(hex.substr(at, 2), nullptr, 16)));
    EXPECT_EQ(kPartSize, bytes.size());
    return bytes;
}

// A caller's DEVMODE: the public record, then the given private bytes.
std::vector<BYTE> CallerDevMode(const std::vector<BYTE>& extra, DWORD fields = 0)
{
    // Zero filling leaves each public field not set below at 0, so a test sees only the fields it
    // writes itself.
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra.size(), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    // The field is a WORD, so the private bytes must stay below 64 K; the largest use here is a
    // core part and 9000 bytes.
    dm->dmDriverExtra = WORD(extra.size());
    dm->dmFields = fields;
    std::memcpy(bytes.data() + sizeof(DEVMODEW), extra.data(), extra.size());
    return bytes;
}

// The signature is a parameter so that a test can also make a part that is not the core's. The
// bytes are copied out before the local record ends.
std::vector<BYTE> CorePart(DWORD signature, DWORD pagesPerSheet, DWORD booklet)
{
    const TCorePrivate core = {{sizeof(TCorePrivate), signature, kCorePrivateVersion}, pagesPerSheet, booklet};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&core);
    return std::vector<BYTE>(bytes, bytes + sizeof(core));
}

// Used to put the core's part before the plug-in's, the order in which the private bytes follow
// the public record.
std::vector<BYTE> Joined(std::vector<BYTE> first, const std::vector<BYTE>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Loads the plug-in from the INI that the printer's installation has put in the driver directory,
// so each test starts with a working plug-in and an open printer handle.
class CoreDevModeAssembly : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Load({DriverDirectory() + "\\KQRENDER.INI"})) << host.GetLastError();
        ASSERT_NE(nullptr, host.PlugIn());
    }

    // Compares byte by byte and stops at the first difference, so the message gives its offset.
    // Bytes of the part beyond the expected ones are not looked at.
    void ExpectPart(const std::vector<BYTE>& expected, CCoreDevMode& devMode)
    {
        ASSERT_NE(nullptr, devMode.PlugInPart());
        const BYTE* part = static_cast<const BYTE*>(devMode.PlugInPart());
        for (size_t at = 0; at < expected.size(); ++at)
            ASSERT_EQ(int(expected[at]), int(part[at])) << "first difference at byte " << at;
    }

    // Declared before the host so that the driver's files are installed before SetUp loads from
    // them, and so that the host goes first when the test ends.
    TestPrinter printer;
    CPlugInHost host;
};

TEST_F(CoreDevModeAssembly, DefaultsHoldThePublicRecordTheCorePartAndThePlugInsDefaults)
{
    CCoreDevMode devMode;
    ASSERT_TRUE(devMode.MakeDefaults("PS Printer", host.PlugIn(), printer.handle));
    const DEVMODEW& dm = *devMode.Public();
    EXPECT_EQ(sizeof(DEVMODEW), dm.dmSize);
    // The driver's extra bytes count both private parts, the core's and the plug-in's, as the
    // total size on the next line confirms.
    EXPECT_EQ(sizeof(TCorePrivate) + kPartSize, dm.dmDriverExtra);
    EXPECT_EQ(sizeof(DEVMODEW) + sizeof(TCorePrivate) + kPartSize, devMode.Bytes().size());
    EXPECT_EQ(u"PS Printer", std::u16string(dm.dmDeviceName));
    EXPECT_EQ(1, dm.dmCopies);
    EXPECT_EQ(1u, devMode.Core().pagesPerSheet);
    EXPECT_EQ(kCorePrivateSignature, devMode.Core().header.dwSignature);
    ExpectPart(Encoded({"defaults", "0"}), devMode);
}

// The plug-in's part of the caller's DEVMODE, by the size its header gives
// and the bytes the DEVMODE really holds.
struct TPartCase {
    const char* name;
    // The size the part's header claims, passed to the encoder as decimal text; it may differ from
    // the bytes held.
    const char* sizeField;
    size_t bytesHeld;  // of the part, in the caller's DEVMODE
    bool otherSignature;
    const char* expected;  // "merge" of the fields or "defaults"
};

// The fixture is already a test class, so only the parameter interface is added to it.
class CoreDevModePart : public CoreDevModeAssembly, public ::testing::WithParamInterface<TPartCase> {};

TEST_P(CoreDevModePart, IsMergedByThePlugInAsTheEncoderDoes)
{
    const TPartCase& c = GetParam();
    const std::vector<std::string> fields = {"jobType=5", "holdUserName=ANNE", "brightness=-3", "cyan=-2"};
    std::vector<std::string> input = {"input", c.sizeField};
    input.insert(input.end(), fields.begin(), fields.end());
    std::vector<BYTE> part = Encoded(input);
    // One changed bit is enough to make the signature a different one while the rest of the part
    // stays valid.
    if (c.otherSignature)
        part[4] ^= 1;
    // Cuts the part to 7000 bytes, fills it with zeros to 9000 or drops it at 0, while the header
    // keeps its claim. That is how a part claiming 9000 comes to hold 7672.
    part.resize(c.bytesHeld, 0);
    const std::vector<BYTE> caller = CallerDevMode(Joined(CorePart(kCorePrivateSignature, 1, 0), part));
    CCoreDevMode devMode;
    ASSERT_TRUE(devMode.MakeDefaults("PS Printer", host.PlugIn(), printer.handle));
    // The call succeeds even when the plug-in's part is not taken; such a case shows only in the
    // part still being equal to the defaults made above.
    ASSERT_TRUE(devMode.Merge(reinterpret_cast<const DEVMODEW*>(caller.data()), caller.size(), host.PlugIn(),
                              printer.handle));
    std::vector<std::string> expected = {"defaults", "0"};
    if (std::string(c.expected) == "merge") {
        // The encoder gets the same claimed size and fields as for the input, so the expected
        // merge is worked out without the plug-in.
        expected = {"merge", "0", c.sizeField};
        expected.insert(expected.end(), fields.begin(), fields.end());
    }
    ExpectPart(Encoded(expected), devMode);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreDevModePart, ::testing::Values(
    TPartCase{.name = "Whole", .sizeField = "7672", .bytesHeld = 7672, .otherSignature = false, .expected = "merge"},
    TPartCase{.name = "OlderShorter", .sizeField = "7000", .bytesHeld = 7000, .otherSignature = false,
              .expected = "merge"},
    TPartCase{.name = "Longer", .sizeField = "9000", .bytesHeld = 9000, .otherSignature = false, .expected = "merge"},
    // The header claims more than the DEVMODE holds: the part is not believed.
    TPartCase{.name = "ClaimsMoreThanHeld", .sizeField = "9000", .bytesHeld = 7672, .otherSignature = false,
              .expected = "defaults"},
    TPartCase{.name = "OtherSignature", .sizeField = "7672", .bytesHeld = 7672, .otherSignature = true,
              .expected = "defaults"},
    TPartCase{.name = "NoPart", .sizeField = "7672", .bytesHeld = 0, .otherSignature = false,
              .expected = "defaults"}),
    [](const auto& info) { return std::string(info.param.name); });

// The public fields the caller names, within their range, and the core's
// pages per sheet when the core's part is its own.
TEST_F(CoreDevModeAssembly, TakesTheNamedPublicFieldsAndTheCoresOwnPart)
{
    // Naming a field in dmFields matters only for the public record: with no field named, copies 3
    // falls back to 1 but the core's 4 pages are still taken. Copies -2, duplex 7 and 5 pages are
    // out of range and each gives 1. With a different signature the core's 4 pages and booklet are
    // ignored, while the named 2 copies still count.
    const struct {
        const char* name;
        DWORD fields;
        short copies;
        short duplex;
        std::vector<BYTE> core;
        short wantCopies;
        short wantDuplex;
        DWORD wantPages;
        DWORD wantBooklet;
    } cases[] = {
        {"named", DM_COPIES | DM_DUPLEX, 3, 2, CorePart(kCorePrivateSignature, 4, 0), 3, 2, 4, 0},
        {"not named", 0, 3, 2, CorePart(kCorePrivateSignature, 4, 0), 1, 1, 4, 0},
        {"out of range", DM_COPIES | DM_DUPLEX, -2, 7, CorePart(kCorePrivateSignature, 5, 0), 1, 1, 1, 0},
        {"booklet", DM_COPIES, 2, 1, CorePart(kCorePrivateSignature, 1, 1), 2, 1, 1, 1},
        {"other part", DM_COPIES, 2, 1, CorePart(0x12345678, 4, 1), 2, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record holds no plug-in part at all, and the merge must still succeed.
        std::vector<BYTE> caller = CallerDevMode(c.core, c.fields);
        auto* dm = reinterpret_cast<DEVMODEW*>(caller.data());
        dm->dmCopies = c.copies;
        dm->dmDuplex = c.duplex;
        // A new object for each case keeps one case's values from showing up in the next.
        CCoreDevMode devMode;
        ASSERT_TRUE(devMode.MakeDefaults("PS Printer", host.PlugIn(), printer.handle));
        ASSERT_TRUE(devMode.Merge(dm, caller.size(), host.PlugIn(), printer.handle));
        EXPECT_EQ(c.wantCopies, devMode.Public()->dmCopies);
        EXPECT_EQ(c.wantDuplex, devMode.Public()->dmDuplex);
        EXPECT_EQ(c.wantPages, devMode.Core().pagesPerSheet);
        EXPECT_EQ(c.wantBooklet, devMode.Core().booklet);
    }
    // Sizes that claim more than the caller gave refuse the record.
    std::vector<BYTE> caller = CallerDevMode(CorePart(kCorePrivateSignature, 4, 0));
    CCoreDevMode devMode;
    ASSERT_TRUE(devMode.MakeDefaults("PS Printer", host.PlugIn(), printer.handle));
    // The record's own sizes add up to the whole vector, so giving one byte less is the smallest
    // claim too many.
    EXPECT_FALSE(devMode.Merge(reinterpret_cast<const DEVMODEW*>(caller.data()), caller.size() - 1, host.PlugIn(),
                               printer.handle));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), devMode.GetLastError());
}

}
