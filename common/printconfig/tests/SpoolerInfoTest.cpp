// The two-call reads against a scripted spooler call: which call failed, the
// error the caller sees after it, the buffer sizes the spooler was handed, and
// texts that end at their zero or at the buffer's end.
#include "printconfig/SpoolerInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The spooler's side: its answer to the size query, then to the read, which
// writes its bytes when the buffer holds them.
struct TScriptedCall {
    BOOL queryOk = FALSE;
    DWORD queryError = ERROR_INSUFFICIENT_BUFFER;
    DWORD needed = 0;
    BOOL readOk = TRUE;
    DWORD readError = ERROR_SUCCESS;
    std::string written;
    DWORD returned = 0;
    std::vector<DWORD> sizesGiven;

    BOOL Call(LPBYTE data, DWORD size, LPDWORD neededOut, LPDWORD returnedOut)
    {
        sizesGiven.push_back(size);
        *neededOut = needed;
        const bool query = sizesGiven.size() == 1;
        const BOOL ok = query ? queryOk : readOk;
        if (!ok) {
            SetLastError(query ? queryError : readError);
            return FALSE;
        }
        if (returnedOut)
            *returnedOut = query ? 0 : returned;
        if (data)
            std::copy_n(written.data(), std::min<size_t>(written.size(), size), data);
        return TRUE;
    }
};

struct RecordReadCase {
    const char* name;
    TScriptedCall spooler;
    DWORD recordSize;
    SpoolerReadStep step;
    DWORD lastError; // after a failed call
    std::vector<DWORD> sizesGiven;
};

class SpoolerRecordRead : public ::testing::TestWithParam<RecordReadCase> {};

TEST_P(SpoolerRecordRead, NamesTheFailedCallAndSizesTheBuffer)
{
    const auto& c = GetParam();
    TScriptedCall spooler = c.spooler;
    std::vector<BYTE> buffer(3, 0xAB);
    SetLastError(ERROR_SUCCESS);
    const SpoolerReadStep step = ReadSpoolerRecord(buffer, c.recordSize, [&](LPBYTE data, DWORD size, LPDWORD needed) {
        return spooler.Call(data, size, needed, nullptr);
    });
    EXPECT_EQ(c.step, step);
    if (step == SpoolerReadStep::None)
        EXPECT_EQ(c.sizesGiven.back(), buffer.size());
    else
        EXPECT_EQ(c.lastError, GetLastError());
    EXPECT_EQ(c.sizesGiven, spooler.sizesGiven);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoolerRecordRead, ::testing::Values(
    RecordReadCase{.name = "QueryRefused",
                   .spooler = {.queryError = ERROR_INVALID_HANDLE, .needed = 40},
                   .recordSize = 16, .step = SpoolerReadStep::Size, .lastError = ERROR_INVALID_HANDLE,
                   .sizesGiven = {0}},
    RecordReadCase{.name = "ReadsWhatTheSpoolerNeeds",
                   .spooler = {.needed = 40},
                   .recordSize = 16, .step = SpoolerReadStep::None,
                   .sizesGiven = {0, 40}},
    RecordReadCase{.name = "NeverLessThanTheRecord",
                   .spooler = {.needed = 4},
                   .recordSize = 16, .step = SpoolerReadStep::None,
                   .sizesGiven = {0, 16}},
    RecordReadCase{.name = "ReadRefused",
                   .spooler = {.needed = 40, .readOk = FALSE, .readError = ERROR_ACCESS_DENIED},
                   .recordSize = 16, .step = SpoolerReadStep::Read, .lastError = ERROR_ACCESS_DENIED,
                   .sizesGiven = {0, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnumerationCase {
    const char* name;
    TScriptedCall spooler;
    SpoolerReadStep step;
    DWORD count;
    std::vector<DWORD> sizesGiven;
};

class SpoolerEnumerationRead : public ::testing::TestWithParam<EnumerationCase> {};

TEST_P(SpoolerEnumerationRead, GivesTheStepAndTheCount)
{
    const auto& c = GetParam();
    TScriptedCall spooler = c.spooler;
    std::vector<BYTE> buffer(3, 0xAB);
    DWORD count = 99;
    const SpoolerReadStep step = ReadSpoolerEnumeration(buffer, count, [&](LPBYTE data, DWORD size, LPDWORD needed,
                                                                           LPDWORD returned) {
        return spooler.Call(data, size, needed, returned);
    });
    EXPECT_EQ(c.step, step);
    if (step == SpoolerReadStep::None) {
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.sizesGiven.back(), buffer.size());
    }
    EXPECT_EQ(c.sizesGiven, spooler.sizesGiven);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoolerEnumerationRead, ::testing::Values(
    EnumerationCase{.name = "NothingToList",
                    .spooler = {.queryOk = TRUE, .needed = 0},
                    .step = SpoolerReadStep::None, .count = 0, .sizesGiven = {0}},
    EnumerationCase{.name = "QueryRefused",
                    .spooler = {.queryError = ERROR_INVALID_NAME},
                    .step = SpoolerReadStep::Size, .sizesGiven = {0}},
    EnumerationCase{.name = "TwoEntries",
                    .spooler = {.needed = 64, .returned = 2},
                    .step = SpoolerReadStep::None, .count = 2, .sizesGiven = {0, 64}},
    EnumerationCase{.name = "ReadRefused",
                    .spooler = {.needed = 64, .readOk = FALSE, .readError = ERROR_ACCESS_DENIED},
                    .step = SpoolerReadStep::Read, .sizesGiven = {0, 64}}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory's text ends at its zero; an answer without one ends at the
// buffer, never past it.
TEST(SpoolerTextRead, EndsAtTheZeroOrAtTheBuffer)
{
    const struct {
        DWORD needed;
        std::string written;
        std::string text;
    } cases[] = {{12, std::string("C:\\Drivers\0", 11), "C:\\Drivers"},
                 {6, "C:\\Dri", "C:\\Dri"},
                 {0, "", ""}};
    for (const auto& c : cases) {
        TScriptedCall spooler{.needed = c.needed, .written = c.written};
        CString text = "before";
        EXPECT_EQ(SpoolerReadStep::None, ReadSpoolerText(text, [&](LPBYTE data, DWORD size, LPDWORD needed) {
                      return spooler.Call(data, size, needed, nullptr);
                  })) << c.written;
        EXPECT_EQ(c.text, (LPCTSTR)text);
    }
}

} // namespace
