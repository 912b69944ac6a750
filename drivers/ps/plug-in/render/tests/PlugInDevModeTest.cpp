// The DevMode operation of the private part, through the plug-in's own
// interface: sizes, defaults and merges byte for byte as an encoder written
// from the part's tables makes them, and the repair of every field.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/ChildProcess.h"
#include "PlugInSupport.h"
#include "platform/pscore/PrintOemUI.h"
#include "platform/win32/LastError.h"

namespace {

// Runs one set of cases against each plug-in in a table, loading the module anew for every case
// and calling DevMode through a function pointer that hides which interface lies behind it. The
// cases build their parameter block in Run and compare the output with bytes that a Python script
// prints, or with literal offsets and values. Buffers start from a known fill, so a byte the
// operation should leave alone shows up if it changes. The merge cases prepare the output block
// first, with the signature alone or with a full set of defaults.
constexpr BYTE kFill = 0xA5;

// A plug-in whose DevMode the table drives, each loaded from its module as
// the core driver loads it: both plug-ins build the one part alike.
struct TDevModePlugIn {
    // Becomes the suffix of the generated test names, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* path;
    CLSID clsid;
    // Must name the interface that devMode casts to: the object travels as void*, and a mismatch
    // would call through the wrong function table.
    IID iid;
    HRESULT (*devMode)(void* object, DWORD mode, POEMDMPARAM param);
};

const TDevModePlugIn kPlugIns[] = {
    {"KQRENDER", QV_KQRENDER_PATH, kRenderClass, IID_IPrintOemPS2,
     [](void* object, DWORD mode, POEMDMPARAM param) {
         return static_cast<IPrintOemPS2*>(object)->DevMode(mode, param);
     }},
    {"KQUIPLUG", QV_KQUIPLUG_PATH,
     {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}}, IID_IPrintOemUI2,
     [](void* object, DWORD mode, POEMDMPARAM param) {
         return static_cast<IPrintOemUI2*>(object)->DevMode(mode, param);
     }},
};

// One load of the plug-in's module and one object of its class; the end of
// the case releases the object, asks the module whether it may go and
// unloads it.
class LoadedDevModePlugIn
{
public:
    // Every early return leaves m_object null, which is what Ready() reports. The module handle
    // and the unload entry are stored before the class factory is asked for, so the destructor can
    // still clean up after a partial load.
    explicit LoadedDevModePlugIn(const TDevModePlugIn& plugIn) : m_plugIn(plugIn)
    {
        m_module = LoadLibraryA(plugIn.path);
        if (!m_module)
            return;
        auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
        m_canUnloadNow =
            reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
        IClassFactory* factory = nullptr;
        // S_OK is zero, so any other result counts as failure here.
        if (!getClassObject || getClassObject(plugIn.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))
            return;
        factory->CreateInstance(nullptr, plugIn.iid, &m_object);
        // Dropping the factory here leaves the object as the one thing this class still holds from
        // the module when the destructor asks about unloading.
        factory->Release();
    }

    // The order matters: the code of Release and DllCanUnloadNow lives in the module, so both
    // calls must come before FreeLibrary.
    ~LoadedDevModePlugIn()
    {
        if (m_object) {
            // A count of zero shows that no call made during the case left a reference behind.
            EXPECT_EQ(0u, static_cast<IUnknown*>(m_object)->Release());
        }
        if (m_canUnloadNow) {
            EXPECT_EQ(S_OK, m_canUnloadNow());
        }
        if (m_module)
            FreeLibrary(m_module);
    }

    bool Ready() const { return m_object != nullptr; }
    // Calls through m_object without a check, so Ready() must have been true.
    HRESULT DevMode(DWORD mode, POEMDMPARAM param) { return m_plugIn.devMode(m_object, mode, param); }

private:
    // Held by reference, so the table row must outlive this object.
    const TDevModePlugIn& m_plugIn;
    HMODULE m_module = nullptr;
    LPFNCANUNLOADNOW m_canUnloadNow = nullptr;
    void* m_object = nullptr;
};

// Runs the encoder script and turns the hex text it prints into bytes. The checks here do not stop
// the case: after a failed run the result may be short, but the case is already marked as failed.
std::vector<BYTE> Encoded(const std::vector<std::string>& arguments)
{
    // Finds the script beside this source file by cutting __FILE__ at its last slash.
    const std::string script = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) +
                               "/encode_plugin_devmode.py";
    std::vector<std::string> command = {"/usr/bin/python3", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess encoder(command);
    EXPECT_TRUE(encoder.Started());
    EXPECT_EQ(0, encoder.WaitExit());
    std::string hex = encoder.Output();
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
        hex.pop_back();
    std::vector<BYTE> bytes;
    // Two digits make one byte, so "a50c" gives 0xA5 and 0x0C.
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(BYTE(std::stoul(hex.substr(at, 2), nullptr, 16)));
    EXPECT_EQ(sizeof(PlugInDevMode), bytes.size()) << hex.substr(0, 200);
    return bytes;
}

// Compares as many bytes as expected holds, so actual must be at least that long. A mismatch ends
// this helper at the first differing byte but not the case that called it.
void ExpectSameBytes(const std::vector<BYTE>& expected, const void* actual)
{
    const BYTE* bytes = static_cast<const BYTE*>(actual);
    for (size_t at = 0; at < expected.size(); ++at)
        ASSERT_EQ(int(expected[at]), int(bytes[at])) << "first difference at byte " << at;
}

class DevModeOperation : public ::testing::TestWithParam<TDevModePlugIn>
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no case calls through a null
    // object.
    void SetUp() override { ASSERT_TRUE(loaded.Ready()); }

    // bufSize is only what the plug-in is told; a case can claim less than the real buffer to
    // provoke a refusal.
    HRESULT Run(DWORD mode, const void* in, void* out, DWORD bufSize = sizeof(PlugInDevMode))
    {
        OEMDMPARAM param = {};
        param.cbSize = sizeof(param);
        param.pOEMDMIn = const_cast<void*>(in);
        param.pOEMDMOut = out;
        param.cbBufSize = bufSize;
        const HRESULT result = loaded.DevMode(mode, &param);
        // Read back because the call may change the field; the size query returns its answer this
        // way.
        lastBufSize = param.cbBufSize;
        return result;
    }

    LoadedDevModePlugIn loaded{GetParam()};
    DWORD lastBufSize = 0;
};

TEST_P(DevModeOperation, SizeQuerySetsTheBufferSizeAlone)
{
    std::vector<BYTE> out(sizeof(PlugInDevMode), kFill);
    EXPECT_EQ(S_OK, Run(OEMDM_SIZE, nullptr, out.data(), 0));
    // The number is written out rather than taken from sizeof, so a change in the structure's
    // layout fails here.
    EXPECT_EQ(7672u, lastBufSize);
    EXPECT_EQ(std::vector<BYTE>(sizeof(PlugInDevMode), kFill), out);
}

TEST_P(DevModeOperation, RefusesUnknownModesMissingBlocksAndShortBuffers)
{
    std::vector<BYTE> out(sizeof(PlugInDevMode), kFill);
    // Each row has one thing wrong: an unknown mode with a full-sized buffer, no parameter block,
    // or a buffer that is too short. 7671 is one byte below the size required.
    const struct {
        DWORD mode;
        bool block;
        DWORD bufSize;
    } cases[] = {{0, true, 7672}, {5, true, 7672}, {OEMDM_DEFAULT, false, 7672}, {OEMDM_DEFAULT, true, 7671},
                 {OEMDM_MERGE, true, 100}};
    for (const auto& c : cases) {
        // Cleared for each row, so an error code left by the previous row cannot satisfy the check
        // below.
        SetLastError(0);
        HRESULT result;
        if (c.block) {
            result = Run(c.mode, out.data(), out.data(), c.bufSize);
        } else {
            result = loaded.DevMode(c.mode, nullptr);
        }
        EXPECT_EQ(E_FAIL, result) << c.mode << " " << c.bufSize;
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError()) << c.mode;
    }
    // The one buffer served as input and output for all the rows, so this proves that no refused
    // call wrote to it.
    EXPECT_EQ(std::vector<BYTE>(sizeof(PlugInDevMode), kFill), out);
}

TEST_P(DevModeOperation, DefaultsMatchTheEncoderAndKeepTheUnwrittenFields)
{
    std::vector<BYTE> out(sizeof(PlugInDevMode), kFill);
    ASSERT_EQ(S_OK, Run(OEMDM_DEFAULT, nullptr, out.data()));
    // The encoder gets the same fill, so bytes the defaults do not set are expected to be 0xA5
    // still.
    ExpectSameBytes(Encoded({"defaults", "0xA5"}), out.data());
}

// Same signature: the input's size field says how much of it counts; another
// signature gives pure defaults. Convert and merge alike: the values are in
// range, and the merge's buffer is cleared, so its validation changes nothing.
TEST_P(DevModeOperation, MergeMatchesTheEncoder)
{
    const std::vector<std::string> fields = {"jobType=5", "holdUserName=ANNE", "brightness=-3", "wm2.angle=45.5",
                                             "fax.coverParts=5", "cyan=-2", "fineLines=1", "autoCorrection=0"};
    for (DWORD mode : {DWORD(OEMDM_CONVERT), DWORD(OEMDM_MERGE)}) {
        const BYTE fill = mode == OEMDM_CONVERT ? kFill : 0;
        // A size short of the block, the exact size, one beyond it, and 12, which ends just where
        // the first field after the header begins.
        for (const char* size : {"7000", "7672", "9000", "12"}) {
            std::vector<std::string> input = {"input", size};
            input.insert(input.end(), fields.begin(), fields.end());
            std::vector<std::string> merged = {"merge", std::to_string(fill), size};
            merged.insert(merged.end(), fields.begin(), fields.end());
            const std::vector<BYTE> in = Encoded(input);
            std::vector<BYTE> out(sizeof(PlugInDevMode), fill);
            const DWORD signature = kPlugInSignature;
            // The signature sits at offset 4 of the header; the rest of the output block still
            // holds the fill when the call is made.
            std::memcpy(out.data() + 4, &signature, 4);
            ASSERT_EQ(S_OK, Run(mode, in.data(), out.data()));
            SCOPED_TRACE(std::string("size ") + size + " mode " + std::to_string(mode));
            ExpectSameBytes(Encoded(merged), out.data());
        }
    }
    std::vector<BYTE> in = Encoded({"input", "7672", "jobType=5"});
    // Flipping one bit makes the signature foreign while the size stays right, so jobType=5 must
    // not reach the output.
    in[4] ^= 1;
    std::vector<BYTE> out(sizeof(PlugInDevMode), kFill);
    const DWORD signature = kPlugInSignature;
    std::memcpy(out.data() + 4, &signature, 4);
    ASSERT_EQ(S_OK, Run(OEMDM_CONVERT, in.data(), out.data()));
    ExpectSameBytes(Encoded({"defaults", "0xA5"}), out.data());
}

// Each row sets one field of a valid part out of range (or at its edge) and
// gives what validation leaves there.
struct TRepair {
    const char* field;
    // Counted in bytes from the start of the whole block, header included.
    size_t offset;
    int width;  // 1, 2, 4 bytes or 8 for a double
    // A double holds each of the integer widths exactly, so one type serves all rows. Where given
    // equals repaired, the row checks that a legal value survives.
    double given;
    double repaired;
};

// Sums are a structure's start plus the field's place in it: the watermarks start at 24 and 728,
// so each takes 704 bytes and the second ends at 1432, where rotation lies. Rows often come in
// pairs around a limit, as with page mode, where 3 stays and 4 becomes 0. The repaired value is
// not always zero: intensity goes to 100 and paper edge to 1.
const TRepair kRepairs[] = {
    {"watermarks on", 12, 4, 2, 0},
    {"page mode", 16, 4, 4, 0},
    {"page mode in range", 16, 4, 3, 3},
    {"above", 20, 4, 7, 0},
    {"angle", 24 + 512, 8, 200.0, 0.0},
    {"angle at the edge", 24 + 512, 8, -180.0, -180.0},
    {"style", 24 + 656, 4, 5, 0},
    {"effects", 24 + 660, 4, 9, 0},
    {"effects in range", 24 + 660, 4, 7, 7},
    {"intensity 0", 24 + 664, 2, 0, 100},
    {"intensity over", 24 + 664, 2, 101, 100},
    {"position", 24 + 668, 4, 9, 0},
    {"unit", 24 + 672, 1, 3, 1},
    {"second watermark's style", 728 + 656, 4, 4, 0},
    {"rotation", 1432, 4, 2, 0},
    {"job type", 1436, 4, 8, 0},
    {"job type in range", 1436, 4, 7, 7},
    {"page-size policy", 1440, 2, 9, 2},
    {"refusal", 2528, 4, 5, 0},
    {"paper edge", 2532, 4, 5, 1},
    {"paper edge 0", 2532, 4, 0, 0},
    {"account flag", 2536, 4, 2, 0},
    {"suppressed", 2576, 4, 3, 0},
    {"fax resolution", 2580 + 512, 2, 3, 0},
    {"cover page", 2580 + 516, 4, 2, 0},
    {"cover parts 9", 2580 + 4744, 4, 9, 7},
    {"cover parts 5", 2580 + 4744, 4, 5, 5},
    {"colour correction", 7328, 4, 5, 0},
    {"RGB images", 7328 + 4, 4, 6, 0},
    {"CMYK graphics 5", 7328 + 24, 4, 5, 5},
    {"balance", 7328 + 28, 4, 2, 0},
    {"cyan", 7328 + 32, 4, -6, 0},
    {"black at the edge", 7328 + 44, 4, 5, 5},
    {"Tintkeep", 7328 + 48, 4, 3, 0},
    {"keep held jobs", 7380, 4, 2, 0},
    {"escape drawing", 7384, 4, 2, 0},
    {"brightness", 7648, 4, -7, 0},
    {"brightness at the edge", 7648, 4, -6, -6},
    {"contrast", 7652, 4, 6, 0},
    {"saturation", 7656, 4, -1, 0},
};

// Converts the value to the field's own type before copying. Negative values work for the signed
// 4-byte fields and the doubles; the 1- and 2-byte rows must not be negative, as their types are
// unsigned.
void Put(BYTE* part, const TRepair& row, double value)
{
    switch (row.width) {
    case 1: part[row.offset] = BYTE(value); break;
    case 2: { WORD word = WORD(value); std::memcpy(part + row.offset, &word, 2); break; }
    case 4: { LONG number = LONG(value); std::memcpy(part + row.offset, &number, 4); break; }
    default: std::memcpy(part + row.offset, &value, 8); break;
    }
}

// Input and expectation both start from the defaults and differ only in the row's field. For
// "intensity over" the input has 101 at offset 688 and the expectation 100, while the other 7670
// bytes must equal the defaults.
TEST_P(DevModeOperation, MergeRepairsEachFieldAndKeepsTheOthers)
{
    for (const TRepair& row : kRepairs) {
        SCOPED_TRACE(row.field);
        std::vector<BYTE> in(sizeof(PlugInDevMode), 0);
        ASSERT_EQ(S_OK, Run(OEMDM_DEFAULT, nullptr, in.data()));
        Put(in.data(), row, row.given);
        std::vector<BYTE> expected(sizeof(PlugInDevMode), 0);
        ASSERT_EQ(S_OK, Run(OEMDM_DEFAULT, nullptr, expected.data()));
        Put(expected.data(), row, row.repaired);
        std::vector<BYTE> out(sizeof(PlugInDevMode), 0);
        ASSERT_EQ(S_OK, Run(OEMDM_DEFAULT, nullptr, out.data()));
        ASSERT_EQ(S_OK, Run(OEMDM_MERGE, in.data(), out.data()));
        ExpectSameBytes(expected, out.data());
    }
}

// Texts lose their last character to the terminator; the header is forced.
TEST_P(DevModeOperation, MergeEndsTextsInsideTheirCapacityAndForcesTheHeader)
{
    // Offsets are in bytes but capacities in 16-bit units with the terminator included: the PIN's
    // 5 units take 10 bytes from 2516.
    const struct {
        const char* field;
        size_t offset;
        size_t capacity;
    } texts[] = {{"watermark name", 24, 128},        {"face", 24 + 524, 64},        {"output file", 1442, 512},
                 {"hold user", 2466, 25},            {"PIN", 2516, 5},              {"account", 2540, 17},
                 {"fax number", 2580, 128},          {"address", 2580 + 1288, 256}, {"comments", 2580 + 2696, 1024},
                 {"second watermark text", 728 + 256, 128}};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.field);
        PlugInDevMode in;
        ASSERT_EQ(S_OK, Run(OEMDM_DEFAULT, nullptr, &in));
        WCHAR* units = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(&in) + text.offset);
        // Fills the text to its very end with no terminator. For the PIN, unit 4 must come back as
        // zero and unit 3 still as x.
        for (size_t i = 0; i < text.capacity; ++i)
            units[i] = u'x';
        // A version different from the expected 10 shows that the output's header is not copied
        // from the input.
        in.header.dwVersion = 3;
        PlugInDevMode out;
        ASSERT_EQ(S_OK, Run(OEMDM_DEFAULT, nullptr, &out));
        ASSERT_EQ(S_OK, Run(OEMDM_MERGE, &in, &out));
        const WCHAR* merged = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(&out) + text.offset);
        EXPECT_EQ(0, merged[text.capacity - 1]);
        EXPECT_EQ(u'x', merged[text.capacity - 2]);
        EXPECT_EQ(7672u, out.header.dwSize);
        EXPECT_EQ(10u, out.header.dwVersion);
        EXPECT_EQ(kPlugInSignature, out.header.dwSignature);
    }
}

INSTANTIATE_TEST_SUITE_P(PlugIns, DevModeOperation, ::testing::ValuesIn(kPlugIns),
                         [](const auto& info) { return std::string(info.param.name); });

}
