// The bidirectional module's answer as the driver checks it before reading
// a field: each fault a module outside the driver could make, one row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ui/PrinterChars.h"

namespace {

// A record that holds its form: two trays of A4 and Letter, flash and a model.
struct TAnswer {
    NPADATA data;
    NPATRAY trays[2];

    TAnswer()
    {
        std::memset(this, 0, sizeof(*this));
        data.size = sizeof(NPADATA);
        data.answered = NPA_REQUEST_MODEL | NPA_REQUEST_ALL_SECTIONS;
        std::strcpy(data.model, "Hallvik P-40");
        data.flash = 1;
        data.trayRecordSize = sizeof(NPATRAY);
        data.trayBytes = sizeof(trays);
        data.trayCount = 2;
        data.trays = trays;
        std::strcpy(trays[0].name, "Tray 1");
        trays[0].mediaCode = 22;
        std::strcpy(trays[1].name, "Tray 2");
        trays[1].mediaCode = 1;
    }
};

struct TCheckCase {
    const char* label;
    DWORD request;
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
    EXPECT_EQ(c.held ? &answer.data : nullptr, CheckedPrinterChars(&answer, c.request));
}

void None(TAnswer&) {}

INSTANTIATE_TEST_SUITE_P(Faults, PrinterCharsCheck, ::testing::Values(
    TCheckCase{"trays as made", NPA_REQUEST_INPUT_TRAYS, None, true},
    TCheckCase{"download devices as made", NPA_REQUEST_DOWNLOAD_DEVICES, None, true},
    TCheckCase{"the model as made", NPA_REQUEST_MODEL, None, true},
    TCheckCase{"every section as made", NPA_REQUEST_ALL_SECTIONS, None, true},
    TCheckCase{"no trays at all", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { a.data.trayCount = 0, a.data.trays = nullptr, a.data.trayBytes = 0; }, true},
    TCheckCase{"a record one byte short", NPA_REQUEST_DOWNLOAD_DEVICES,
               [](TAnswer& a) { a.data.size = sizeof(NPADATA) - 1; }, false},
    TCheckCase{"the 32-bit record's size", NPA_REQUEST_INPUT_TRAYS, [](TAnswer& a) { a.data.size = 136; }, false},
    TCheckCase{"the section not answered", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { a.data.answered = NPA_REQUEST_DOWNLOAD_DEVICES; }, false},
    TCheckCase{"a tray record of another size", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { a.data.trayRecordSize = 60; }, false},
    TCheckCase{"more trays than the bytes declared", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { a.data.trayCount = 3; }, false},
    TCheckCase{"a count that would wrap the bytes", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { a.data.trayCount = 0x04000001, a.data.trayBytes = 0xFFFFFFFF; }, false},
    TCheckCase{"more trays than a printer has", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { a.data.trayCount = NPA_MAX_TRAYS + 1, a.data.trayBytes = 0xFFFFFFFF; }, false},
    TCheckCase{"trays counted without an address", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { a.data.trays = nullptr; }, false},
    TCheckCase{"a tray name without its end", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { std::memset(a.trays[1].name, 'x', NPA_TRAY_NAME_CHARS); }, false},
    TCheckCase{"a media name without its end", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { std::memset(a.trays[0].mediaName, 'x', NPA_MEDIA_NAME_CHARS); }, false},
    TCheckCase{"a model without its end", NPA_REQUEST_MODEL,
               [](TAnswer& a) { std::memset(a.data.model, 'x', NPA_MODEL_CHARS); }, false},
    TCheckCase{"a model without its end is not read for trays", NPA_REQUEST_INPUT_TRAYS,
               [](TAnswer& a) { std::memset(a.data.model, 'x', NPA_MODEL_CHARS); }, true}));

TEST(PrinterCharsCheck, NoAnswerIsNoRecord)
{
    EXPECT_EQ(nullptr, CheckedPrinterChars(nullptr, NPA_REQUEST_INPUT_TRAYS));
}

} // namespace
