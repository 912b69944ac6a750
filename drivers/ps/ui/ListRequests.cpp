/*
 * Serves the requests for overlays, user forms, font substitution and font downloads, carrying
 * choices between the settings tree and the DEVMODE or the stored substitution table. The handlers
 * near the end mostly hand a getter, setter, enumerator or command to a shared helper, which
 * checks the action and finds the nodes. Enumerators build lists in the tree by cloning template
 * nodes, and entries already present are not added twice. Setting a choice changes the DEVMODE or
 * the table first and then marks the request with setApply. An overlay command also refreshes the
 * overlay list afterwards.
 */
#include "ListRequests.h"

#include "FontDownload.h"
#include "FontsPage.h"
#include "FormIcons.h"
#include "ModuleInit.h"
#include "OutputAccessors.h"
#include "Overlays.h"
#include "PpdQuery.h"
#include "PrinterPorts.h"
#include "PsForms.h"
#include "RequestAccessors.h"
#include "RequestTree.h"
#include "SheetServices.h"
#include "ToolKit.h"
#include "TrueTypeSubst.h"
#include "UiAccess.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The language module's text of no overlay, and the font download dialog.
constexpr UINT kNoOverlayString = 193;
constexpr UINT kDownloadFontsDialog = 180;
constexpr LONG kMicronsPerInch = 25400;
// A device font family's name as the substitution list shows it.
constexpr int kFamilyChars = 32;
// The DEVMODE's output destination and print-and-hold bits.
constexpr DWORD kDestinationBits = 0x3FF;

const char16_t kOverlayList[] = u"\\PrinterSpec\\Overlays";
const char16_t kOverlayMode[] = u"\\PrivateDevmode\\Overlay";
const char16_t kSubstitutionList[] = u"\\PSDevmode\\FontSubstitution\\Options";
const char16_t kDeviceFontList[] = u"\\PSDevmode\\DevFontSubs";
// The table keeps this choice as an empty device name; StoredSubstitute and getSubFont translate
// between the two forms.
const char16_t kDownload[] = u"Download";

// To be called once Append has succeeded, since both notices pass the node as a member of the
// list.
void NotifyAppended(SettingsNode* list, SettingsNode* node)
{
    list->Notify(5, node, -1);
    list->Notify(6, node, -1);
}

// The clone of the template appended to the list under that name; null
// without either or when the list refuses it.
SettingsNode* AppendClone(SettingsNode* node, LPCWSTR listPath, LPCWSTR templatePath, LPCWSTR name)
{
    SettingsNode* list = node->Find(listPath);
    SettingsNode* templateNode = node->Find(templatePath);
    // A name already in the list is refused, so a repeated fill adds nothing. The callers then get
    // null and leave the attributes of the existing node alone.
    if (!list || !templateNode || list->Find(name))
        return nullptr;
    SettingsNode* clone = templateNode->Clone();
    NodeList* children = clone ? list->Children() : nullptr;
    if (!children)
        return nullptr;
    // Named before it is appended, so the list and whoever gets the notices see the final name,
    // not the template's.
    clone->SetName(name);
    const LONG appended = children->Append(clone);
    children->Release();
    if (appended != 0)
        return nullptr;
    NotifyAppended(list, clone);
    return clone;
}

// The language module's text of no overlay, in ANSI.
void NoOverlayText(CHAR (&text)[OVERLAY_NAME_BYTES])
{
    text[0] = 0;
    LoadStringA(GetLangResModule(), kNoOverlayString, text, int(OVERLAY_NAME_BYTES));
}

// Converts into a local buffer first, so a name that is null or too long for the field fails
// without touching what the field held. The no overlay choice is stored as the language module's
// text, which ChoiceNameOf turns back on reading.
BOOL StoreName(CHAR (&field)[OVERLAY_NAME_BYTES], LPCWSTR name)
{
    CHAR text[OVERLAY_NAME_BYTES] = {};
    if (SameText(name, OVERLAY_NONE_CHOICE)) {
        NoOverlayText(text);
    } else if (!name || WideCharToMultiByte(CP_ACP, 0, name, -1, text, int(OVERLAY_NAME_BYTES), nullptr, nullptr) <= 0) {
        return FALSE;
    }
    text[OVERLAY_NAME_BYTES - 1] = 0;
    // Copies the full width, so the tail of a longer earlier name does not stay in the DEVMODE.
    for (DWORD i = 0; i < OVERLAY_NAME_BYTES; ++i)
        field[i] = text[i];
    return TRUE;
}

BOOL ReadName(const CHAR (&field)[OVERLAY_NAME_BYTES], LPWSTR buffer, DWORD length)
{
    CHAR text[OVERLAY_NAME_BYTES];
    for (DWORD i = 0; i < OVERLAY_NAME_BYTES; ++i)
        text[i] = field[i];
    // The field may be filled to its last byte without a terminator. The conversion below reads up
    // to a terminator, so one is forced into the copy and the DEVMODE stays as it is.
    text[OVERLAY_NAME_BYTES - 1] = 0;
    return buffer && length && MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, int(length)) > 0;
}

// The choice a name stands for: no overlay for the language module's text
// or "(None)".
void ChoiceNameOf(LPWSTR name, DWORD length)
{
    CHAR none[OVERLAY_NAME_BYTES];
    NoOverlayText(none);
    WCHAR wideNone[OVERLAY_NAME_BYTES] = {};
    MultiByteToWideChar(CP_ACP, 0, none, -1, wideNone, int(OVERLAY_NAME_BYTES));
    // The language text is compared only when it is not empty. If the string could not be loaded,
    // an empty stored name would otherwise count as no overlay.
    if ((wideNone[0] && SameText(name, wideNone)) || SameText(name, u"(None)"))
        WriteAnswerW(name, length, OVERLAY_NONE_CHOICE);
}

// Reads the window the component left in the context. A node or value that is absent or unreadable
// sets found to FALSE, which lets callers tell it from a handle of zero.
HWND WindowOf(SettingsNode* context, BOOL* found)
{
    SettingsNode* node = context->Find(u"WindowHandle");
    SettingsValue* value = node ? node->Value() : nullptr;
    LONG handle = 0;
    *found = value && value->GetLong(&handle) == 0;
    // Goes through DWORD so that the handle is widened with zeros: a LONG of -2 becomes
    // 0xFFFFFFFE, not a 64-bit value with all upper bits set.
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(static_cast<DWORD>(handle)));
}

int CallOverlayToolKit(UiData* uiData, HWND window, WORD kind)
{
    // Starts out empty, so the tool kit gets an empty port name if none is written into it.
    CHAR port[FIRST_PORT_CHARS + 1] = {};
    GetFirstPrinterPort(uiData->heap, uiData->printer, port);
    return CallToolKit(window, kind, uiData->ppd, uiData, port);
}

LONG OverlayCommand(UiRequest* request, int (*command)(UiData*, HWND))
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    BOOL found = FALSE;
    const HWND window = WindowOf(request->context, &found);
    if (!found)
        return 1;
    // The command's result is not looked at: the list is brought up to date and the request
    // answers 0 whatever the tool kit returned.
    command(request->uiData, window);
    SettingsNode* root = request->context->Root();
    if (!root)
        return 1;
    updateOverlayFeatures(request, root);
    return 0;
}

using PFN_Fill = void (*)(UiData*, SettingsNode*);

LONG Fill(UiRequest* request, PFN_Fill fill)
{
    if (request->action != UIREQUEST_FILL)
        return E_INVALIDARG;
    // The enumerators get the root, from which they look up full paths such as the overlay list
    // and the templates. The answer is 0 even when nothing was added.
    SettingsNode* root = request->context->Root();
    if (!root)
        return 1;
    fill(request->uiData, root);
    return 0;
}

LONG ByName(UiRequest* request, BOOL (*getter)(UiData*, LPWSTR, DWORD), BOOL (*setter)(UiData*, LPCWSTR))
{
    if (request->action == UIREQUEST_GET)
        return AnswerChoiceText(request, getter);
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(request->context);
    // The name of the chosen node is itself the value the setter gets. A setter that refuses it
    // ends the request before setApply, so no change is reported.
    if (!chosen || !chosen->Name() || !setter(request->uiData, chosen->Name()))
        return 1;
    setApply(request, 1);
    return 0;
}

// The overlay selection requests; the first page's one also follows the
// page mode.
LONG OverlaySelection(UiRequest* request, bool first)
{
    SettingsNode* context = request->context;
    UiData* uiData = request->uiData;
    if (request->action == UIREQUEST_GET) {
        WCHAR name[OVERLAY_NAME_BYTES] = {};
        const BOOL read = first ? getOverlay1(uiData, name, OVERLAY_NAME_BYTES)
                                : getOverlay2(uiData, name, OVERLAY_NAME_BYTES);
        // A stored name that cannot be converted is replaced by no overlay in the DEVMODE as well
        // as in the answer. For the first selection in mode "All" this resets both fields, which
        // keeps them equal.
        if (!read) {
            if (first) {
                SettingsNode* mode = ChosenNode(context->Find(kOverlayMode));
                setOverlay1(uiData, OVERLAY_NONE_CHOICE, mode && SameText(mode->Name(), u"All"));
            } else {
                setOverlay2(uiData, OVERLAY_NONE_CHOICE);
            }
            WriteAnswerW(name, OVERLAY_NAME_BYTES, OVERLAY_NONE_CHOICE);
        }
        // Has to come before the lookup: the field holds no overlay as translated text, while the
        // option is found by the fixed choice name in its resId.
        ChoiceNameOf(name, OVERLAY_NAME_BYTES);
        const TaggedValue wanted = TaggedString(name);
        return AnswerChoice(context, context->FindByAttribute(u"Options", u"resId", &wanted));
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    LPCWSTR name = nullptr;
    // The overlay's name is taken from resId because the nodes themselves are named by running
    // numbers, as AddOverlayFeature gives them.
    if (!chosen || !ReadString(chosen, u"resId", &name))
        return 1;
    if (first) {
        // The mode is looked up before anything is stored, so a request without one leaves the
        // DEVMODE unchanged.
        SettingsNode* mode = ChosenNode(context->Find(kOverlayMode));
        if (!mode)
            return 1;
        setOverlay1(uiData, name, SameText(mode->Name(), u"All"));
    } else {
        setOverlay2(uiData, name);
    }
    setApply(request, 1);
    // The component takes this answer as the end of the selection's change.
    return E_INVALIDARG;
}

// Called by GDI for each font; param carries the settings node. It returns 1 for skipped fonts
// too, because 0 would end the enumeration. A face reported more than once is listed once, since
// AppendClone refuses the repeat.
int CALLBACK EnumTTSubFontsProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    if (!font || !(type & TRUETYPE_FONTTYPE))
        return 1;
    // One character longer than the font's name field, so the zeroed buffer stays terminated even
    // when all LF_FACESIZE characters are in use.
    WCHAR face[LF_FACESIZE + 1] = {};
    for (int i = 0; i < LF_FACESIZE && font->lfFaceName[i]; ++i)
        face[i] = font->lfFaceName[i];
    if (face[0])
        AddTTSubFont(face, reinterpret_cast<SettingsNode*>(param));
    return 1;
}

// Gives EnumTTSubFonts the signature Fill expects. Its BOOL is dropped, so a printer context that
// cannot be opened leaves the list unchanged and the request still answers 0.
void FillTTSubFonts(UiData* uiData, SettingsNode* node)
{
    EnumTTSubFonts(uiData, node);
}

void FillDevFontFamilies(UiData* uiData, SettingsNode* node)
{
    EnumDevFontFamilies(uiData, node);
}

// A substitute as the table stores it: "Download" empty, at most 31
// characters.
std::u16string StoredSubstitute(LPCWSTR substitute)
{
    // Null counts as "Download" too, so both come out as the empty name.
    if (!substitute || SameText(substitute, kDownload))
        return std::u16string();
    std::u16string text(substitute);
    if (text.size() >= SUBSTITUTE_CHARS)
        text.resize(SUBSTITUTE_CHARS - 1);
    return text;
}

} // namespace

// Adds the printer's overlays, numbered from 1, to the list. The count is capped at
// OVERLAY_MAX_COUNT, and the first absent or empty name ends the loop even if the count promises
// more.
void EnumOverlays(UiData* uiData, SettingsNode* node)
{
    DWORD count = GetNumberOfOverlays(uiData->printer);
    if (count > OVERLAY_MAX_COUNT)
        count = OVERLAY_MAX_COUNT;
    for (DWORD n = 1; n <= count; ++n) {
        LPWSTR name = GetOverlayName(uiData->heap, uiData->printer, n);
        if (!name)
            break;
        const bool named = name[0] != 0;
        if (named)
            AddOverlayFeature(name, node);
        // The name comes from uiData's heap and belongs to this loop. It is freed before the test
        // below, so the empty name that ends the loop is released as well.
        HeapFree(uiData->heap, 0, name);
        if (!named)
            break;
    }
}

// Tells whether the printer still holds an overlay of that name. Each call asks the printer for
// the names again, and unlike in EnumOverlays a name that cannot be read does not end the search.
BOOL isValidOverlay(UiData* uiData, LPCWSTR name)
{
    DWORD count = GetNumberOfOverlays(uiData->printer);
    if (count > OVERLAY_MAX_COUNT)
        count = OVERLAY_MAX_COUNT;
    BOOL valid = FALSE;
    for (DWORD n = 1; n <= count && !valid; ++n) {
        LPWSTR stored = GetOverlayName(uiData->heap, uiData->printer, n);
        valid = SameText(stored, name);
        if (stored)
            HeapFree(uiData->heap, 0, stored);
    }
    return valid;
}

void AddOverlayFeature(LPCWSTR name, SettingsNode* node)
{
    SettingsNode* list = node->Find(kOverlayList);
    const TaggedValue wanted = TaggedString(name);
    // Duplicates are looked for by resId, since the node name is a number and says nothing about
    // the overlay.
    if (!list || list->FindByAttribute(nullptr, u"resId", &wanted))
        return;
    SettingsNode* templateNode = node->Find(u"\\Templates\\Overlay");
    SettingsNode* clone = templateNode ? templateNode->Clone() : nullptr;
    SettingsNode* counter = node->Find(u"\\PrivateDevmode\\Overlay\\NextId");
    SettingsValue* counterValue = counter ? counter->Value() : nullptr;
    SHORT id = 0;
    // Takes the next number and moves the counter on: with NextId at 7 the new node is named "7"
    // and the counter becomes 8. The number stays used up even if the append below fails. The
    // value is changed between the two SetWriteMode calls.
    if (counterValue && counterValue->GetShort(&id) == 0) {
        counterValue->SetWriteMode(1);
        counterValue->SetShort(SHORT(id + 1));
        counterValue->SetWriteMode(0);
    }
    // An id of 0 means that the counter could not be read or stood at zero; no node is added then.
    if (!clone || id == 0)
        return;
    const std::string number = std::to_string(id);
    // Decimal digits are ASCII, so widening them one by one gives the UTF-16 text.
    clone->SetName(std::u16string(number.begin(), number.end()).c_str());
    NodeList* children = list->Children();
    if (!children)
        return;
    const LONG appended = children->Append(clone);
    children->Release();
    if (appended != 0)
        return;
    NotifyAppended(list, clone);
    SettingsNode* text = clone->Find(u"resId");
    if (SettingsValue* value = text ? text->Value() : nullptr) {
        value->SetWriteMode(1);
        value->SetString(name);
        value->SetWriteMode(0);
    }
}

// Brings the overlay list in line with the printer: new overlays are added first, then nodes whose
// overlay is gone are removed. Both steps run inside one update batch, so every path after
// BeginUpdate must reach EndUpdate and Flush.
void updateOverlayFeatures(UiRequest* request, SettingsNode* root)
{
    SettingsNode* list = root->Find(kOverlayList);
    SettingsUpdateBatch* batch = root->UpdateBatch();
    if (!list || !batch)
        return;
    batch->BeginUpdate();
    EnumOverlays(request->uiData, root);
    if (NodeList* children = list->Children()) {
        BOOL more = children->First();
        while (more && children->IsValid()) {
            SettingsNode* overlay = children->Current();
            LPCWSTR name = nullptr;
            // The node "ovlNone" stands for no overlay and is kept although the printer has none
            // of that name. Another node goes when its resId cannot be read or the printer no
            // longer knows it.
            const bool gone = overlay && !SameText(overlay->Name(), u"ovlNone") &&
                              !(ReadString(overlay, u"resId", &name) && isValidOverlay(request->uiData, name));
            if (gone) {
                children->RemoveCurrent();
                // After a removal the loop goes on from where the cursor stands. Calling Next here
                // as well would pass over the node that followed the removed one.
                more = children->IsValid();
            } else {
                more = children->Next();
            }
        }
        children->Release();
    }
    batch->EndUpdate();
    batch->Flush();
}

int downloadOverlay(UiData* uiData, HWND window)
{
    return CallOverlayToolKit(uiData, window, TOOLKIT_DOWNLOAD_OVERLAY);
}

int updateOverlayList(UiData* uiData, HWND window)
{
    return CallOverlayToolKit(uiData, window, TOOLKIT_UPDATE_OVERLAY_LIST);
}

// The page mode is not stored as such but worked out from the two names. Both starting with "("
// means no overlay, whatever the language of the text; equal names mean "All"; otherwise
// overlayPages decides. With "(None)" first, "LOGO" second and overlayPages 0 the answer is
// "FirstOther".
BOOL getOverlayPage(UiData* uiData, LPWSTR buffer, DWORD length)
{
    const PSDEVMODE& dm = uiData->devMode;
    if (dm.overlayFirst[0] == '(' && dm.overlaySecond[0] == '(')
        return WriteAnswer(buffer, length, "None");
    // The lengths are bounded because a field filled to its end has no terminator.
    if (std::string_view(dm.overlayFirst, strnlen(dm.overlayFirst, OVERLAY_NAME_BYTES)) ==
        std::string_view(dm.overlaySecond, strnlen(dm.overlaySecond, OVERLAY_NAME_BYTES)))
        return WriteAnswer(buffer, length, "All");
    return WriteAnswer(buffer, length, dm.overlayPages == 1 ? "OddEven" : "FirstOther");
}

// "All" copies the first name over the second, which is what getOverlayPage recognises as "All".
// Other words than "All" and "None" leave the names alone and change just overlayPages. It returns
// TRUE for any text, so ByName always reports a change.
BOOL setOverlayPage(UiData* uiData, LPCWSTR text)
{
    PSDEVMODE& dm = uiData->devMode;
    dm.overlayPages = IsWord(text, "OddEven") ? 1 : 0;
    if (IsWord(text, "All")) {
        for (DWORD i = 0; i < OVERLAY_NAME_BYTES; ++i)
            dm.overlaySecond[i] = dm.overlayFirst[i];
    } else if (IsWord(text, "None")) {
        StoreName(dm.overlayFirst, OVERLAY_NONE_CHOICE);
        StoreName(dm.overlaySecond, OVERLAY_NONE_CHOICE);
    }
    return TRUE;
}

BOOL getOverlay1(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return ReadName(uiData->devMode.overlayFirst, buffer, length);
}

BOOL setOverlay1(UiData* uiData, LPCWSTR name, BOOL allPages)
{
    if (!StoreName(uiData->devMode.overlayFirst, name))
        return FALSE;
    // With allPages the second field follows the first, so that getOverlayPage goes on reading
    // "All". If the first name was refused, the second is not touched.
    return !allPages || StoreName(uiData->devMode.overlaySecond, name);
}

BOOL getOverlay2(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return ReadName(uiData->devMode.overlaySecond, buffer, length);
}

BOOL setOverlay2(UiData* uiData, LPCWSTR name)
{
    return StoreName(uiData->devMode.overlaySecond, name);
}

BOOL getOverlayPlacement(UiData* uiData, LPWSTR buffer, DWORD length)
{
    // Any stored value other than 1 reads as "Under", just as setOverlayPlacement stores 0 for any
    // text but "Over".
    return WriteAnswer(buffer, length, uiData->devMode.overlayPlacement == 1 ? "Over" : "Under");
}

BOOL setOverlayPlacement(UiData* uiData, LPCWSTR text)
{
    uiData->devMode.overlayPlacement = IsWord(text, "Over") ? 1 : 0;
    return TRUE;
}

// Lists the forms users have added to the print server, leaving out those whose size the PPD does
// not accept as a custom page.
void EnumCustomForms(UiData* uiData, SettingsNode* node)
{
    DWORD count = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(uiData->printer, &count);
    if (!forms)
        return;
    for (DWORD i = 0; i < count; ++i) {
        const FORM_INFO_1W& form = forms[i];
        // FORM_USER is zero, so it has to be compared as a whole; a bit test would never match.
        if (form.Flags != FORM_USER || !form.pName ||
            !PpdSupportCustomPageSize(uiData->ppd, MicronToPSReal(form.Size.cx), MicronToPSReal(form.Size.cy)))
            continue;
        // Goes with a form whose name is not among the driver's papers. paperNames and
        // paperNumbers run in parallel, so the index of the name also finds the number.
        WORD paperId = 1;
        for (DWORD paper = 0; paper < uiData->paperCount; ++paper) {
            if (SameText(uiData->paperNames[paper], form.pName)) {
                paperId = uiData->paperNumbers[paper];
                break;
            }
        }
        AddCustomForm(node, form.pName, form.Size.cx, form.Size.cy, paperId,
                      GetFormIconID(form.pName) == FORM_ICON_ENVELOPE);
    }
    // This array is freed from the process heap, not from uiData's heap as the overlay names are.
    HeapFree(GetProcessHeap(), 0, forms);
}

// Adds one form to the user envelopes or the user papers, each with its own template. A form
// already listed keeps its node and values unchanged.
void AddCustomForm(SettingsNode* node, LPCWSTR name, LONG width, LONG height, WORD paperId, BOOL envelope)
{
    SettingsNode* clone =
        AppendClone(node, envelope ? u"\\PrinterSpec\\Paper\\UserEnvelopes" : u"\\PrinterSpec\\Paper\\UserPapers",
                    envelope ? u"\\Templates\\CustomEnv" : u"\\Templates\\CustomPaper", name);
    if (!clone)
        return;
    const LONG units = MasterUnits(node);
    // In 64 bits: a large form at a fine device resolution would overflow
    // the product.
    TaggedValue x = {};
    x.type = TAGGED_LONG;
    // Converts thousandths of a millimetre to master units, cutting off the fraction: 210000 wide
    // at 1200 units per inch is 210000 * 1200 / 25400 = 9921.
    x.longValue = LONG(LONGLONG(width) * units / kMicronsPerInch);
    TaggedValue y = x;
    y.longValue = LONG(LONGLONG(height) * units / kMicronsPerInch);
    const TaggedValue text = TaggedString(name);
    const TaggedValue id = TaggedShort(SHORT(paperId));
    clone->SetAt(u"resId", &text);
    clone->SetAt(u"xPhy", &x);
    clone->SetAt(u"yPhy", &y);
    // The paper id becomes the value of the node itself, while name and size are attributes below
    // it.
    clone->SetValue(&id);
}

// Runs the font dialog with the output destination and account tracking switched off in the
// DEVMODE, and puts both back afterwards. The dialog is modal, so the restoring lines run after it
// has closed.
void downloadFonts(UiData* uiData, HWND window)
{
    PSDEVMODE& dm = uiData->devMode;
    const DWORD destination = dm.optionFlags & kDestinationBits;
    const DWORD acctTrack = dm.acctTrack;
    dm.optionFlags &= ~kDestinationBits;
    dm.acctTrack = 0;
    DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(kDownloadFontsDialog), window, DownloadFontsDlg,
                    reinterpret_cast<LPARAM>(uiData));
    // OR is enough to restore the bits as they were cleared above, and it keeps what the dialog
    // may have changed in the other option flags.
    dm.optionFlags |= destination;
    dm.acctTrack = acctTrack;
}

BOOL EnumTTSubFonts(UiData* uiData, SettingsNode* node)
{
    // An information context is enough to ask for fonts and starts no print job.
    HDC dc = CreateICW(u"WINSPOOL", uiData->printerName, nullptr, &uiData->devMode.dm);
    if (!dc)
        return FALSE;
    LOGFONTW filter = {};
    // With this character set and an empty face name GDI enumerates the fonts of all character
    // sets, not those of a single one.
    filter.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &filter, EnumTTSubFontsProc, reinterpret_cast<LPARAM>(node), 0);
    DeleteDC(dc);
    return TRUE;
}

void AddTTSubFont(LPCWSTR face, SettingsNode* node)
{
    SettingsNode* clone = AppendClone(node, kSubstitutionList, u"\\Templates\\TTSubstutition", face);
    const TaggedValue text = TaggedString(face);
    if (clone)
        clone->SetAt(u"resId", &text);
}

// Lists the font families of the PPD's font directory, as given for the current font option.
// Without a PPD or font directory nothing is added.
void EnumDevFontFamilies(UiData* uiData, SettingsNode* node)
{
    const PPDOBJ* ppd = uiData->ppd;
    if (!ppd || !ppd->fontDir)
        return;
    TFamilyNode* families = GetFontFamilies(ppd->fontDir, GetFontOptIndex(uiData));
    for (const TFamilyNode* family = families; family; family = family->next) {
        WCHAR name[kFamilyChars + 1] = {};
        // The buffer takes 32 characters and the terminator. A longer family name makes the
        // conversion fail and is left out, not cut short; a null name leaves the buffer empty and
        // is dropped below.
        if (family->name && MultiByteToWideChar(CP_ACP, 0, family->name, -1, name, kFamilyChars + 1) <= 0)
            continue;
        name[kFamilyChars] = 0;
        if (name[0])
            AddDevSubFont(name, node);
    }
    if (families)
        FreeFamilyList(families);
}

void AddDevSubFont(LPCWSTR family, SettingsNode* node)
{
    SettingsNode* clone = AppendClone(node, kDeviceFontList, u"\\Templates\\DevFontSub", family);
    const TaggedValue text = TaggedString(family);
    if (clone)
        clone->SetAt(u"resId", &text);
}

// Gives the stored pairs alone, without the defaults. The caller owns the list and frees it, as
// setSubFont does.
TTSUBSTENTRY* getSubTableFromReg(UiData* uiData)
{
    return StoredTrueTypeSubstTable(uiData->printer);
}

BOOL getSubFont(UiData* uiData, LPCWSTR face, WCHAR (&substitute)[SUBSTITUTE_CHARS])
{
    TTSUBSTENTRY* table = CurrentTrueTypeSubstTable(uiData->printer, GetFontResModule());
    const TTSUBSTENTRY* entry = FindTrueTypeSubst(&table, face);
    // Copied out before the table is freed, because the entry lies inside it. Without an entry the
    // buffer stays as the caller set it; an empty device name is answered as "Download".
    if (entry)
        WriteAnswerW(substitute, SUBSTITUTE_CHARS, entry->device[0] ? entry->device : kDownload);
    FreeSubTable(table);
    return entry != nullptr;
}

// Stores just what differs from the default table. If the default for a face is Helvetica,
// choosing Helvetica drops the stored pair, while choosing "Download" stores the face with an
// empty device name.
BOOL setSubFont(UiData* uiData, LPCWSTR face, LPCWSTR substitute)
{
    if (!face || !getPermission(uiData))
        return FALSE;
    const std::u16string wanted = StoredSubstitute(substitute);
    TTSUBSTENTRY* defaults = DefaultTrueTypeSubstTable(GetFontResModule());
    const TTSUBSTENTRY* standard = FindTrueTypeSubst(&defaults, face);
    // A face without a default counts as downloaded, so for it any device name differs and
    // "Download" does not. This must be settled before the defaults are freed, since standard
    // points into them.
    const bool differs = standard ? wanted != std::u16string_view(standard->device) : !wanted.empty();
    FreeSubTable(defaults);

    TTSUBSTENTRY* kept = nullptr;
    TTSUBSTENTRY** tail = &kept;
    TTSUBSTENTRY* stored = getSubTableFromReg(uiData);
    // Takes the stored list apart and relinks in their old order the pairs of other faces. The
    // next pointer is read first and then cleared, so FreeSubTable releases one pair, not the rest
    // of the list.
    while (stored) {
        TTSUBSTENTRY* next = stored->next;
        stored->next = nullptr;
        if (SameText(stored->face, face)) {
            FreeSubTable(stored);
        } else {
            *tail = stored;
            tail = &stored->next;
        }
        stored = next;
    }
    if (differs) {
        TTSUBSTENTRY* pair = NewTrueTypeSubst(face, wanted.c_str());
        // Without memory for the new pair nothing is saved, so the stored table stays as it was.
        if (!pair) {
            FreeSubTable(kept);
            return FALSE;
        }
        *tail = pair;
    }
    // kept may be null here, when no face differs from its default; SetDefaultSubTable passes null
    // on purpose.
    const BOOL saved = SaveTrueTypeSubstTable(uiData->printer, GetFontResModule(), kept);
    FreeSubTable(kept);
    return saved;
}

// Saves an empty table. As only differences are stored, this puts every face back to its default.
BOOL SetDefaultSubTable(UiData* uiData)
{
    if (!getPermission(uiData))
        return FALSE;
    return SaveTrueTypeSubstTable(uiData->printer, GetFontResModule(), nullptr);
}

LONG do_EnumUserForms(UiRequest* request)
{
    return Fill(request, EnumCustomForms);
}

LONG do_EnumOverlays(UiRequest* request)
{
    return Fill(request, EnumOverlays);
}

// On a set the chosen node's name goes to setOverlayPage, so the choice nodes have to be named
// with its words, such as "OddEven".
LONG doOverlayPage(UiRequest* request)
{
    return ByName(request, getOverlayPage, setOverlayPage);
}

LONG doOverlay1(UiRequest* request)
{
    return OverlaySelection(request, true);
}

LONG doOverlay2(UiRequest* request)
{
    return OverlaySelection(request, false);
}

LONG doOverlayPlacement(UiRequest* request)
{
    return ByName(request, getOverlayPlacement, setOverlayPlacement);
}

LONG do_FontDownloadFormat(UiRequest* request)
{
    return ByName(request, getFontDownloadFormat, setFontDownloadFormat);
}

// Here the context node is the character set: its name says which one and its own value is the
// switch, so no chosen option is looked up.
LONG do_CharSet(UiRequest* request)
{
    if (request->action != UIREQUEST_GET && request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* context = request->context;
    LPCWSTR name = context->Name();
    SettingsValue* value = context->Value();
    if (!name || !name[0] || !value)
        return 1;
    if (request->action == UIREQUEST_GET)
        return value->SetBool(isCharSetEnabled(request->uiData, name) ? 1 : 0);
    BYTE flag = 0;
    // A nonzero result is the error of reading the value; it is passed on unchanged and no setting
    // is touched.
    if (const LONG read = value->GetBool(&flag))
        return read;
    setCharSetEnable(request->uiData, name, flag);
    setApply(request, 1);
    return 0;
}

LONG do_EnumTTSubTable(UiRequest* request)
{
    return Fill(request, FillTTSubFonts);
}

LONG do_DevFontFamilies(UiRequest* request)
{
    return Fill(request, FillDevFontFamilies);
}

// The context is the node of one TrueType face, and its name is the face looked up in the
// substitution table.
LONG do_SubFontUpdate(UiRequest* request)
{
    SettingsNode* context = request->context;
    LPCWSTR face = context->Name();
    if (request->action == UIREQUEST_GET) {
        WCHAR substitute[SUBSTITUTE_CHARS] = {};
        SettingsNode* choice = nullptr;
        if (face && getSubFont(request->uiData, face, substitute)) {
            choice = context->Find(substitute);
            // The substitute may be a direct child of the face's node or sit below its "Options";
            // the second place is tried when the first has none.
            if (!choice)
                choice = context->Find((std::u16string(u"Options\\") + substitute).c_str());
        }
        return AnswerChoice(context, choice);
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    if (!face || !chosen || !chosen->Name())
        return 1;
    setSubFont(request->uiData, face, chosen->Name());
    setApply(request, 1);
    // The component takes this answer as the end of the substitute's change.
    return E_INVALIDARG;
}

LONG do_DownloadOverlay(UiRequest* request)
{
    return OverlayCommand(request, downloadOverlay);
}

LONG do_UpdateOverlayList(UiRequest* request)
{
    return OverlayCommand(request, updateOverlayList);
}

// Opens the dialog when executed with a readable window handle and answers 0 however the dialog
// ended. Unlike the overlay commands it refreshes no list.
LONG do_DownloadFonts(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    BOOL found = FALSE;
    const HWND window = WindowOf(request->context, &found);
    if (!found)
        return 1;
    downloadFonts(request->uiData, window);
    return 0;
}

LONG do_DefSubTable(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE || !SetDefaultSubTable(request->uiData))
        return 1;
    // Sent once the empty table has been saved, so a reader that reacts to the notice already gets
    // the defaults.
    NotifyChanged(request->context, kSubstitutionList);
    return 0;
}
