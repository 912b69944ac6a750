/*
 * Turns parsed PPD entries into fields, options and lists of a PPDOBJ. PPDOBJ_InterpretEntry takes
 * one entry at a time: a UI group left open by OpenUiProc claims its own keywords first, and the
 * rest go through a hash index to a table row, whose flags are checked before its handler runs.
 * Handlers write to the PPDOBJ and take strings and nodes from ppd->heap. The open group, the
 * group section and the parser's seen bits carry over between entries, so InitKeywordTable has to
 * clear the bits before a parse and the order of entries matters.
 */
#include "PpdKeyword.h"
#include "HeapObj.h"
#include "PpdFont.h"
#include "PpdLexer.h"
#include "PpdObj.h"

#include <array>
#include <cstring>
#include <strings.h>
#include <string>
#include <cstdlib>

namespace {

// Words are read into buffers of this size, as every caller's is.
const LONG kWordSize = 40;
// One line of an extension item's text, and one of its numbers.
const size_t kExtLine = 250;

// Each value is one bit, because BitsField ORs together the words of an entry: PJL TBCP gives 1 |
// 4 = 5.
const STRINGTABLE kProtocols[] = {{"PJL", 1}, {"BCP", 2}, {"TBCP", 4}, {"SIC", 8}, {nullptr, 0}};
const STRINGTABLE kEncodings[] = {{"ISOLatin1", 1}, {"JIS83-RKSJ", 2}, {"MacStandard", 3}, {"WindowsANSI", 4},
                                  {"None", 0}, {nullptr, 5}};
// LanguageVersionProc stores these in languageEncoding, so they use the numbers of kEncodings:
// English gives 1 as ISOLatin1 does, Japanese 2 as JIS83-RKSJ does.
const STRINGTABLE kLanguages[] = {{"English", 1}, {"Danish", 1}, {"Dutch", 1}, {"Finnish", 1}, {"French", 1},
                                  {"German", 1}, {"Italian", 1}, {"Norwegian", 1}, {"Portuguese", 1},
                                  {"Spanish", 1}, {"Swedish", 1}, {"Chinese", 0}, {"Japanese", 2},
                                  {"Polish", 0}, {"Russian", 0}, {nullptr, 5}};
const STRINGTABLE kRasterizers[] = {{"None", 0}, {"Accept68k", 1}, {"Type42", 2}, {"TrueImage", 3}, {nullptr, 4}};
const STRINGTABLE kOrientations[] = {{"Any", 0}, {"Plus90", 1}, {"Minus90", 2}, {nullptr, 3}};
const STRINGTABLE kCustomParams[] = {{"Width", 0}, {"Height", 1}, {"WidthOffset", 2}, {"HeightOffset", 3},
                                     {"Orientation", 4}, {nullptr, 5}};
const STRINGTABLE kParamTypes[] = {{"int", 0}, {"real", 1}, {"points", 2}, {nullptr, 3}};
const STRINGTABLE kUiTypes[] = {{"PickOne", 1}, {"PickMany", 2}, {"Boolean", 0}, {nullptr, 1}};
const STRINGTABLE kSections[] = {{"ExitServer", 1}, {"Prolog", 2}, {"DocumentSetup", 4}, {"PageSetup", 8},
                                 {"JCLSetup", 16}, {"AnySetup", 32}, {nullptr, 32}};
const STRINGTABLE kExtensions[] = {{"DPS", 1}, {"CMYK", 2}, {"Composite", 4}, {"FileSystem", 8}, {nullptr, 0}};
const STRINGTABLE kGroups[] = {{"InstallableOptions", 1}, {"ColorGroup", 2}, {"Finishing", 3}, {"Paper", 4},
                               {nullptr, 0}};
const STRINGTABLE kPapers[] = {{"Letter", 1}, {"LetterSmall", 2}, {"Tabloid", 3}, {"Ledger", 4}, {"Legal", 5},
                               {"Statement", 6}, {"Executive", 7}, {"A3", 8}, {"A4", 9}, {"A4Small", 10},
                               {"A5", 11}, {"B4", 12}, {"B5", 13}, {"Folio", 14}, {"Quarto", 15}, {"C9", 19},
                               {"Comm10", 20}, {"DL", 27}, {"C5", 28}, {"ISOB5", 34}, {"Monarch", 37},
                               {"Universal", 257}, {"Other", 258}, {"Banner1", 259}, {"Banner2", 260},
                               {"Banner3", 261}, {"Banner4", 262}, {nullptr, 0}};
const STRINGTABLE kBins[] = {{"Upper", 1}, {"Tray1", 1}, {"Lower", 2}, {"Tray2", 2}, {"Tray3", 3}, {"Manual", 4},
                             {"Feeder", 5}, {"ManualEnvelope", 6}, {"AutoSelect", 7}, {"MultiTray", 256},
                             {"Feeder2", 257}, {"Tray4", 258}, {"Tray5", 259}, {nullptr, 0xFFFD}};

LPCSTR Value(const PARSEROBJ* parser) { return parser->value.chars; }

// Fields set from one entry's value.
template <LONG PPDOBJ::*Field> LONG BooleanField(PPDOBJ* ppd, PARSEROBJ* parser)
{
    GetBooleanValue(&(ppd->*Field), Value(parser));
    return PPD_OK;
}

// Reads into a local first, so a malformed number returns PPD_SYNTAX with the field still holding
// its earlier value.
template <LONG PPDOBJ::*Field> LONG IntegerField(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LONG value = 0;
    if (GetIntegerValue(&value, Value(parser)))
        return PPD_SYNTAX;
    ppd->*Field = value;
    return PPD_OK;
}

template <LONG PPDOBJ::*Field> LONG RealField(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LONG value = 0;
    if (GetRealValue(&value, Value(parser)))
        return PPD_SYNTAX;
    ppd->*Field = value;
    return PPD_OK;
}

template <LPSTR PPDOBJ::*Field, LONG Mode> LONG TextField(PPDOBJ* ppd, PARSEROBJ* parser)
{
    return GetStringValue(&(ppd->*Field), &parser->value, ppd->heap, Mode);
}

// Sets the bit for True and does nothing for another word: False does not clear a bit already set.
template <DWORD Bit> LONG FlagField(PPDOBJ* ppd, PARSEROBJ* parser)
{
    if (EqualWordString("True", Value(parser)))
        ppd->flags |= Bit;
    return PPD_OK;
}

// The field changes on a match alone, so an unlisted word leaves the earlier value in place and is
// still PPD_OK.
template <WORD PPDOBJ::*Field, const STRINGTABLE* Table> LONG TableField(PPDOBJ* ppd, PARSEROBJ* parser)
{
    WORD value = 0;
    if (SearchStringTable(Table, Value(parser), &value))
        ppd->*Field = value;
    return PPD_OK;
}

// Every word of the value found in the table is OR'ed into the field.
template <WORD PPDOBJ::*Field, const STRINGTABLE* Table> LONG BitsField(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LPCSTR cursor = Value(parser);
    CHAR word[kWordSize];
    // The field is not cleared first: bits add up over the words of this entry and over repeated
    // entries.
    while (GetWordStr(&cursor, kWordSize, word)) {
        WORD value = 0;
        if (SearchStringTable(Table, word, &value))
            ppd->*Field |= value;
    }
    return PPD_OK;
}

// Reads count blank-separated reals; nothing is written unless all read.
LONG ReadReals(LPCSTR text, PSREAL* reals, int count)
{
    PSREAL read[4] = {};
    CHAR word[kWordSize];
    for (int i = 0; i < count; ++i) {
        if (!GetWordStr(&text, kWordSize, word) || GetRealValue(&read[i], word))
            return PPD_SYNTAX;
    }
    memcpy(reals, read, sizeof(PSREAL) * count);
    return PPD_OK;
}

LONG NullProc(PPDOBJ*, PARSEROBJ*) { return PPD_OK; }
// Included files are not read.
LONG IncludeProc(PPDOBJ*, PARSEROBJ*) { return PPD_OK; }

// Handlers with no logic of their own are instances of the templates above. The field or bit is a
// template argument, so each instance has the plain signature that kKeywords needs.
constexpr auto ColorDeviceProc = &BooleanField<&PPDOBJ::colorDevice>;
constexpr auto NonLatin1Proc = &BooleanField<&PPDOBJ::nonLatin1Support>;
constexpr auto NupDeviceProc = &BooleanField<&PPDOBJ::nupDevice>;
constexpr auto ReversePortraitProc = &BooleanField<&PPDOBJ::reversePortrait>;
constexpr auto StatusWinProc = &FlagField<PPD_STATUSWIN>;
constexpr auto PrtFamilyIDProc = &TextField<&PPDOBJ::prtFamilyId, STRING_HEX>;
constexpr auto ModelSizeIDProc = &TextField<&PPDOBJ::modelSizeId, STRING_HEX>;
constexpr auto CartridgeProc = &FlagField<PPD_CARTRIDGE>;
constexpr auto NoLogoProc = &BooleanField<&PPDOBJ::noLogo>;
constexpr auto ProtocolsProc = &BitsField<&PPDOBJ::protocols, kProtocols>;
constexpr auto NickNameProc = &TextField<&PPDOBJ::nickName, STRING_HEX>;
constexpr auto LanguageLevelProc = &IntegerField<&PPDOBJ::languageLevel>;
constexpr auto PpdFileVersionProc = &TextField<&PPDOBJ::fileVersion, STRING_HEX>;
constexpr auto LanguageEncodingProc = &TableField<&PPDOBJ::languageEncoding, kEncodings>;
constexpr auto TTRasterizerProc = &TableField<&PPDOBJ::ttRasterizer, kRasterizers>;
constexpr auto ExitServerProc = &TextField<&PPDOBJ::exitServer, STRING_VERBATIM>;
constexpr auto PasswordProc = &TextField<&PPDOBJ::password, STRING_VERBATIM>;
constexpr auto JobTimeoutProc = &IntegerField<&PPDOBJ::jobTimeout>;
constexpr auto WaitTimeoutProc = &IntegerField<&PPDOBJ::waitTimeout>;
constexpr auto PrintPsErrorProc = &BooleanField<&PPDOBJ::printPsError>;
constexpr auto JclBeginProc = &TextField<&PPDOBJ::jclBegin, STRING_HEX>;
constexpr auto JclToPsProc = &TextField<&PPDOBJ::jclToPs, STRING_HEX>;
constexpr auto JclEndProc = &TextField<&PPDOBJ::jclEnd, STRING_HEX>;
constexpr auto LsOrientationProc = &TableField<&PPDOBJ::landscapeOrientation, kOrientations>;
constexpr auto FreeVmProc = &IntegerField<&PPDOBJ::freeVm>;
constexpr auto ThroughputProc = &IntegerField<&PPDOBJ::throughput>;
constexpr auto BitmapDLLProc = &TextField<&PPDOBJ::bitmapDll, STRING_HEX>;
constexpr auto BitmapIDProc = &IntegerField<&PPDOBJ::bitmapId>;
constexpr auto Type42Proc = &IntegerField<&PPDOBJ::type42>;
constexpr auto WebModelIDProc = &TextField<&PPDOBJ::webModelId, STRING_HEX>;
constexpr auto AdvancedColorProc = &BooleanField<&PPDOBJ::advancedColor>;
constexpr auto MaxMediaWidthProc = &RealField<&PPDOBJ::maxMediaWidth>;
constexpr auto MaxMediaHeightProc = &RealField<&PPDOBJ::maxMediaHeight>;
constexpr auto ScreenAngleProc = &RealField<&PPDOBJ::screenAngle>;
constexpr auto ScreenFreqProc = &RealField<&PPDOBJ::screenFreq>;

// Derives the encoding from the language while it is still 0. A listed LanguageEncoding other than
// None wins in either order: coming first it makes this test fail, coming later it overwrites what
// was set here.
LONG LanguageVersionProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    if (ppd->languageEncoding == 0) {
        WORD value = 0;
        SearchStringTable(kLanguages, Value(parser), &value);
        ppd->languageEncoding = value;
    }
    return PPD_OK;
}

LONG HwMarginsProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    if (LONG result = ReadReals(Value(parser), ppd->hwMargins, 4))
        return result;
    ppd->hwMarginsGiven = 1;
    return PPD_OK;
}

// CMYK, bit 2 of kExtensions, implies a colour device. The test looks at the accumulated field, so
// it also holds when CMYK came in an earlier Extensions entry.
LONG ExtensionsProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    BitsField<&PPDOBJ::extensions, kExtensions>(ppd, parser);
    if (ppd->extensions & 2)
        ppd->colorDevice = 1;
    return PPD_OK;
}

// Both custom page keywords write the same code and kind, so the entry read last decides; kind is
// 1 for KWCustomPageSize. An option other than exactly True is ignored without error.
LONG SetCustomPageSize(PPDOBJ* ppd, PARSEROBJ* parser, LONG kind)
{
    if (strcmp(parser->option.chars, "True") != 0)
        return PPD_OK;
    ppd->customPageSize = 1;
    ppd->customPageKind = kind;
    return GetStringValue(&ppd->customPageCode, &parser->value, ppd->heap, STRING_VERBATIM);
}

LONG CustomPageSizeProc(PPDOBJ* ppd, PARSEROBJ* parser) { return SetCustomPageSize(ppd, parser, 0); }
LONG KWCustomPageSizeProc(PPDOBJ* ppd, PARSEROBJ* parser) { return SetCustomPageSize(ppd, parser, 1); }

// The option names the parameter and the value holds order, type, minimum and maximum. Width with
// the value 1 points 72 612 fills customParams[0] with order 1, type 2 and the limits 72 and 612.
// An unlisted parameter or type is ignored with PPD_OK, while too few words or a bad number is
// PPD_SYNTAX.
LONG ParamCustomPageProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    WORD param = 0;
    if (!SearchStringTable(kCustomParams, parser->option.chars, &param))
        return PPD_OK;
    CHAR words[4][kWordSize];
    LPCSTR cursor = Value(parser);
    for (auto& word : words) {
        if (!GetWordStr(&cursor, kWordSize, word))
            return PPD_SYNTAX;
    }
    WORD type = 0;
    if (!SearchStringTable(kParamTypes, words[1], &type))
        return PPD_OK;
    LONG order = 0;
    // Built aside and copied whole at the end, so a bad number leaves no half-filled parameter
    // behind.
    CUSTOMPARAM row = {};
    if (GetIntegerValue(&order, words[0]) || order < 1 || order > 5 || GetRealValue(&row.minimum, words[2]) ||
        GetRealValue(&row.maximum, words[3]))
        return PPD_SYNTAX;
    row.order = (DWORD)order;
    row.type = type;
    ppd->customParams[param] = row;
    return PPD_OK;
}

// PageRegionProc, ImageableAreaProc and PaperDimensionProc set other fields of a MEDIAOPTION in
// the same group. The cast holds because GROUP_PAGESIZE is the group passed to CreateUiOption. An
// option named A4 gets winPaper 9.
LONG PageSizeProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_PAGESIZE, &option))
        return result;
    MEDIAOPTION* media = (MEDIAOPTION*)option;
    media->winPaper = GetWinPaperSizeIndex(option->list.name);
    return GetStringValue(&media->pageSize, &parser->value, ppd->heap, STRING_VERBATIM);
}

LONG PageRegionProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_PAGESIZE, &option))
        return result;
    return GetStringValue(&((MEDIAOPTION*)option)->pageRegion, &parser->value, ppd->heap, STRING_VERBATIM);
}

LONG ImageableAreaProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    // The numbers are read before the option is created, so a malformed entry adds nothing to the
    // group. They come as left, bottom, right, top: 18 18 594 774 gives a right edge of 594 and a
    // top of 774.
    PSREAL area[4];
    if (LONG result = ReadReals(Value(parser), area, 4))
        return result;
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_PAGESIZE, &option))
        return result;
    MEDIAOPTION* media = (MEDIAOPTION*)option;
    media->imageableLeft = area[0];
    media->imageableBottom = area[1];
    media->imageableRight = area[2];
    media->imageableTop = area[3];
    return PPD_OK;
}

LONG PaperDimensionProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    PSREAL size[2];
    if (LONG result = ReadReals(Value(parser), size, 2))
        return result;
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_PAGESIZE, &option))
        return result;
    ((MEDIAOPTION*)option)->width = size[0];
    ((MEDIAOPTION*)option)->height = size[1];
    return PPD_OK;
}

LONG InputSlotProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_INPUTSLOT, &option))
        return result;
    SLOTOPTION* slot = (SLOTOPTION*)option;
    slot->winBin = GetWinBinIndex(option->list.name);
    return GetStringValue(&slot->invocation, &parser->value, ppd->heap, STRING_VERBATIM);
}

// Applies to one slot, or to the whole group when the option is All. The group keeps true and
// false as separate flag bits, so a stated False differs from having no All entry.
LONG RequiresPageRgnProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LONG value = 0;
    const LONG known = GetBooleanValue(&value, Value(parser));
    if (strcmp(parser->option.chars, "All") == 0) {
        if (known)
            return PPD_SYNTAX;
        UIGROUP* group = nullptr;
        if (LONG result = CreateUiGroup(ppd, GROUP_INPUTSLOT, "InputSlot", &group))
            return result;
        group->flags |= value ? UIGROUP_PAGERGN_ALL_TRUE : UIGROUP_PAGERGN_ALL_FALSE;
        return PPD_OK;
    }
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_INPUTSLOT, &option))
        return result;
    ((SLOTOPTION*)option)->requiresPageRegion = (DWORD)value;
    return PPD_OK;
}

LONG ResolutionOption(PPDOBJ* ppd, PARSEROBJ* parser, RESOPTION** resolution)
{
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_RESOLUTION, &option))
        return result;
    *resolution = (RESOPTION*)option;
    return PPD_OK;
}

// resolutionSeenLast records which of three keywords came last: 0 here, 1 for JCLResolution and 2
// for SetResolution. It is set before anything can fail, so an entry that returns an error counts
// too.
LONG ResolutionProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    ppd->resolutionSeenLast = 0;
    RESOPTION* option = nullptr;
    if (LONG result = ResolutionOption(ppd, parser, &option))
        return result;
    const size_t length = strlen(option->head.list.name);
    // The last character of the option name decides the quality fields: a name ending in 2 gives
    // mark 1 and kind 2, while 600dpi ends in i and gives 0 and 0. The length test keeps an empty
    // name from being read before its start.
    const CHAR last = length ? option->head.list.name[length - 1] : 0;
    if (last == '4' || last == '2') {
        option->qualityMark = 1;
        option->qualityKind = (WORD)(last - '0');
    } else {
        option->qualityMark = 0;
        option->qualityKind = 0;
    }
    return GetStringValue(&option->invocation, &parser->value, ppd->heap, STRING_VERBATIM);
}

LONG JclResolutionProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    ppd->resolutionSeenLast = 1;
    RESOPTION* option = nullptr;
    if (LONG result = ResolutionOption(ppd, parser, &option))
        return result;
    return GetStringValue(&option->jclInvocation, &parser->value, ppd->heap, STRING_HEX);
}

LONG SetResolutionProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    ppd->resolutionSeenLast = 2;
    RESOPTION* option = nullptr;
    if (LONG result = ResolutionOption(ppd, parser, &option))
        return result;
    return GetStringValue(&option->setInvocation, &parser->value, ppd->heap, STRING_VERBATIM);
}

// Reads the number before asking for the option, so a bad value creates no resolution.
template <PSREAL RESOPTION::*Field> LONG ResScreenProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LONG value = 0;
    if (GetRealValue(&value, Value(parser)))
        return PPD_SYNTAX;
    RESOPTION* option = nullptr;
    if (LONG result = ResolutionOption(ppd, parser, &option))
        return result;
    option->*Field = value;
    return PPD_OK;
}
constexpr auto ResScreenAngleProc = &ResScreenProc<&RESOPTION::screenAngle>;
constexpr auto ResScreenFreqProc = &ResScreenProc<&RESOPTION::screenFreq>;

// The caller passes the group by index, because the keyword's own name does not match it:
// DefaultJCLResolution sets the default of the resolution group, DefaultInstalledMemory that of
// GROUP_VMOPTION.
LONG SetGroupDefault(PPDOBJ* ppd, PARSEROBJ* parser, WORD index)
{
    UIGROUP* group = nullptr;
    if (LONG result = CreateUiGroup(ppd, index, "", &group))
        return result;
    return GetStringValue(&group->defaultOption.name, &parser->value, ppd->heap, STRING_VERBATIM);
}

LONG DefaultJclResProc(PPDOBJ* ppd, PARSEROBJ* parser) { return SetGroupDefault(ppd, parser, GROUP_RESOLUTION); }
LONG DefaultInstMemProc(PPDOBJ* ppd, PARSEROBJ* parser) { return SetGroupDefault(ppd, parser, GROUP_VMOPTION); }

LONG InstalledMemProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_VMOPTION, &option))
        return result;
    return GetStringValue(&((MEMOPTION*)option)->invocation, &parser->value, ppd->heap, STRING_VERBATIM);
}

LONG VmOptionProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LONG value = 0;
    if (GetIntegerValue(&value, Value(parser)))
        return PPD_SYNTAX;
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, parser, GROUP_VMOPTION, &option))
        return result;
    ((MEMOPTION*)option)->vmOption = value;
    return PPD_OK;
}

// Tracks the section that the following entries fall in. A name outside kGroups is accepted and
// changes nothing, so an unlisted group inside a listed one leaves the section as it was. Closing
// a listed group resets the section to 0.
LONG OpenCloseGroupProc(PPDOBJ* ppd, PARSEROBJ* parser, bool open)
{
    WORD section = 0;
    if (!SearchStringTable(kGroups, Value(parser), &section))
        return PPD_OK;
    if (section == 1) {
        // Rejects opening InstallableOptions twice and closing it when it is not open: with
        // inInstallable 0 and open false, both sides are false and so equal, which is a syntax
        // error.
        if ((ppd->inInstallable != 0) == open)
            return PPD_SYNTAX;
        ppd->inInstallable = open;
    }
    ppd->groupSection = open ? section : 0;
    return PPD_OK;
}

LONG OpenGroupProc(PPDOBJ* ppd, PARSEROBJ* parser) { return OpenCloseGroupProc(ppd, parser, true); }
LONG CloseGroupProc(PPDOBJ* ppd, PARSEROBJ* parser) { return OpenCloseGroupProc(ppd, parser, false); }

// Starts the UI feature named by the option. A name whose table row has a group number gets that
// group; a name the table lacks becomes a GROUP_OTHER group, and openGroup then directs its
// entries to the common handlers. openGroup is set last, after everything that can fail.
LONG OpenUiProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    // Cleared before any return, so an OpenUI ends an earlier group that was not closed, and a
    // failed one leaves no group open.
    ppd->openGroup = nullptr;
    const bool jcl = strncmp(parser->keyword.chars, "JCL", 3) == 0;
    LPCSTR name = StripKeywordChar(parser->option.chars);
    if (!name)
        return PPD_SYNTAX;
    WORD index = GROUP_OTHER;
    if (const KEYWORDENTRY* row = SearchKeyword(name)) {
        if (row->feature >= GROUP_OTHER)
            return PPD_OK;
        index = row->feature;
    }
    UIGROUP* group = nullptr;
    if (LONG result = CreateUiGroup(ppd, index, name, &group))
        return result;
    WORD type = 0;
    SearchStringTable(kUiTypes, Value(parser), &type);
    group->uiType = type;
    if (parser->xlation.length) {
        if (LONG result = GetStringValue(&group->translation, &parser->xlation, ppd->heap, STRING_HEX))
            return result;
    }
    // Groups below GROUP_OTHER need no openGroup, since their keywords were found in kKeywords and
    // have a handler there.
    if (index < GROUP_OTHER)
        return PPD_OK;
    if (jcl)
        group->flags |= UIGROUP_JCL;
    if (strcmp(name, "MediaType") == 0 || strcmp(name, "KWMediaType") == 0)
        group->flags |= UIGROUP_OWN_CONTROL;
    ppd->openGroup = group;
    return PPD_OK;
}

// Accepts the name of the open group, or a keyword in the table, for which OpenUiProc leaves
// openGroup null. Another name is PPD_SYNTAX and leaves openGroup as it was.
LONG CloseUiProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    // Has to run before the name is taken: a trailing blank would change the hash that
    // SearchKeyword computes and make a known name unknown.
    BUFOBJ_StripTrailingSpaces(&parser->value);
    LPCSTR name = StripKeywordChar(Value(parser));
    if (!name)
        return PPD_SYNTAX;
    if (ppd->openGroup && EqualWordString(ppd->openGroup->list.name, name)) {
        ppd->openGroup = nullptr;
        return PPD_OK;
    }
    return SearchKeyword(name) ? PPD_OK : PPD_SYNTAX;
}

// Words live in the handlers' stack buffers, so a node needs its own copy on the heap. Returns
// null when the allocation fails.
LPSTR CopyWord(HEAPOBJ* heap, LPCSTR word)
{
    const size_t length = strlen(word);
    LPSTR copy = (LPSTR)HEAPOBJ_Alloc(heap, (DWORD)length + 1);
    if (copy)
        memcpy(copy, word, length + 1);
    return copy;
}

// The value holds order, section, feature and possibly an option: 30.5 AnySetup *Resolution 600dpi
// stores order 30.5, section 32, feature Resolution and option 600dpi. Fewer than three words, or
// an order that is no number, is PPD_SYNTAX.
LONG OrderDepProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    CHAR words[4][kWordSize];
    LPCSTR cursor = Value(parser);
    int count = 0;
    while (count < 4 && GetWordStr(&cursor, kWordSize, words[count]))
        ++count;
    LONG order = 0;
    WORD section = 0;
    if (count < 3 || GetRealValue(&order, words[0]))
        return PPD_SYNTAX;
    SearchStringTable(kSections, words[1], &section);
    LPCSTR feature = StripKeywordChar(words[2]);
    if (!feature)
        return PPD_SYNTAX;
    ORDERDEPNODE* node = (ORDERDEPNODE*)HEAPOBJ_Alloc(ppd->heap, sizeof(ORDERDEPNODE));
    if (!node || !(node->list.name = CopyWord(ppd->heap, feature)))
        return PPD_NO_MEMORY;
    if (count == 4 && !(node->option = CopyWord(ppd->heap, words[3])))
        return PPD_NO_MEMORY;
    node->order = order;
    node->section = section;
    // Appended through the tail pointer, which keeps the order of the entries; the node is
    // complete by now, so a failure above leaves the list unchanged.
    LISTOBJ_Append(&ppd->orderDeps, &ppd->orderDepsTail, &node->list);
    return PPD_OK;
}

// Two features, each with an optional option, in two to four words. The star of the second word
// tells the forms apart: *Duplex *InputSlot Manual has no first option, so the second feature is
// InputSlot with option Manual, while *PageSize A4 *Duplex takes A4 as the first option and has no
// second. UIConstraints and NonUIConstraints share one list.
LONG UiConstraintsProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    CHAR words[4][kWordSize];
    LPCSTR cursor = Value(parser);
    int count = 0;
    while (count < 4 && GetWordStr(&cursor, kWordSize, words[count]))
        ++count;
    if (count < 2)
        return PPD_SYNTAX;
    LPCSTR feature1 = StripKeywordChar(words[0]);
    LPCSTR option1 = nullptr;
    int next = 1;
    if (words[1][0] != '*') {
        option1 = words[1];
        next = 2;
    }
    // Catches two words whose second is an option, such as *PageSize A4: next is 2, equal to
    // count, and the second feature is absent.
    if (next >= count || !feature1)
        return PPD_SYNTAX;
    LPCSTR feature2 = StripKeywordChar(words[next]);
    LPCSTR option2 = next + 1 < count ? words[next + 1] : nullptr;
    if (!feature2)
        return PPD_SYNTAX;
    CONSTRAINTNODE* node = (CONSTRAINTNODE*)HEAPOBJ_Alloc(ppd->heap, sizeof(CONSTRAINTNODE));
    if (!node || !(node->list.name = CopyWord(ppd->heap, feature1)) ||
        !(node->feature2 = CopyWord(ppd->heap, feature2)) ||
        (option1 && !(node->option1 = CopyWord(ppd->heap, option1))) ||
        (option2 && !(node->option2 = CopyWord(ppd->heap, option2))))
        return PPD_NO_MEMORY;
    LISTOBJ_Append(&ppd->constraints, &ppd->constraintsTail, &node->list);
    return PPD_OK;
}

// The text of one known item: up to its line's end, tabs dropped, each line
// cut to its buffer; two backslashes carry it on over the line end.
std::string ExtItemText(LPCSTR& cursor)
{
    std::string text;
    size_t onLine = 0;
    bool carry = false;
    while (*cursor) {
        const CHAR c = *cursor;
        if (c == '\r' || c == '\n') {
            if (!carry)
                break;
            carry = false;
            // CR LF counts as one line end. Nothing is added in its place, so a blank between the
            // joined parts must come from the text itself.
            cursor += (c == '\r' && cursor[1] == '\n') ? 2 : 1;
            onLine = 0;
            continue;
        }
        ++cursor;
        if (c == '\\' && *cursor == '\\') {
            ++cursor;
            carry = true;
            continue;
        }
        // The cursor has already moved on, so characters past 250 on a line are dropped rather
        // than left for the caller.
        if (c == '\t' || onLine >= kExtLine)
            continue;
        text += c;
        ++onLine;
    }
    return text;
}

// The feature name follows the five letters of KWEXT in the keyword: KWEXTInputSlot with option
// Tray1 looks for the group InputSlot and its option Tray1. Both must exist already, so the entry
// has to follow the one that creates the option; otherwise it is PPD_SYNTAX.
LONG ExtOptionsProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    UIGROUP* group = (UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, parser->keyword.chars + 5);
    OPTIONHEAD* option = group ? (OPTIONHEAD*)LISTOBJ_Find((LISTOBJ*)group->options, parser->option.chars) : nullptr;
    if (!option)
        return PPD_SYNTAX;
    EXTOPTION* extension = (EXTOPTION*)HEAPOBJ_Alloc(ppd->heap, sizeof(EXTOPTION));
    if (!extension)
        return PPD_NO_MEMORY;
    DWORD stored = EXT_NONE;
    LPCSTR cursor = Value(parser);
    for (;;) {
        while (*cursor && (CharClass((BYTE)*cursor) & (CC_BLANK | CC_LINEEND)))
            ++cursor;
        LPCSTR colon = strchr(cursor, ':');
        if (!colon)
            break;
        const std::string key(cursor, (size_t)(colon - cursor));
        cursor = colon;
        while (*cursor == ':' || (CharClass((BYTE)*cursor) & (CC_BLANK | CC_LINEEND)))
            ++cursor;
        const DWORD number = FindParseExtOptionKeyName(key.c_str());
        if (number == EXT_NONE)
            continue;
        const std::string text = ExtItemText(cursor);
        stored = ParseExtOptionsData(ppd->heap, extension, number, text.c_str());
    }
    if (stored != EXT_NONE)
        *UIOPTION_Extension(group, option) = extension;
    return PPD_OK;
}

// Manual duplex needs both the front and the back string. This runs after each manual duplex
// entry, so the order of the two does not matter.
void SetManualDuplexAvailable(PPDOBJ* ppd)
{
    if (ppd->duplexFront && ppd->duplexBack)
        ppd->manualDuplex = 1;
}

// Serves four rows of kKeywords and tells them apart by the full keyword. One it does not know
// returns PPD_NOT_HANDLED before the availability test.
LONG ManualDuplexProcedureProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LPCSTR keyword = parser->keyword.chars;
    LONG result = PPD_OK;
    if (strcmp(keyword, "KWManualDuplex") == 0) {
        // A plain substring search: DefInputTray:FaceUp must appear with no blank after the colon,
        // and its absence leaves the field alone.
        if (strstr(Value(parser), "DefInputTray:FaceUp"))
            ppd->duplexInputFaceUp = 1;
        if (strstr(Value(parser), "DefOutputTray:FaceUp"))
            ppd->duplexOutputFaceUp = 1;
    } else if (strcmp(keyword, "KWManualDuplexFront") == 0) {
        result = GetStringValue(&ppd->duplexFront, &parser->value, ppd->heap, STRING_HEX);
    } else if (strcmp(keyword, "KWManualDuplexBack") == 0) {
        result = GetStringValue(&ppd->duplexBack, &parser->value, ppd->heap, STRING_HEX);
    } else if (strcmp(keyword, "KWManualDuplexStraightPath") == 0) {
        result = GetBooleanValue(&ppd->duplexStraightPath, Value(parser));
    } else {
        return PPD_NOT_HANDLED;
    }
    SetManualDuplexAvailable(ppd);
    return result;
}

// The JCL pair is read as STRING_HEX and the other two as STRING_VERBATIM, in line with their S
// and Q flags in kKeywords.
LONG ColorModelProc(PPDOBJ* ppd, PARSEROBJ* parser)
{
    struct Row { LPCSTR keyword; LPSTR PPDOBJ::*field; LONG mode; };
    static const Row kRows[] = {
        {"JCLKWColorModelBW", &PPDOBJ::jclColorModelBw, STRING_HEX},
        {"JCLKWColorModelColor", &PPDOBJ::jclColorModelColor, STRING_HEX},
        {"KWColorModelBW", &PPDOBJ::colorModelBw, STRING_VERBATIM},
        {"KWColorModelColor", &PPDOBJ::colorModelColor, STRING_VERBATIM},
    };
    for (const Row& row : kRows) {
        if (strcmp(row.keyword, parser->keyword.chars) == 0)
            return GetStringValue(&(ppd->*row.field), &parser->value, ppd->heap, row.mode);
    }
    return PPD_NOT_HANDLED;
}

// Short forms for the flags column: Q, S and W state which kind of value an entry must have, O
// that it must have an option, R that it may repeat.
constexpr WORD Q = KW_QUOTED, S = KW_STRING, W = KW_WORD, O = KW_OPTION, R = KW_REPEAT;

// Columns are keyword, handler, feature group and flags. A row's position is its bit number in the
// parser's seen array and its value in the hash index. Adding or removing a row means changing
// KEYWORD_ROWS too: too few rows leave a null keyword that MakeIndex cannot hash at compile time,
// and too many do not fit the array.
constexpr KEYWORDENTRY kKeywords[KEYWORD_ROWS] = {
    {"Include", IncludeProc, 7, S | R},
    {"ColorDevice", ColorDeviceProc, 7, W},
    {"KWNonLatin1Support", NonLatin1Proc, 7, W},
    {"KWNupDevice", NupDeviceProc, 7, W},
    {"KWReversePortrait", ReversePortraitProc, 7, W},
    {"KWStatusWinSupport", StatusWinProc, 7, W},
    {"KWPrtFamilyID", PrtFamilyIDProc, 7, S},
    {"KWModelSizeID", ModelSizeIDProc, 7, S},
    {"KWCartridgeUtility", CartridgeProc, 7, W},
    {"KWNoLogo", NoLogoProc, 7, W},
    {"Protocols", ProtocolsProc, 7, W | R},
    {"NickName", NickNameProc, 7, S},
    {"LanguageLevel", LanguageLevelProc, 7, S},
    {"FileVersion", PpdFileVersionProc, 7, S},
    {"LanguageEncoding", LanguageEncodingProc, 7, W},
    {"LanguageVersion", LanguageVersionProc, 7, W},
    {"TTRasterizer", TTRasterizerProc, 7, W},
    {"ExitServer", ExitServerProc, 7, Q},
    {"Password", PasswordProc, 7, Q},
    {"SuggestedJobTimeout", JobTimeoutProc, 7, S},
    {"SuggestedWaitTimeout", WaitTimeoutProc, 7, S},
    {"PrintPSError", PrintPsErrorProc, 7, W},
    {"JCLBegin", JclBeginProc, 7, S},
    {"JCLToPSInterpreter", JclToPsProc, 7, S},
    {"JCLEnd", JclEndProc, 7, S},
    {"LandscapeOrientation", LsOrientationProc, 7, W},
    {"Font", FontProc, 7, W | O},
    {"CustomPageSize", CustomPageSizeProc, 7, Q | O},
    {"ParamCustomPageSize", ParamCustomPageProc, 7, W | O},
    {"MaxMediaWidth", MaxMediaWidthProc, 7, S},
    {"MaxMediaHeight", MaxMediaHeightProc, 7, S},
    {"HWMargins", HwMarginsProc, 7, W},
    {"PageSize", PageSizeProc, 0, Q | O},
    {"DefaultPageSize", CommonUiDefaultProc, 7, W},
    {"PageRegion", PageRegionProc, 0, Q | O},
    {"ImageableArea", ImageableAreaProc, 0, Q | O},
    {"PaperDimension", PaperDimensionProc, 0, Q | O},
    {"InputSlot", InputSlotProc, 1, Q | O},
    {"DefaultInputSlot", CommonUiDefaultProc, 7, W},
    {"RequiresPageRegion", RequiresPageRgnProc, 1, W | O},
    {"Collate", CommonUiOptionProc, 4, Q | O},
    {"DefaultCollate", CommonUiDefaultProc, 7, W},
    {"Duplex", CommonUiOptionProc, 3, Q | O},
    {"DefaultDuplex", CommonUiDefaultProc, 7, W},
    {"ManualFeed", CommonUiOptionProc, 7, Q | O},
    {"DefaultManualFeed", CommonUiDefaultProc, 7, W},
    {"Resolution", ResolutionProc, 5, Q | O},
    {"JCLResolution", JclResolutionProc, 5, S | O},
    {"DefaultResolution", CommonUiDefaultProc, 7, W},
    {"DefaultJCLResolution", DefaultJclResProc, 7, W},
    {"SetResolution", SetResolutionProc, 5, Q | O},
    {"ScreenAngle", ScreenAngleProc, 7, S},
    {"ScreenFreq", ScreenFreqProc, 7, S},
    {"ResScreenAngle", ResScreenAngleProc, 7, S | O},
    {"ResScreenFreq", ResScreenFreqProc, 7, S | O},
    {"FreeVM", FreeVmProc, 7, S},
    {"InstalledMemory", InstalledMemProc, 6, Q | O},
    {"DefaultInstalledMemory", DefaultInstMemProc, 6, W},
    {"VMOption", VmOptionProc, 6, S | O},
    {"OpenGroup", OpenGroupProc, 7, W | R},
    {"CloseGroup", CloseGroupProc, 7, W | R},
    {"OpenUI", OpenUiProc, 7, W | O},
    {"CloseUI", CloseUiProc, 7, W | R},
    {"JCLOpenUI", OpenUiProc, 7, W | O},
    {"JCLCloseUI", CloseUiProc, 7, W | R},
    {"OrderDependency", OrderDepProc, 7, W | R},
    {"UIConstraints", UiConstraintsProc, 7, W | R},
    {"NonUIConstraints", UiConstraintsProc, 7, W | R},
    {"Extensions", ExtensionsProc, 7, W | R},
    {"End", NullProc, 7, KW_ANY | R},
    {"JCLRes", NullProc, 7, S | O},
    {"KWEXT", ExtOptionsProc, 7, S | O},
    {"Throughput", ThroughputProc, 7, S},
    {"KWCustomPageSize", KWCustomPageSizeProc, 7, Q | O},
    {"KWFileBitmapDLL", BitmapDLLProc, 7, S},
    {"KWFileBitmapID", BitmapIDProc, 7, S},
    {"KWManualDuplex", ManualDuplexProcedureProc, 7, S},
    {"KWManualDuplexFront", ManualDuplexProcedureProc, 7, S},
    {"KWManualDuplexBack", ManualDuplexProcedureProc, 7, S},
    {"KWManualDuplexStraightPath", ManualDuplexProcedureProc, 7, W},
    {"JCLKWColorModelBW", ColorModelProc, 7, S},
    {"JCLKWColorModelColor", ColorModelProc, 7, S},
    {"KWColorModelBW", ColorModelProc, 7, Q},
    {"KWType42", Type42Proc, 7, S},
    {"KWColorModelColor", ColorModelProc, 7, Q},
    {"KWWebModelID", WebModelIDProc, 7, S},
    {"KWAdvancedColor", AdvancedColorProc, 7, W},
};

// Has to compute the same hash as HashKeyword, or lookups would start at the wrong slot. For End:
// 0x45, then 0x8A ^ 0x6E = 0xE4, then 0x1C8 ^ 0x64 = 0x1AC, which is 428.
constexpr DWORD ConstHash(const char* text)
{
    DWORD hash = 0;
    for (; *text; ++text)
        hash = (hash << 1) ^ (unsigned char)*text;
    return hash;
}

struct HASHSLOT
{
    DWORD hash;
    WORD entry;   // KEYWORD_ROWS marks an empty slot
};
// Must stay above the number of rows: 87 rows leave 42 slots empty, and an empty slot is what ends
// both the insertion probe and a failed search.
const WORD kSlots = 129;

// Built at compile time, so that no parse writes to it.
constexpr std::array<HASHSLOT, kSlots> MakeIndex()
{
    std::array<HASHSLOT, kSlots> slots{};
    // Entry 0 is a real row, so a zeroed slot would look taken; the slots are marked empty first.
    for (auto& slot : slots)
        slot = HASHSLOT{0, KEYWORD_ROWS};
    for (WORD i = 0; i < KEYWORD_ROWS; ++i) {
        const DWORD hash = ConstHash(kKeywords[i].keyword);
        DWORD at = hash % kSlots;
        // Linear probing with wrap-around: End, with hash 428, starts at 428 % 129 = 41 and moves
        // to 42 and on while slots are taken; after 128 comes 0.
        while (slots[at].entry != KEYWORD_ROWS)
            at = (at + 1) % kSlots;
        slots[at] = HASHSLOT{hash, i};
    }
    return slots;
}
constexpr std::array<HASHSLOT, kSlots> kIndex = MakeIndex();

// Row 11 is bit 3 of byte 1, as 11 / 8 = 1 and 11 % 8 = 3. PPDOBJ_InterpretEntry sets the bits by
// the same formula.
bool IsSeen(const PARSEROBJ* parser, size_t row) { return parser->seen[row / 8] & (1u << (row % 8)); }

}

// Run-time twin of ConstHash; change both together. Bytes are taken as unsigned so that characters
// above 127 do not sign-extend into the upper bits.
DWORD HashKeyword(LPCSTR text)
{
    DWORD hash = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c)
        hash = (hash << 1) ^ *c;
    return hash;
}

// Has to run before each parse that uses this parser object, since a leftover bit would make the
// first entry of a keyword look like a duplicate.
void InitKeywordTable(PARSEROBJ* parser)
{
    memset(parser->seen, 0, sizeof(parser->seen));
}

// Returns the row for a keyword, or null. The stored hash is compared first and then the row's
// keyword as a prefix, which lets KWEXTInputSlot match the row KWEXT.
const KEYWORDENTRY* SearchKeyword(LPCSTR keyword)
{
    // A keyword that begins with KWEXT is hashed as KWEXT alone, so the feature name behind it
    // does not change the slot.
    const DWORD hash = HashKeyword(strncmp(keyword, "KWEXT", 5) == 0 ? "KWEXT" : keyword);
    for (DWORD at = hash % kSlots, probes = 0; kIndex[at].entry != KEYWORD_ROWS && probes < kSlots;
         at = (at + 1) % kSlots, ++probes) {
        const KEYWORDENTRY& row = kKeywords[kIndex[at].entry];
        if (kIndex[at].hash == hash && strncmp(row.keyword, keyword, strlen(row.keyword)) == 0)
            return &row;
    }
    return nullptr;
}

// An option must be present exactly when the row has KW_OPTION, so a surplus option fails as much
// as a missing one. An empty value passes for KW_STRING and KW_QUOTED, but KW_WORD wants an
// unquoted value of at least one character.
BOOL CheckKeywordParams(const KEYWORDENTRY* entry, const PARSEROBJ* parser)
{
    const bool hasOption = parser->option.length != 0;
    if (hasOption != ((entry->flags & KW_OPTION) != 0))
        return FALSE;
    switch (entry->flags & KW_CHECK_MASK) {
    case KW_ANY: return TRUE;
    case KW_QUOTED: return parser->valueType == VALUE_QUOTED;
    case KW_STRING: return parser->valueType == VALUE_QUOTED || parser->valueType == VALUE_STRING;
    case KW_WORD: return parser->valueType == VALUE_STRING && parser->value.length > 0;
    default: return FALSE;
    }
}

// Entries with an option or the repeat flag may come again. The row number is the distance from
// the start of kKeywords, so entry must point into that table.
BOOL CheckKeywordDuplicates(const KEYWORDENTRY* entry, const PARSEROBJ* parser)
{
    if (entry->flags & (KW_OPTION | KW_REPEAT))
        return TRUE;
    return !IsSeen(parser, (size_t)(entry - kKeywords));
}

// Queries, unknown keywords and duplicates are ignored with PPD_OK, so an error result points to a
// keyword that was recognised.
LONG PPDOBJ_InterpretEntry(PPDOBJ* ppd, PARSEROBJ* parser)
{
    LPCSTR keyword = parser->keyword.chars;
    if (keyword[0] == '?')
        return PPD_OK;
    // Looked at before the table, so the keyword named by the open UI and its Default form reach
    // the common handlers with no row of their own. Other keywords fall through to the table.
    if (UIGROUP* open = ppd->openGroup) {
        if (strcmp(keyword, open->list.name) == 0)
            return CommonUiOptionProc(ppd, parser);
        if (strncmp(keyword, "Default", 7) == 0 && strcmp(keyword + 7, open->list.name) == 0)
            return CommonUiDefaultProc(ppd, parser);
    }
    const KEYWORDENTRY* entry = SearchKeyword(keyword);
    if (!entry)
        return PPD_OK;
    // Parameters are checked before duplicates, so a malformed repeat is still PPD_SYNTAX.
    if (!CheckKeywordParams(entry, parser))
        return PPD_SYNTAX;
    if (!CheckKeywordDuplicates(entry, parser))
        return PPD_OK;
    const LONG result = entry->proc(ppd, parser);
    // Marked on success alone: after a failed entry, a later one with the same keyword is not
    // taken for a duplicate.
    if (result == PPD_OK) {
        const size_t row = (size_t)(entry - kKeywords);
        parser->seen[row / 8] |= (BYTE)(1u << (row % 8));
    }
    return result;
}

// Drops one leading star and returns a pointer into the same text, not a copy. An empty text and a
// lone star both give null, which the handlers above turn into PPD_SYNTAX.
LPCSTR StripKeywordChar(LPCSTR text)
{
    if (*text == '*')
        ++text;
    return *text ? text : nullptr;
}

// A name outside kPapers gives 0, which is the preset here as well as the value of the table's
// last row.
WORD GetWinPaperSizeIndex(LPCSTR name)
{
    WORD value = 0;
    SearchStringTable(kPapers, name, &value);
    return value;
}

WORD GetWinBinIndex(LPCSTR name)
{
    WORD value = 0;
    SearchStringTable(kBins, name, &value);
    return value;
}

// Returns the position plus 1, DrvCfg being 1 and OptFeat 6. ParseExtOptionsData switches on this
// number, so the array order has to match the EXT_ constants. The comparison is case-sensitive.
DWORD FindParseExtOptionKeyName(LPCSTR key)
{
    static const LPCSTR kKeys[] = {"DrvCfg", "Bidi", "Bitmap", "Resource", "Tray", "OptFeat"};
    for (DWORD i = 0; i < sizeof(kKeys) / sizeof(kKeys[0]); ++i) {
        if (strcmp(kKeys[i], key) == 0)
            return i + 1;
    }
    return EXT_NONE;
}

// Counts the places where a word starts. A text that ends in a blank counts one more: 10 20 gives
// 2, and with a blank after it 3.
DWORD GetTotal(LPCSTR text, DWORD length)
{
    DWORD words = 0;
    bool inWord = false;
    for (DWORD i = 0; i < length; ++i) {
        const bool blank = (CharClass((BYTE)text[i]) & CC_BLANK) != 0;
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    if (length && (CharClass((BYTE)text[length - 1]) & CC_BLANK))
        ++words;
    return words;
}

namespace {

// The blank-separated numbers of a text, each read through a buffer of 250
// characters; a number in angle brackets is hexadecimal when hex is asked.
DWORD* ReadNumbers(HEAPOBJ* heap, LPCSTR text, bool hex, WORD* count)
{
    const DWORD total = GetTotal(text, (DWORD)strlen(text));
    // The count is handed back in a WORD, so a larger total could not be represented.
    if (total > 0xFFFF)
        return nullptr;
    DWORD* numbers = (DWORD*)HEAPOBJ_Alloc(heap, total * sizeof(DWORD));
    if (!numbers)
        return nullptr;
    LPCSTR cursor = text;
    CHAR word[kExtLine + 1];
    for (DWORD i = 0; i < total; ++i) {
        if (!GetWordStr(&cursor, sizeof(word), word))
            break;
        // For <1F> the digits after the bracket are read in base 16 and strtoul stops at the
        // closing bracket, giving 31. Without hex the same word goes to base 10 and gives 0.
        if (hex && word[0] == '<')
            numbers[i] = (DWORD)strtoul(word + 1, nullptr, 16);
        else
            numbers[i] = (DWORD)strtoul(word, nullptr, 10);
    }
    *count = (WORD)total;
    return numbers;
}

}

// Stores one item in the field that belongs to its key and returns the key, or EXT_NONE when
// nothing was stored.
DWORD ParseExtOptionsData(HEAPOBJ* heap, EXTOPTION* extension, DWORD key, LPCSTR text)
{
    // Past this point the text has at least one character, so none of the allocations below asks
    // for zero bytes.
    if (!*text)
        return EXT_NONE;
    switch (key) {
    case EXT_DRVCFG:
    case EXT_RESOURCE: {
        WORD count = 0;
        DWORD* numbers = ReadNumbers(heap, text, key == EXT_DRVCFG, &count);
        if (!numbers)
            return EXT_NONE;
        if (key == EXT_DRVCFG) {
            extension->drvCfg = numbers;
            extension->drvCfgCount = count;
        } else {
            extension->resource = numbers;
            extension->resourceCount = count;
        }
        return key;
    }
    case EXT_BIDI:
    case EXT_OPTFEAT: {
        const size_t length = strlen(text);
        LPSTR copy = (LPSTR)HEAPOBJ_Alloc(heap, (DWORD)length + 1);
        if (!copy)
            return EXT_NONE;
        memcpy(copy, text, length + 1);
        (key == EXT_BIDI ? extension->bidi : extension->optFeat) = copy;
        return key;
    }
    case EXT_BITMAP: {
        const size_t length = strlen(text);
        // Each character becomes one DWORD, so 102 is stored as 1, 0, 2; the length has to fit the
        // WORD count.
        if (length > 0xFFFF)
            return EXT_NONE;
        DWORD* digits = (DWORD*)HEAPOBJ_Alloc(heap, (DWORD)(length * sizeof(DWORD)));
        if (!digits)
            return EXT_NONE;
        for (size_t i = 0; i < length; ++i)
            digits[i] = (DWORD)((BYTE)text[i] - '0');
        extension->bitmap = digits;
        extension->bitmapCount = (WORD)length;
        return key;
    }
    // Bit 0 alone is changed: FaceUp, compared without regard to case, sets it, other text clears
    // it, and the remaining flags stay.
    case EXT_TRAY:
        if (strcasecmp(text, "FaceUp") == 0)
            extension->trayFlags |= 1;
        else
            extension->trayFlags &= ~1u;
        return key;
    default:
        return EXT_NONE;
    }
}
