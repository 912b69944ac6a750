#pragma once
// Personal profiles: named sets of document settings a user or an
// administrator saved for a printer. The factory and the installed settings
// are always there; the package's profile utility "KQDRVPU.DLL" keeps the
// others, each a configuration block under a 16-byte identifier. The
// requests list them as nodes of the component's tree, save, load and
// delete them, and keep the current user's six most recently used.
//
// The records passed to the utility take their LP64 form: the fields of the
// 32-bit record in the same order, addresses pointer-sized and 8-aligned,
// the size field the LP64 size. Texts are in the ANSI code page.
#include <cstddef>

#include "CommonUi.h"
#include "platform/win32/Types.h"

struct UiData;

enum : DWORD {
    PERPROF_VERSION = 1,
    PERPROF_KIND = 11,          // the reference kind of a utility profile
    PERPROF_ADMIN = 1u << 0,    // a profile's flags: an administrator's
    PERPROF_WRITE_ADMIN = 8 + 1,
    PERPROF_WRITE_USER = 8 + 2,
    PERPROF_MAX_ADMIN = 9,
    PERPROF_MAX_USER = 10,
    PERPROF_ID_WORDS = 4,
    PERPROF_NAME_BYTES = 64,    // a name with its end, in a description
    PERPROF_REFUSED = 26,       // the utility's answer to a write it refuses
};

// The description the enumeration callback gets; no addresses, so both
// forms are the same bytes.
//   size 0, version 4, flags 8, identifier 12, name 80, (record) 144
struct PERPROFDESC
{
    DWORD size;
    DWORD version;
    DWORD flags;
    DWORD id[PERPROF_ID_WORDS];
    BYTE reserved[52];
    CHAR name[PERPROF_NAME_BYTES];
};
static_assert(offsetof(PERPROFDESC, flags) == 8 && offsetof(PERPROFDESC, id) == 12 &&
              offsetof(PERPROFDESC, name) == 80 && sizeof(PERPROFDESC) == 144);

// 0 to go on, 1 without a usable description, 3 when memory ran out.
typedef DWORD (WINAPI* PFN_PERPROFCALLBACK)(LPVOID context, const PERPROFDESC* description);

//   field        32-bit  LP64
//   size          0       0
//   version       4       4
//   printer       8       8
//   kind         12      16
//   callback     16      24
//   context      20      32
//   (record)     24      40
struct PERPROFENUM
{
    DWORD size;
    DWORD version;
    LPCSTR printer;
    DWORD kind;                 // PERPROF_KIND
    PFN_PERPROFCALLBACK callback;
    LPVOID context;
};
static_assert(offsetof(PERPROFENUM, printer) == 8 && offsetof(PERPROFENUM, kind) == 16 &&
              offsetof(PERPROFENUM, callback) == 24 && offsetof(PERPROFENUM, context) == 32 &&
              sizeof(PERPROFENUM) == 40);

//   field        32-bit  LP64
//   printer       8       8
//   who          12      16
//   exists       16      20
//   (record)     20      24
struct PERPROFMAX
{
    DWORD size;
    DWORD version;
    LPCSTR printer;
    DWORD who;                  // PERPROF_MAX_ADMIN or PERPROF_MAX_USER
    DWORD exists;               // out: nonzero when the maximum is there
};
static_assert(offsetof(PERPROFMAX, printer) == 8 && offsetof(PERPROFMAX, who) == 16 &&
              offsetof(PERPROFMAX, exists) == 20 && sizeof(PERPROFMAX) == 24);

//   field        32-bit  LP64       field        32-bit  LP64
//   flags         8       8         formatText   56      56
//   id           12      12         block        60      64
//   mask         28      28         blockCount   64      72
//   one1..3      32..40  32..40     blockSize    68      76
//   zero1..3     44..52  44..52     printer      72      80
//                                   driver       76      88
//                                   reserved1    80      96
//                                   profileName  84     104
//                                   reserved2    88     112
//                                   (record)     92     120
struct PERPROFWRITE
{
    DWORD size;
    DWORD version;
    DWORD flags;                // in: PERPROF_WRITE_*, out: the profile's flags
    DWORD id[PERPROF_ID_WORDS]; // out
    DWORD mask;                 // 0x380
    DWORD one1, one2, one3;
    DWORD zero1, zero2, zero3;
    LPCSTR formatText;          // "1.0"
    const BYTE* block;
    DWORD blockCount;           // 1
    DWORD blockSize;
    LPCSTR printer;
    LPCSTR driver;
    DWORD reserved1;
    LPCSTR profileName;
    DWORD reserved2;
};
static_assert(offsetof(PERPROFWRITE, id) == 12 && offsetof(PERPROFWRITE, mask) == 28 &&
              offsetof(PERPROFWRITE, zero3) == 52 && offsetof(PERPROFWRITE, formatText) == 56 &&
              offsetof(PERPROFWRITE, block) == 64 && offsetof(PERPROFWRITE, blockCount) == 72 &&
              offsetof(PERPROFWRITE, blockSize) == 76 && offsetof(PERPROFWRITE, printer) == 80 &&
              offsetof(PERPROFWRITE, driver) == 88 && offsetof(PERPROFWRITE, reserved1) == 96 &&
              offsetof(PERPROFWRITE, profileName) == 104 && offsetof(PERPROFWRITE, reserved2) == 112 &&
              sizeof(PERPROFWRITE) == 120);

//   field        32-bit  LP64
//   printer       8       8
//   flags        12      16
//   id           16      20
//   profileName  32      40
//   buffer       36      48
//   bufferSize   40      56
//   (record)     44      64
struct PERPROFGET
{
    DWORD size;
    DWORD version;
    LPCSTR printer;
    DWORD flags;
    DWORD id[PERPROF_ID_WORDS];
    LPCSTR profileName;
    LPBYTE buffer;              // none on the first call
    DWORD bufferSize;           // out on the first call
};
static_assert(offsetof(PERPROFGET, printer) == 8 && offsetof(PERPROFGET, flags) == 16 &&
              offsetof(PERPROFGET, id) == 20 && offsetof(PERPROFGET, profileName) == 40 &&
              offsetof(PERPROFGET, buffer) == 48 && offsetof(PERPROFGET, bufferSize) == 56 &&
              sizeof(PERPROFGET) == 64);

//   field        32-bit  LP64
//   kind          8       8
//   printer      12      16
//   flags        16      24
//   id           20      28
//   profileName  36      48
//   (record)     40      56
struct PERPROFDELETE
{
    DWORD size;
    DWORD version;
    DWORD kind;                 // 2
    LPCSTR printer;
    DWORD flags;
    DWORD id[PERPROF_ID_WORDS];
    LPCSTR profileName;
};
static_assert(offsetof(PERPROFDELETE, kind) == 8 && offsetof(PERPROFDELETE, printer) == 16 &&
              offsetof(PERPROFDELETE, flags) == 24 && offsetof(PERPROFDELETE, id) == 28 &&
              offsetof(PERPROFDELETE, profileName) == 48 && sizeof(PERPROFDELETE) == 56);

//   field        32-bit  LP64       field        32-bit  LP64
//   printer       8       8         one1..3      72..80  80..88
//   kind         12      16         zero7..9     84..92  92..100
//   flags        16      20         formatText   96     104
//   id           20      24         format2     100     112
//   profileName  36      40         block       104     120
//   mask         40      48         blockSize   108     128
//   zero1..6     44..64  52..72     printer2    112     136
//   mask2        68      76         driver      116     144
//                                   tail1       120     152
//                                   newName     124     160
//                                   tail2       128     168
//                                   (record)    140     184
struct PERPROFCHANGE
{
    DWORD size;
    DWORD version;
    LPCSTR printer;
    DWORD kind;                 // 2
    DWORD flags;
    DWORD id[PERPROF_ID_WORDS];
    LPCSTR profileName;
    DWORD mask;                 // 0xFFC
    DWORD zero1[6];
    DWORD mask2;                // 0x180
    DWORD one1, one2, one3;
    DWORD zero7[3];
    LPCSTR formatText;          // "1.0"
    DWORD format2;              // 0x10001
    const BYTE* block;
    DWORD blockSize;
    LPCSTR printer2;
    LPCSTR driver;
    DWORD tail1;
    LPCSTR newName;             // a rename's new name, else none
    DWORD tail2[3];
};
static_assert(offsetof(PERPROFCHANGE, kind) == 16 && offsetof(PERPROFCHANGE, flags) == 20 &&
              offsetof(PERPROFCHANGE, id) == 24 && offsetof(PERPROFCHANGE, profileName) == 40 &&
              offsetof(PERPROFCHANGE, mask) == 48 && offsetof(PERPROFCHANGE, mask2) == 76 &&
              offsetof(PERPROFCHANGE, one1) == 80 && offsetof(PERPROFCHANGE, zero7) == 92 &&
              offsetof(PERPROFCHANGE, formatText) == 104 && offsetof(PERPROFCHANGE, format2) == 112 &&
              offsetof(PERPROFCHANGE, block) == 120 && offsetof(PERPROFCHANGE, blockSize) == 128 &&
              offsetof(PERPROFCHANGE, printer2) == 136 && offsetof(PERPROFCHANGE, driver) == 144 &&
              offsetof(PERPROFCHANGE, tail1) == 152 && offsetof(PERPROFCHANGE, newName) == 160 &&
              offsetof(PERPROFCHANGE, tail2) == 168 && sizeof(PERPROFCHANGE) == 184);
// The change record's masks: the settings of a profile, or its name alone.
enum : DWORD { PERPROF_CHANGE_SETTINGS = 0xFFC, PERPROF_CHANGE_NAME = 0x2C7C };

//   field        32-bit  LP64
//   printer       8       8
//   kind         12      16
//   id           16      20
//   profileName  32      40
//   callback     36      48
//   context      40      56
//   (record)     44      64
struct PERPROFSPECIFIC
{
    DWORD size;
    DWORD version;
    LPCSTR printer;
    DWORD kind;                 // PERPROF_MAX_ADMIN or PERPROF_MAX_USER
    DWORD id[PERPROF_ID_WORDS]; // zero: any profile of that name
    LPCSTR profileName;
    PFN_PERPROFCALLBACK callback;
    LPVOID context;
};
static_assert(offsetof(PERPROFSPECIFIC, printer) == 8 && offsetof(PERPROFSPECIFIC, kind) == 16 &&
              offsetof(PERPROFSPECIFIC, id) == 20 && offsetof(PERPROFSPECIFIC, profileName) == 40 &&
              offsetof(PERPROFSPECIFIC, callback) == 48 && offsetof(PERPROFSPECIFIC, context) == 56 &&
              sizeof(PERPROFSPECIFIC) == 64);

//   field        32-bit  LP64
//   printer       8       8
//   helpFile     12      16
//   window       16      24
//   mode         20      32
//   devMode      24      40
//   devModeSize  28      48
//   (record)     32      56
struct PERPROFWIZARD
{
    DWORD size;
    DWORD version;              // PERPROF_WIZARD_VERSION
    LPCSTR printer;
    LPCSTR helpFile;
    HWND window;
    DWORD mode;                 // 2
    LPVOID devMode;
    DWORD devModeSize;          // dmSize + dmDriverExtra
};
enum : DWORD { PERPROF_WIZARD_VERSION = 2 };
static_assert(offsetof(PERPROFWIZARD, printer) == 8 && offsetof(PERPROFWIZARD, helpFile) == 16 &&
              offsetof(PERPROFWIZARD, window) == 24 && offsetof(PERPROFWIZARD, mode) == 32 &&
              offsetof(PERPROFWIZARD, devMode) == 40 && offsetof(PERPROFWIZARD, devModeSize) == 48 &&
              sizeof(PERPROFWIZARD) == 56);

// Each export takes its record; 0 on success.
typedef DWORD (WINAPI* PFN_PERPROFENUM)(PERPROFENUM* record);
typedef DWORD (WINAPI* PFN_PERPROFMAX)(PERPROFMAX* record);
typedef DWORD (WINAPI* PFN_PERPROFWRITE)(PERPROFWRITE* record);
typedef DWORD (WINAPI* PFN_PERPROFGET)(PERPROFGET* record);
typedef DWORD (WINAPI* PFN_PERPROFDELETE)(PERPROFDELETE* record);
typedef DWORD (WINAPI* PFN_PERPROFCHANGE)(PERPROFCHANGE* record);
typedef DWORD (WINAPI* PFN_PERPROFSPECIFIC)(PERPROFSPECIFIC* record);
typedef DWORD (WINAPI* PFN_PERPROFWIZARD)(PERPROFWIZARD* record);

// The utility and its eight exports, in this order after the module.
enum : DWORD {
    CFI_PROFILE_WIZARD,
    CFI_WRITE,
    CFI_ENUM,
    CFI_ENUM_SPECIFIC,
    CFI_GET,
    CFI_DELETE,
    CFI_CHANGE,
    CFI_MAX_EXISTS,
    CFI_EXPORTS
};
struct CFIUTILITY
{
    HMODULE module;
    FARPROC entries[CFI_EXPORTS];
};
// TRUE only with every export found; else the module is freed and the
// table cleared.
BOOL LoadCFIUtility(CFIUTILITY* utility);
// The same for a module already loaded, which is freed when an export is
// missing.
BOOL ResolveCFIUtility(HMODULE module, CFIUTILITY* utility);
void UnloadCFIUtility(CFIUTILITY* utility);

// What a description from the utility says, once checked: its size and
// version, a name that ends inside its field and is not empty, and an
// identifier that is neither zero nor one of the two built-in profiles'.
struct TProfileEntry
{
    DWORD flags;
    DWORD id[PERPROF_ID_WORDS];
    CHAR name[PERPROF_NAME_BYTES];
};
BOOL ReadProfileDescription(const PERPROFDESC* description, TProfileEntry* entry);

void enumProfiles(UiData* uiData, SettingsNode* node);
// The context is the list node the profiles go under.
DWORD WINAPI EnumUserProfileCallback(LPVOID context, const PERPROFDESC* description);
// The new node, null when none could be made.
SettingsNode* AddProfileFeature(LPCWSTR name, LPCWSTR type, const DWORD* id, DWORD flags, SettingsNode* node);
BOOL canAddProfile(UiData* uiData, BOOL administrator);
// Writes a new profile of the current document settings and adds its node
// under the list node.
BOOL SaveProfile(UiData* uiData, LPCWSTR name, SettingsNode* node);
BOOL ChangeProfile(UiData* uiData, LPCWSTR name, const DWORD* id, DWORD flags);
// type "factory", "installed", "user" or "admin".
BOOL LoadProfile(UiData* uiData, LPCWSTR name, LPCWSTR type, const DWORD* id, DWORD flags);
BOOL DeleteProfile(UiData* uiData, LPCWSTR name, const DWORD* id, DWORD flags);

// The list of recent profiles in "MRU_PROFILES" of the user's printer key.
enum : DWORD { MRU_ENTRIES = 6, MRU_ENTRY_BYTES = 20, MRU_LIST_BYTES = 128 };
struct MRUPROFILES
{
    DWORD one;                  // 1
    DWORD entrySize;            // MRU_ENTRY_BYTES
    struct {
        DWORD id[PERPROF_ID_WORDS];
        DWORD counter;
    } entries[MRU_ENTRIES];     // the most recent first
};
static_assert(sizeof(MRUPROFILES) == MRU_LIST_BYTES);
MRUPROFILES getBlankMruList();

BOOL Is_PowerOrAdmin(UiData* uiData);
int getIsAdministrator(const UiData* uiData);

// Drops settings that need hardware the installable options say is not
// installed: fax output, duplex, and the finisher's features.
void ValidateFeatures(UiRequest* request);

LONG do_EnumProfiles(UiRequest* request);
LONG do_SaveProfile(UiRequest* request);
LONG do_LoadProfile(UiRequest* request);
LONG do_DeleteProfile(UiRequest* request);
