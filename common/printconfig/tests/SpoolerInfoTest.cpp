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
class CScriptedCall
{
public:
    static CScriptedCall QueryFails(DWORD error) { return CScriptedCall(FALSE, error, 0); }
    // A size query that works still returns FALSE, with ERROR_INSUFFICIENT_BUFFER and the size in
    // needed. The functions under test must take this one error as an answer and not as a failure.
    static CScriptedCall Needs(DWORD needed) { return CScriptedCall(FALSE, ERROR_INSUFFICIENT_BUFFER, needed); }
    // The query succeeds with no buffer at all, which means there is nothing to fetch and no
    // second call is expected.
    static CScriptedCall NothingNeeded() { return CScriptedCall(TRUE, ERROR_SUCCESS, 0); }
    // The setters return the object itself, so a case can be written as one chain, such as
    // Needs(40).ReadFails(ERROR_ACCESS_DENIED).
    CScriptedCall& ReadFails(DWORD error) { m_readOk = FALSE; m_readError = error; return *this; }
    CScriptedCall& Writes(const std::string& bytes) { m_written = bytes; return *this; }
    CScriptedCall& Returns(DWORD count) { m_returned = count; return *this; }

    BOOL Call(LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned)
    {
        m_sizesGiven.push_back(size);
        *needed = m_needed;
        // The size was stored just above, so a count of 1 means that this is the first call. Every
        // later call is answered as the read.
        const bool query = m_sizesGiven.size() == 1;
        if (!(query ? m_queryOk : m_readOk)) {
            // Kept apart from the thread's last error, so that a test can tell whether the code
            // under test let another error overwrite it before returning.
            m_errorSet = query ? m_queryError : m_readError;
            SetLastError(m_errorSet);
            return FALSE;
        }
        // Record and text reads have no entry count and pass null here.
        if (returned)
            *returned = query ? 0 : m_returned;
        // Copies no more than the buffer holds, and nothing on a query without a buffer. When
        // fewer bytes are scripted than the buffer has, the rest stays as the caller left it.
        if (data)
            std::copy_n(m_written.data(), std::min<size_t>(m_written.size(), size), data);
        return TRUE;
    }
    const std::vector<DWORD>& SizesGiven() const { return m_sizesGiven; }
    DWORD ErrorSet() const { return m_errorSet; }

private:
    CScriptedCall(BOOL queryOk, DWORD queryError, DWORD needed)
        : m_queryOk(queryOk), m_queryError(queryError), m_needed(needed)
    {
    }

    BOOL m_queryOk;
    DWORD m_queryError;
    DWORD m_needed;
    BOOL m_readOk = TRUE;
    DWORD m_readError = ERROR_SUCCESS;
    std::string m_written;
    DWORD m_returned = 0;
    std::vector<DWORD> m_sizesGiven;
    DWORD m_errorSet = ERROR_SUCCESS;
};

// sizesGiven lists the expected buffer size of each call in order; a single entry means that the
// read must not take place.
struct RecordReadCase {
    const char* name;
    CScriptedCall spooler;
    DWORD recordSize;
    SpoolerReadStep step;
    std::vector<DWORD> sizesGiven;
};

class SpoolerRecordRead : public ::testing::TestWithParam<RecordReadCase> {};

TEST_P(SpoolerRecordRead, NamesTheFailedCallAndSizesTheBuffer)
{
    const auto& c = GetParam();
    // A copy, because Call records sizes and errors in the object while the parameter is const.
    CScriptedCall spooler = c.spooler;
    // Starts with three bytes of junk, a size that no case expects, so a buffer that was never
    // resized is noticed.
    std::vector<BYTE> buffer(3, 0xAB);
    const SpoolerReadStep step = ReadSpoolerRecord(buffer, c.recordSize, [&](LPBYTE data, DWORD size, LPDWORD needed) {
        return spooler.Call(data, size, needed, nullptr);
    });
    EXPECT_EQ(c.step, step);
    // After a success the buffer must have exactly the size that the last call was given. After a
    // failure the caller must still find the error of the call that failed.
    if (step == SpoolerReadStep::None)
        EXPECT_EQ(c.sizesGiven.back(), buffer.size());
    else
        EXPECT_EQ(spooler.ErrorSet(), GetLastError());
    EXPECT_EQ(c.sizesGiven, spooler.SizesGiven());
}

// The buffer gets the larger of the needed size and the record size: needing 40 for a record of 16
// gives 40, needing 4 gives 16. The caller can thus read a whole record from it even when the
// spooler asks for less.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerRecordRead, ::testing::Values(
    RecordReadCase{.name = "QueryRefused", .spooler = CScriptedCall::QueryFails(ERROR_INVALID_HANDLE),
                   .recordSize = 16, .step = SpoolerReadStep::Size, .sizesGiven = {0}},
    RecordReadCase{.name = "ReadsWhatTheSpoolerNeeds", .spooler = CScriptedCall::Needs(40),
                   .recordSize = 16, .step = SpoolerReadStep::None, .sizesGiven = {0, 40}},
    RecordReadCase{.name = "NeverLessThanTheRecord", .spooler = CScriptedCall::Needs(4),
                   .recordSize = 16, .step = SpoolerReadStep::None, .sizesGiven = {0, 16}},
    RecordReadCase{.name = "ReadRefused", .spooler = CScriptedCall::Needs(40).ReadFails(ERROR_ACCESS_DENIED),
                   .recordSize = 16, .step = SpoolerReadStep::Read, .sizesGiven = {0, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnumerationCase {
    const char* name;
    CScriptedCall spooler;
    SpoolerReadStep step;
    DWORD count;
    std::vector<DWORD> sizesGiven;
};

class SpoolerEnumerationRead : public ::testing::TestWithParam<EnumerationCase> {};

TEST_P(SpoolerEnumerationRead, GivesTheStepAndTheCount)
{
    const auto& c = GetParam();
    CScriptedCall spooler = c.spooler;
    std::vector<BYTE> buffer(3, 0xAB);
    // No case expects 99, so the function has to set the count itself, also when there is nothing
    // to list.
    DWORD count = 99;
    const SpoolerReadStep step = ReadSpoolerEnumeration(buffer, count, [&](LPBYTE data, DWORD size, LPDWORD needed,
                                                                           LPDWORD returned) {
        return spooler.Call(data, size, needed, returned);
    });
    EXPECT_EQ(c.step, step);
    // The count is compared only after a success; the 0 in the failing cases is not checked.
    if (step == SpoolerReadStep::None) {
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.sizesGiven.back(), buffer.size());
    } else {
        EXPECT_EQ(spooler.ErrorSet(), GetLastError());
    }
    EXPECT_EQ(c.sizesGiven, spooler.SizesGiven());
}

// In NothingToList the only call has size 0, so the buffer must end up empty as well and lose its
// three junk bytes.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerEnumerationRead, ::testing::Values(
    EnumerationCase{.name = "NothingToList", .spooler = CScriptedCall::NothingNeeded(),
                    .step = SpoolerReadStep::None, .count = 0, .sizesGiven = {0}},
    EnumerationCase{.name = "QueryRefused", .spooler = CScriptedCall::QueryFails(ERROR_INVALID_NAME),
                    .step = SpoolerReadStep::Size, .count = 0, .sizesGiven = {0}},
    EnumerationCase{.name = "TwoEntries", .spooler = CScriptedCall::Needs(64).Returns(2),
                    .step = SpoolerReadStep::None, .count = 2, .sizesGiven = {0, 64}},
    EnumerationCase{.name = "ReadRefused", .spooler = CScriptedCall::Needs(64).ReadFails(ERROR_ACCESS_DENIED),
                    .step = SpoolerReadStep::Read, .count = 0, .sizesGiven = {0, 64}}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory's text ends at its zero; an answer without one ends at the
// buffer, never past it.
TEST(SpoolerTextRead, EndsAtTheZeroOrAtTheBuffer)
{
    // The first text is 10 characters and a zero in a buffer of 12; the length of 11 keeps that
    // zero in the std::string. The second fills its 6 bytes without a zero, so only the buffer's
    // size can end it. The third needs nothing and must still replace "before" with an empty text.
    const struct {
        DWORD needed;
        std::string written;
        std::string text;
    } cases[] = {{12, std::string("C:\\Drivers\0", 11), "C:\\Drivers"},
                 {6, "C:\\Dri", "C:\\Dri"},
                 {0, "", ""}};
    for (const auto& c : cases) {
        CScriptedCall spooler = CScriptedCall::Needs(c.needed).Writes(c.written);
        CString text = "before";
        EXPECT_EQ(SpoolerReadStep::None, ReadSpoolerText(text, [&](LPBYTE data, DWORD size, LPDWORD needed) {
                      return spooler.Call(data, size, needed, nullptr);
                  })) << c.written;
        EXPECT_EQ(c.text, (LPCTSTR)text);
    }
}

} // namespace
