// The simple text store: the record's text form both ways, the numbered list
// in the printer's data and in the user's printers key (add, find, parse,
// edit, delete), what a write could not store, the uninstall records of the
// user's key, the request handler's watermarks on the same values, and the
// list's lock against another process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/ChildProcess.h"
#include "ui/SimpleTextStore.h"
#include "ui/UiData.h"
#include "ui/WatermarkStore.h"

namespace {

typedef std::vector<std::string> Lines;

const char16_t kCount[] = u"Number of Watermark Strings";
const char16_t kPrintersKey[] = u"Software\\Hallvik\\Printers";
// The numbers of a new record: regular, 72 points, positioned, full
// intensity, character set 1.
const char16_t kPlain[] = u"0,0,720,0,1,0,0,0,0,0,0,0,100,1";
const WCHAR kSentinel = 0x2A2A;

std::u16string Form(const std::u16string& text, const std::u16string& face = u"Arial")
{
    return text + u"," + face + u"," + kPlain;
}

void SetField(WCHAR* field, const std::u16string& text)
{
    std::memset(field, 0, SIMPLETEXT_TEXT_CHARS * sizeof(WCHAR));
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), SIMPLETEXT_TEXT_CHARS - 1) * sizeof(WCHAR));
}

SimpleTextRecord Record(const std::u16string& text, const std::u16string& face = u"Arial")
{
    SimpleTextRecord record;
    std::memset(&record, 0, sizeof(record));
    SetField(record.text, text);
    SetField(record.faceName, face);
    SetField(record.name, text);
    record.size = 720;
    record.positioned = 1;
    record.intensity = 100;
    record.charSet = 1;
    return record;
}

std::u16string Text(const WCHAR* field)
{
    return std::u16string(field, std::char_traits<char16_t>::length(field));
}

bool SameRecord(const SimpleTextRecord& a, const SimpleTextRecord& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The form a build gives, "refused" when it gives none, the buffer then
// checked to be as it was.
std::u16string Built(const SimpleTextRecord& record, DWORD chars = SIMPLETEXT_VALUE_CHARS)
{
    std::vector<WCHAR> buffer(chars + 1, kSentinel);
    if (!BuildSimpleTextInfoStr(buffer.data(), chars, &record))
        return std::vector<WCHAR>(chars + 1, kSentinel) == buffer ? u"refused" : u"refused, buffer changed";
    return Text(buffer.data());
}

struct TBuildCase {
    const char* label;
    std::function<void(SimpleTextRecord*)> change;
    std::u16string form;                  // or "refused"
    DWORD chars = SIMPLETEXT_VALUE_CHARS;
};

TEST(SimpleTextForm, BuildsTheSixteenFieldsIntoABoundedBuffer)
{
    // Text 99, face 99 and the defaults' numbers make 231 units; a name of
    // 23 then makes 255, the most a 512-byte value holds with its terminator.
    const std::u16string longText(99, u'T'), longFace(99, u'F');
    const TBuildCase cases[] = {
        {.label = "the defaults", .change = [](SimpleTextRecord*) {}, .form = Form(u"Draft")},
        {.label = "signed numbers and the colour unsigned",
         .change = [](SimpleTextRecord* r) {
             r->style = 3, r->scriptIndex = 2, r->angle = -45, r->x = -50, r->y = -1, r->units = 1;
             r->underline = 1, r->strikeOut = 1, r->outline = 1, r->color = 0xFFFFFFFF, r->intensity = 5;
         },
         .form = u"Draft,Arial,3,2,720,-45,1,-50,-1,1,1,1,1,4294967295,5,1"},
        {.label = "a name of its own is the seventeenth field",
         .change = [](SimpleTextRecord* r) { SetField(r->name, u"Mine"); }, .form = Form(u"Draft") + u",Mine"},
        {.label = "no name is the text's", .change = [](SimpleTextRecord* r) { SetField(r->name, u""); },
         .form = Form(u"Draft")},
        {.label = "a text is stored up to its first comma",
         .change = [](SimpleTextRecord* r) { SetField(r->text, u"Left,Right"), SetField(r->name, u"Left,Right"); },
         .form = Form(u"Left")},
        {.label = "an empty text", .change = [](SimpleTextRecord* r) { SetField(r->text, u""); }, .form = u"refused"},
        {.label = "a face name empty before its comma",
         .change = [](SimpleTextRecord* r) { SetField(r->faceName, u",Arial"); }, .form = u"refused"},
        {.label = "255 units fit a stored value",
         .change = [&](SimpleTextRecord* r) {
             SetField(r->text, longText), SetField(r->faceName, longFace), SetField(r->name, std::u16string(23, u'N'));
         },
         .form = Form(longText, longFace) + u"," + std::u16string(23, u'N')},
        {.label = "256 do not, however large the buffer",
         .change = [&](SimpleTextRecord* r) {
             SetField(r->text, longText), SetField(r->faceName, longFace), SetField(r->name, std::u16string(24, u'N'));
         },
         .form = u"refused", .chars = 1024},
        {.label = "nor does a form longer than the buffer", .change = [](SimpleTextRecord*) {}, .form = u"refused",
         .chars = DWORD(Form(u"Draft").size())},
    };
    for (const TBuildCase& c : cases) {
        SCOPED_TRACE(c.label);
        SimpleTextRecord record = Record(u"Draft");
        c.change(&record);
        EXPECT_EQ(QvUtf8(c.form.c_str()), QvUtf8(Built(record, c.chars).c_str()));
    }
    const SimpleTextRecord draft = Record(u"Draft");
    EXPECT_EQ(0, BuildSimpleTextInfoStr(nullptr, SIMPLETEXT_VALUE_CHARS, &draft));
}

struct TParseCase {
    const char* label;
    std::u16string value;
    BOOL parsed;
    std::u16string text = {}, face = {}, name = {};
    LONG size = 720;
    DWORD color = 0;
    WORD intensity = 100;
};

TEST(SimpleTextForm, ParsesWholeValuesOnlyAndBuildsThemBackTheSame)
{
    const std::u16string plain16 = u"Draft,Arial,0,0,720,0,1,0,0,0,0,0,0,255,100,1";
    const std::u16string cut(99, u'T');
    const TParseCase cases[] = {
        {.label = "sixteen fields: the name is the text", .value = plain16, .parsed = TRUE, .text = u"Draft",
         .face = u"Arial", .name = u"Draft", .color = 255},
        {.label = "a seventeenth field is the name", .value = plain16 + u",Mine", .parsed = TRUE, .text = u"Draft",
         .face = u"Arial", .name = u"Mine", .color = 255},
        {.label = "fields past the seventeenth are not read", .value = plain16 + u",Mine,More", .parsed = TRUE,
         .text = u"Draft", .face = u"Arial", .name = u"Mine", .color = 255},
        {.label = "empty fields do not count", .value = u",Draft,,Arial,0,0,720,0,1,0,0,0,0,0,0,255,100,1,,",
         .parsed = TRUE, .text = u"Draft", .face = u"Arial", .name = u"Draft", .color = 255},
        {.label = "fifteen fields", .value = u"Draft,Arial,0,0,720,0,1,0,0,0,0,0,0,255,100", .parsed = FALSE},
        {.label = "sixteen only by counting an empty one", .value = u"Draft,,Arial,0,0,720,0,1,0,0,0,0,0,0,255,100",
         .parsed = FALSE},
        {.label = "an empty value", .value = u"", .parsed = FALSE},
        {.label = "numbers beyond their fields take the nearest bound",
         .value = u"Draft,Arial,0,0,99999999999,0,1,0,0,0,0,0,0,-1,70000,1", .parsed = TRUE, .text = u"Draft",
         .face = u"Arial", .name = u"Draft", .size = INT32_MAX, .color = 0, .intensity = 0xFFFF},
        {.label = "texts are cut to their fields",
         .value = std::u16string(150, u'T') + u",Arial,0,0,720,0,1,0,0,0,0,0,0,0,100,1", .parsed = TRUE, .text = cut,
         .face = u"Arial", .name = cut},
        {.label = "256 units are a whole value", .value = plain16 + u"," + std::u16string(256 - 1 - plain16.size(), u'N'),
         .parsed = TRUE, .text = u"Draft", .face = u"Arial", .name = std::u16string(99, u'N'), .color = 255},
        {.label = "257 are past any stored value", .value = plain16 + u"," + std::u16string(257 - 1 - plain16.size(), u'N'),
         .parsed = FALSE},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without a terminator: the parse reads only the units it is given.
        const std::vector<WCHAR> value(c.value.begin(), c.value.end());
        SimpleTextRecord record;
        std::memset(&record, 0x2A, sizeof(record));
        record.source = 7;
        const SimpleTextRecord before = record;
        ASSERT_EQ(c.parsed, ParseSimpleTextInfoStr(value.data(), DWORD(value.size()), &record));
        if (!c.parsed) {
            EXPECT_TRUE(SameRecord(before, record)) << "never half parsed";
            continue;
        }
        EXPECT_EQ(QvUtf8(c.text.c_str()), QvUtf8(record.text));
        EXPECT_EQ(QvUtf8(c.face.c_str()), QvUtf8(record.faceName));
        EXPECT_EQ(QvUtf8(c.name.c_str()), QvUtf8(record.name));
        EXPECT_EQ(c.size, record.size);
        EXPECT_EQ(c.color, record.color);
        EXPECT_EQ(c.intensity, record.intensity);
        EXPECT_EQ(7u, record.source) << "the text form holds no source";
        WCHAR form[SIMPLETEXT_VALUE_CHARS];
        ASSERT_EQ(1, BuildSimpleTextInfoStr(form, SIMPLETEXT_VALUE_CHARS, &record));
        SimpleTextRecord again = before;
        ASSERT_TRUE(ParseSimpleTextInfoStr(form, SIMPLETEXT_VALUE_CHARS, &again));
        EXPECT_TRUE(SameRecord(record, again)) << QvUtf8(form);
    }
}

const DWORD kPlaces[] = {SIMPLETEXT_SOURCE_PRINTER, SIMPLETEXT_SOURCE_USER};

// A printer of the package and the sheet's record of it as far as the store
// reads it: the printer, and the user's printers key open in its DEVMODE.
class SimpleTextStore : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        if (HasFatalFailure())
            return;
        m_uiData = std::make_unique<UiData>();
        m_uiData->printer = m_printer;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &m_uiData->userKey, nullptr));
        m_uiData->devMode.userKey = DWORD(reinterpret_cast<ULONG_PTR>(m_uiData->userKey));
        TakeJournal();
    }
    void TearDown() override
    {
        if (m_uiData && m_uiData->userKey)
            RegCloseKey(m_uiData->userKey);
        DriverPrinterTest::TearDown();
    }

    HKEY Key() const { return m_uiData->userKey; }

    // A stored value as its bytes, empty when it is not there.
    std::vector<BYTE> Raw(DWORD source, const std::u16string& name)
    {
        std::vector<BYTE> bytes(2048);
        DWORD type = 0, size = DWORD(bytes.size());
        const DWORD result = source ? GetPrinterDataW(m_printer, name.c_str(), &type, bytes.data(), size, &size)
                                    : DWORD(RegQueryValueExW(Key(), name.c_str(), nullptr, &type, bytes.data(), &size));
        bytes.resize(result == ERROR_SUCCESS ? size : 0);
        return bytes;
    }
    // The text of a stored value with its terminator, "missing" when absent.
    std::string Stored(DWORD source, DWORD index)
    {
        const std::vector<BYTE> bytes = Raw(source, u"Watermark" + QvUtf16(std::to_string(index)));
        if (bytes.empty())
            return "missing";
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return text.back() == 0 ? QvUtf8(text.c_str()) : "unterminated";
    }
    // The stored count, -1 when absent.
    long long Count(DWORD source)
    {
        const std::vector<BYTE> bytes = Raw(source, kCount);
        DWORD count = 0;
        if (bytes.size() != sizeof(count))
            return -1;
        std::memcpy(&count, bytes.data(), sizeof(count));
        return count;
    }
    Lines List(DWORD source)
    {
        Lines values;
        for (DWORD index = 1; index <= 4; ++index)
            values.push_back(Stored(source, index));
        values.push_back(std::to_string(Count(source)));
        return values;
    }
    void Put(DWORD source, const std::u16string& name, DWORD type, const void* data, DWORD size)
    {
        if (source)
            ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, name.c_str(), type, (LPBYTE)data, size));
        else
            ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(Key(), name.c_str(), 0, type, (const BYTE*)data, size));
    }
    // Values 1 to n and the count n, written as another program would.
    void PutList(DWORD source, const std::vector<std::u16string>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            Put(source, u"Watermark" + QvUtf16(std::to_string(i + 1)), REG_SZ, values[i].c_str(),
                DWORD((values[i].size() + 1) * 2));
        const DWORD count = DWORD(values.size());
        Put(source, kCount, REG_DWORD, &count, sizeof(count));
    }

    int Find(const char16_t* text, DWORD source, DWORD* index)
    {
        return FindSimpleTextInReg(m_uiData.get(), text, nullptr, index, source);
    }
    // The record looked up by name, "not found: <last read text>" when none has it.
    std::string Lookup(const std::u16string& name, DWORD source, SimpleTextRecord* found = nullptr)
    {
        SimpleTextLookup lookup;
        std::memset(&lookup, 0, sizeof(lookup));
        SetField(lookup.record.text, name);
        lookup.record.source = source;
        const int result = ParseSimpleTextInReg(m_printer, &m_uiData->devMode, &lookup);
        if (found)
            *found = lookup.record;
        return (result ? "" : "not found: ") + QvUtf8(lookup.record.text);
    }

    std::unique_ptr<UiData> m_uiData;
};

std::string Utf8(const std::u16string& text)
{
    return QvUtf8(text.c_str());
}

TEST_F(SimpleTextStore, KeepsItsListInEitherPlace)
{
    for (DWORD source : kPlaces) {
        SCOPED_TRACE(source ? "printer data" : "user key");
        UiData* ui = m_uiData.get();
        ASSERT_EQ(-1, Count(source));
        // Without a count the first record is value 1, written with its real length.
        SimpleTextRecord first = Record(u"First");
        ASSERT_EQ(1, AddSimpleTextInfoToReg(ui, &ui->devMode, &first, source));
        EXPECT_EQ((Lines{Utf8(Form(u"First")), "missing", "missing", "missing", "1"}), List(source));
        EXPECT_EQ((Form(u"First").size() + 1) * 2, Raw(source, u"Watermark1").size());
        SimpleTextRecord second = Record(u"Second", u"Courier New");
        SetField(second.name, u"Second name");
        const SimpleTextRecord third = Record(u"Third");
        ASSERT_EQ(1, AddSimpleTextInfoToReg(ui, &ui->devMode, &second, source));
        ASSERT_EQ(1, AddSimpleTextInfoToReg(ui, &ui->devMode, &third, source));
        EXPECT_EQ(3, Count(source));

        // Found by the text, case and all; looked up by the name.
        const struct {
            const char16_t* text;
            int found;
            DWORD index;
        } finds[] = {{u"First", 1, 1}, {u"Second", 1, 2}, {u"Third", 1, 3}, {u"third", 0, 0},
                     {u"Second name", 0, 0}, {u"Fourth", 0, 0}};
        for (const auto& f : finds) {
            DWORD index = 0;
            EXPECT_EQ(f.found, Find(f.text, source, &index)) << QvUtf8(f.text);
            EXPECT_EQ(f.index, index) << QvUtf8(f.text);
        }
        SimpleTextRecord found;
        EXPECT_EQ("Second", Lookup(u"Second name", source, &found));
        EXPECT_EQ("Courier New", QvUtf8(found.faceName));
        EXPECT_EQ(source ? SIMPLETEXT_SOURCE_PRINTER : SIMPLETEXT_SOURCE_USER, found.source);
        EXPECT_EQ("not found: Third", Lookup(u"Second", source)) << "the name, not the text";
        EXPECT_EQ("Third", Lookup(u"Third", source)) << "no seventeenth field: the name is the text";

        // An edit writes over the old text's value; one of a text not stored writes nothing.
        SimpleTextRecord edited = Record(u"Second");
        edited.size = 360;
        EXPECT_EQ(1, EditSimpleTextInfoInReg(ui, &ui->devMode, &edited, u"Second", source));
        EXPECT_EQ("Second", Lookup(u"Second", source, &found));
        EXPECT_EQ(360, found.size);
        const Lines edits = List(source);
        EXPECT_EQ(0, EditSimpleTextInfoInReg(ui, &ui->devMode, &edited, u"Missing", source));
        EXPECT_EQ(edits, List(source));

        // The second of three goes: the third moves down, the count drops.
        DeleteSimpleTextInfoFromReg(ui, u"Second", &ui->devMode, source);
        EXPECT_EQ((Lines{Utf8(Form(u"First")), Utf8(Form(u"Third")), "missing", "missing", "2"}), List(source));
        DeleteSimpleTextInfoFromReg(ui, u"Missing", &ui->devMode, source);
        EXPECT_EQ((Lines{Utf8(Form(u"First")), Utf8(Form(u"Third")), "missing", "missing", "2"}), List(source));
        DeleteSimpleTextInfoFromReg(ui, u"Third", &ui->devMode, source);
        EXPECT_EQ((Lines{Utf8(Form(u"First")), "missing", "missing", "missing", "1"}), List(source));
    }
}

TEST_F(SimpleTextStore, ATextWithACommaIsKnownByItsPartBeforeTheComma)
{
    UiData* ui = m_uiData.get();
    SimpleTextRecord record = Record(u"Left,Right");
    SetField(record.name, u"Left,Right");
    ASSERT_EQ(1, AddSimpleTextInfoToReg(ui, &ui->devMode, &record, SIMPLETEXT_SOURCE_PRINTER));
    // A value written with the comma in it, as a store that did not cut the text would.
    const std::u16string uncut = Form(u"Up,Down");
    Put(SIMPLETEXT_SOURCE_PRINTER, u"Watermark2", REG_SZ, uncut.c_str(), DWORD((uncut.size() + 1) * 2));
    const DWORD two = 2;
    Put(SIMPLETEXT_SOURCE_PRINTER, kCount, REG_DWORD, &two, sizeof(two));
    const struct {
        const char16_t* text;
        int found;
        DWORD index;
    } finds[] = {{u"Left", 1, 1}, {u"Left,Right", 0, 0}, {u"Right", 0, 0}, {u"Up", 1, 2}};
    for (const auto& f : finds) {
        DWORD index = 0;
        EXPECT_EQ(f.found, Find(f.text, SIMPLETEXT_SOURCE_PRINTER, &index)) << QvUtf8(f.text);
        EXPECT_EQ(f.index, index) << QvUtf8(f.text);
    }
    SimpleTextRecord found;
    EXPECT_EQ("Left", Lookup(u"Left", SIMPLETEXT_SOURCE_PRINTER, &found));
    EXPECT_EQ("Arial", QvUtf8(found.faceName)) << "the fields after the text stay in place";
    EXPECT_EQ(720, found.size);
}

TEST_F(SimpleTextStore, PassesOverAValueTooLongOrShortOfFields)
{
    for (DWORD source : kPlaces) {
        SCOPED_TRACE(source ? "printer data" : "user key");
        const std::u16string tooLong = Form(u"Long") + u"," + std::u16string(300, u'N');
        PutList(source, {tooLong, u"Short,Arial,0,0,720,0,1,0,0,0,0,0,0,0,100", Form(u"Fine")});
        for (const auto& [text, index] : std::vector<std::pair<const char16_t*, DWORD>>{
                 {u"Long", 0}, {u"Short", 0}, {u"Fine", 3}}) {
            DWORD found = 0;
            EXPECT_EQ(index ? 1 : 0, Find(text, source, &found)) << QvUtf8(text);
            EXPECT_EQ(index, found) << QvUtf8(text);
        }
        EXPECT_EQ("not found: Fine", Lookup(u"Long", source)) << "the record holds the last value read";
        // The long value is not read in at all: the buffer stays as it was.
        std::vector<BYTE> buffer(SIMPLETEXT_VALUE_BYTES, 0x2A);
        EXPECT_EQ(DWORD(ERROR_MORE_DATA), GetRegData(m_printer, &m_uiData->devMode, u"Watermark1", buffer.data(),
                                                     DWORD(buffer.size()), source));
        EXPECT_EQ(std::vector<BYTE>(SIMPLETEXT_VALUE_BYTES, 0x2A), buffer);
        EXPECT_EQ(DWORD(ERROR_SUCCESS), GetRegData(m_printer, &m_uiData->devMode, u"Watermark3", buffer.data(),
                                                   DWORD(buffer.size()), source));
        EXPECT_EQ(Utf8(Form(u"Fine")), QvUtf8(reinterpret_cast<const WCHAR*>(buffer.data())));
    }
}

// An add and an edit that store nothing say so, and leave the list as it was.
struct TRefusedCase {
    const char* label;
    DWORD source;
    SimpleTextRecord record;
    bool readOnlyPrinter;   // the printer opened only to print on
    bool keyClosed;         // no user key in the DEVMODE
};

TEST_F(SimpleTextStore, AddAndEditReportWhatTheyCouldNotStore)
{
    SimpleTextRecord tooLong = Record(std::u16string(99, u'T'), std::u16string(99, u'F'));
    SetField(tooLong.name, std::u16string(99, u'N'));
    const TRefusedCase cases[] = {
        {"a form too long for a value, printer data", SIMPLETEXT_SOURCE_PRINTER, tooLong, false, false},
        {"a form too long for a value, user key", SIMPLETEXT_SOURCE_USER, tooLong, false, false},
        {"printer data refused", SIMPLETEXT_SOURCE_PRINTER, Record(u"New"), true, false},
        {"no user key open", SIMPLETEXT_SOURCE_USER, Record(u"New"), false, true},
    };
    for (const TRefusedCase& c : cases) {
        SCOPED_TRACE(c.label);
        PutList(c.source, {Form(u"Old")});
        const Lines before = List(c.source);
        UiData* ui = m_uiData.get();
        HANDLE printer = ui->printer;
        const DWORD key = ui->devMode.userKey;
        HANDLE readOnly = nullptr;
        if (c.readOnlyPrinter) {
            PRINTER_DEFAULTSA use = {nullptr, nullptr, PRINTER_ACCESS_USE};
            ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Hallvik P"), &readOnly, &use));
            ui->printer = readOnly;
        }
        if (c.keyClosed)
            ui->devMode.userKey = 0;
        EXPECT_EQ(0, AddSimpleTextInfoToReg(ui, &ui->devMode, &c.record, c.source));
        EXPECT_EQ(0, EditSimpleTextInfoInReg(ui, &ui->devMode, &c.record, u"Old", c.source));
        ui->printer = printer;
        ui->devMode.userKey = key;
        if (readOnly)
            ClosePrinter(readOnly);
        EXPECT_EQ(before, List(c.source));
    }
}

// Each call the install log library is asked, through its stand-in's journal.
TEST_F(SimpleTextStore, EachWriteToTheUserKeyIsRecordedForUninstallTwice)
{
    char system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
    std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string journal = QvMachineDir() + "/hlvlog-journal.txt";
    auto registryItems = [&] {
        Lines items;
        std::ifstream calls(journal);
        for (std::string line; std::getline(calls, line);) {
            if (line.rfind("registry\t", 0) == 0)
                items.push_back(line);
        }
        calls.close();
        std::filesystem::remove(journal);
        return items;
    };
    UiData* ui = m_uiData.get();
    const std::string key = "registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\"";
    SimpleTextRecord record = Record(u"Mine");
    ASSERT_EQ(1, AddSimpleTextInfoToReg(ui, &ui->devMode, &record, SIMPLETEXT_SOURCE_USER));
    EXPECT_EQ((Lines{key, key + ", Watermark1", key, key + ", Number of Watermark Strings"}), registryItems());
    const DWORD one = 1;
    EXPECT_EQ(DWORD(ERROR_SUCCESS), SetRegData(ui, u"Other", (const BYTE*)&one, REG_DWORD, sizeof(one), 0));
    EXPECT_EQ((Lines{key, key + ", Other"}), registryItems());
    ASSERT_EQ(1, AddSimpleTextInfoToReg(ui, &ui->devMode, &record, SIMPLETEXT_SOURCE_PRINTER));
    EXPECT_EQ(Lines{}, registryItems()) << "printer data is not the user's";
}

TEST_F(SimpleTextStore, SharesItsListWithTheRequestHandlersWatermarks)
{
    UiData* ui = m_uiData.get();
    SimpleTextRecord here = Record(u"From here", u"Courier New");
    here.size = 540, here.angle = 30, here.color = 255, here.intensity = 50;
    ASSERT_EQ(1, AddSimpleTextInfoToReg(ui, &ui->devMode, &here, SIMPLETEXT_SOURCE_PRINTER));
    BOOL found = FALSE;
    WatermarkRecord* there = getWatermarkObj(ui, u"From here", u"admin", &found);
    ASSERT_NE(nullptr, there);
    EXPECT_TRUE(found);
    EXPECT_EQ("Courier New", QvUtf8(there->font));
    EXPECT_EQ(540, there->size);
    EXPECT_EQ(30, there->angle);
    EXPECT_EQ(255u, there->color);
    EXPECT_EQ(50, there->intensity);
    destroyWMObj(there);

    WatermarkRecord theirs;
    DefaultWatermarkRecord(&theirs, u"Their name");
    setWM_Text(&theirs, u"From there");
    ASSERT_TRUE(setWatermarkObj(ui, &theirs, u"Their name", u"user"));
    SimpleTextRecord read;
    EXPECT_EQ("From there", Lookup(u"Their name", SIMPLETEXT_SOURCE_USER, &read));
    EXPECT_EQ("Arial", QvUtf8(read.faceName));
    EXPECT_EQ(720, read.size);
    DWORD index = 0;
    EXPECT_EQ(1, Find(u"From there", SIMPLETEXT_SOURCE_USER, &index));
    EXPECT_EQ(1u, index);
    removeWatermark(ui, u"Their name", u"user");
    EXPECT_EQ((Lines{"missing", "missing", "missing", "missing", "0"}), List(SIMPLETEXT_SOURCE_USER));
}

TEST_F(SimpleTextStore, AnAddWaitsForTheListLockAnotherProcessHolds)
{
    ChildProcess holder({QV_MUTEX_HOLDER, "hold", "Global\\HlvSetPrinterDataMutex"});
    ASSERT_FALSE(holder.WaitFor("held").empty()) << holder.Output();
    QvTakeDebugOutput();
    // Longer than one serialised call waits, so that only a lock held
    // across the whole add is still had when the holder lets go.
    const auto held = std::chrono::milliseconds(400);
    std::thread release([&] {
        std::this_thread::sleep_for(held);
        holder.CloseInput();
    });
    UiData* ui = m_uiData.get();
    SimpleTextRecord record = Record(u"Waited");
    const auto start = std::chrono::steady_clock::now();
    const int added = AddSimpleTextInfoToReg(ui, &ui->devMode, &record, SIMPLETEXT_SOURCE_PRINTER);
    const auto took = std::chrono::steady_clock::now() - start;
    release.join();
    EXPECT_EQ(1, added);
    EXPECT_GE(took, held) << "the add went ahead while the list was held";
    EXPECT_EQ(std::string::npos, QvTakeDebugOutput().find("called without")) << "it had the lock, not its time-out";
    EXPECT_EQ(1, Count(SIMPLETEXT_SOURCE_PRINTER));
    EXPECT_EQ(0, holder.WaitExit());
}

} // namespace
