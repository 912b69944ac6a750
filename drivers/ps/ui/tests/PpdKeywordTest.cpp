// The keyword table and its procedures: what each kind of entry does to the
// parsed PPD, one case per rule a caller depends on.
#include "ParsedPpd.h"

#include "ui/HeapObj.h"
#include "ui/PpdKeyword.h"
#include "ui/PpdLexer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Reads in binary mode so that line ends and high bytes reach the parser unchanged. A file that
// cannot be opened gives an empty string.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The dispatcher's code for each entry of a text, in order.
std::string Codes(const std::string& text)
{
    HostTempDir dir;
    const std::string path = dir.Write("codes.ppd", text);
    HEAPOBJ* heap = HEAPOBJ_Create();
    // The PPDOBJ is allocated in the very heap it then points to, so deleting the heap at the end
    // releases it and it needs no delete of its own.
    PPDOBJ* ppd = (PPDOBJ*)HEAPOBJ_Alloc(heap, sizeof(PPDOBJ));
    ppd->heap = heap;
    // Defaults go in before the first entry is interpreted; later they would overwrite what the
    // entries had set.
    PPDOBJ_SetDefaults(ppd);
    PARSEROBJ* parser = PARSEROBJ_Create();
    InitKeywordTable(parser);
    // The file object is handed the address of ppd->checksum, which is why it is deleted before
    // the heap that holds ppd.
    FILEOBJ* file = FILEOBJ_Create(QvUtf16(path).c_str(), &ppd->checksum);
    std::string codes;
    // Only the parser's result ends the loop. A refusal by the interpreter is recorded as its code
    // and reading goes on, so "-3,0,-3" means the entry after a refused one was still handled. If
    // the file did not open, the result is an empty string.
    while (file && PARSEROBJ_ParseEntry(parser, file) == PPD_OK)
        codes += (codes.empty() ? "" : ",") + std::to_string(PPDOBJ_InterpretEntry(ppd, parser));
    FILEOBJ_Delete(file);
    PARSEROBJ_Delete(parser);
    HEAPOBJ_Delete(heap);
    return codes;
}

// One rule per case: ppd is the text to parse, and probe turns the fields in question into a
// string, so that fields of different types can be compared with one expected text.
struct KeywordCase
{
    const char* name;
    std::string ppd;
    std::function<std::string(const ParsedPpd&)> probe;
    std::string expected;
};

class PpdKeywords : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(PpdKeywords, SetWhatTheirRowSays)
{
    const auto& c = GetParam();
    ParsedPpd ppd(c.ppd);
    // The probes dereference the parsed object without checking it, so a failed parse has to end
    // the test here.
    ASSERT_NE(nullptr, ppd.Get());
    EXPECT_EQ(c.expected, c.probe(ppd));
}

const char* kToner = "*OpenUI *Toner/Toner Saving: PickOne\n"
                     "*DefaultToner: Normal\n"
                     "*Toner Normal/Normal: \"<1B>N\"\n"
                     "*Toner Save/Save: \"S\"\n"
                     "*CloseUI: *Toner\n";

// An entry counts as seen only if it succeeded: LanguageLevel "x" fails, so the following "3" is
// stored and "2" is then ignored as a repeat. ColorDevice: Maybe, in contrast, stores 0 and
// counts, so the later True has no effect. LanguageVersion sets the encoding only when no
// LanguageEncoding came before it: Japanese alone gives 2, after ISOLatin1 the field stays 1.
// Protocols is an exception to first-wins, as its entries add bits to one field.
INSTANTIATE_TEST_SUITE_P(Cases, PpdKeywords, ::testing::Values(
    KeywordCase{"RepeatIgnoredFirstWins", "*ColorDevice: True\n*ColorDevice: True\n*ColorDevice: False\n",
                [](const ParsedPpd& p) { return std::to_string(p->colorDevice); }, "1"},
    KeywordCase{"UnreadableWordStoresZero", "*ColorDevice: Maybe\n*ColorDevice: True\n",
                [](const ParsedPpd& p) { return std::to_string(p->colorDevice); }, "0"},
    KeywordCase{"FailedEntryLeavesKeywordUnseen", "*LanguageLevel: \"x\"\n*LanguageLevel: \"3\"\n*LanguageLevel: \"2\"\n",
                [](const ParsedPpd& p) { return std::to_string(p->languageLevel); }, "3"},
    KeywordCase{"NegativeNumbersReadZero", "*FreeVM: \"-12\"\n",
                [](const ParsedPpd& p) { return std::to_string(p->freeVm); }, "0"},
    KeywordCase{"LanguageVersionAfterEncoding", "*LanguageEncoding: ISOLatin1\n*LanguageVersion: Japanese\n",
                [](const ParsedPpd& p) { return std::to_string(p->languageEncoding); }, "1"},
    KeywordCase{"LanguageVersionAlone", "*LanguageVersion: Japanese\n",
                [](const ParsedPpd& p) { return std::to_string(p->languageEncoding); }, "2"},
    KeywordCase{"UnknownEncodingLeavesField", "*LanguageEncoding: Klingon\n",
                [](const ParsedPpd& p) { return std::to_string(p->languageEncoding); }, "0"},
    KeywordCase{"ProtocolsOredOverEntries", "*Protocols: PJL XYZ\n*Protocols: TBCP\n",
                [](const ParsedPpd& p) { return std::to_string(p->protocols); }, "5"},
    KeywordCase{"ExtensionsCmykMakesColour", "*Extensions: DPS CMYK\n",
                [](const ParsedPpd& p) { return std::to_string(p->extensions) + " " + std::to_string(p->colorDevice); },
                "3 1"},
    KeywordCase{"FlagsOnlyForTrue", "*KWStatusWinSupport: False\n*KWCartridgeUtility: True\n",
                [](const ParsedPpd& p) { return std::to_string(p->flags); }, "2"},
    KeywordCase{"HexTextAndVerbatimText", "*NickName: \"A<42>C\"\n*ExitServer: \"<41>\"\n",
                [](const ParsedPpd& p) { return Text(p->nickName) + " " + Text(p->exitServer); }, "ABC <41>"},
    KeywordCase{"BadHexDropsEntryOnly", "*NickName: \"<4>\"\n*NickName: \"Second\"\n",
                [](const ParsedPpd& p) { return Text(p->nickName); }, "Second"},
    KeywordCase{"TranslationWithBadHexDropsOption",
                "*OpenUI *MediaType: PickOne\n*MediaType Heavy/Heavy (< 200gsm): \"h\"\n"
                "*MediaType Light/Light <28>thin<29>: \"l\"\n*CloseUI: *MediaType\n",
                [](const ParsedPpd& p) {
                    // "< 200gsm)" opens a hex run that is not hex, so the Heavy option is lost as
                    // a whole and the lookup gives null. In Light, <28> and <29> decode to the two
                    // parentheses.
                    return std::to_string(p.Option("MediaType", "Heavy") != nullptr) + " " +
                           Text(p.Option("MediaType", "Light")->head.translation);
                },
                "0 Light (thin)"},
    KeywordCase{"QueryIgnored", "*?Resolution: \"query\"\n",
                [](const ParsedPpd& p) { return std::to_string(p.Feature("Resolution") != nullptr); }, "0"},
    KeywordCase{"OpenUiManualFeedIgnored",
                "*OpenUI *ManualFeed/Manual Feed: Boolean\n*ManualFeed True/Yes: \"t\"\n*ManualFeed False: \"f\"\n"
                "*CloseUI: *ManualFeed\n",
                [](const ParsedPpd& p) {
                    // The OpenUI line is skipped, so its translation "Manual Feed" is never
                    // stored, but both option lines still reach the feature through their own
                    // keyword.
                    UIGROUP* g = p.Feature("ManualFeed");
                    return Text(g->translation) + " " + std::to_string(UIGROUP_CountOptions(g)) + " " +
                           Text(p.Option("ManualFeed", "True")->invocation);
                },
                "(null) 2 t"},
    KeywordCase{"OpenUiPageRegionIsPageSize", "*OpenUI *PageRegion/Region: PickMany\n*CloseUI: *PageRegion\n",
                [](const ParsedPpd& p) {
                    // PageRegion shares the PageSize feature: the translation and type 2, for
                    // PickMany, land there, and no feature of the name PageRegion may appear.
                    UIGROUP* g = p.Feature("PageSize");
                    return Text(g->translation) + " " + std::to_string(g->uiType) + " " +
                           std::to_string(p.Feature("PageRegion") != nullptr);
                },
                "Region 2 0"},
    KeywordCase{"OpenFeatureTakesOptionsAndDefault", kToner,
                [](const ParsedPpd& p) {
                    // The invocation of an ordinary feature keeps its hex as written, so "<1B>N"
                    // stays five characters long, and flags stay 0. Compare the JCL feature in the
                    // next case.
                    UIGROUP* g = p.Feature("Toner");
                    return Text(g->translation) + "|" + Text(g->defaultOption.name) + "|" +
                           Text(p.Option("Toner", "Normal")->invocation) + "|" + std::to_string(g->flags);
                },
                "Toner Saving|Normal|<1B>N|0"},
    KeywordCase{"JclFeatureDecodesHex",
                "*JCLOpenUI *JCLToner/Toner: PickOne\n*JCLToner Normal: \"<1B>N\"\n*JCLCloseUI: *JCLToner\n",
                [](const ParsedPpd& p) {
                    // Opened by JCLOpenUI, the feature has flags 4 and its invocations are
                    // decoded: <1B> becomes one escape byte. In the expected literal the hex
                    // escape ends before N, which is not a hex digit.
                    return Text(p.Option("JCLToner", "Normal")->invocation) + "|" +
                           std::to_string(p.Feature("JCLToner")->flags);
                },
                "\x1BN|4"},
    // cupstestppd refuses both forms; the driver reads them.
    KeywordCase{"OpenUiClosesTheOpenFeature",
                "*OpenUI *UserId/User Id: PickOne\n*DefaultUserId: None\n*UserId None: \"n\"\n"
                "*OpenUI *Toner: PickOne\n*DefaultUserId: Other\n*UserId Late: \"l\"\n*Toner A: \"a\"\n"
                "*CloseUI: *Toner\n",
                [](const ParsedPpd& p) {
                    // Opening Toner ends UserId without a CloseUI. The later DefaultUserId: Other
                    // and the option Late therefore find no open feature and are ignored, which
                    // leaves the default None and one option, while Toner gets its own option A.
                    return Text(p.Feature("UserId")->defaultOption.name) + " " +
                           std::to_string(UIGROUP_CountOptions(p.Feature("UserId"))) + " " +
                           std::to_string(UIGROUP_CountOptions(p.Feature("Toner")));
                },
                "None 1 1"},
    KeywordCase{"JclFeatureClosedByCloseUi",
                "*OpenUI *JCLTandem/Tandem: Boolean\n*JCLTandem False: \"@PJL SET TANDEM=OFF\n\"\n*End\n"
                "*CloseUI: *JCLTandem\n*JCLTandem True: \"on\"\n",
                [](const ParsedPpd& p) {
                    // The JCL prefix alone does not make a JCL feature: opened by OpenUI, it has
                    // flags 0. The quoted value runs over the line end and keeps the line break,
                    // and True arrives after CloseUI, so one option remains.
                    return std::to_string(UIGROUP_CountOptions(p.Feature("JCLTandem"))) + " " +
                           std::to_string(p.Feature("JCLTandem")->flags) + " " +
                           Text(p.Option("JCLTandem", "False")->invocation);
                },
                "1 0 @PJL SET TANDEM=OFF\n"},
    KeywordCase{"MediaTypeHasItsOwnControl", "*OpenUI *MediaType: PickOne\n*CloseUI: *MediaType\n",
                [](const ParsedPpd& p) { return std::to_string(p.Feature("MediaType")->flags); }, "8"},
    KeywordCase{"OptionsAfterCloseGoNowhere",
                "*OpenUI *Toner: PickOne\n*Toner A: \"a\"\n*CloseUI: *Toner\n*Toner B: \"b\"\n",
                [](const ParsedPpd& p) { return std::to_string(UIGROUP_CountOptions(p.Feature("Toner"))); }, "1"},
    KeywordCase{"ConstraintWithoutFirstOption", "*UIConstraints: *Duplex *InputSlot Envelope\n",
                [](const ParsedPpd& p) {
                    // The asterisk tells a feature from an option. In "*Duplex *InputSlot
                    // Envelope" the second word starts with one, so option1 stays null and the
                    // word becomes feature2. The first feature is kept as the name of the list
                    // node.
                    const CONSTRAINTNODE* c = (const CONSTRAINTNODE*)p->constraints;
                    return Text(c->list.name) + "|" + Text(c->option1) + "|" + Text(c->feature2) + "|" +
                           Text(c->option2);
                },
                "Duplex|(null)|InputSlot|Envelope"},
    KeywordCase{"ConstraintWithBothOptions", "*NonUIConstraints: *Duplex DuplexTumble *PageSize A5\n",
                [](const ParsedPpd& p) {
                    // Four words fill the whole record, and a NonUIConstraints entry goes into the
                    // same list as UIConstraints.
                    const CONSTRAINTNODE* c = (const CONSTRAINTNODE*)p->constraints;
                    return Text(c->list.name) + "|" + Text(c->option1) + "|" + Text(c->feature2) + "|" +
                           Text(c->option2);
                },
                "Duplex|DuplexTumble|PageSize|A5"},
    KeywordCase{"OrderDependency", "*OrderDependency: 10.5 AnySetup *PageSize\n*OrderDependency: 20 Odd *Duplex None\n",
                [](const ParsedPpd& p) {
                    // The order number is stored in units of 1/256: 10.5 * 256 = 2688. The unknown
                    // section word "Odd" is not refused but gets 32, the same value as AnySetup.
                    // Without a trailing option word, option stays null.
                    const ORDERDEPNODE* a = (const ORDERDEPNODE*)p->orderDeps;
                    const ORDERDEPNODE* b = (const ORDERDEPNODE*)a->list.next;
                    return Text(a->list.name) + " " + std::to_string(a->order) + " " + std::to_string(a->section) +
                           " " + Text(a->option) + "|" + Text(b->list.name) + " " + std::to_string(b->section) + " " +
                           Text(b->option);
                },
                "PageSize 2688 32 (null)|Duplex 32 None"},
    KeywordCase{"CustomPageSizeOnlyTrue", "*CustomPageSize False: \"no\"\n*KWCustomPageSize True: \"yes\"\n",
                [](const ParsedPpd& p) {
                    // The False entry stores nothing, neither the flag nor its code "no", so the
                    // code comes from the True entry that follows under the other keyword.
                    return std::to_string(p->customPageSize) + " " + std::to_string(p->customPageKind) + " " +
                           Text(p->customPageCode);
                },
                "1 1 yes"},
    KeywordCase{"CustomPageParameters",
                "*ParamCustomPageSize Width: 1 points 1 1296\n*ParamCustomPageSize Height: 6 points 1 1296\n"
                "*ParamCustomPageSize Depth: 3 points 0 0\n*ParamCustomPageSize WidthOffset: 3 inches 0 0\n"
                "*ParamCustomPageSize Orientation: 5 int 0 3\n",
                [](const ParsedPpd& p) {
                    std::string out;
                    // The slots belong to fixed parameters, so a refused line leaves its slot
                    // zeroed and does not shift the others. Width has 1 * 256 = 256 and 1296 * 256
                    // = 331776 as limits, and Orientation has 3 * 256 = 768 in the last slot.
                    // Height fails on order 6, Depth is not a known parameter, and "inches" is not
                    // a known type.
                    for (const CUSTOMPARAM& r : p->customParams)
                        out += std::to_string(r.order) + ":" + std::to_string(r.type) + ":" + std::to_string(r.minimum) +
                               ":" + std::to_string(r.maximum) + " ";
                    return out;
                },
                "1:2:256:331776 0:0:0:0 0:0:0:0 0:0:0:0 5:0:0:768 "},
    KeywordCase{"PageSizeFromFourKeywords",
                "*PageSize Letter/US Letter: \"ps\"\n*PageRegion Letter: \"pr\"\n"
                "*ImageableArea Letter: \"18 36 594 756.5\"\n*PaperDimension Letter: \"612 792\"\n"
                "*ImageableArea Bad: \"1 2 3\"\n",
                [](const ParsedPpd& p) {
                    // Four keywords fill one record, whichever names the option first. Lengths are
                    // points times 256: width 612 * 256 = 156672, top 756.5 * 256 = 193664. The
                    // area with only three numbers is refused and leaves no option "Bad" behind,
                    // so the count is 1.
                    MEDIAOPTION* m = p.Option<MEDIAOPTION>("PageSize", "Letter");
                    return Text(m->head.translation) + " " + Text(m->pageSize) + " " + Text(m->pageRegion) + " " +
                           std::to_string(m->width) + "x" + std::to_string(m->height) + " " +
                           std::to_string(m->imageableLeft) + "," + std::to_string(m->imageableBottom) + "," +
                           std::to_string(m->imageableRight) + "," + std::to_string(m->imageableTop) + " " +
                           std::to_string(m->winPaper) + " " +
                           std::to_string(UIGROUP_CountOptions(p.Feature("PageSize")));
                },
                "US Letter ps pr 156672x202752 4608,9216,152064,193664 1 1"},
    KeywordCase{"PageSizeOptionOfPageRegion", "*PageSize A4: \"a4\"\n*PageRegion Legal/Legal: \"pr\"\n",
                [](const ParsedPpd& p) {
                    // A PageRegion line can create the option by itself, together with its
                    // translation, but pageSize stays null and winPaper stays 0; only the PageSize
                    // lines of these cases lead to a paper number.
                    MEDIAOPTION* m = p.Option<MEDIAOPTION>("PageSize", "Legal");
                    return Text(m->head.translation) + " " + Text(m->pageSize) + " " + Text(m->pageRegion) + " " +
                           std::to_string(m->winPaper);
                },
                "Legal (null) pr 0"},
    KeywordCase{"SlotsAndPageRegion",
                "*InputSlot Tray2: \"t2\"\n*InputSlot Odd: \"o\"\n*RequiresPageRegion Tray2: False\n"
                "*RequiresPageRegion Upper: True\n*RequiresPageRegion All: True\n",
                [](const ParsedPpd& p) {
                    // All sets the options without a line of their own: Odd becomes 1, while Tray2
                    // keeps its explicit False although All comes later. Upper has no InputSlot
                    // line and is created by RequiresPageRegion. Odd is no known bin name, so its
                    // winBin is 65533, which is 0xFFFD.
                    SLOTOPTION* t = p.Option<SLOTOPTION>("InputSlot", "Tray2");
                    SLOTOPTION* o = p.Option<SLOTOPTION>("InputSlot", "Odd");
                    SLOTOPTION* u = p.Option<SLOTOPTION>("InputSlot", "Upper");
                    return std::to_string(t->winBin) + ":" + std::to_string(t->requiresPageRegion) + " " +
                           std::to_string(o->winBin) + ":" + std::to_string(o->requiresPageRegion) + " " +
                           std::to_string(u->requiresPageRegion) + " " + std::to_string(p.Feature("InputSlot")->flags);
                },
                "2:0 65533:1 1 9"},
    KeywordCase{"Resolutions",
                "*DefaultJCLResolution: 600dpi\n*DefaultResolution: 300dpi\n*Resolution 600x600x2: \"r\"\n"
                "*JCLResolution 600x600x2: \"<41>\"\n*SetResolution 1200x1200x4: \"s\"\n*ResScreenFreq 300dpi: \"85.0\"\n",
                [](const ParsedPpd& p) {
                    // Resolution, JCLResolution, SetResolution and ResScreenFreq share one feature
                    // and create options as needed. DefaultJCLResolution comes first, so its
                    // 600dpi stays the default. The JCL text is decoded, <41> to "A", which with
                    // the plain "r" prints as "rA". The screen frequency is stored times 256: 85.0
                    // * 256 = 21760.
                    RESOPTION* a = p.Option<RESOPTION>("Resolution", "600x600x2");
                    RESOPTION* b = p.Option<RESOPTION>("Resolution", "1200x1200x4");
                    RESOPTION* c = p.Option<RESOPTION>("Resolution", "300dpi");
                    return Text(p.Feature("Resolution")->defaultOption.name) + " " + Text(a->invocation) +
                           Text(a->jclInvocation) + " " + std::to_string(a->qualityMark) +
                           std::to_string(a->qualityKind) + " " + Text(b->setInvocation) +
                           std::to_string(b->qualityMark) + std::to_string(b->qualityKind) + " " +
                           std::to_string(c->screenFreq) + " " + std::to_string(p->resolutionSeenLast);
                },
                "600dpi rA 12 s00 21760 2"},
    KeywordCase{"Memory",
                "*InstalledMemory 16MB/16 MB: \"m\"\n*VMOption 16MB: \"1000\"\n*DefaultInstalledMemory: 16MB\n",
                [](const ParsedPpd& p) {
                    // InstalledMemory and VMOption are two names for one feature, kept under
                    // VMOption: "m" comes from the first line and 1000 from the second, on the
                    // same option. The feature counts as a printer feature without standing in an
                    // InstallableOptions group.
                    UIGROUP* g = p.Feature("VMOption");
                    MEMOPTION* m = p.Option<MEMOPTION>("VMOption", "16MB");
                    return Text(m->invocation) + " " + std::to_string(m->vmOption) + " " + Text(g->defaultOption.name) +
                           " " + std::to_string(g->printerFeature);
                },
                "m 1000 16MB 1"},
    KeywordCase{"InstallableFeaturesArePrinterFeatures",
                "*OpenGroup: InstallableOptions/Options\n*OpenUI *Tray3/Tray 3: Boolean\n*CloseUI: *Tray3\n"
                "*CloseGroup: InstallableOptions\n*OpenUI *Toner: PickOne\n*CloseUI: *Toner\n",
                [](const ParsedPpd& p) {
                    // The four digits are Tray3's printerFeature 1, groupSection 1 and uiType 0
                    // for Boolean, then Toner's printerFeature 0, because the group was closed
                    // before Toner was opened.
                    return std::to_string(p.Feature("Tray3")->printerFeature) +
                           std::to_string(p.Feature("Tray3")->groupSection) +
                           std::to_string(p.Feature("Tray3")->uiType) +
                           std::to_string(p.Feature("Toner")->printerFeature);
                },
                "1100"},
    KeywordCase{"ManualDuplexNeedsBothProcedures",
                "*KWManualDuplex: \"DefInputTray:FaceUp\"\n*KWManualDuplexFront: \"f\"\n",
                [](const ParsedPpd& p) {
                    // With a Front procedure but no Back, manualDuplex stays 0. The tray setting
                    // is still taken: FaceUp for the input gives 1, and the output, which is not
                    // mentioned, stays 0.
                    return std::to_string(p->manualDuplex) + std::to_string(p->duplexInputFaceUp) +
                           std::to_string(p->duplexOutputFaceUp);
                },
                "010"},
    KeywordCase{"ManualDuplexAvailable",
                "*KWManualDuplexBack: \"b\"\n*KWManualDuplexFront: \"f\"\n*KWManualDuplexStraightPath: True\n",
                [](const ParsedPpd& p) {
                    // Back may come before Front; manual duplex turns on once both have been read.
                    return std::to_string(p->manualDuplex) + std::to_string(p->duplexStraightPath);
                },
                "11"},
    KeywordCase{"HardwareMargins", "*HWMargins: 18 36 18 36.5\n",
                [](const ParsedPpd& p) {
                    // The fourth margin, 36.5 points, is stored as 36.5 * 256 = 9344.
                    return std::to_string(p->hwMarginsGiven) + " " + std::to_string(p->hwMargins[3]);
                },
                "1 9344"},
    KeywordCase{"DefaultBeforeOpenUiMakesTheFeature", "*DefaultDuplex: None\n",
                [](const ParsedPpd& p) {
                    // Duplex has its own Default row in the keyword table, so the feature is
                    // created on the spot with uiType 1, although no OpenUI line gave a type.
                    return Text(p.Feature("Duplex")->defaultOption.name) + std::to_string(p.Feature("Duplex")->uiType);
                },
                "None1"},
    // Only the table's Default rows are read outside their feature's OpenUI.
    KeywordCase{"DefaultOfAnOtherFeatureOnlyWhileOpen",
                "*DefaultFoo: A\n*OpenUI *Foo: Boolean\n*DefaultFoo: B\n*Foo A: \"a\"\n*CloseUI: *Foo\n",
                [](const ParsedPpd& p) {
                    // The first DefaultFoo is ignored, so it also does not count as the first
                    // default: B, read while Foo is open, is the one stored.
                    return Text(p.Feature("Foo")->defaultOption.name) + std::to_string(p.Feature("Foo")->uiType);
                },
                "B0"},
    KeywordCase{"FirstDefaultWins", "*DefaultPageSize: A4\n*DefaultPageSize: Letter\n",
                [](const ParsedPpd& p) { return Text(p.Feature("PageSize")->defaultOption.name); }, "A4"},
    KeywordCase{"OptionNamedTwiceStaysOne",
                "*OpenUI *Toner: PickOne\n*Toner A: \"first\"\n*Toner A/Later: \"second\"\n*Toner A/Last: \"third\"\n"
                "*CloseUI: *Toner\n",
                [](const ParsedPpd& p) {
                    // Repeated lines fill gaps but replace nothing. The first line has no
                    // translation, so "Later" is taken and "Last" is not, while the invocation
                    // "first" stays.
                    UIOPTION* o = p.Option("Toner", "A");
                    return std::to_string(UIGROUP_CountOptions(p.Feature("Toner"))) + " " + Text(o->head.translation) +
                           " " + Text(o->invocation);
                },
                "1 Later first"}),
    [](const auto& info) { return std::string(info.param.name); });

// codes lists the interpreter's results in entry order, separated by commas: 0 for an entry that
// was accepted or passed over, -3 for one that was refused.
struct CodeCase { const char* name; std::string ppd; std::string codes; };

class PpdDispatch : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PpdDispatch, GivesTheseCodes)
{
    EXPECT_EQ(GetParam().codes, Codes(GetParam().ppd));
}

// A refusal concerns the form of an entry, not whether its names exist: an unknown keyword or
// query gives 0, and so does a constraint on features never defined. Refused are an option where
// the row takes none (NickName Foo) or a missing one where it needs one (PageSize), quoting that
// does not suit the row, an empty value, and too few or unreadable numbers. Opening
// InstallableOptions twice or closing it twice gives -3 for the second attempt, while another
// group name is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, PpdDispatch, ::testing::Values(
    CodeCase{"CloseUiOfNothing", "*CloseUI: *Nothing\n*CloseUI: *PageSize  \n*CloseUI: *\n", "-3,0,-3"},
    CodeCase{"InstallableOptionsTwice",
             "*OpenGroup: InstallableOptions\n*OpenGroup: InstallableOptions\n*CloseGroup: InstallableOptions\n"
             "*CloseGroup: InstallableOptions\n*OpenGroup: General\n",
             "0,-3,0,-3,0"},
    CodeCase{"OptionRuleOfTheRow", "*NickName Foo: \"x\"\n*PageSize: \"x\"\n*PageSize A4: \"x\"\n", "-3,-3,0"},
    CodeCase{"ValueCheckOfTheRow",
             "*ExitServer: unquoted\n*ColorDevice: \"True\"\n*ColorDevice:\n*End\n*Protocols: ^PJL\n", "-3,-3,-3,0,-3"},
    CodeCase{"IncludeAccepted", "*Include: \"/nonexistent/other.ppd\"\n", "0"},
    CodeCase{"UnknownKeywordIgnored", "*Whatever: x\n*?Query: \"x\"\n", "0,0"},
    CodeCase{"RequiresPageRegionAllWord", "*RequiresPageRegion All: Maybe\n", "-3"},
    CodeCase{"NumbersThatDoNotRead", "*FreeVM: \"lots\"\n*ImageableArea A4: \"1 2 x 4\"\n*HWMargins: 1 2\n",
             "-3,-3,-3"},
    CodeCase{"CustomParameterOrder", "*ParamCustomPageSize Width: 6 points 1 2\n*ParamCustomPageSize Width: 1 points 1\n",
             "-3,-3"},
    CodeCase{"StraightPathNeedsBoolean", "*KWManualDuplexStraightPath: Maybe\n", "-3"},
    CodeCase{"ExtensionOfMissingOption", "*KWEXTPageSize Letter: \"DrvCfg: 1\"\n", "-3"},
    // Kept as read: the names are looked up when the PPD is packed.
    CodeCase{"ConstraintOfMissingFeature", "*UIConstraints: *InputSlot EF1 *CustomPageSize\n"
             "*UIConstraints: *InputSlot PF5100C *Option20 None\n", "0,0"},
    CodeCase{"ConstraintMissingWords", "*UIConstraints: *Duplex\n*UIConstraints: *Duplex None\n*UIConstraints: * *A\n",
             "-3,-3,-3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdKeywordTable, HashIndexFindsEveryRow)
{
    // Pins the hash of one name: the index is only right for this hash function, so a change in it
    // has to show up here and not as keywords that are silently not found.
    EXPECT_EQ(14685u, HashKeyword("PageSize"));
    for (const char* keyword : {"Include", "PageSize", "KWAdvancedColor", "DefaultJCLResolution", "End", "JCLRes",
                                "KWManualDuplexStraightPath"}) {
        const KEYWORDENTRY* row = SearchKeyword(keyword);
        ASSERT_NE(nullptr, row) << keyword;
        // Compares the text as well, because different keywords can share a hash and a row found
        // by hash alone could be the wrong one.
        EXPECT_STREQ(keyword, row->keyword);
    }
    // KWEXT is matched as a prefix, so that one row serves KWEXTPageSize and its like. Other rows
    // need the whole name, as PageSizeX shows two lines below.
    EXPECT_STREQ("KWEXT", SearchKeyword("KWEXTPageSize")->keyword);
    EXPECT_EQ(nullptr, SearchKeyword("Unknown"));
    EXPECT_EQ(nullptr, SearchKeyword("PageSizeX"));
    EXPECT_EQ(9, GetWinPaperSizeIndex("A4"));
    // A qualifier after the name is not cut off, so this is not read as A4; 0 means no Windows
    // paper size was found.
    EXPECT_EQ(0, GetWinPaperSizeIndex("A4.Transverse"));
    // 259 lies above DMBIN_USER (256), in the range Windows leaves to drivers. A name without a
    // bin gives 0xFFFD, not 0.
    EXPECT_EQ(259, GetWinBinIndex("Tray5"));
    EXPECT_EQ(0xFFFD, GetWinBinIndex("Tray6"));
    // Gives how many numbers a text of the given length holds, counted by its blanks: two blanks
    // make 3. A trailing blank therefore adds one, and "1 2 3 " makes 4.
    EXPECT_EQ(3u, GetTotal("1 2 3", 5));
    EXPECT_EQ(4u, GetTotal("1 2 3 ", 6));
}

// Joins the numbers with single blanks and none at the end. With a count of 0 the array is not
// touched, so a null pointer is fine then.
std::string Numbers(const DWORD* numbers, WORD count)
{
    std::string text;
    for (WORD i = 0; i < count; ++i)
        text += (i ? " " : "") + std::to_string(numbers[i]);
    return text;
}

// The maker's extension lines of a PPD attach to the options they name.
TEST(PpdExtensions, AttachToTheirOptions)
{
    // The directory is a macro holding a string literal, which the compiler joins with the file
    // name.
    ParsedPpd ppd(ReadFileText(QV_PPD_DATA_DIR "/kwext.ppd"));
    ASSERT_NE(nullptr, ppd.Get());
    // The template argument must fit the feature, since the option records differ: MEDIAOPTION for
    // PageSize, RESOPTION for Resolution, SLOTOPTION for InputSlot. Without one, the plain
    // UIOPTION is returned. The extension pointer is read the same way from them all.
    const EXTOPTION* letter = ppd.Option<MEDIAOPTION>("PageSize", "Letter")->extension;
    ASSERT_NE(nullptr, letter);
    EXPECT_EQ("10 12", Numbers(letter->drvCfg, letter->drvCfgCount));
    EXPECT_EQ(1u, letter->trayFlags);
    // An extension belongs to the one option it names, so another option of the same feature keeps
    // a null pointer.
    EXPECT_EQ(nullptr, ppd.Option<MEDIAOPTION>("PageSize", "A4")->extension);

    const EXTOPTION* fine = ppd.Option<RESOPTION>("Resolution", "600dpi")->extension;
    ASSERT_NE(nullptr, fine);
    EXPECT_EQ("bidi text", Text(fine->bidi));
    EXPECT_EQ("1 2 0", Numbers(fine->resource, fine->resourceCount));   // a trailing blank counts as a 0

    const EXTOPTION* staple = ppd.Option("Stapler", "Corner")->extension;
    ASSERT_NE(nullptr, staple);
    EXPECT_EQ("1 2 9", Numbers(staple->bitmap, staple->bitmapCount));
    EXPECT_EQ("OutputBin", Text(staple->optFeat));
    // Given twice, the second wins; an unknown key makes its text the next
    // key, so the items after it are lost.
    EXPECT_EQ("7", Numbers(staple->drvCfg, staple->drvCfgCount));
    // Zero and null show that nothing was stored for these two items; the record itself exists
    // because other items were read.
    EXPECT_EQ(0u, staple->trayFlags);
    EXPECT_EQ(nullptr, staple->bidi);

    // Two backslashes carry a text over its line end; each line is cut to 250.
    const EXTOPTION* duplex = ppd.Option("Duplex", "DuplexNoTumble")->extension;
    ASSERT_NE(nullptr, duplex);
    EXPECT_EQ("first part second part", Text(duplex->bidi));
    // The limit holds for each line, not for the joined text: 250 characters of the first line
    // plus "tail" make 254.
    EXPECT_EQ(std::string(250, 'x') + "tail", Text(duplex->optFeat));

    // A key alone on its line takes the next line as its text.
    const EXTOPTION* slot = ppd.Option<SLOTOPTION>("InputSlot", "Tray1")->extension;
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ("next line", Text(slot->bidi));

    // The last known item stored nothing: the record is not attached.
    EXPECT_EQ(nullptr, ppd.Option("Stapler", "None")->extension);
}

// Two parses in one process keep nothing of each other.
TEST(PpdKeywordTable, ParsesShareNoSeenMarks)
{
    // Both objects are alive together. If the marks for keywords already seen outlived the first
    // parse, the second NickName would be skipped as a repeat, and the first text must also
    // survive the second parse unchanged.
    ParsedPpd first("*NickName: \"First\"\n");
    ParsedPpd second("*NickName: \"Second\"\n");
    EXPECT_EQ("First", Text(first->nickName));
    EXPECT_EQ("Second", Text(second->nickName));
}

}
