// The common text helpers: file-safe names, printer-name templates, the split
// at the first backslash, the stored password's cipher and the percentages.
#include <gtest/gtest.h>

#include <string>

#include "printconfig/QuorvaneCommonText.h"
#include "settings/QuorvaneSettings.h"
#include "testing/MachineFolder.h"

namespace {

// The name becomes part of the test's name, where the framework takes only letters, digits and
// underscores.
struct SanitizeCase {
    const char* name;
    std::string text;
    std::string safe;
};

class CommonSanitizeName : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(CommonSanitizeName, KeepsOnlyTheSafeCharacters)
{
    EXPECT_EQ(GetParam().safe, std::string(CQuorvaneCommon::SanitizeName(GetParam().text.c_str())));
}

// Replacement works byte by byte and does not merge neighbours, so the length stays the same: ":\"
// becomes "__", and the 8 bytes of the accented word give 8 characters. In these literals a hex
// escape runs on over any hex digits that follow it; "\xA9sum" is right because "s" is not one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonSanitizeName,
    ::testing::Values(SanitizeCase{"AllKept", "Az09 #$'()+-.@_{}~", "Az09 #$'()+-.@_{}~"},
                      SanitizeCase{"PathAndDriveCharacters", "C:\\doc/x?.ps", "C__doc_x_.ps"},
                      SanitizeCase{"ShellCharacters", "a;b|c&d\"e*<f>", "a_b_c_d_e__f_"},
                      // Each byte of a UTF-8 letter becomes one "_".
                      SanitizeCase{"AccentedLetters", "R\xC3\xA9sum\xC3\xA9", "R__sum__"},
                      SanitizeCase{"ControlCharacters", "a\tb\r\n", "a_b__"},
                      SanitizeCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<SanitizeCase>& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    std::string format;
    std::string expanded;
};

class CommonPrinterNameFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CommonPrinterNameFormat, ReplacesEveryPlaceholder)
{
    // The template arguments are the same for all cases: printer "Laser", remote computer "S1",
    // session 3 and user "jdoe".
    EXPECT_EQ(GetParam().expanded,
              std::string(CQuorvaneCommon::ExpandPrinterNameFormat(GetParam().format.c_str(), "Laser", "S1", 3,
                                                                   "jdoe")));
}

// The two default templates come from the product code, so these rows fix their wording as well as
// the expansion. In the third row %USER_NAME% stands at two places, which a replacement that stops
// after the first would miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonPrinterNameFormat,
    ::testing::Values(
        FormatCase{"DefaultLongForm", CQuorvaneCommon::GetDefaultAutoCreatedPrinterNameFormat(0).GetString(),
                   "Quorvane-Laser (on S1) in session 3"},
        FormatCase{"DefaultShortForm", CQuorvaneCommon::GetDefaultAutoCreatedPrinterNameFormat(1).GetString(),
                   "Laser"},
        FormatCase{"EveryPlaceholderTwice", "%USER_NAME%-%REMOTE_NAME%-%SESSION_NUM%-%USER_NAME%-%PRINTER_NAME%",
                   "jdoe-S1-3-jdoe-Laser"},
        FormatCase{"CaseSensitive", "%printer_name%", "%printer_name%"},
        FormatCase{"NoPlaceholder", "Fixed", "Fixed"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(CommonSplitAtFirstBackslash, SplitsOnceOrLeavesTheResults)
{
    // An empty result and an untouched one are different outcomes: "\share" sets the first part to
    // empty, while a text without a backslash leaves both parts at "old". Only the first backslash
    // splits, so the later ones stay in the second part.
    const struct {
        const char* text;
        const char* before;
        const char* after;
    } cases[] = {
        {"d:\\result\\files", "d:", "result\\files"},
        {"\\share", "", "share"},
        {"trailing\\", "trailing", ""},
        {"nobackslash", "old", "old"},
        {"", "old", "old"},
    };
    for (const auto& c : cases) {
        // Set anew for each case, because the function may leave them alone and a value from the
        // previous case would then hide that.
        CString before = "old", after = "old";
        CQuorvaneCommon::SplitAtFirstBackslash(c.text, before, after);
        EXPECT_STREQ(c.before, before) << c.text;
        EXPECT_STREQ(c.after, after) << c.text;
    }
}

TEST(CommonHexText, RoundTripsAndRefusesDamagedCipherText)
{
    MachineFolder machine;
    CString hex;
    ASSERT_TRUE(CQuorvaneCommon::EncryptToHexText("pdf p\xC3\xA4ss", hex));
    // The marker has to stand at the very start, since it is what tells cipher text from a
    // password in clear.
    EXPECT_EQ(0, hex.Find("{CRYPTED_VALUE}"));
    EXPECT_EQ(-1, hex.Find("pdf"));
    CString plain;
    ASSERT_TRUE(CQuorvaneCommon::DecryptHexText(hex, plain));
    EXPECT_STREQ("pdf p\xC3\xA4ss", plain);

    // A password stored in clear before reads back as it is.
    ASSERT_TRUE(CQuorvaneCommon::DecryptHexText("legacy", plain));
    EXPECT_STREQ("legacy", plain);

    // Damaged cipher text is refused and the output kept.
    plain = "kept";
    CString damaged = hex;
    // Swaps the last digit for another one: "0" becomes "1" and anything else becomes "0", so the
    // text is sure to change while its length and alphabet stay valid. The refusal therefore has
    // to come from the decrypted content.
    damaged.SetAt(damaged.GetLength() - 1, damaged[damaged.GetLength() - 1] == '0' ? '1' : '0');
    EXPECT_FALSE(CQuorvaneCommon::DecryptHexText(damaged, plain));
    // Here the form itself is wrong: after the marker come three characters, none of them a hex
    // digit.
    EXPECT_FALSE(CQuorvaneCommon::DecryptHexText("{CRYPTED_VALUE}XYZ", plain));
    EXPECT_STREQ("kept", plain);
}

TEST(CommonPercent, OfAPartAndItsWholeWithoutDividingByZero)
{
    // The saving is 100 less the percentage, so a result larger than its source is negative: 150
    // of 100 gives -50. With a whole of 0 the percentage is taken as 0, which makes the saving
    // 100.
    EXPECT_DOUBLE_EQ(75.0, CQuorvaneCommon::PercentSaved(25, 100));
    EXPECT_DOUBLE_EQ(-50.0, CQuorvaneCommon::PercentSaved(150, 100));
    EXPECT_DOUBLE_EQ(100.0, CQuorvaneCommon::PercentSaved(25, 0));
    EXPECT_DOUBLE_EQ(25.0, CQuorvaneCommon::Percent(25, 100));
    // Shows that the division is not done in whole numbers, which would give 33.
    EXPECT_DOUBLE_EQ(100.0 / 3.0, CQuorvaneCommon::Percent(1, 3));
    EXPECT_DOUBLE_EQ(0.0, CQuorvaneCommon::Percent(25, 0));
    // Sizes beyond 32 bits do not overflow.
    EXPECT_DOUBLE_EQ(50.0, CQuorvaneCommon::Percent(0x100000000ull, 0x200000000ull));
}

} // namespace
