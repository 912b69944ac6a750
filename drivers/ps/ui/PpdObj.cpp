/*
 * Builds a PPDOBJ from a PPD file and supplies the shared steps that turn entries into features
 * and options. PPDOBJ_Create sets up a parser and an arena, and PPDOBJ_ParseFile passes entries
 * one at a time to PPDOBJ_InterpretEntry until the file ends. CommonUiOptionProc and
 * CommonUiDefaultProc find or create the feature first, then fill in its option or its default.
 * Records and copied strings live in the arena, so deleting it frees the whole description at
 * once.
 */
#include "PpdObj.h"
#include "HeapObj.h"
#include "PpdFont.h"
#include "PpdKeyword.h"
#include "PpdLexer.h"

#include "platform/win32/File.h"
#include "platform/win32/Utf16.h"

#include <cstring>

namespace {

// Rows stand in the order of their GROUP_ index, because GetUiGroupInfo uses the index as the row
// number. The sizes are those in memory and in the binary PPD, such as 48 and 24 for UIOPTION.
const UIGROUPINFO kPredefined[PREDEFINED_GROUPS] = {
    {"PageSize", sizeof(MEDIAOPTION), 56, UITYPE_PICKONE, GROUP_PAGESIZE},
    {"InputSlot", sizeof(SLOTOPTION), 32, UITYPE_PICKONE, GROUP_INPUTSLOT},
    {"ManualFeed", sizeof(UIOPTION), 24, UITYPE_BOOLEAN, GROUP_MANUALFEED},
    {"Duplex", sizeof(UIOPTION), 24, UITYPE_PICKONE, GROUP_DUPLEX},
    {"Collate", sizeof(UIOPTION), 24, UITYPE_BOOLEAN, GROUP_COLLATE},
    {"Resolution", sizeof(RESOPTION), 48, UITYPE_PICKONE, GROUP_RESOLUTION},
    {"VMOption", sizeof(MEMOPTION), 28, UITYPE_PICKONE, GROUP_VMOPTION},
};

LPSTR CopyText(HEAPOBJ* heap, LPCSTR text)
{
    const size_t length = strlen(text);
    LPSTR copy = (LPSTR)HEAPOBJ_Alloc(heap, (DWORD)length + 1);
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

BOOL ReadLastWrite(LPCWSTR path, FILETIME* lastWrite)
{
    HANDLE file = CreateFileA(QvUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    const BOOL ok = GetFileTime(file, nullptr, nullptr, lastWrite);
    CloseHandle(file);
    return ok;
}

}

// Fields set neither here nor in PPDOBJ_Create, such as the feature list, are taken to come from
// the arena as zero. Angle and frequency are 24.8 fixed point: 45 * 256 = 11520 is 45.0.
void PPDOBJ_SetDefaults(PPDOBJ* ppd)
{
    ppd->languageLevel = 1;
    ppd->waitTimeout = 240;
    ppd->screenAngle = 45 * 256;
    ppd->screenFreq = 60 * 256;
    ppd->flags &= ~(DWORD)(PPD_STATUSWIN | PPD_CARTRIDGE);
}

// The PPDOBJ lies in the very arena it points to, so a failure at any later step is undone by
// deleting that arena.
PPDOBJ* PPDOBJ_Create(LPCWSTR path)
{
    if (!path)
        return nullptr;
    PARSEROBJ* parser = PARSEROBJ_Create();
    HEAPOBJ* heap = parser ? HEAPOBJ_Create() : nullptr;
    PPDOBJ* ppd = heap ? (PPDOBJ*)HEAPOBJ_Alloc(heap, sizeof(PPDOBJ)) : nullptr;
    if (ppd) {
        ppd->heap = heap;
        size_t length = 0;
        while (path[length])
            ++length;
        ppd->path = (LPWSTR)HEAPOBJ_Alloc(heap, (DWORD)((length + 1) * sizeof(WCHAR)));
        if (ppd->path)
            memcpy(ppd->path, path, (length + 1) * sizeof(WCHAR));
    }
    BOOL ok = ppd && ppd->path;
    if (ok) {
        PPDOBJ_SetDefaults(ppd);
        ok = ReadLastWrite(path, &ppd->lastWrite);
    }
    if (ok) {
        InitKeywordTable(parser);
        ok = PPDOBJ_ParseFile(ppd, parser, path);
    }
    PARSEROBJ_Delete(parser);
    if (ok)
        ok = CreateFontDir(ppd);
    if (!ok) {
        HEAPOBJ_Delete(heap);
        return nullptr;
    }
    return ppd;
}

void PPDOBJ_Delete(PPDOBJ* ppd)
{
    if (ppd)
        HEAPOBJ_Delete(ppd->heap);
}

BOOL PPDOBJ_ParseFile(PPDOBJ* ppd, PARSEROBJ* parser, LPCWSTR path)
{
    FILEOBJ* file = FILEOBJ_Create(path, &ppd->checksum);
    if (!file)
        return FALSE;
    LONG result;
    // A syntax error costs one entry and reading goes on. Any other code ends the loop, and only
    // PPD_EOF counts as success, so running out of memory fails the whole parse.
    do {
        result = PARSEROBJ_ParseEntry(parser, file);
        if (result == PPD_OK)
            result = PPDOBJ_InterpretEntry(ppd, parser);
    } while (result == PPD_OK || result == PPD_SYNTAX);
    FILEOBJ_Delete(file);
    return result == PPD_EOF;
}

WORD GetUiGroupIndex(LPCSTR name)
{
    for (const UIGROUPINFO& row : kPredefined) {
        if (strcmp(row.name, name) == 0)
            return row.index;
    }
    return GROUP_OTHER;
}

void GetUiGroupInfo(UIGROUPINFO* info, WORD index, LPCSTR name)
{
    // An index below GROUP_OTHER decides alone and the name is ignored. With GROUP_OTHER the name
    // is looked up, so "Duplex" still gets its predefined row; the generic description borrows the
    // caller's name pointer.
    if (index >= GROUP_OTHER)
        index = GetUiGroupIndex(name);
    if (index < GROUP_OTHER) {
        *info = kPredefined[index];
        return;
    }
    *info = UIGROUPINFO{name, sizeof(UIOPTION), 24, UITYPE_PICKONE, GROUP_OTHER};
}

UIGROUP* UIGROUP_Create(PPDOBJ* ppd, const UIGROUPINFO* info)
{
    UIGROUP* group = (UIGROUP*)HEAPOBJ_Alloc(ppd->heap, sizeof(UIGROUP));
    if (!group)
        return nullptr;
    // The name is copied because it may point into the parser's keyword buffer, which the next
    // entry overwrites.
    group->list.name = CopyText(ppd->heap, info->name);
    if (!group->list.name)
        return nullptr;
    group->optionSize = info->optionSize;
    group->uiType = info->uiType;
    group->groupIndex = info->index;
    if (info->index < GROUP_OTHER) {
        ppd->predefined[info->index] = group;
        group->printerFeature = info->index == GROUP_VMOPTION;
    } else {
        // Among the predefined features only VMOption is a printer feature; any other feature is
        // one when it is created while inInstallable is set.
        group->printerFeature = ppd->inInstallable != 0;
    }
    group->groupSection = ppd->groupSection;
    return group;
}

LONG CreateUiGroup(PPDOBJ* ppd, WORD index, LPCSTR name, UIGROUP** group)
{
    UIGROUPINFO info;
    GetUiGroupInfo(&info, index, name);
    // The search uses the name from info, so an entry with a predefined index joins that feature
    // whatever its own keyword is.
    UIGROUP* found = (UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, info.name);
    if (!found) {
        found = UIGROUP_Create(ppd, &info);
        if (!found)
            return PPD_NO_MEMORY;
        LISTOBJ_AddNode(&ppd->features, found);
    }
    if (info.index < GROUP_OTHER && info.index != GROUP_COLLATE && info.index != GROUP_VMOPTION)
        found->flags |= UIGROUP_OWN_CONTROL;
    *group = found;
    return PPD_OK;
}

OPTIONHEAD* UIOPTION_Create(HEAPOBJ* heap, const BUFOBJ* option, const BUFOBJ* xlation, DWORD size, LONG* result)
{
    LONG code = PPD_NO_MEMORY;
    // size is that of the feature's full option record; only the OPTIONHEAD at its start is filled
    // in here.
    OPTIONHEAD* record = (OPTIONHEAD*)HEAPOBJ_Alloc(heap, size);
    if (record) {
        code = GetStringValue(&record->list.name, option, heap, STRING_NAME);
        if (code == PPD_OK && xlation->length)
            code = GetStringValue(&record->translation, xlation, heap, STRING_HEX);
    }
    if (result)
        *result = code;
    return code == PPD_OK ? record : nullptr;
}

LONG CreateUiOption(PPDOBJ* ppd, PARSEROBJ* entry, WORD index, OPTIONHEAD** option)
{
    UIGROUP* group = nullptr;
    if (LONG result = CreateUiGroup(ppd, index, entry->keyword.chars, &group))
        return result;
    OPTIONHEAD* found = (OPTIONHEAD*)LISTOBJ_Find((LISTOBJ*)group->options, entry->option.chars);
    if (found) {
        // A repeated option reuses its record, and a translation is added only if the first entry
        // had none.
        if (!found->translation && entry->xlation.length) {
            if (LONG result = GetStringValue(&found->translation, &entry->xlation, ppd->heap, STRING_HEX))
                return result;
        }
    } else {
        LONG result = PPD_OK;
        found = UIOPTION_Create(ppd->heap, &entry->option, &entry->xlation, group->optionSize, &result);
        if (!found)
            return result;
        // A slot needs a page region unless its RequiresPageRegion says False.
        if (group->groupIndex == GROUP_INPUTSLOT)
            ((SLOTOPTION*)found)->requiresPageRegion = 1;
        LISTOBJ_AddNode(&group->options, found);
    }
    *option = found;
    return PPD_OK;
}

LONG CommonUiOptionProc(PPDOBJ* ppd, PARSEROBJ* entry)
{
    // An option needs a name to be chosen by.
    if (!entry->option.length)
        return PPD_SYNTAX;
    const bool jcl = ppd->openGroup && (ppd->openGroup->flags & UIGROUP_JCL);
    OPTIONHEAD* option = nullptr;
    if (LONG result = CreateUiOption(ppd, entry, GROUP_OTHER, &option))
        return result;
    // The cast fits records whose invocation directly follows the head. MEDIAOPTION has its
    // extension pointer there, so PageSize options must not come this way.
    return GetStringValue(&((UIOPTION*)option)->invocation, &entry->value, ppd->heap,
                          jcl ? STRING_HEX : STRING_VERBATIM);
}

LONG CommonUiDefaultProc(PPDOBJ* ppd, PARSEROBJ* entry)
{
    static const size_t kDefaultLength = sizeof("Default") - 1;
    if (entry->keyword.length <= (LONG)kDefaultLength)
        return PPD_SYNTAX;
    UIGROUP* group = nullptr;
    // Skipping the prefix turns "DefaultDuplex" into "Duplex". The feature is created if need be,
    // so a default may come before the feature's options.
    if (LONG result = CreateUiGroup(ppd, GROUP_OTHER, entry->keyword.chars + kDefaultLength, &group))
        return result;
    return GetStringValue(&group->defaultOption.name, &entry->value, ppd->heap, STRING_VERBATIM);
}

EXTOPTION** UIOPTION_Extension(const UIGROUP* group, OPTIONHEAD* option)
{
    // The field's place depends on the record: offset 32 in MEDIAOPTION, but 40 in the others.
    switch (group->groupIndex) {
    case GROUP_PAGESIZE: return &((MEDIAOPTION*)option)->extension;
    case GROUP_INPUTSLOT: return &((SLOTOPTION*)option)->extension;
    case GROUP_RESOLUTION: return &((RESOPTION*)option)->extension;
    case GROUP_VMOPTION: return &((MEMOPTION*)option)->extension;
    default: return &((UIOPTION*)option)->extension;
    }
}
