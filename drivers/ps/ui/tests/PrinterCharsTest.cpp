// The bidirectional module's answer as the driver checks it before reading
// a record: each fault a module outside the driver could make, one row; and
// its texts as the driver reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ui/PrinterChars.h"

namespace {

// An answer that holds its form: two trays, a bin, a medium, cartridges.
struct TAnswer {
    NPADATA data;
    NPATRAY trays[2];
    NPABIN bins[1];
    NPAMEDIA media[1];
    DWORD cartridges[2];

    TAnswer()
    {
        std::memset(this, 0, sizeof(*this));
        data.answered = 1;
        data.info[0] = "Hallvik P-40";
        data.flashSize = 4096000;
        data.trayCount = 2;
        data.trays = trays;
        trays[0].code = 7104;
        trays[0].mediaCode = 22;
        trays[1].code = 7112;
        trays[1].mediaCode = 1;
        data.binCount = 1;
        data.bins = bins;
        bins[0].code = 7211;
        bins[0].userName = "Accounts";
        data.mediaCount = 1;
        data.media = media;
        media[0].number = 3;
        data.cartridges = cartridges;
    }
};

struct TCheckCase {
    const char* label;
    std::function<void(TAnswer&)> fault;
    bool held;
};

std::ostream& operator<<(std::ostream& out, const TCheckCase& c) { return out << c.label; }

class PrinterCharsCheck : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(PrinterCharsCheck, HoldsTheAnswerToItsForm)
{
    const TCheckCase& c = GetParam();
    TAnswer answer;
    c.fault(answer);
    EXPECT_EQ(c.held ? &answer.data : nullptr, CheckedPrinterChars(&answer));
}

void None(TAnswer&) {}

INSTANTIATE_TEST_SUITE_P(Faults, PrinterCharsCheck, ::testing::Values(
    TCheckCase{"as made", None, true},
    TCheckCase{"the printer did not answer: read as it is", [](TAnswer& a) { a.data.answered = 0; }, true},
    TCheckCase{"no records at all",
               [](TAnswer& a) {
                   a.data.trayCount = a.data.binCount = a.data.mediaCount = 0;
                   a.data.trays = nullptr, a.data.bins = nullptr, a.data.media = nullptr;
               },
               true},
    TCheckCase{"addresses without records",
               [](TAnswer& a) { a.data.trayCount = a.data.binCount = a.data.mediaCount = 0; }, true},
    TCheckCase{"no cartridges, no fax card", [](TAnswer& a) { a.data.cartridges = nullptr; }, true},
    TCheckCase{"as many trays as a printer may have", [](TAnswer& a) { a.data.trayCount = NPA_MAX_TRAYS; }, true},
    TCheckCase{"more trays than a printer has", [](TAnswer& a) { a.data.trayCount = NPA_MAX_TRAYS + 1; }, false},
    TCheckCase{"more bins than a printer has", [](TAnswer& a) { a.data.binCount = NPA_MAX_BINS + 1; }, false},
    TCheckCase{"more media than a printer has", [](TAnswer& a) { a.data.mediaCount = NPA_MAX_MEDIA + 1; }, false},
    TCheckCase{"a count that would wrap", [](TAnswer& a) { a.data.binCount = 0xFFFFFFFF; }, false},
    TCheckCase{"trays counted without an address", [](TAnswer& a) { a.data.trays = nullptr; }, false},
    TCheckCase{"bins counted without an address", [](TAnswer& a) { a.data.bins = nullptr; }, false},
    TCheckCase{"media counted without an address", [](TAnswer& a) { a.data.media = nullptr; }, false}));

TEST(PrinterCharsCheck, NoAnswerIsNoBlock)
{
    EXPECT_EQ(nullptr, CheckedPrinterChars(nullptr));
}

// A text is read up to its end within the cap; one without it is none.
TEST(PrinterCharsText, ReadsATextOnlyToItsEndWithinTheCap)
{
    const std::string longest(NPA_MAX_TEXT - 1, 'x');
    const std::string tooLong(NPA_MAX_TEXT, 'x');
    // The unterminated text ends the buffer: a read past the cap would be
    // caught by the sanitizer.
    char unterminated[NPA_MAX_TEXT];
    std::memset(unterminated, 'x', sizeof(unterminated));
    struct TTextCase {
        const char* label;
        LPCSTR text;
        std::string read;
    } cases[] = {{"a text", "Accounts", "Accounts"},
                 {"an empty text", "", ""},
                 {"no text", nullptr, ""},
                 {"the longest text", longest.c_str(), longest},
                 {"its end one byte beyond the cap", tooLong.c_str(), ""},
                 {"no end at all", unterminated, ""}};
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.read, std::string(NpaText(c.text)));
    }
}

} // namespace
