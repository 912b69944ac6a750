#pragma once
// The parsed printer description: one PPDOBJ with the PPD's settings and
// strings, its features (UIGROUP) with their options, order dependencies,
// constraints, fonts and the maker's extension data, all in the parse arena.
//
// These are the in-process forms: the fields and their order are those of the
// binary PPD file, whose 32-bit offsets the packer writes, but addresses are
// pointer-sized and 8-aligned here, so every record carries its LP64 offsets
// (pinned below) beside the file's (in the comments).

#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

#include <cstddef>

struct HEAPOBJ;
struct PARSEROBJ;
struct BUFOBJ;

// 24.8 fixed-point PostScript real: 256 is 1.0, lengths in points.
typedef LONG PSREAL;

// The head of every list node: lists are singly linked in the order of addition.
struct LISTOBJ
{
    LISTOBJ* next;   // file 0
    LPSTR name;      // file 4
    DWORD hash;      // file 8: HashKeyword of the name
};

// The maker's extension data of one option (file: 36 bytes).
struct EXTOPTION
{
    DWORD* drvCfg;       // file 0
    WORD drvCfgCount;    // file 4
    WORD reserved1;
    LPSTR bidi;          // file 8
    DWORD* bitmap;       // file 12: one number per digit
    WORD bitmapCount;    // file 16
    WORD reserved2;
    DWORD* resource;     // file 20
    WORD resourceCount;  // file 24
    WORD reserved3;
    DWORD trayFlags;     // file 28: bit 0 the tray is face up
    LPSTR optFeat;       // file 32
};

// The head every option record shares.
struct OPTIONHEAD
{
    LISTOBJ list;        // file 0-8: name verbatim
    LPSTR translation;   // file 12, hex
};

// An option of a generic feature, ManualFeed, Duplex or Collate (file: 24 bytes).
struct UIOPTION
{
    OPTIONHEAD head;
    LPSTR invocation;    // file 16
    EXTOPTION* extension; // file 20
};

// An option of PageSize (file: 56 bytes).
struct MEDIAOPTION
{
    OPTIONHEAD head;
    EXTOPTION* extension;   // file 16
    LPSTR pageSize;         // file 20, verbatim
    LPSTR pageRegion;       // file 24, verbatim
    PSREAL width;           // file 28: PaperDimension
    PSREAL height;          // file 32
    PSREAL imageableLeft;   // file 36: ImageableArea
    PSREAL imageableBottom; // file 40
    PSREAL imageableRight;  // file 44
    PSREAL imageableTop;    // file 48
    WORD winPaper;          // file 52
    WORD reserved;
};

// An option of InputSlot (file: 32 bytes).
struct SLOTOPTION
{
    OPTIONHEAD head;
    LPSTR invocation;       // file 16, verbatim
    EXTOPTION* extension;   // file 20
    DWORD requiresPageRegion; // file 24
    WORD winBin;            // file 28
    WORD reserved;
};

// An option of Resolution (file: 48 bytes).
struct RESOPTION
{
    OPTIONHEAD head;
    LPSTR invocation;       // file 16, verbatim
    EXTOPTION* extension;   // file 20
    LPSTR jclInvocation;    // file 24, hex
    LPSTR setInvocation;    // file 28, verbatim
    DWORD qualityMark;      // file 32
    WORD qualityKind;       // file 36
    WORD reserved;
    PSREAL screenAngle;     // file 40
    PSREAL screenFreq;      // file 44
};

// An option of VMOption (file: 28 bytes).
struct MEMOPTION
{
    OPTIONHEAD head;
    LPSTR invocation;       // file 16, InstalledMemory verbatim
    EXTOPTION* extension;   // file 20
    LONG vmOption;          // file 24
};

// UIGROUP flag bits.
enum : BYTE {
    UIGROUP_PAGERGN_ALL_TRUE = 0x01,
    UIGROUP_PAGERGN_ALL_FALSE = 0x02,
    UIGROUP_JCL = 0x04,
    UIGROUP_OWN_CONTROL = 0x08,
};

// UI types.
enum : WORD { UITYPE_BOOLEAN = 0, UITYPE_PICKONE = 1, UITYPE_PICKMANY = 2 };

// Group indexes of the predefined features; every other feature has 7.
enum : WORD {
    GROUP_PAGESIZE = 0,
    GROUP_INPUTSLOT = 1,
    GROUP_MANUALFEED = 2,
    GROUP_DUPLEX = 3,
    GROUP_COLLATE = 4,
    GROUP_RESOLUTION = 5,
    GROUP_VMOPTION = 6,
    GROUP_OTHER = 7,
    PREDEFINED_GROUPS = 7,
};

// A feature (file: 44 bytes).
struct UIGROUP
{
    LISTOBJ list;          // file 0-8: name without '*'
    LPSTR translation;     // file 12, hex
    // file 16: while parsing the default option's name (the first default
    // given wins); a packed feature holds the option's index instead.
    union {
        LPSTR name;
        DWORD index;
    } defaultOption;
    DWORD optionSize;      // file 20: the LP64 size of this feature's option records
    WORD groupIndex;       // file 24
    BYTE flags;            // file 26
    BYTE reserved1;
    WORD uiType;           // file 28
    WORD classIndex;       // file 30: among the document or the printer features
    DWORD printerFeature;  // file 32
    WORD groupSection;     // file 36
    WORD reserved2;
    OPTIONHEAD* options;   // file 40
};

// One row of a ParamCustomPageSize entry (file: 16 bytes).
struct CUSTOMPARAM
{
    DWORD order;   // 1-5
    WORD type;     // "int" 0, "real" 1, "points" 2
    WORD reserved;
    PSREAL minimum;
    PSREAL maximum;
};

enum : WORD {
    CUSTOM_WIDTH = 0,
    CUSTOM_HEIGHT = 1,
    CUSTOM_WIDTHOFFSET = 2,
    CUSTOM_HEIGHTOFFSET = 3,
    CUSTOM_ORIENTATION = 4,
    CUSTOM_PARAMS = 5,
};

// An order dependency, parse time only.
struct ORDERDEPNODE
{
    LISTOBJ list;       // feature name without '*'
    LPSTR option;       // null when none is named
    PSREAL order;
    WORD section;       // section bits
    WORD reserved;
};

// A constraint, parse time only.
struct CONSTRAINTNODE
{
    LISTOBJ list;       // first feature name
    LPSTR option1;
    LPSTR feature2;
    LPSTR option2;
};

// A printer-resident font of the font list (file: 28 bytes).
struct FONTNODE
{
    LISTOBJ list;        // font name verbatim
    LPSTR translation;   // hex
    WORD encoding;
    WORD charSet;
    DWORD resource;      // metrics resource number in the font resource module
    DWORD charSetMask;
};

struct FONTDIRENTRY
{
    DWORD resource;
    DWORD charSetMask;
};

// The font directory: a count and its entries, in font-list order.
struct FONTDIR
{
    DWORD count;
    FONTDIRENTRY* entries;
};

// PPDOBJ flag bits (offset 84).
enum : DWORD { PPD_STATUSWIN = 0x1, PPD_CARTRIDGE = 0x2 };

// The format version of the binary PPD.
enum : WORD { PPD_FORMAT_VERSION = 56 };

// The parsed PPD (file: 380 bytes, of which the first 356 are the binary PPD's header).
struct PPDOBJ
{
    DWORD size;                // file 0: 0 while parsing
    LPWSTR path;               // file 4: UTF-16 as given to the parse
    LPSTR nickName;            // file 8, hex
    WORD version;              // file 12
    WORD checksum;             // file 14: CRC-16 of the PPD file
    WORD protocols;            // file 16
    WORD landscapeOrientation; // file 18
    WORD ttRasterizer;         // file 20
    WORD reserved1;            // file 22
    LONG type42;               // file 24
    WORD languageEncoding;     // file 28
    WORD reserved2;            // file 30
    LONG throughput;           // file 32
    LONG nonLatin1Support;     // file 36
    LONG noLogo;               // file 40
    LONG freeVm;               // file 44
    LONG languageLevel;        // file 48
    LPSTR fileVersion;         // file 52, hex
    LPSTR password;            // file 56, verbatim
    LPSTR exitServer;          // file 60, verbatim
    LONG jobTimeout;           // file 64
    LONG waitTimeout;          // file 68
    LONG colorDevice;          // file 72
    LONG nupDevice;            // file 76
    LONG reversePortrait;      // file 80
    DWORD flags;               // file 84
    LONG printPsError;         // file 88
    LONG customPageSize;       // file 92: custom page size supported
    LONG hwMarginsGiven;       // file 96
    PSREAL hwMargins[4];       // file 100: left, bottom, right, top
    LONG customPageKind;       // file 116
    LPSTR customPageCode;      // file 120, verbatim
    CUSTOMPARAM customParams[CUSTOM_PARAMS]; // file 124
    PSREAL maxMediaWidth;      // file 204
    PSREAL maxMediaHeight;     // file 208
    LPSTR bitmapDll;           // file 212, hex
    LONG bitmapId;             // file 216
    WORD extensions;           // file 220
    WORD resolutionSeenLast;   // file 222: 0 Resolution, 1 JCLResolution, 2 SetResolution
    PSREAL screenAngle;        // file 224
    PSREAL screenFreq;         // file 228
    LPSTR jclBegin;            // file 232, hex
    LPSTR jclEnd;              // file 236, hex
    LPSTR jclToPs;             // file 240, hex
    LPSTR prtFamilyId;         // file 244, hex
    LPSTR modelSizeId;         // file 248, hex
    LONG manualDuplex;         // file 252
    LONG duplexInputFaceUp;    // file 256
    LONG duplexOutputFaceUp;   // file 260
    LPSTR duplexFront;         // file 264, hex
    LPSTR duplexBack;          // file 268, hex
    LONG duplexStraightPath;   // file 272
    LPSTR jclColorModelBw;     // file 276, hex
    LPSTR jclColorModelColor;  // file 280, hex
    LPSTR colorModelBw;        // file 284, verbatim
    LPSTR colorModelColor;     // file 288, verbatim
    LPSTR webModelId;          // file 292, hex
    LONG advancedColor;        // file 296
    WORD documentFeatures;     // file 300
    WORD printerFeatures;      // file 302
    UIGROUP* features;         // file 304
    UIGROUP* predefined[PREDEFINED_GROUPS]; // file 308
    LISTOBJ* orderDeps;        // file 336: ORDERDEPNODEs while parsing
    LISTOBJ* constraints;      // file 340: CONSTRAINTNODEs while parsing
    FONTDIR* fontDir;          // file 344
    FILETIME lastWrite;        // file 348
    // Parse time only.
    DWORD reserved3;           // file 356
    HEAPOBJ* heap;             // file 360
    UIGROUP* openGroup;        // file 364: opened by OpenUI, not yet closed
    LONG inInstallable;        // file 368
    WORD groupSection;         // file 372
    FONTNODE* fonts;           // file 376
    // In this form only: the last nodes of the two long lists, so that a
    // PPD of thousands of constraints appends each in constant time.
    LISTOBJ* orderDepsTail;
    LISTOBJ* constraintsTail;
};

// The in-process offsets, pinned as the file's are by the packer.
static_assert(offsetof(LISTOBJ, hash) == 16 && sizeof(LISTOBJ) == 24);
static_assert(offsetof(EXTOPTION, bidi) == 16 && offsetof(EXTOPTION, bitmap) == 24 &&
              offsetof(EXTOPTION, resource) == 40 && offsetof(EXTOPTION, trayFlags) == 52 &&
              offsetof(EXTOPTION, optFeat) == 56 && sizeof(EXTOPTION) == 64);
static_assert(offsetof(OPTIONHEAD, translation) == 24 && sizeof(OPTIONHEAD) == 32);
static_assert(offsetof(UIOPTION, invocation) == 32 && offsetof(UIOPTION, extension) == 40 && sizeof(UIOPTION) == 48);
static_assert(offsetof(MEDIAOPTION, extension) == 32 && offsetof(MEDIAOPTION, pageSize) == 40 &&
              offsetof(MEDIAOPTION, pageRegion) == 48 && offsetof(MEDIAOPTION, width) == 56 &&
              offsetof(MEDIAOPTION, imageableTop) == 76 && offsetof(MEDIAOPTION, winPaper) == 80 &&
              sizeof(MEDIAOPTION) == 88);
static_assert(offsetof(SLOTOPTION, extension) == 40 && offsetof(SLOTOPTION, requiresPageRegion) == 48 &&
              offsetof(SLOTOPTION, winBin) == 52 && sizeof(SLOTOPTION) == 56);
static_assert(offsetof(RESOPTION, jclInvocation) == 48 && offsetof(RESOPTION, setInvocation) == 56 &&
              offsetof(RESOPTION, qualityMark) == 64 && offsetof(RESOPTION, qualityKind) == 68 &&
              offsetof(RESOPTION, screenAngle) == 72 && offsetof(RESOPTION, screenFreq) == 76 &&
              sizeof(RESOPTION) == 80);
static_assert(offsetof(MEMOPTION, vmOption) == 48 && sizeof(MEMOPTION) == 56);
static_assert(offsetof(UIGROUP, translation) == 24 && offsetof(UIGROUP, defaultOption) == 32 &&
              offsetof(UIGROUP, optionSize) == 40 && offsetof(UIGROUP, groupIndex) == 44 &&
              offsetof(UIGROUP, flags) == 46 && offsetof(UIGROUP, uiType) == 48 &&
              offsetof(UIGROUP, classIndex) == 50 && offsetof(UIGROUP, printerFeature) == 52 &&
              offsetof(UIGROUP, groupSection) == 56 && offsetof(UIGROUP, options) == 64 && sizeof(UIGROUP) == 72);
static_assert(sizeof(CUSTOMPARAM) == 16);
static_assert(offsetof(ORDERDEPNODE, option) == 24 && offsetof(ORDERDEPNODE, order) == 32 &&
              offsetof(ORDERDEPNODE, section) == 36 && sizeof(ORDERDEPNODE) == 40);
static_assert(offsetof(CONSTRAINTNODE, option1) == 24 && offsetof(CONSTRAINTNODE, feature2) == 32 &&
              offsetof(CONSTRAINTNODE, option2) == 40 && sizeof(CONSTRAINTNODE) == 48);
static_assert(offsetof(FONTNODE, translation) == 24 && offsetof(FONTNODE, encoding) == 32 &&
              offsetof(FONTNODE, resource) == 36 && offsetof(FONTNODE, charSetMask) == 40 && sizeof(FONTNODE) == 48);
static_assert(sizeof(FONTDIRENTRY) == 8 && offsetof(FONTDIR, entries) == 8 && sizeof(FONTDIR) == 16);
static_assert(offsetof(PPDOBJ, path) == 8 && offsetof(PPDOBJ, nickName) == 16 && offsetof(PPDOBJ, version) == 24 &&
              offsetof(PPDOBJ, checksum) == 26 && offsetof(PPDOBJ, type42) == 36 &&
              offsetof(PPDOBJ, languageEncoding) == 40 && offsetof(PPDOBJ, throughput) == 44 &&
              offsetof(PPDOBJ, languageLevel) == 60 && offsetof(PPDOBJ, fileVersion) == 64 &&
              offsetof(PPDOBJ, password) == 72 && offsetof(PPDOBJ, exitServer) == 80 &&
              offsetof(PPDOBJ, jobTimeout) == 88 && offsetof(PPDOBJ, flags) == 108 &&
              offsetof(PPDOBJ, hwMargins) == 124 && offsetof(PPDOBJ, customPageKind) == 140 &&
              offsetof(PPDOBJ, customPageCode) == 144 && offsetof(PPDOBJ, customParams) == 152 &&
              offsetof(PPDOBJ, maxMediaWidth) == 232 && offsetof(PPDOBJ, bitmapDll) == 240 &&
              offsetof(PPDOBJ, bitmapId) == 248 && offsetof(PPDOBJ, extensions) == 252 &&
              offsetof(PPDOBJ, screenAngle) == 256 && offsetof(PPDOBJ, jclBegin) == 264 &&
              offsetof(PPDOBJ, modelSizeId) == 296 && offsetof(PPDOBJ, manualDuplex) == 304 &&
              offsetof(PPDOBJ, duplexFront) == 320 && offsetof(PPDOBJ, duplexStraightPath) == 336 &&
              offsetof(PPDOBJ, jclColorModelBw) == 344 && offsetof(PPDOBJ, webModelId) == 376 &&
              offsetof(PPDOBJ, advancedColor) == 384 && offsetof(PPDOBJ, documentFeatures) == 388 &&
              offsetof(PPDOBJ, features) == 392 && offsetof(PPDOBJ, predefined) == 400 &&
              offsetof(PPDOBJ, orderDeps) == 456 && offsetof(PPDOBJ, constraints) == 464 &&
              offsetof(PPDOBJ, fontDir) == 472 && offsetof(PPDOBJ, lastWrite) == 480 &&
              offsetof(PPDOBJ, heap) == 496 && offsetof(PPDOBJ, openGroup) == 504 &&
              offsetof(PPDOBJ, inInstallable) == 512 && offsetof(PPDOBJ, groupSection) == 516 &&
              offsetof(PPDOBJ, fonts) == 520 && offsetof(PPDOBJ, orderDepsTail) == 528 &&
              offsetof(PPDOBJ, constraintsTail) == 536 && sizeof(PPDOBJ) == 544);

// Lists. Names compare by hash and then case-sensitively.
void LISTOBJ_Add(LISTOBJ** head, LISTOBJ* node);
// Appends after a known last node, which it then becomes.
void LISTOBJ_Append(LISTOBJ** head, LISTOBJ** tail, LISTOBJ* node);
// The same for a list of records that begin with their LISTOBJ.
template <class T> void LISTOBJ_AddNode(T** head, T* node)
{
    LISTOBJ* first = (LISTOBJ*)*head;
    LISTOBJ_Add(&first, (LISTOBJ*)node);
    *head = (T*)first;
}
LISTOBJ* LISTOBJ_Find(LISTOBJ* list, LPCSTR name);
// Also the node's position from 0, or 0xFFFF; a name not found that holds
// "Replaceable" gives the index 4095 + d + n of "[d]Replaceable<n>" instead
// (n from 1 to 4999), with a null node.
LISTOBJ* LISTOBJ_FindItemIndex(LISTOBJ* list, LPCSTR name, WORD* index);
typedef BOOL (*LISTOBJ_CALLBACK)(LISTOBJ* node, void* context);
LISTOBJ* LISTOBJ_Enum(LISTOBJ* list, LISTOBJ_CALLBACK callback, void* context);
DWORD LISTOBJ_Count(const LISTOBJ* list);
LISTOBJ* LISTOBJ_FindIndexed(LISTOBJ* list, DWORD n);

DWORD UIGROUP_CountOptions(const UIGROUP* group);
OPTIONHEAD* UIGROUP_GetOptions(const UIGROUP* group);
OPTIONHEAD* UIGROUP_GetDefaultOption(const UIGROUP* group); // of a packed feature

// Unit conversions, in 64 bits, rounded to the nearest.
LONG PSRealToPixel(PSREAL real, LONG dpi);
PSREAL MicronToPSReal(LONG microns);
LONG PSRealToMicron(PSREAL real);

// What a feature is made with: a predefined row, or the generic description.
struct UIGROUPINFO
{
    LPCSTR name;
    DWORD optionSize;      // LP64 size of the option records
    DWORD fileOptionSize;  // their size in the binary PPD
    WORD uiType;
    WORD index;
};

// Parses a PPD file; null when it cannot be read or memory runs out.
PPDOBJ* PPDOBJ_Create(LPCWSTR path);
void PPDOBJ_Delete(PPDOBJ* ppd);
void PPDOBJ_SetDefaults(PPDOBJ* ppd);

WORD GetUiGroupIndex(LPCSTR name);
void GetUiGroupInfo(UIGROUPINFO* info, WORD index, LPCSTR name);
UIGROUP* UIGROUP_Create(PPDOBJ* ppd, const UIGROUPINFO* info);
LONG CreateUiGroup(PPDOBJ* ppd, WORD index, LPCSTR name, UIGROUP** group);
// The option record with its name and, when the entry has one, its
// translation; null on any failure, whose code goes to *result when given.
OPTIONHEAD* UIOPTION_Create(HEAPOBJ* heap, const BUFOBJ* option, const BUFOBJ* xlation, DWORD size,
                            LONG* result = nullptr);
LONG CreateUiOption(PPDOBJ* ppd, PARSEROBJ* entry, WORD index, OPTIONHEAD** option);
LONG CommonUiOptionProc(PPDOBJ* ppd, PARSEROBJ* entry);
LONG CommonUiDefaultProc(PPDOBJ* ppd, PARSEROBJ* entry);
// The option's extension field, whatever the kind of its feature.
EXTOPTION** UIOPTION_Extension(const UIGROUP* group, OPTIONHEAD* option);

// The read loop over one file: TRUE when it was read to its end.
BOOL PPDOBJ_ParseFile(PPDOBJ* ppd, PARSEROBJ* parser, LPCWSTR path);
