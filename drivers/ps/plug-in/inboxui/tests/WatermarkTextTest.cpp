// The watermark text language: the variables of the plug-in's string table
// in the three modes, the delimiter, and the bounds of the text and of its
// expansion.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inboxui/Watermark.h"
#include "WatermarkPrinter.h"
#include "platform/win32/Locale.h"
#include "platform/win32/SystemVersion.h"
#include "testing/MachineFolder.h"

namespace {

// Thursday 5 March 2026, 14:07:09.
constexpr SYSTEMTIME kTime = {2026, 3, 4, 5, 14, 7, 9, 0};

std::string LocaleDate(DWORD flags)
{
    char text[128] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, flags, &kTime, nullptr, text, sizeof(text));
    return text;
}

std::string LocaleTime(const char* picture)
{
    char text[128] = {};
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &kTime, picture, text, sizeof(text));
    return text;
}

std::string HostName()
{
    char name[64] = {};
    DWORD size = sizeof(name);
    GetComputerNameA(name, &size);
    return name;
}

std::string LogonName()
{
    char name[257] = {};
    DWORD size = sizeof(name);
    GetUserNameA(name, &size);
    return name;
}

class WatermarkTextTest : public ::testing::Test
{
protected:
    // The expansion as UTF-8, or "<failed>".
    std::string Expand(const std::string& text, WatermarkExpandMode mode, int page = 7, HDC dc = nullptr)
    {
        const std::u16string wide = QvUtf16(text);
        std::vector<WCHAR> out(kWatermarkTextLimit, u'#');
        const int length = ExpandWatermarkText(m_strings.module, m_printer.handle, dc, wide.c_str(), page, kTime,
                                               mode, out.data(), int(out.size()));
        if (length == 0)
            return "<failed>";
        EXPECT_EQ(u'\0', out[size_t(length - 1)]);
        return QvUtf8(out.data(), length - 1);
    }

    MachineFolder m_machine;
    WatermarkPrinter m_printer;
    PlugInStrings m_strings;
};

struct TExpandCase {
    const char* name;
    std::string text;
    std::string printing;  // validation answers as printing does, the user name aside
    std::string preview;
};

class WatermarkVariables : public WatermarkTextTest, public ::testing::WithParamInterface<TExpandCase> {};

TEST_P(WatermarkVariables, ExpandInPrintingValidationAndPreview)
{
    const TExpandCase& c = GetParam();
    EXPECT_EQ(c.printing, Expand(c.text, ExpandPrinting));
    EXPECT_EQ(c.printing, Expand(c.text, ExpandValidation));
    EXPECT_EQ(c.preview, Expand(c.text, ExpandPreview));
}

INSTANTIATE_TEST_SUITE_P(Texts, WatermarkVariables, ::testing::Values(
    TExpandCase{"Literal", "CONFIDENTIEL", "CONFIDENTIEL", "CONFIDENTIEL"},
    TExpandCase{"ShortDate", "%datecourte%", LocaleDate(DATE_SHORTDATE), LocaleDate(DATE_SHORTDATE)},
    TExpandCase{"LongDateInCapitals", "%DateLongue%", LocaleDate(DATE_LONGDATE), LocaleDate(DATE_LONGDATE)},
    TExpandCase{"DayMonthYear", "le %datejjmmaaaa%", "le 05/03/2026", "le 05/03/2026"},
    TExpandCase{"Time", "%Heure%", LocaleTime(nullptr), LocaleTime(nullptr)},
    TExpandCase{"Time24", "%heuremil%", "14:07:09", "14:07:09"},
    TExpandCase{"TimeHoursMinutes", "%heurehmn%", LocaleTime("h':'mm tt"), LocaleTime("h':'mm tt")},
    TExpandCase{"PageNumber", "Page %numéropage%", "Page 7", "Page 7"},
    TExpandCase{"PageNumberInCapitals", "%NUMÉROPAGE%", "7", "7"},
    TExpandCase{"HostName", "%nomhôte%", HostName(), HostName()},
    TExpandCase{"PrinterAndModel", "%imprimante% (%nommodèle%)", "PS Printer (QV PostScript)",
                "PS Printer (QV PostScript)"},
    TExpandCase{"DoubledDelimiter", "100%% sûr", "100% sûr", "100% sûr"},
    TExpandCase{"UnknownName", "a%inconnu%b", "<failed>", "ab"},
    TExpandCase{"LoneDelimiterThenBlank", "a% b c", "<failed>", "ab c"},
    TExpandCase{"LoneDelimiterAtTheEnd", "abc%def", "<failed>", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The job's owner when printing, the logon name in the preview, nothing
// when a dialog validates the text.
TEST_F(WatermarkTextTest, UserNameIsTheJobsOwnerWhenPrinting)
{
    HDC dc = PrinterDC();
    ASSERT_TRUE(StartJob(dc));
    const DWORD jobId = DWORD(ExtEscape(dc, int(EscJobId), 0, nullptr, 0, nullptr));
    ASSERT_NE(0u, jobId);
    BYTE job[4096] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetJobA(m_printer.handle, jobId, 1, job, sizeof(job), &needed));
    const std::string owner = reinterpret_cast<JOB_INFO_1A*>(job)->pUserName;
    ASSERT_FALSE(owner.empty());

    const std::string text = "Utilisateur :  %Nomutilisateur%";
    EXPECT_EQ("Utilisateur :  " + owner, Expand(text, ExpandPrinting, 1, dc));
    EXPECT_EQ("Utilisateur :  " + LogonName(), Expand(text, ExpandPreview, 1, dc));
    EXPECT_EQ("Utilisateur :  ", Expand(text, ExpandValidation, 1, dc));
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    SpooledJob(m_printer.handle);
    // Without the job's DC no owner can be had: the name matches nothing.
    EXPECT_EQ("<failed>", Expand(text, ExpandPrinting));
}

struct TBoundCase {
    const char* name;
    std::string text;
    int page;
    WatermarkExpandMode mode;
    int length;  // with the null; 0 refused
};

class WatermarkBounds : public WatermarkTextTest, public ::testing::WithParamInterface<TBoundCase> {};

// 2048 characters in are refused; the expansion never passes 2047 and its
// null, whichever part would carry it over.
TEST_P(WatermarkBounds, HoldTheTextAndItsExpansionInside2047Characters)
{
    const TBoundCase& c = GetParam();
    const std::u16string wide = QvUtf16(c.text);
    std::vector<WCHAR> out(kWatermarkTextLimit + 16, u'#');
    EXPECT_EQ(c.length, ExpandWatermarkText(m_strings.module, m_printer.handle, nullptr, wide.c_str(), c.page, kTime,
                                            c.mode, out.data(), kWatermarkTextLimit));
    const size_t written = c.length ? size_t(c.length) : 0;
    for (size_t i = written; i < out.size(); ++i)
        ASSERT_EQ(u'#', out[i]) << i;
}

// Each model name ("QV PostScript") is two characters longer than its
// variable, so a hundred of them carry a text of 1847 to 2047 characters.
std::string Models(size_t literal)
{
    std::string text(literal, 'x');
    for (int i = 0; i < 100; ++i)
        text += "%nommodèle%";
    return text;
}

INSTANTIATE_TEST_SUITE_P(Lengths, WatermarkBounds, ::testing::Values(
    TBoundCase{"Longest", std::string(2047, 'x'), 1, ExpandPrinting, 2048},
    TBoundCase{"TooLong", std::string(2048, 'x'), 1, ExpandPreview, 0},
    TBoundCase{"ValuesFillTheLast", Models(747), 1, ExpandPrinting, 2048},
    TBoundCase{"ValuePastTheLast", Models(748), 1, ExpandPrinting, 0},
    TBoundCase{"ValuePastTheLastDroppedInPreview", Models(748), 1, ExpandPreview, 748 + 99 * 13 + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The caller's buffer gets the text only when all of it fits; the answer is
// its length either way.
TEST_F(WatermarkTextTest, ShortBufferIsLeftAlone)
{
    std::vector<WCHAR> out(8, u'#');
    EXPECT_EQ(12, ExpandWatermarkText(m_strings.module, m_printer.handle, nullptr, u"Page %numéropage% sur", 12,
                                      kTime, ExpandPrinting, out.data(), int(out.size())));
    EXPECT_EQ(std::vector<WCHAR>(8, u'#'), out);
    EXPECT_EQ(0, ExpandWatermarkText(m_strings.module, m_printer.handle, nullptr, nullptr, 1, kTime, ExpandPreview,
                                     out.data(), int(out.size())));
}

TEST_F(WatermarkTextTest, ValidationAcceptsKnownVariablesOnly)
{
    EXPECT_TRUE(ValidateDynamicText(m_strings.module, m_printer.handle, nullptr, u"%Heure% %DateLongue%"));
    EXPECT_FALSE(ValidateDynamicText(m_strings.module, m_printer.handle, nullptr, u"%Heures%"));
    EXPECT_FALSE(ValidateDynamicText(m_strings.module, m_printer.handle, nullptr, u"50 %"));
}

}
