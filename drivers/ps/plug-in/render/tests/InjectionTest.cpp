// What the plug-in writes at each injection point, piece by piece, for the
// job types, colour settings, page counts and manual-duplex states.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlugInSupport.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/SystemVersion.h"

namespace {

// Calls the plug-in's Command for one injection point at a time and compares the exact bytes it
// writes. RecordingCore collects the pieces; At returns them separately and TextAt joined. The
// settings come from the public DEVMODE, the private part and the core's feature answers, while
// the record in the PDEV carries page number, pending duplex command and erase state from one
// point to the next. Tests over several pages therefore have to call the points in the order of a
// real page.
const std::string kEsc = "\x1b";

// The names depend on the machine, so the expected line is built from the same system calls. Each
// name is cut to 16 characters, and the cut happens before the closing quote is added.
std::string UserAndHost()
{
    char user[256] = {}, host[256] = {};
    DWORD userSize = sizeof(user), hostSize = sizeof(host);
    GetUserNameA(user, &userSize);
    GetComputerNameA(host, &hostSize);
    return "@PJL LJOBINFO USERID = \"" + std::string(user).substr(0, 16) + "\" HOSTID = \"" +
           std::string(host).substr(0, 16) + "\"\n";
}

// No terminator is written, so the field must be zeroed beforehand and longer than the text. A
// shorter text over a longer one would leave the old end behind.
void SetText(WCHAR* field, const char16_t* text)
{
    for (size_t i = 0; text[i]; ++i)
        field[i] = text[i];
}

class Injection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loaded.Ready());
        pdev = std::make_unique<PlugInPdev>(loaded.plugIn, &core);
        // Record() reads through pdevOEM, so no test may start without it.
        ASSERT_NE(nullptr, pdev->devobj.pdevOEM);
    }
    void TearDown() override { pdev.reset(); }

    // The pieces one injection point writes.
    std::vector<std::string> At(DWORD index)
    {
        // Clearing first means the result holds this point's pieces only, not those of earlier
        // calls.
        core.pieces.clear();
        // The start value 99 proves that Command sets the result itself. Zero says the point was
        // handled, even if it wrote nothing.
        DWORD result = 99;
        EXPECT_EQ(S_OK, loaded.plugIn->Command(&pdev->devobj, index, nullptr, 0, &result));
        EXPECT_EQ(0u, result) << index;
        return core.pieces;
    }
    // Joining hides where one piece ends and the next begins, so tests that care about the split
    // use At.
    std::string TextAt(DWORD index)
    {
        std::string all;
        for (const std::string& piece : At(index))
            all += piece;
        return all;
    }

    // All three settings are needed for the manual-duplex texts: the feature, a numeric
    // pages-per-sheet option and a duplex mode other than 1, which is simplex.
    void ManualDuplex(const char* perSheet)
    {
        core.features["HasManualDuplex"] = 1;
        core.pagesPerSheet = perSheet;
        pdev->dm.dmDuplex = 2;
    }

    RecordingCore core;
    LoadedPlugIn loaded;
    std::unique_ptr<PlugInPdev> pdev;
};

TEST_F(Injection, DefaultJobHeaderTrailerAndComments)
{
    // PJL strings end at a double quote, so the quotes inside the name must be gone in both lines
    // that carry it.
    SetText(pdev->Record().docName, u"Quarterly \"final\" report");
    EXPECT_EQ((std::vector<std::string>{
                  kEsc + "%-12345X@PJL JOB\n@PJL SET LMULTIPAGEPRINT=OFF\n", UserAndHost(),
                  "@PJL SET JOBNAME = \"Quarterly final report\"\n",
                  "@PJL SET LIMAGEBRIGHTNESS=0\n@PJL SET LIMAGECONTRAST=0\n@PJL SET LLINEDETAIL=OFF\n"
                  "@PJL SET LCOLORCORRECTION=AUTO\n"}),
              At(PSINJECT_BEGINSTREAM));
    EXPECT_EQ((std::vector<std::string>{"@PJL RDYMSG DISPLAY = \"Quarterly final report\"\n",
                                        "@PJL ENTER LANGUAGE = Postscript \n"}),
              At(PSINJECT_PSADOBE));
    EXPECT_EQ((std::vector<std::string>{"%%Hallvik PS System Driver Version:  3.0\n"}), At(PSINJECT_COMMENTS));
    // The display message set at the start is emptied before the job is closed, so the name does
    // not stay on the panel.
    EXPECT_EQ((std::vector<std::string>{kEsc + "%-12345X@PJL RDYMSG DISPLAY = \"\"\n",
                                        kEsc + "%-12345X@PJL EOJ\n" + kEsc + "%-12345X"}),
              At(PSINJECT_EOF));
    // The "[" puts a mark on the stack and "stopped cleartomark" clears down to it. If
    // setpagedevice fails, the job goes on and no operands are left behind.
    EXPECT_EQ((std::vector<std::string>{
                  "[{\r\n<< currentpagedevice /InputAttributes get 0 get /PageSize get /PageSize exch /Policies "
                  "<< /PageSize 2 >> >> setpagedevice\r\n} stopped cleartomark\r\n"}),
              At(PSINJECT_BEGINSETUP));
    // Handled but empty: At has checked for result 0, unlike the points left to the core, which
    // report ERROR_NOT_SUPPORTED.
    EXPECT_TRUE(At(PSINJECT_ENDPAGESETUP).empty());
}

TEST_F(Injection, ColourBlockFollowsTheFeatureAndTheSettings)
{
    // With these settings the block gains the saturation and colour model lines that the default
    // header lacks. dmColor 1 is monochrome and gives BLACK.
    core.features["HasManualColorCorrection"] = 1;
    pdev->dm.dmColor = 1;
    pdev->part.brightness = -6;
    pdev->part.contrast = 5;
    pdev->part.saturation = 3;
    pdev->part.fineLines = 1;
    pdev->part.autoCorrection = 0;
    pdev->part.accountOn = 1;
    SetText(pdev->part.accountNumber, u"AC\"12");
    const std::vector<std::string> pieces = At(PSINJECT_BEGINSTREAM);
    // Stops here on a wrong count, because the checks below index pieces 1 and 3.
    ASSERT_EQ(4u, pieces.size());
    // The account number belongs on the same line as user and host, so the expected text drops the
    // final line break, appends the number without its quote and ends the line again.
    EXPECT_EQ(UserAndHost().substr(0, UserAndHost().size() - 1) + " ACCOUNTNUMBER = \"AC12\"\n", pieces[1]);
    EXPECT_EQ("@PJL SET LIMAGEBRIGHTNESS=-6\n@PJL SET LIMAGECONTRAST=5\n@PJL SET LIMAGESATURATION=3\n"
              "@PJL SET LCOLORMODEL=BLACK\n@PJL SET LLINEDETAIL=ON\n@PJL SET LCOLORCORRECTION=OFF\n",
              pieces[3]);
}

// The index-2 lines of each job type and colour setting, in their order.
struct TJobLines {
    const char* name = "";
    DWORD jobType = 0;
    // 0 writes no line, 1 writes OFF, 2 AUTO, 3 and 4 both MANUAL. Only 4 adds the per-object
    // lines.
    DWORD correction = 0;
    // Left empty, the part keeps its defaults. In the case with 5, 0, 4, 4, 5, 1, RGB images 5
    // gives DISPLAYREALBLACK and CMYK graphics 1 gives USCMYK, while RGB text 0 and CMYK text 5
    // write no line. Graphics lines come out before image lines.
    std::vector<DWORD> perObject = {};  // rgb images, text, graphics, cmyk images, text, graphics
    bool balance = false;
    // 0 writes no line, 1 writes OFF and 2 writes ON.
    DWORD tintkeep = 0;
    // Adds the line on duplicate held jobs after all the others, but only for job types that hold
    // a job: Repeat and Confidential get it here, an EPS file job does not.
    bool keepFeature = false;
    std::string expected = "";
};

// These two lines close the text in each case, so the job's own lines must all come before the
// language switch.
const std::string kEnd = "@PJL RDYMSG DISPLAY = \"Doc\"\n@PJL ENTER LANGUAGE = Postscript \n";

// Each parameter runs as its own test with a fresh PDEV, so settings of one case cannot leak into
// the next.
class InjectionJobLines : public Injection, public ::testing::WithParamInterface<TJobLines> {};

TEST_P(InjectionJobLines, WritesTheJobTypesAndColourLines)
{
    const TJobLines& c = GetParam();
    // Names, PIN, fax number and copies are filled in for all job types. A case then also shows
    // what must stay out: a plain printer job writes neither the PIN nor the fax number, and the 3
    // copies appear only in the Verify job's QTY.
    SetText(pdev->Record().docName, u"Doc");
    SetText(pdev->part.holdUserName, u"ANNE");
    SetText(pdev->part.pin, u"1234");
    SetText(pdev->part.fax.faxNumber, u"+48 22 555");
    SetText(pdev->part.fax.stationId, u"Office");
    pdev->dm.dmCopies = 3;
    pdev->part.jobType = c.jobType;
    pdev->part.colour.correction = c.correction;
    if (!c.perObject.empty()) {
        pdev->part.colour.rgbImages = c.perObject[0];
        pdev->part.colour.rgbText = c.perObject[1];
        pdev->part.colour.rgbGraphics = c.perObject[2];
        pdev->part.colour.cmykImages = c.perObject[3];
        pdev->part.colour.cmykText = c.perObject[4];
        pdev->part.colour.cmykGraphics = c.perObject[5];
    }
    // Yellow is 0 on purpose: once balance is on, a zero still gets its line.
    if (c.balance) {
        pdev->part.colour.balance = 1;
        pdev->part.colour.cyan = -5;
        pdev->part.colour.magenta = 1;
        pdev->part.colour.yellow = 0;
        pdev->part.colour.black = 5;
    }
    pdev->part.colour.tintkeep = c.tintkeep;
    if (c.keepFeature)
        core.features["HasKeepPreviousPHJobs"] = 1;
    EXPECT_EQ(c.expected + kEnd, TextAt(PSINJECT_PSADOBE));
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InjectionJobLines,
    ::testing::Values(
        TJobLines{.name = "Printer", .jobType = 0, .expected = ""},
        TJobLines{.name = "Fax", .jobType = 3,
                  .expected = "@PJL LFAX PHONENUMBER = \"+48 22 555\" STATIONID = \"Office\"\n"
                              "@PJL SET LFAXRESOLUTION = FINE\n"},
        TJobLines{.name = "Confidential", .jobType = 4,
                  .expected = "@PJL SET USERNAME = \"ANNE\"\n@PJL SET HOLD = ON\n@PJL SET HOLDTYPE = PRIVATE\n"
                              "@PJL SET HOLDKEY = \"1234\"\n"},
        TJobLines{.name = "Deferred", .jobType = 5,
                  .expected = "@PJL SET USERNAME = \"ANNE\"\n@PJL SET HOLD = STORE\n"},
        TJobLines{.name = "Repeat", .jobType = 6, .keepFeature = true,
                  .expected = "@PJL SET USERNAME = \"ANNE\"\n@PJL SET HOLD = ON\n@PJL SET HOLDTYPE = PUBLIC\n"
                              "@PJL SET LDUPLICATEHELDJOBS = DELETE\n"},
        TJobLines{.name = "Verify", .jobType = 7,
                  .expected = "@PJL SET USERNAME = \"ANNE\"\n@PJL SET HOLD = PROOF\n@PJL SET QTY = 3\n"},
        TJobLines{.name = "EpsFileKeepsNoHeldJobLine", .jobType = 2, .keepFeature = true, .expected = ""},
        TJobLines{.name = "ManualWithoutPerObjectLines", .correction = 3, .perObject = {1, 2, 3, 1, 2, 3},
                  .expected = "@PJL SET LCOLORCORRECTION = MANUAL\n"},
        TJobLines{.name = "PerObjectLinesWithNames", .correction = 4, .perObject = {5, 0, 4, 4, 5, 1},
                  .expected = "@PJL SET LCOLORCORRECTION = MANUAL\n@PJL SET LMANUALCOLORRGBGRAPHICS = OFF\n"
                              "@PJL SET LMANUALCOLORRGBIMAGE = DISPLAYREALBLACK\n"
                              "@PJL SET LMANUALCOLORCMYKGRAPHICS = USCMYK\n@PJL SET LMANUALCOLORCMYKIMAGE = OFF\n"},
        TJobLines{.name = "OffAndAuto", .correction = 1, .expected = "@PJL SET LCOLORCORRECTION = OFF\n"},
        TJobLines{.name = "BalanceAndTintkeep", .jobType = 4, .correction = 2, .balance = true, .tintkeep = 2,
                  .keepFeature = true,
                  .expected = "@PJL SET USERNAME = \"ANNE\"\n@PJL SET HOLD = ON\n@PJL SET HOLDTYPE = PRIVATE\n"
                              "@PJL SET HOLDKEY = \"1234\"\n@PJL SET LCOLORCORRECTION = AUTO\n"
                              "@PJL SET LCOLORBALANCECYAN = -5\n@PJL SET LCOLORBALANCEMAGENTA = 1\n"
                              "@PJL SET LCOLORBALANCEYELLOW = 0\n@PJL SET LCOLORBALANCEBLACK = 5\n"
                              "@PJL SET LTINTKEEP = ON\n@PJL SET LDUPLICATEHELDJOBS = DELETE\n"},
        TJobLines{.name = "TintkeepOff", .tintkeep = 1, .expected = "@PJL SET LTINTKEEP = OFF\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Injection, HeldJobNamesLoseQuotesAndControlsAndAreCut)
{
    pdev->part.jobType = JobDeferred;
    // The literal is split after \x01 because E is a hex digit and would otherwise be read as part
    // of the escape. The quote, the line break and the control character vanish, which leaves
    // ANNE.
    SetText(pdev->part.holdUserName, u"A\"N\nN\x01" u"E");
    EXPECT_EQ("@PJL SET USERNAME = \"ANNE\"\n@PJL SET HOLD = STORE\n" + std::string("@PJL RDYMSG DISPLAY = \"\"\n") +
                  "@PJL ENTER LANGUAGE = Postscript \n",
              TextAt(PSINJECT_PSADOBE));
}

// The job's texts reach the printer in the code page of the system's
// language: Polish in ISO 8859-2, Russian in ISO 8859-5, any other in 850.
TEST_F(Injection, NamesAreWrittenInTheSystemLanguagesCodePage)
{
    // Language 0 stands for the fallback: it gives code page 850 just as English does. The
    // expected bytes are split before the "d" for the reason that it is a hex digit too.
    const struct {
        LANGID language;
        const char16_t* name;
        std::string bytes;
    } cases[] = {{0x0415, u"Łódź", "\xA3\xF3" "d\xBC"},
                 {0x0419, u"Отчёт", "\xBE\xE2\xE7\xF1\xE2"},
                 {0x0409, u"Café", "Caf\x82"},
                 {0, u"Çà", "\x80\x85"}};
    for (const auto& c : cases) {
        QvLocaleProfile profile;
        profile.systemLanguage = c.language;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        // SetText writes no terminator. Without this, "Çà" written over "Café" would read "Çàfé".
        std::memset(pdev->Record().docName, 0, sizeof(pdev->Record().docName));
        SetText(pdev->Record().docName, c.name);
        EXPECT_EQ("@PJL RDYMSG DISPLAY = \"" + c.bytes + "\"\n", At(PSINJECT_PSADOBE).at(0)) << c.language;
    }
}

TEST_F(Injection, EpsFileJobsWriteNoPageSizePolicy)
{
    // The policy number is copied into the PostScript, 7 in place of the default 2. The EPS job
    // then writes no block at all although the policy is still set.
    pdev->part.pageSizePolicy = 7;
    EXPECT_NE(std::string::npos, TextAt(PSINJECT_BEGINSETUP).find("/PageSize 7 >>"));
    pdev->part.jobType = JobEpsFile;
    EXPECT_TRUE(At(PSINJECT_BEGINSETUP).empty());
}

TEST_F(Injection, LeavesPrologAndTrailerToTheCore)
{
    // The call succeeds, and ERROR_NOT_SUPPORTED in the result leaves the point to the core. The
    // result starts at 0 here so that the code must really have been stored.
    for (DWORD index : {DWORD(PSINJECT_BEGINPROLOG), DWORD(PSINJECT_TRAILER), DWORD(3), DWORD(200)}) {
        DWORD result = 0;
        EXPECT_EQ(S_OK, loaded.plugIn->Command(&pdev->devobj, index, nullptr, 0, &result));
        EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), result) << index;
    }
    EXPECT_TRUE(core.pieces.empty());
}

TEST_F(Injection, PageNumbersAndPendingDuplexCommandsWithOnePagePerSheet)
{
    // Pending values 1 and 2 are sent once and then cleared, while 3 is not sent and stays. The
    // number written is logicalPage plus one, and writing it does not advance the page, so all
    // four cases show page 1.
    const struct {
        WORD pending;
        std::string written;
        WORD left;
    } cases[] = {
        {1, "%%Page: 1 1\nstatusdict dup /setmanualduplexmode known {begin 1 setmanualduplexmode end}{pop}ifelse\n", 0},
        {2, "%%Page: 1 1\nstatusdict dup /setmanualduplexmode known {begin 2 setmanualduplexmode end}{pop}ifelse\n", 0},
        {3, "%%Page: 1 1\n", 3},
        {0, "%%Page: 1 1\n", 0},
    };
    for (const auto& c : cases) {
        pdev->Record().pendingDuplex = c.pending;
        EXPECT_EQ(c.written, TextAt(PSINJECT_PAGENUMBER)) << c.pending;
        EXPECT_EQ(c.left, pdev->Record().pendingDuplex);
    }
    pdev->Record().logicalPage = 1;
    EXPECT_EQ("%%Page: 2 2\n", TextAt(PSINJECT_PAGENUMBER));
}

TEST_F(Injection, RotationAtTheEndOfPageSetup)
{
    pdev->part.rotate180 = 1;
    // pathbbox leaves four numbers, lower left below upper right. translate takes the upper right
    // pair as the new origin, the page is turned by 180 degrees, and the two pops remove the lower
    // left pair.
    EXPECT_EQ("clippath pathbbox translate 180 rotate pop pop\r\n", TextAt(PSINJECT_ENDPAGESETUP));
}

// Manual duplex with two pages per sheet: the four pages' begin-of-page-setup
// texts, and the end of page setup that saves the driver's arguments.
TEST_F(Injection, ManualDuplexTwoUpPageSetups)
{
    ManualDuplex("2");
    // Empty procedures leave their operands on the stack. That is what lets the end of page setup
    // store them: two from startnup, which lie on top, then six from definenup.
    const std::string neutral = "/definenup {} def\n/startnup {} def\n/finalpage {} def\n";
    // The first value saved was the topmost, so pushing them back from the highest number down to
    // 1 restores the original order for each procedure.
    const std::string replay = "dn6 dn5 dn4 dn3 dn2 dn1 definenup\nsn2 sn1 startnup\n";
    const std::string saves = "/sn1 exch def\n/sn2 exch def\n/dn1 exch def\n/dn2 exch def\n"
                              "/dn3 exch def\n/dn4 exch def\n/dn5 exch def\n/dn6 exch def\n";
    const struct {
        std::string begin;
        std::string end;
    } pages[] = {{neutral, saves}, {replay, ""}, {neutral, saves}, {"finalpage\n" + replay, ""}};
    // Pages 1 and 3 neutralise the procedures and save the operands; pages 2 and 4 replay them.
    // Page 4 also runs finalpage first. The three points must be called in this order, since the
    // record follows the pages from call to call.
    for (size_t page = 0; page < 4; ++page) {
        EXPECT_EQ(pages[page].begin, TextAt(PSINJECT_BEGINPAGESETUP)) << page + 1;
        EXPECT_EQ(pages[page].end, TextAt(PSINJECT_ENDPAGESETUP)) << page + 1;
        const std::string shown = TextAt(PSINJECT_SHOWPAGE);
        if (page % 2 == 0) {
            // Only odd pages redefine the procedures at show page, so they do real work again when
            // the next page replays the saved operands. The text must start with this definition;
            // the rest is checked in part.
            EXPECT_EQ(0u, shown.find("\n/definenup {/LH/nupshowpage ld nupv astore !/pgx_nup 0 store/pgy_nup 0 "
                                     "store} def\n/startnup {/pgy_nup ~ store"));
            EXPECT_NE(std::string::npos, shown.find("N startpage} def\nuserdict /realshowpage known {finalpage} "
                                                    "if\r\n/finalpage {; realshowpage/LH/realshowpage ld} def\n"));
        } else {
            EXPECT_EQ("", shown);
        }
    }
}

TEST_F(Injection, ManualDuplexNeedsTheFeatureAndADuplexSetting)
{
    ManualDuplex("2");
    // One condition is broken at a time. Here it is simplex; below, duplex is back on and the
    // feature is gone; last, the feature is back and "Booklet" is not a page count.
    pdev->dm.dmDuplex = 1;
    EXPECT_EQ("", TextAt(PSINJECT_BEGINPAGESETUP));
    pdev->dm.dmDuplex = 3;
    core.features.clear();
    EXPECT_EQ("", TextAt(PSINJECT_BEGINPAGESETUP));
    core.features["HasManualDuplex"] = 1;
    core.pagesPerSheet = "Booklet";
    EXPECT_EQ("", TextAt(PSINJECT_BEGINPAGESETUP));
}

// Erase mode: the second page of a sheet marks it, the next sheet's first
// page arms it and that page's trailer erases; the 65572 value goes at every
// show page.
TEST_F(Injection, PageEraseAndPendingCommandsAtTheTrailer)
{
    ManualDuplex("2");
    pdev->Record().eraseMode = 1;
    pdev->Record().escapeValue = 5;
    std::vector<std::string> trailers;
    for (int page = 1; page <= 3; ++page) {
        At(PSINJECT_BEGINPAGESETUP);
        At(PSINJECT_ENDPAGESETUP);
        At(PSINJECT_SHOWPAGE);
        // Show page has used up the value and reset it to 0. It is set to 5 again for the next
        // page, and the trailers below stay free of it.
        EXPECT_EQ(0u, pdev->Record().escapeValue);
        pdev->Record().escapeValue = 5;
        trailers.push_back(TextAt(PSINJECT_PAGETRAILER));
    }
    // Page 2 ends the first sheet and only marks the erase. Page 3 opens the next sheet, so its
    // trailer is the first to write erasepage, after which the flag is cleared.
    EXPECT_EQ((std::vector<std::string>{"", "", "erasepage\n"}), trailers);
    EXPECT_EQ(0u, pdev->Record().eraseAtTrailer);
    // With two pages per sheet the duplex command is written at the page trailer and then cleared,
    // so it goes out once.
    pdev->Record().pendingDuplex = 2;
    EXPECT_EQ("statusdict dup /setmanualduplexmode known {begin 2 setmanualduplexmode end}{pop}ifelse\n",
              TextAt(PSINJECT_PAGETRAILER));
    EXPECT_EQ(0, pdev->Record().pendingDuplex);
}

TEST_F(Injection, FaxCoverPageNeutralisesTheNupProcedures)
{
    pdev->part.jobType = JobFax;
    pdev->part.fax.coverPage = 1;
    // This is the value that the fax cover escape stores; the test sets it along with the fax job
    // type and the cover page option.
    pdev->Record().faxCover = 1;
    // The pops match the operand counts, six for definenup and two for startnup, so the stack
    // stays balanced. A finalpage already due runs before it is replaced by an empty one.
    EXPECT_EQ("/definenup {pop pop pop pop pop pop} def\n/startnup {pop pop} def\n"
              "userdict /realshowpage known {finalpage} if\r\n/finalpage {} def\n",
              TextAt(PSINJECT_BEGINPAGESETUP));
    EXPECT_EQ(1u, pdev->Record().logicalPage);
}

TEST_F(Injection, FailsWithoutTheCoreOrThePdevsData)
{
    // A second plug-in object that has not been given a core, so Command has nowhere to write.
    IPrintOemPS2* bare = loaded.NewObject();
    ASSERT_NE(nullptr, bare);
    DWORD result = 0;
    {
        // The inner block ends this PDEV before the object it uses is released. The count of 0
        // after that shows that no reference was left over.
        PlugInPdev withoutCore(bare);
        // On failure the result carries the thread's last error, so a known code is set just
        // before the call.
        SetLastError(ERROR_INVALID_HANDLE);
        EXPECT_EQ(E_FAIL, bare->Command(&withoutCore.devobj, PSINJECT_COMMENTS, nullptr, 0, &result));
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), result);
    }
    EXPECT_EQ(0u, bare->Release());
    // The pointer is removed in a copy, so the fixture's own DEVOBJ stays whole for TearDown. A
    // null DEVOBJ must fail in the same way.
    DEVOBJ noRecord = pdev->devobj;
    noRecord.pdevOEM = nullptr;
    EXPECT_EQ(E_FAIL, loaded.plugIn->Command(&noRecord, PSINJECT_COMMENTS, nullptr, 0, &result));
    EXPECT_EQ(E_FAIL, loaded.plugIn->Command(nullptr, PSINJECT_COMMENTS, nullptr, 0, &result));
    EXPECT_TRUE(core.pieces.empty());
}

}
