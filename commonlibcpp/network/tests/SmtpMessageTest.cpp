// The mail as CSMTPMessage and CSMTPAttachment build it: address lists, the
// text as it goes on the wire, the header and the attachments' Base64 lines.
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmtpTestTools.h"
#include "foundation/Base64.h"
#include "network/SmtpMessage.h"
#include "testing/MachineFolder.h"
#include "platform/win32/LastError.h"

namespace {

struct RecipientListCase {
    const char* text;
    // FALSE as soon as one item is malformed, even though the items before it have been added.
    BOOL ok;
    std::vector<std::pair<std::string, std::string>> added;   // name, address
};

class SmtpRecipientList : public ::testing::TestWithParam<RecipientListCase> {};

TEST_P(SmtpRecipientList, AddsTheItemsBeforeAnyBadOne)
{
    const auto& c = GetParam();
    CSMTPMessage message;
    // Cleared first, so that an error found later was set by this call and not left over from
    // earlier.
    SetLastError(0);
    EXPECT_EQ(c.ok, message.AddRecipientList(c.text, CSMTPMessage::CC));
    if (!c.ok) {
        EXPECT_EQ((DWORD)ERROR_INVALID_DATA, GetLastError());
    }
    ASSERT_EQ((INT_PTR)c.added.size(), message.GetRecipientCount(CSMTPMessage::CC));
    // The items go to the CC list alone; the list number must not be ignored in favour of TO.
    EXPECT_EQ(0, message.GetRecipientCount(CSMTPMessage::TO));
    for (size_t i = 0; i < c.added.size(); ++i) {
        CSMTPAddress address = message.GetRecipientAt((INT_PTR)i, CSMTPMessage::CC);
        EXPECT_EQ(c.added[i].first, (LPCTSTR)address.m_name);
        EXPECT_EQ(c.added[i].second, (LPCTSTR)address.m_address);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SmtpRecipientList, ::testing::Values(
    RecipientListCase{"John Doe <john@x.test>;  bare@x.test , <angle@x.test>", TRUE,
                      {{"John Doe", "john@x.test"}, {"", "bare@x.test"}, {"", "angle@x.test"}}},
    RecipientListCase{"a@x.test, Bad <bad@x.test; c@x.test", FALSE, {{"", "a@x.test"}}},
    RecipientListCase{"a@x.test; x > y <z@x.test>", FALSE, {{"", "a@x.test"}}},
    RecipientListCase{" ; ,\t", TRUE, {}}));

TEST(SmtpMessageLists, OtherListNumbersAddNothing)
{
    CSMTPMessage message;
    // Single and list calls differ here: AddRecipient answers -1 for an unknown list, while
    // AddRecipientList returns TRUE, since the text itself is well formed. Reading such a list
    // gives a count of 0 and an empty address.
    EXPECT_EQ(-1, message.AddRecipient(CSMTPAddress("a@x.test"), 3));
    EXPECT_TRUE(message.AddRecipientList("a@x.test", 3));
    EXPECT_EQ(0, message.GetRecipientCount(3));
    EXPECT_EQ(0, message.GetRecipientCount(CSMTPMessage::TO));
    EXPECT_TRUE(message.GetRecipientAt(0, 3).m_address.IsEmpty());
}

// The text as sent between DATA and the end of data.
struct BodyCase {
    std::string text;
    // The result of all steps together: line ends made CRLF, quoted-printable encoding and doubled
    // dots.
    std::string wire;
    const char* charset;
};

class SmtpMessageBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(SmtpMessageBody, IsSentAsDeclared)
{
    const auto& c = GetParam();
    CSMTPMessage message;
    message.SetBody(c.text.c_str());
    EXPECT_EQ(c.wire, (LPCTSTR)message.GetBody());
    EXPECT_STREQ(c.charset, message.GetCharset());
}

// An equals sign is byte 3D and becomes "=3D". A blank or tab is encoded only at the end of a
// line, as =20 or =09, where a mail server might strip it; inside a line it stays. In the last
// case 74 characters and "=C3" would make 77, so the break comes before the escape and never
// inside it.
INSTANTIATE_TEST_SUITE_P(Cases, SmtpMessageBody, ::testing::Values(
    BodyCase{"one\ntwo\r\nthree\rfour\n", "one\r\ntwo\r\nthree\r\nfour\r\n", "us-ascii"},
    BodyCase{".first\n.second\nnot.third", "..first\r\n..second\r\nnot.third", "us-ascii"},
    BodyCase{"a = b\ttab \nend\t", "a =3D b\ttab=20\r\nend=09", "us-ascii"},
    BodyCase{"caf\xC3\xA9", "caf=C3=A9", "utf-8"},
    // A soft break never leaves a line longer than 76 characters, and a dot
    // that begins the continued line is doubled too.
    BodyCase{std::string(75, 'x') + ".tail", std::string(75, 'x') + "=\r\n..tail", "us-ascii"},
    BodyCase{std::string(74, 'x') + "\xC3\xA9", std::string(74, 'x') + "=\r\n=C3=A9", "utf-8"}));

struct ZoneCase {
    // Minutes to add to local time to get UTC, as Windows counts them, so the sign is the opposite
    // of the one in the mail. -330 is 5 * 60 + 30 minutes east and gives "+0530".
    LONG bias;
    const char* zone;
};

class SmtpZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(SmtpZone, IsWrittenEastOfUtc)
{
    EXPECT_STREQ(GetParam().zone, (LPCTSTR)CSMTPMessage::FormatZone(GetParam().bias));
}

INSTANTIATE_TEST_SUITE_P(Cases, SmtpZone, ::testing::Values(
    ZoneCase{0, "+0000"}, ZoneCase{-330, "+0530"}, ZoneCase{210, "-0330"}, ZoneCase{-60, "+0100"},
    ZoneCase{30, "-0030"}, ZoneCase{-765, "+1245"}));

// A French locale built for the test, so that strftime would give French names.
// The locale folder it names goes with the test: a program that a later test
// starts would otherwise look for its locales in a folder that is gone.
class SmtpDateLocale : public ::testing::Test
{
protected:
    // Also runs after a skip or a failed assertion, so neither the locale nor the variable can
    // leak into later tests.
    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
};

TEST_F(SmtpDateLocale, NamesAreEnglishWhateverTheLocale)
{
    MachineFolder machine;
    std::string locales = smtptest::MakeFolder(machine.Dir(), "locales");
    smtptest::RunProgram({"localedef", "-i", "fr_FR", "-f", "UTF-8", locales + "/fr_FR.UTF-8"});
    setenv("LOCPATH", locales.c_str(), 1);
    // A null result means that the locale is not available, and without it the test would prove
    // nothing.
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no French locale could be built";
    // A tm counts years from 1900, months from 0 and weekdays from Sunday, so this is Tuesday, 5
    // March 2024.
    std::tm march{};
    march.tm_year = 124;
    march.tm_mon = 2;
    march.tm_mday = 5;
    march.tm_wday = 2;
    char local[64];
    std::strftime(local, sizeof(local), "%a %b", &march);
    ASSERT_STRNE("Tue Mar", local);   // the locale is really in force

    // The same day in the other convention: SYSTEMTIME has the full year, months from 1, and the
    // weekday before the day of the month. The bias of -60 gives the "+0100".
    SYSTEMTIME time{2024, 3, 2, 5, 9, 7, 3, 0};
    EXPECT_STREQ("Tue, 05 Mar 2024 09:07:03 +0100", (LPCTSTR)CSMTPMessage::FormatDate(time, -60));
    CSMTPMessage message;
    // BuildHeader takes the current time, so the Date line is checked by its form only. The French
    // locale is still in force here.
    std::string header = (LPCTSTR)message.BuildHeader();
    EXPECT_TRUE(std::regex_search(header, std::regex("\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                                     "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                     "[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}\r\n")))
        << header;
}

// What the header holds for the lists and the attachments a message has.
struct HeaderCase {
    const char* name;
    const char* to;
    const char* cc;
    const char* bcc;
    const char* replyTo;
    bool attachment;
    // Texts that must occur. Some span several lines, which fixes the order of the lines as well.
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class SmtpHeader : public ::testing::TestWithParam<HeaderCase> {};

// The fixed lines are checked for each case and the rest by the case's own lists. The recipient
// lists may be empty, which adds nothing.
TEST_P(SmtpHeader, WritesTheLinesOfWhatIsSet)
{
    const auto& c = GetParam();
    CSMTPMessage message;
    message.m_From = CSMTPAddress("Print Server", "printer@x.test");
    message.m_sSubject = "Job done";
    message.AddRecipientList(c.to, CSMTPMessage::TO);
    message.AddRecipientList(c.cc, CSMTPMessage::CC);
    message.AddRecipientList(c.bcc, CSMTPMessage::BCC);
    message.m_ReplyTo.m_address = c.replyTo;
    // Nothing is loaded into it: having an attachment at all is what turns the header into a
    // multipart one.
    CSMTPAttachment attachment;
    if (c.attachment)
        message.AddAttachment(&attachment);
    std::string header = (LPCTSTR)message.BuildHeader();
    EXPECT_EQ(0u, header.find("From: Print Server <printer@x.test>\r\n")) << header;
    EXPECT_NE(std::string::npos, header.find("\r\nSubject: Job done\r\nDate: ")) << header;
    EXPECT_NE(std::string::npos, header.find("\r\nX-Mailer: CSMTPConnection v1.3\r\n")) << header;
    // The first blank line must be the last thing in the header. One further up would end the
    // header there and turn the remaining lines into body text.
    EXPECT_EQ(header.size() - 4, header.find("\r\n\r\n")) << header;
    for (const auto& text : c.present)
        EXPECT_NE(std::string::npos, header.find(text)) << text << " in " << header;
    for (const auto& text : c.absent)
        EXPECT_EQ(std::string::npos, header.find(text)) << text << " in " << header;
}

// The To line is written even with no recipient in it, while Cc and Reply-To appear only when set,
// and Bcc recipients leave no trace. A name with a full stop or quotes goes in quotes, with its
// own quotes escaped by a backslash.
INSTANTIATE_TEST_SUITE_P(Cases, SmtpHeader, ::testing::Values(
    HeaderCase{"PlainText", "Ann <ann@x.test>; bob@x.test", "", "hidden@x.test", "", false,
               {"\r\nTo: Ann <ann@x.test>,bob@x.test\r\nSubject: ",
                "MIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n"},
               {"Cc:", "Bcc", "hidden", "Reply-To", "BOUNDARY"}},
    HeaderCase{"CopiesAndReplyTo", "", "Carl <carl@x.test>, dora@x.test", "", "desk@x.test", true,
               {"\r\nTo: \r\nCc: Carl <carl@x.test>,dora@x.test\r\nSubject: ", "\r\nReply-To: desk@x.test\r\n",
                "MIME-Version: 1.0\r\nContent-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"},
               {"text/plain", "Bcc"}},
    HeaderCase{"NamesWithPunctuation", "\"Doe. J\" <j@x.test>", "", "", "", false,
               {"\r\nTo: \"\\\"Doe. J\\\"\" <j@x.test>\r\n"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Zélie is 6 bytes in UTF-8 and gives 8 Base64 characters without padding; Résumé is 8 bytes and
// gives 12, the last an equals sign before the closing "?=". The address stays outside the encoded
// word.
TEST(SmtpHeaderText, NonAsciiSubjectAndNamesAreEncodedWords)
{
    CSMTPMessage message;
    message.m_From = CSMTPAddress("Z\xC3\xA9lie", "z@x.test");
    message.m_sSubject = "R\xC3\xA9sum\xC3\xA9";
    std::string header = (LPCTSTR)message.BuildHeader();
    EXPECT_EQ(0u, header.find("From: =?utf-8?B?WsOpbGll?= <z@x.test>\r\n")) << header;
    EXPECT_NE(std::string::npos, header.find("\r\nSubject: =?utf-8?B?UsOpc3Vtw6k=?=\r\n")) << header;
}

TEST(SmtpDots, LineStartDotsAreDoubled)
{
    // A dot counts only at the very start or right after a line feed. One dot is added for each
    // such line, so "..e" gets three and "c.d" stays as it is.
    CString text(".a\n.b\nc.d\n..e");
    CSMTPMessage::StuffDots(text);
    EXPECT_STREQ("..a\n..b\nc.d\n...e", (LPCTSTR)text);
}

class SmtpAttachmentLines : public ::testing::TestWithParam<int> {};

TEST_P(SmtpAttachmentLines, AreBase64In76CharacterLines)
{
    const int count = GetParam();
    std::vector<BYTE> bytes((size_t)count);
    // A pattern in which neighbouring bytes differ, so that a lost or swapped byte shows in the
    // text.
    for (int i = 0; i < count; ++i)
        bytes[(size_t)i] = (BYTE)(i * 37 + 11);
    const int size = CSMTPAttachment::GetEncodedBufferSize(count);
    // The 16 bytes beyond the announced size hold a marker, and the first of them must survive the
    // encoding: the size is a promise to callers who allocate exactly that much.
    std::vector<char> out((size_t)size + 16, '#');
    int length = -1;
    CSMTPAttachment::EncodeBase64Lines(bytes.data(), count, out.data(), length);
    ASSERT_LT(length, size);
    EXPECT_EQ('#', out[(size_t)size]);
    std::string text(out.data(), (size_t)length);

    // Four characters for each group of three bytes begun, plus the ending null that lets the
    // result be read as a string.
    std::vector<char> plain((size_t)(4 * ((count + 2) / 3) + 1));
    Base64Encode(bytes.data(), count, plain.data());
    std::string expected;
    std::string all = plain.data();
    // The expected lines are cut from one unbroken encoding. A break follows each full line of 76
    // characters and one more ends the content: 58 bytes give 80 characters, thus lines of 76 and
    // 4, and 0 bytes give a single break.
    for (size_t i = 0; i < all.size(); i += 76) {
        expected += all.substr(i, 76);
        if (i + 76 <= all.size())
            expected += "\r\n";
    }
    expected += "\r\n";
    EXPECT_EQ(expected, text);
}

// 57 bytes fill one line exactly, so the content ends with an empty line.
INSTANTIATE_TEST_SUITE_P(Counts, SmtpAttachmentLines, ::testing::Values(0, 1, 2, 56, 57, 58, 114, 1000));

TEST(SmtpAttachmentFile, TakesItsNamesFromThePath)
{
    MachineFolder machine;
    smtptest::MakeFolder(machine.Host("C:\\"), "Jobs");
    smtptest::WriteHostFile(machine.Host("C:\\Jobs\\Report 1.pdf"), "%PDF-1.4 tiny");
    CSMTPAttachment attachment;
    ASSERT_TRUE(attachment.LoadFile("C:\\Jobs\\Report 1.pdf"));
    EXPECT_STREQ("Report 1.pdf", (LPCTSTR)attachment.GetTitle());
    EXPECT_STREQ("Report 1.pdf", (LPCTSTR)attachment.GetFileName());
    // 13 bytes make five groups, the last holding a single byte, hence 20 characters with two
    // equals signs, followed by the line break.
    EXPECT_EQ(std::string("JVBERi0xLjQgdGlueQ==\r\n"),
              std::string(attachment.GetEncodedBuffer(), (size_t)attachment.GetEncodedSize()));

    // A failed load also drops what was loaded before, so an attachment used again cannot send the
    // old file under a new request.
    EXPECT_FALSE(attachment.LoadFile("C:\\Jobs\\missing.pdf"));
    EXPECT_EQ(0, attachment.GetEncodedSize());
    EXPECT_TRUE(attachment.GetTitle().IsEmpty());
}

} // namespace
