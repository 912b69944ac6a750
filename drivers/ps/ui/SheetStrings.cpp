/*
 * Supplies the sheets with heap copies of texts, the driver's paths, display names from the PPD,
 * positions in the paper list, and message boxes. The path and text getters end in a HeapAlloc on
 * the heap passed in, so the caller frees the result with that heap. A paper is looked for by its
 * name, then as a PageSize keyword, then through the spooler's forms, and each way ends in a
 * comparison with the display names in uiData->paperNames. Lookups that fail give PAPER_NOT_FOUND,
 * FALSE or an empty string.
 */
#include "SheetStrings.h"

#include <cstring>
#include <string>

#include "ModuleInit.h"
#include "PrinterRecords.h"
#include "PsForms.h"
#include "StrCopy.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"

namespace {

LPWSTR HeapCopy(const std::u16string& text, HANDLE heap)
{
    // One unit more than the text holds carries the terminator: "abc" takes 4 units, 8 bytes.
    auto* copy = static_cast<LPWSTR>(HeapAlloc(heap, 0, (text.size() + 1) * sizeof(WCHAR)));
    if (copy)
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return copy;
}

std::u16string OwnDirectory()
{
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(GetOwnModule(), path, MAX_PATH + 1);
    // A path cut to fit returns the whole buffer size, MAX_PATH + 1, so a length above MAX_PATH is
    // refused with the failure value 0.
    if (length == 0 || length > MAX_PATH)
        return std::u16string();
    const std::u16string whole(path, length);
    const size_t slash = whole.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : whole.substr(0, slash);
}

BOOL DisplayName(const UiData* uiData, LPCSTR keyword, BOOL printerFeature, LPWSTR text)
{
    if (!uiData || !uiData->ppd || !keyword || !text)
        return FALSE;
    for (const LISTOBJ* node = (const LISTOBJ*)uiData->ppd->features; node; node = node->next) {
        const auto* group = (const UIGROUP*)node;
        // The two negations compare the flags as true or false, so a nonzero value other than 1
        // still matches TRUE.
        if (!node->name || std::strcmp(node->name, keyword) != 0 || !group->printerFeature != !printerFeature)
            continue;
        const char* name = group->translation && *group->translation ? group->translation : node->name;
        // The caller's buffer has to hold SHEET_OPTION_STRING characters, since that is the limit
        // the copy is given.
        CopyStr2Unicode(text, name, SHEET_OPTION_STRING);
        return TRUE;
    }
    return FALSE;
}

enum : UINT { DEFAULT_CAPTION_ID = 500, MESSAGE_CHARS = 512 };

std::u16string LanguageString(UINT id)
{
    WCHAR text[MESSAGE_CHARS] = {};
    const int length = LoadStringW(GetLangResModule(), id, text, MESSAGE_CHARS);
    return length > 0 ? std::u16string(text, size_t(length)) : std::u16string();
}

// The PageSize option's position in the paper list by its display name.
WORD ListedOption(const UiData* uiData, LPCSTR keyword);

WORD ListedName(const UiData* uiData, const std::u16string& name)
{
    // The second bound keeps an index from reaching PAPER_NOT_FOUND, which would read as a miss.
    // The comparison is exact, case included, and the first match wins.
    for (DWORD i = 0; i < uiData->paperCount && i < PAPER_NOT_FOUND; ++i)
        if (std::u16string(uiData->paperNames[i]) == name)
            return WORD(i);
    return PAPER_NOT_FOUND;
}

WORD ListedOption(const UiData* uiData, LPCSTR keyword)
{
    const UIGROUP* pageSize = uiData->ppd->predefined[GROUP_PAGESIZE];
    const auto* option =
        pageSize ? (const OPTIONHEAD*)LISTOBJ_Find((LISTOBJ*)pageSize->options, keyword) : nullptr;
    if (!option)
        return PAPER_NOT_FOUND;
    WCHAR name[PAPER_NAME_CHARS] = {};
    // The paper list is searched by display name, so the keyword is first turned into its
    // translation, or kept when it has none.
    CopyStr2Unicode(name, option->translation && *option->translation ? option->translation : option->list.name,
                    PAPER_NAME_CHARS);
    return ListedName(uiData, name);
}

// The PageSize option the spooler prints the named form on.
WORD ListedForm(const UiData* uiData, LPCWSTR formName)
{
    DWORD count = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(uiData->printer, &count);
    if (!forms)
        return PAPER_NOT_FOUND;
    WORD found = PAPER_NOT_FOUND;
    for (DWORD i = 0; i < count; ++i) {
        if (!forms[i].pName || std::u16string(forms[i].pName) != formName)
            continue;
        PRINTERFORMINFO info = {};
        const BOOL fullPage = (uiData->devMode.optionFlags & PSDM_MARGINS) != 0;
        // A built-in form's paper number is its place in the database.
        const WORD paperNumber = (forms[i].Flags & FORM_BUILTIN) ? WORD(i + 1) : 0;
        // The form's paper comes back as a PageSize keyword and goes through ListedOption like a
        // typed one.
        if (FormSupportedOnPrinterEx(uiData->ppd, &forms[i], &info, FALSE, fullPage, paperNumber) && info.paperName[0])
            found = ListedOption(uiData, info.paperName);
        // The first form of that name decides, even when the printer does not support it.
        break;
    }
    HeapFree(GetProcessHeap(), 0, forms);
    return found;
}

} // namespace

WORD FindFormNameIndex(const UiData* uiData, LPCWSTR formName)
{
    if (!uiData || !uiData->ppd || !formName || !uiData->paperNames)
        return PAPER_NOT_FOUND;
    WORD found = ListedName(uiData, formName);
    // The keyword buffer holds 32 characters and the terminator; a longer name goes straight to
    // the spooler's forms.
    if (found == PAPER_NOT_FOUND && std::char_traits<char16_t>::length(formName) <= 32) {
        char keyword[33] = {};
        CopyUnicode2Str(keyword, formName, sizeof(keyword));
        found = ListedOption(uiData, keyword);
    }
    return found != PAPER_NOT_FOUND ? found : ListedForm(uiData, formName);
}

LPWSTR GetStringFromAnsi(LPCSTR text, HANDLE heap)
{
    if (!text)
        return nullptr;
    // The length -1 makes the count include the terminator, so the copy needs no extra unit and
    // even an empty text gives 1.
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 0)
        return nullptr;
    auto* copy = static_cast<LPWSTR>(HeapAlloc(heap, 0, units * sizeof(WCHAR)));
    if (copy)
        MultiByteToWideChar(CP_ACP, 0, text, -1, copy, units);
    return copy;
}

LPWSTR GetStringFromUnicode(LPCWSTR text, HANDLE heap)
{
    return text ? HeapCopy(text, heap) : nullptr;
}

int AddBackSlashToPath(LPWSTR path)
{
    const size_t length = std::char_traits<char16_t>::length(path);
    if (length > 0 && path[length - 1] == u'\\')
        return 0;
    // The terminator moves one place on: a path of 4 characters gets the backslash at index 4 and
    // the zero at index 5.
    path[length] = u'\\';
    path[length + 1] = 0;
    return 1;
}

LPWSTR GetOurDirectory(HANDLE, HANDLE heap)
{
    const std::u16string folder = OwnDirectory();
    return folder.empty() ? nullptr : HeapCopy(folder, heap);
}

LPWSTR GetHelpFileName(HANDLE printer, HANDLE heap)
{
    std::u16string help;
    if (LPBYTE record = MyGetPrinterDriver(printer, 3)) {
        LPCWSTR named = reinterpret_cast<const DRIVER_INFO_3W*>(record)->pHelpFile;
        if (named && *named)
            help = named;
        // The name was copied into help first, because pHelpFile points into the record.
        FreeRecord(record);
    }
    if (help.empty())
        help = OwnDirectory() + u"\\dedudaz.evo";
    return HeapCopy(help, heap);
}

BOOL GetOptionString(const UiData* uiData, LPCSTR keyword, LPWSTR text)
{
    return DisplayName(uiData, keyword, TRUE, text);
}

BOOL GetFeatureString(const UiData* uiData, LPCSTR keyword, LPWSTR text)
{
    return DisplayName(uiData, keyword, FALSE, text);
}

void ErrorMessage(UINT captionId, UINT textId)
{
    std::u16string caption = LanguageString(captionId);
    // Only the caption has a substitute; a missing text shows as an empty box.
    if (caption.empty())
        caption = LanguageString(DEFAULT_CAPTION_ID);
    MessageBoxW(GetActiveWindow(), LanguageString(textId).c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

int GeneralMessage(UINT captionId, UINT textId, UINT style)
{
    return MessageBoxW(GetActiveWindow(), LanguageString(textId).c_str(), LanguageString(captionId).c_str(), style);
}
