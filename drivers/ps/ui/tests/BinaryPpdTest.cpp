// The binary PPD beside a PPD: written at the first load and used by the
// next, refused and rebuilt when it is short, older than the PPD, made from
// another file name or damaged anywhere, kept when the PPD moves with it, and
// read back as the parse it was made of; its layout checked by an
// independent walker. On the 32-bit terminal server's machine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BpdDump.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"
#include "ui/BpdLayout.h"

namespace {

// Every kind of option, extension data, installable options, constraints and
// order dependencies with names that are found and names that are not.
const char kPpd[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.2"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KQ.PPD"
*ModelName: "Hallvik KQ"
*NickName: "Hallvik KQ PS"
*FreeVM: "4000"
*JCLBegin: "<1B>%-12345X@PJL JOB<0A>"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*PageRegion A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*ImageableArea A4: "10 12 585 830"
*ImageableArea Letter: "700 10 12 782"
*PaperDimension A4: "595 842"
*PaperDimension Letter: "612 792"
*KWEXTPageSize Letter: "DrvCfg: <0A> 12
Tray: faceup"
*OpenUI *InputSlot/Paper Source: PickOne
*RequiresPageRegion All: True
*DefaultInputSlot: Lower
*InputSlot Upper/Upper Tray: "1 setslot"
*InputSlot Lower/Lower Tray: "2 setslot"
*CloseUI: *InputSlot
*OpenUI *Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi/600 dpi: "600 setres"
*Resolution 1200dpi2/1200 dpi: "1200 setres"
*CloseUI: *Resolution
*OpenGroup: InstallableOptions
*OpenUI *Option1/Duplex Unit: Boolean
*DefaultOption1: False
*Option1 True/Installed: ""
*Option1 False/Not Installed: ""
*CloseUI: *Option1
*OpenUI *VMOption/Memory: PickOne
*DefaultVMOption: 64MB
*VMOption 32MB/32 MB: ""
*VMOption 64MB/64 MB: ""
*CloseUI: *VMOption
*CloseGroup: InstallableOptions
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true>>setpagedevice"
*CloseUI: *Duplex
*KWEXTDuplex DuplexNoTumble: "Bidi: DuplexUnit
OptFeat: Option1
Bitmap: 12
Resource: 3 4"
*OpenUI *InstFontSimm/Font Set: PickOne
*DefaultInstFontSimm: SimpS
*InstFontSimm None/None: ""
*InstFontSimm J/J: ""
*InstFontSimm K/K: ""
*InstFontSimm S/S: ""
*InstFontSimm T/T: ""
*CloseUI: *InstFontSimm
*UIConstraints: *Option1 False *Duplex DuplexNoTumble
*UIConstraints: *Duplex DuplexNoTumble *Option1 False
*UIConstraints: *Option1 False *Duplex
*UIConstraints: *Missing True *Duplex None
*UIConstraints: *Duplex Missing *Option1 True
*OrderDependency: 20 AnySetup *Duplex
*OrderDependency: 30 AnySetup *Duplex Missing
*OrderDependency: 40 AnySetup *Missing
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

const char kPpdPath[] = "C:\\Drivers\\W32X86\\3\\KQ.PPD";
const char kBpdPath[] = "C:\\Drivers\\W32X86\\3\\KQ.BPD";

std::u16string Wide(const char* text) { return QvUtf16(text); }

std::string Host(const char* windowsPath) { return QvHostPath(windowsPath); }

// The temporary stream is closed at the end of its statement, so the bytes are on the file before
// the caller changes its time or loads it. An existing file is truncated in place and keeps its
// inode.
void WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadHostFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The file's identity: a binary PPD written again is a new file under the name.
ino_t Inode(const std::string& path)
{
    struct stat info;
    // 0 stands for a file that is not there, so tests that need the file to exist compare with 0.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Moves the file's last write by the seconds from its own.
void ShiftLastWrite(const std::string& path, int seconds)
{
    // The shift is relative, so shifts add up: -60 in SetUp and 30 in a case leave the PPD 30
    // seconds before its writing.
    const auto time = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, time + std::chrono::seconds(seconds));
}

struct TPpdDeleter {
    void operator()(PPDOBJ* ppd) const { PpdDelete(ppd); }
};
using TPpd = std::unique_ptr<PPDOBJ, TPpdDeleter>;

TPpd Create(const char* windowsPath) { return TPpd(PpdCreate(Wide(windowsPath).c_str())); }

class BinaryPpd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment comes first because the host paths used next are resolved on the machine
        // it sets up.
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        WriteHostFile(Host(kPpdPath), kPpd);
        // The PPD is older than anything written in the case.
        ShiftLastWrite(Host(kPpdPath), -60);
    }

    // A fresh parse of the PPD, its features in the packed order.
    std::vector<std::string> ParsedFeatures(const char* windowsPath = kPpdPath)
    {
        PPDOBJ* parsed = PPDOBJ_Create(Wide(windowsPath).c_str());
        if (!parsed)
            return {"no parse"};
        // The parse keeps the order of the PPD's text while a loaded PPD has the packed order;
        // without the sort the lines would differ for that reason alone.
        PpdSortUiGroups(parsed);
        std::vector<std::string> lines = FeatureLines(parsed, false);
        PPDOBJ_Delete(parsed);
        return lines;
    }
};

TEST_F(BinaryPpd, IsWrittenAtTheFirstLoadAndUsedByTheNext)
{
    EXPECT_FALSE(std::filesystem::exists(Host(kBpdPath)));
    TPpd first = Create(kPpdPath);
    ASSERT_TRUE(first);
    const ino_t written = Inode(Host(kBpdPath));
    ASSERT_NE(0u, written);
    // The block's size field counts the whole file, and the "size field" case below breaks exactly
    // this equality.
    EXPECT_EQ(first->size, std::filesystem::file_size(Host(kBpdPath)));
    TPpd second = Create(kPpdPath);
    ASSERT_TRUE(second);
    EXPECT_EQ(written, Inode(Host(kBpdPath)));
    EXPECT_EQ(LoadedPpdLines(first.get()), LoadedPpdLines(second.get()));
    EXPECT_EQ(ParsedFeatures(), FeatureLines(second.get(), true));
    EXPECT_EQ(nullptr, PpdCreate(nullptr));
}

// Each way a binary PPD can stop fitting its PPD: the next load parses the
// PPD again, writes a new binary PPD and gives the same PPD as a fresh parse.
struct StaleCase {
    const char* label;
    // Run after a first load has written KQ.BPD, so it can change that file, its time or the
    // PPD's.
    std::function<void()> spoil;
};

// Lets gtest print the label for a failing case, as the function in the struct has no readable
// form.
std::ostream& operator<<(std::ostream& out, const StaleCase& c) { return out << c.label; }

class BinaryPpdStale : public BinaryPpd, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(BinaryPpdStale, IsRefusedAndRebuilt)
{
    // The loaded PPD is a temporary and is released at once; what stays for the case is the file
    // it wrote.
    ASSERT_TRUE(Create(kPpdPath));
    GetParam().spoil();
    // Taken after the spoiling, because Spoil itself puts a new file under the name and an inode
    // from before would differ even if the load had accepted the spoiled file.
    const ino_t spoiled = Inode(Host(kBpdPath));
    TPpd again = Create(kPpdPath);
    ASSERT_TRUE(again);
    EXPECT_NE(spoiled, Inode(Host(kBpdPath)));
    EXPECT_EQ(ParsedFeatures(), FeatureLines(again.get(), true));
    // A third load goes through the rebuilt file and must give the same PPD as the load that wrote
    // it.
    TPpd reloaded = Create(kPpdPath);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(LoadedPpdLines(again.get()), LoadedPpdLines(reloaded.get()));
}

// Rewrites the binary PPD with the change, a new file that is not older
// than the PPD.
void Spoil(const std::function<void(std::string&)>& change)
{
    // The old file is removed before writing, so the changed bytes get a file of their own and a
    // fresh write time, later than the PPD's. Refusal then comes from the bytes and not from the
    // file's age.
    std::string bytes = ReadHostFile(Host(kBpdPath));
    change(bytes);
    std::filesystem::remove(Host(kBpdPath));
    WriteHostFile(Host(kBpdPath), bytes);
}

// The last argument of Get and Put is the field's width in bytes, so SetU16 leaves the two bytes
// after it alone. None of the three checks the offset against the string's length.
DWORD U32(const std::string& bytes, DWORD at) { return bpd::Get((const BYTE*)bytes.data() + at, 4); }
void SetU32(std::string& bytes, DWORD at, DWORD value) { bpd::Put((BYTE*)bytes.data() + at, value, 4); }
void SetU16(std::string& bytes, DWORD at, DWORD value) { bpd::Put((BYTE*)bytes.data() + at, value, 2); }

// The offset of the feature with the name, 0 when there is none.
DWORD FeatureAt(const std::string& bytes, const char* name)
{
    // Offsets count from the start of the file. The one at 304 leads to the first feature; in a
    // feature, the offset at 0 leads to the next and the one at 4 to its name, and 0 ends the
    // chain. Callers ask for names that kPpd has, since a result of 0 would turn their edits into
    // writes to the header.
    for (DWORD at = U32(bytes, 304); at; at = U32(bytes, at))
        if (std::strcmp(bytes.data() + U32(bytes, at + 4), name) == 0)
            return at;
    return 0;
}

// Each entry spoils one thing and keeps the rest plausible. The 380-byte file has its size field
// set to 380 too, so the two agree and its shortness must be what counts. With the PPD 60 seconds
// before the binary PPD, a shift of 30 leaves it still the older of the two, so a mere comparison
// of ages would accept the file. The shift of -120 puts the binary PPD about a minute before the
// PPD.
INSTANTIATE_TEST_SUITE_P(Cases, BinaryPpdStale, ::testing::Values(
    StaleCase{"380 bytes", [] { Spoil([](std::string& b) { b.resize(380); SetU32(b, 0, 380); }); }},
    StaleCase{"the PPD touched after the parse", [] { ShiftLastWrite(Host(kPpdPath), 30); }},
    StaleCase{"older than the PPD", [] { ShiftLastWrite(Host(kBpdPath), -120); }},
    StaleCase{"size field", [] { Spoil([](std::string& b) { SetU32(b, 0, (DWORD)b.size() + 4); }); }},
    StaleCase{"version", [] { Spoil([](std::string& b) { SetU16(b, 12, 55); }); }},
    StaleCase{"made from another file name", [] {
        // The same text under another name gives a binary PPD that is well formed; it is then put
        // in KQ.BPD's place. A failed ASSERT in here leaves only this function, and the test goes
        // on.
        WriteHostFile(Host("C:\\Drivers\\W32X86\\3\\Other.PPD"), kPpd);
        ShiftLastWrite(Host("C:\\Drivers\\W32X86\\3\\Other.PPD"), -60);
        std::filesystem::remove(Host(kBpdPath));
        ASSERT_TRUE(Create("C:\\Drivers\\W32X86\\3\\Other.PPD"));
        std::filesystem::rename(Host("C:\\Drivers\\W32X86\\3\\Other.BPD"), Host(kBpdPath));
    }},
    StaleCase{"path without terminator", [] { Spoil([](std::string& b) {
        // Everything from the path's offset to the end of the file becomes 'x', so no terminator
        // is left and reading the path as a string would run out of the block.
        for (size_t i = U32(b, 4); i < b.size(); ++i)
            b[i] = 'x';
    }); }},
    StaleCase{"text past the block", [] { Spoil([](std::string& b) { SetU32(b, 8, (DWORD)b.size()); }); }},
    StaleCase{"text in the header", [] { Spoil([](std::string& b) { SetU32(b, 8, 16); }); }},
    StaleCase{"text not aligned", [] { Spoil([](std::string& b) { SetU32(b, 8, U32(b, 8) + 1); }); }},
    StaleCase{"first feature past the block", [] { Spoil([](std::string& b) { SetU32(b, 304, (DWORD)b.size() - 28); }); }},
    StaleCase{"feature chain turning back", [] { Spoil([](std::string& b) {
        // Duplex comes after PageSize in the chain, so linking it to the first feature makes a
        // ring that a plain walk would never leave.
        SetU32(b, FeatureAt(b, "Duplex"), U32(b, 304));
    }); }},
    StaleCase{"option chain on itself", [] { Spoil([](std::string& b) {
        // The offset at 40 of a feature leads to its first option, and the first field of an
        // option is the link to the next.
        const DWORD option = U32(b, FeatureAt(b, "Duplex") + 40);
        SetU32(b, option, option);
    }); }},
    StaleCase{"option size", [] { Spoil([](std::string& b) { SetU32(b, FeatureAt(b, "PageSize") + 20, 24); }); }},
    StaleCase{"group index", [] { Spoil([](std::string& b) { SetU16(b, FeatureAt(b, "Duplex") + 24, 8); }); }},
    StaleCase{"name's hash", [] { Spoil([](std::string& b) { SetU32(b, FeatureAt(b, "Duplex") + 8, 1); }); }},
    StaleCase{"default past the options", [] { Spoil([](std::string& b) {
        // Duplex has the options 0 and 1, so 2 is the first index that names none.
        SetU32(b, FeatureAt(b, "Duplex") + 16, 2);
    }); }},
    StaleCase{"feature counts", [] { Spoil([](std::string& b) { SetU16(b, 300, U32(b, 300) + 1); }); }},
    StaleCase{"printer feature among document features", [] { Spoil([](std::string& b) {
        // PageSize is the first of the document features, which stand before the printer features
        // in the packed order.
        SetU32(b, FeatureAt(b, "PageSize") + 32, 1);
    }); }},
    StaleCase{"extension numbers past the block", [] { Spoil([](std::string& b) {
        // The first option is A4 and its link leads to Letter, the page size that kPpd gives
        // extension data; the offset at 16 of the option leads to that data.
        const DWORD letter = U32(b, U32(b, FeatureAt(b, "PageSize") + 40));
        SetU16(b, U32(b, letter + 16) + 4, 0xFFFF);
    }); }},
    StaleCase{"order table count", [] { Spoil([](std::string& b) { SetU16(b, U32(b, 336), 0xFFFF); }); }},
    StaleCase{"order table entry size", [] { Spoil([](std::string& b) { SetU16(b, U32(b, 336) + 2, 8); }); }},
    StaleCase{"order entry feature", [] { Spoil([](std::string& b) { SetU16(b, U32(b, 336) + 4, 300); }); }},
    StaleCase{"order entry option", [] { Spoil([](std::string& b) { SetU16(b, U32(b, 336) + 6, 2); }); }},
    StaleCase{"constraint second feature", [] { Spoil([](std::string& b) { SetU16(b, U32(b, 340) + 8, 0xFFFF); }); }},
    StaleCase{"font count", [] { Spoil([](std::string& b) { SetU32(b, U32(b, 344), 0x20000000); }); }},
    StaleCase{"font entries' place", [] { Spoil([](std::string& b) { SetU32(b, U32(b, 344) + 4, 12); }); }}));

TEST_F(BinaryPpd, MovedWithItsPpdIsStillUsed)
{
    // Leaves KQ.BPD on the disk; the loaded PPD itself is not needed.
    ASSERT_TRUE(Create(kPpdPath));
    std::filesystem::create_directories(Host("C:\\Moved"));
    // A rename keeps the inode and the last write, so neither time changes. The new name differs
    // from the recorded one in folder and in case, and neither may lead to a refusal.
    std::filesystem::rename(Host(kPpdPath), Host("C:\\Moved\\kq.ppd"));
    std::filesystem::rename(Host(kBpdPath), Host("C:\\Moved\\kq.BPD"));
    const ino_t moved = Inode(Host("C:\\Moved\\kq.BPD"));
    TPpd loaded = Create("C:\\Moved\\kq.ppd");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(moved, Inode(Host("C:\\Moved\\kq.BPD")));
    // The path inside the block is still the one it was parsed from: the load does not put the new
    // place into it.
    EXPECT_EQ(QvUtf8(Wide(kPpdPath).c_str()), QvUtf8(loaded->path));
}

// What packing makes of the parse.
TEST_F(BinaryPpd, PackingSortsAndMendsTheParse)
{
    // Set before the load, because the code page decides the font set's default that is checked
    // below.
    QvLocaleProfile profile;
    profile.ansiCodePage = 936;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
    TPpd ppd = Create(kPpdPath);
    ASSERT_TRUE(ppd);
    // The PPD states 4000 but the loaded value is 102400, which is 100 times 1024, so the figure
    // is not simply taken over.
    EXPECT_EQ(102400, ppd->freeVm);
    EXPECT_EQ(0, ppd->customPageSize);
    // The two features of the InstallableOptions group, Option1 and VMOption.
    ASSERT_EQ(2, ppd->printerFeatures);
    std::vector<std::string> names;
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next)
        names.push_back(std::string(group->list.name) + ":" + std::to_string(group->classIndex));
    // The number after the colon restarts at 0 with the printer features. Option1 and VMOption
    // stand before Duplex in the PPD, yet come last here, and PageRegion is not listed as a
    // feature at all.
    EXPECT_EQ((std::vector<std::string>{"PageSize:0", "InputSlot:1", "Resolution:2", "Duplex:3", "InstFontSimm:4",
                                        "Option1:0", "VMOption:1"}),
              names);
    // A slot is null when the PPD lacks that feature; a filled one must hold the group that
    // carries the slot's own index.
    for (WORD index = 0; index < PREDEFINED_GROUPS; ++index) {
        if (ppd->predefined[index]) {
            EXPECT_EQ(index, ppd->predefined[index]->groupIndex);
        }
    }
    EXPECT_STREQ("Lower", UIGROUP_GetDefaultOption(ppd->predefined[GROUP_INPUTSLOT])->list.name);
    // The PPD's default, SimpS, is not the name of any option. Code page 936 and the letter S give
    // index 3, which in None, J, K, S, T is the option S.
    const UIGROUP* fonts = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, "InstFontSimm");
    ASSERT_NE(nullptr, fonts);
    EXPECT_EQ(3u, fonts->defaultOption.index);

    // Every slot needs a page region when the PPD says so for all.
    for (const OPTIONHEAD* o = ppd->predefined[GROUP_INPUTSLOT]->options; o; o = (const OPTIONHEAD*)o->list.next)
        EXPECT_EQ(1u, ((const SLOTOPTION*)o)->requiresPageRegion) << o->list.name;
    // A page's imageable area lies within it and is not inverted.
    const MEDIAOPTION* a4 = (const MEDIAOPTION*)ppd->predefined[GROUP_PAGESIZE]->options;
    // Options keep the order of the PPD's text, so Letter is the link after A4.
    const MEDIAOPTION* letter = (const MEDIAOPTION*)a4->head.list.next;
    // Lengths are in 1/256 of a point: the right edge of 585 points is stored as 149760.
    EXPECT_EQ((std::vector<PSREAL>{10 * 256, 12 * 256, 585 * 256, 830 * 256}),
              (std::vector<PSREAL>{a4->imageableLeft, a4->imageableBottom, a4->imageableRight, a4->imageableTop}));
    // Letter is 612 by 792 points and its area reads 700 10 12 782, with the left edge beyond both
    // the right edge and the page. The result is left 0, bottom 0, right 12 and top 792, so bottom
    // and top also move to the page's edges although 10 and 782 lie within it.
    EXPECT_EQ((std::vector<PSREAL>{0, 0, 12 * 256, 792 * 256}),
              (std::vector<PSREAL>{letter->imageableLeft, letter->imageableBottom, letter->imageableRight,
                                   letter->imageableTop}));
    ASSERT_NE(nullptr, letter->extension);
    // In the extension's text <0A> is read as the hexadecimal number 10, next to the decimal 12.
    EXPECT_EQ((std::vector<DWORD>{10, 12}),
              std::vector<DWORD>(letter->extension->drvCfg, letter->extension->drvCfg + letter->extension->drvCfgCount));
    EXPECT_EQ(1u, letter->extension->trayFlags);
}

// Names found, an option not named, and names not found.
TEST_F(BinaryPpd, TablesIndexFeaturesAndOptionsOrDisableTheEntry)
{
    TPpd ppd = Create(kPpdPath);
    ASSERT_TRUE(ppd);
    // Both calls below set it, so the rows of the first table are gathered before the second call
    // overwrites the count.
    WORD count = 0;
    const ORDERDEPENTRY* dependencies = PpdOrderDeps(ppd.get(), &count);
    std::vector<std::string> rows;
    for (WORD i = 0; i < count; ++i)
        rows.push_back(std::to_string(dependencies[i].feature) + "/" + std::to_string(dependencies[i].option) + "@"
                       + std::to_string(dependencies[i].order / 256));
    // Features are counted in the packed order, so PageSize is 0 and Duplex is 3. An entry without
    // an option has 255. An option that is not found turns both fields into 65535, while an
    // unknown feature without an option keeps 255. Such entries stay in their place in the table,
    // and the order value, stored in 1/256, is kept.
    EXPECT_EQ((std::vector<std::string>{"0/255@10", "3/255@20", "65535/65535@30", "65535/255@40"}), rows);
    const CONSTRAINTENTRY* constraints = PpdConstraints(ppd.get(), &count);
    rows.clear();
    for (WORD i = 0; i < count; ++i)
        rows.push_back(std::to_string(constraints[i].feature1) + "," + std::to_string(constraints[i].option1) + ","
                       + std::to_string(constraints[i].feature2) + "," + std::to_string(constraints[i].option2));
    // Printer features count on after the document features, so Option1 is 5, and its False is
    // option 1. Whichever side has the unknown name, the first pair gets 65535: "*Missing True
    // *Duplex None" keeps 3,0 as its second pair, and "*Duplex Missing *Option1 True" keeps 5,0.
    EXPECT_EQ((std::vector<std::string>{"5,1,3,1", "3,1,5,1", "5,1,3,255", "65535,65535,3,0", "65535,65535,5,0"}),
              rows);
}

struct NameCase {
    const char* ppd;
    const char* bpd;  // null: no name fits
};

TEST(BinaryPpdName, ReplacesWhatFollowsTheLastDot)
{
    // The last dot of the whole path counts, also one in a folder's name when the file's name has
    // none. Without a dot the extension is appended, and it is written in capitals whatever the
    // case of the PPD's.
    const NameCase cases[] = {
        {"C:\\d\\KQ.PPD", "C:\\d\\KQ.BPD"},
        {"C:\\d\\kq.ppd.old", "C:\\d\\kq.ppd.BPD"},
        {"C:\\d\\KQ", "C:\\d\\KQ.BPD"},
        {"C:\\d.x\\KQ", "C:\\d.BPD"},
        {"KQ.", "KQ.BPD"},
    };
    for (const NameCase& c : cases) {
        WCHAR name[260];
        ASSERT_TRUE(GenerateBpdFilename(name, Wide(c.ppd).c_str())) << c.ppd;
        EXPECT_EQ(std::string(c.bpd), QvUtf8(name)) << c.ppd;
    }
    WCHAR name[260];
    // 255 characters, the four of ".BPD" and the terminator fill the 260 of the buffer exactly;
    // with 256 the name would need 261 and is turned down.
    EXPECT_TRUE(GenerateBpdFilename(name, std::u16string(255, u'a').append(u".ppd").c_str()));
    EXPECT_FALSE(GenerateBpdFilename(name, std::u16string(256, u'a').append(u".ppd").c_str()));
}

// The code page's index past the feature's options would name no option.
TEST_F(BinaryPpd, AFontSetDefaultPastItsOptionsIsTheFirst)
{
    // The same code page and letter as in the packing test, which give index 3 there.
    QvLocaleProfile profile;
    profile.ansiCodePage = 936;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
    // This font set has two options, so 3 is past its end. The PPD's own default S is option 1,
    // but the load neither falls back to it nor takes the last option: it gives 0.
    WriteHostFile(Host("C:\\Fonts\\Two.PPD"), "*PPD-Adobe: \"4.3\"\n*OpenUI *InstFontSimm: PickOne\n"
                                              "*DefaultInstFontSimm: S\n*InstFontSimm None: \"\"\n"
                                              "*InstFontSimm S: \"\"\n*CloseUI: *InstFontSimm\n");
    TPpd ppd = Create("C:\\Fonts\\Two.PPD");
    ASSERT_TRUE(ppd);
    EXPECT_EQ(0u, ppd->features->defaultOption.index);
}

TEST(BinaryPpdFonts, DefaultFollowsTheCodePageAndTheNamesLetter)
{
    // A code page counts only together with its own letter: 936 with S gives 3, but 936 with
    // "Japan" gives 0, as does a code page that has no letter here. The indexes 1 to 4 follow the
    // options J, K, S and T after None in kPpd.
    struct {
        UINT codePage;
        const char* name;
        WORD index;
    } const cases[] = {{936, "SimpS", 3}, {932, "Japan", 1}, {949, "Korea", 2}, {950, "Trad", 4},
                       {936, "Japan", 0}, {0, "SimpS", 0},   {1252, "Trad", 0}};
    for (const auto& c : cases) {
        // A new profile for each row, so that nothing but the code page differs from one to the
        // next.
        QvLocaleProfile profile;
        profile.ansiCodePage = c.codePage;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        EXPECT_EQ(c.index, FontOptDefaults(c.name)) << c.codePage << " " << c.name;
    }
    // A missing name is accepted and gives the first option, whatever code page the last row left
    // set.
    EXPECT_EQ(0, FontOptDefaults(nullptr));
}

} // namespace
