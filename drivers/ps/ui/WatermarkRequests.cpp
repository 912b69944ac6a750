/*
 * Answers the interface's requests about watermarks by moving values between the tree of settings
 * nodes and the watermark store. Fill requests make nodes for the stored watermarks and the
 * printer's fonts. Requests for one property find the watermark through the "wmId" and "orgin"
 * nodes near their context, load its record, and on a set change one value and store the whole
 * record again. Execute requests add, look up and remove watermarks, with the store changed before
 * the tree. Nothing is kept here between calls, and a result other than 0 means that the request
 * was not carried out.
 */
#include "WatermarkRequests.h"

#include "ModuleInit.h"
#include "RequestTree.h"
#include "StrCopy.h"
#include "UiAccess.h"
#include "UiData.h"
#include "WatermarkStore.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/Resource.h"
#include "platform/win32/WinError.h"

#include <iterator>
#include <string>
#include <string_view>

namespace {

// The default watermark font's face: a string of the language module.
constexpr UINT kDefaultFontString = 806;
constexpr DWORD kFaceChars = 33;

const char16_t kWatermarks[] = u"\\PrivateDevmode\\Watermarks";
const char16_t kWatermark1[] = u"\\PrivateDevmode\\Watermarks\\Watermark1";
const char16_t kWatermark2[] = u"\\PrivateDevmode\\Watermarks\\Watermark2";
const char16_t kWatermarkList[] = u"\\PrinterSpec\\Watermarks";

// New nodes get these words as their "orgin", and SelectionChoice compares against them, so both
// uses depend on the same spelling.
LPCWSTR OriginOf(BOOL admin)
{
    return admin ? u"admin" : u"user";
}

// Whether the page-mode choice is "AllPages"; FALSE when it cannot be read.
BOOL AllPagesChosen(SettingsNode* context, BOOL* allPages)
{
    // On failure the caller's flag is left alone, so callers that ignore the result set it to
    // FALSE beforehand.
    SettingsNode* mode = ChosenNode(context->Find(kWatermarks));
    if (!mode)
        return FALSE;
    *allPages = SameText(mode->Name(), u"AllPages");
    return TRUE;
}

// The addressed node's choice of that name: a child, else under "Options".
SettingsNode* ChoiceNamed(SettingsNode* node, LPCWSTR name)
{
    // A null node or an empty name gives null, so callers can pass on the result of a search
    // without testing it.
    if (!node || !name || !name[0])
        return nullptr;
    // For "Arial" the child "Arial" is tried first, then "Options\Arial".
    if (SettingsNode* child = node->Find(name))
        return child;
    return node->Find((std::u16string(u"Options\\") + name).c_str());
}

// Called after the append has succeeded, so whoever is told can find the node in the list.
void NotifyAppended(SettingsNode* list, SettingsNode* node)
{
    list->Notify(5, node, -1);
    list->Notify(6, node, -1);
}

// The watermark a field request addresses, through "wmId" and "orgin" of
// the node up the path; null when either is missing.
struct TAddressed {
    // Owned by this object and destroyed with it, so each early return of a request releases the
    // record.
    WatermarkRecord* record = nullptr;
    LPCWSTR name = nullptr;
    LPCWSTR origin = nullptr;

    TAddressed() = default;
    // Two objects with one record would destroy it twice.
    TAddressed(const TAddressed&) = delete;
    TAddressed& operator=(const TAddressed&) = delete;
    ~TAddressed() { destroyWMObj(record); }

    bool Load(UiData* uiData, SettingsNode* context, const char16_t* up)
    {
        // The prefix leads from the request's node to the watermark's own: one step up for a
        // direct field, two for a setting under "Font". With one step the name is read from
        // "..\wmId".
        const std::u16string prefix(up);
        if (!ReadString(context, (prefix + u"wmId").c_str(), &name) ||
            !ReadString(context, (prefix + u"orgin").c_str(), &origin))
            return false;
        record = getWatermarkObj(uiData, name, origin, nullptr);
        return record != nullptr;
    }
    // Stores under the name and origin the record was loaded with, so the watermark replaces
    // itself; the BOOL becomes a request's 0 or 1.
    LONG Store(UiData* uiData) const { return setWatermarkObj(uiData, record, name, origin) ? 0 : 1; }
};

enum class TField { Text, Angle, Units, X, Y, Color, Intensity, Font };

LONG FieldRequest(UiRequest* request, TField field)
{
    // Refused before anything is loaded, so the code below has only a get or a set to tell apart.
    if (request->action != UIREQUEST_GET && request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* context = request->context;
    SettingsValue* value = context->Value();
    TAddressed watermark;
    if (!value || !watermark.Load(request->uiData, context, u"..\\"))
        return 1;
    WatermarkRecord* record = watermark.record;
    // Passed to both the getters and the setters of X and Y, so a position is read and written on
    // the same scale.
    const int units = MasterUnits(context);
    if (request->action == UIREQUEST_GET) {
        switch (field) {
        case TField::Text: {
            WCHAR text[WATERMARK_TEXT_CHARS] = {};
            getWM_Text(record, text, WATERMARK_TEXT_CHARS);
            return value->SetString(text);
        }
        case TField::Angle:
            return value->SetShort(SHORT(getWM_Angle(record)));
        case TField::Intensity:
            return value->SetShort(SHORT(getWM_Intensity(record)));
        case TField::X:
            return value->SetShort(SHORT(getWM_Xpos(record, units)));
        case TField::Y:
            return value->SetShort(SHORT(getWM_Ypos(record, units)));
        case TField::Units:
            return AnswerChoice(context, ChoiceNamed(context, getWM_Units(record)));
        case TField::Font: {
            WCHAR face[WATERMARK_TEXT_CHARS] = {};
            getWM_Font(record, face, WATERMARK_TEXT_CHARS);
            return AnswerChoice(context, ChoiceNamed(context, face));
        }
        case TField::Color: {
            // The record holds only the colour's number, so the choice is found by its "COLORREF"
            // attribute and not by its name.
            const TaggedValue color = TaggedULong(getWM_Color(record));
            return AnswerChoice(context, context->FindByAttribute(u"Options", u"COLORREF", &color));
        }
        }
        return 1;
    }
    switch (field) {
    case TField::Text: {
        LPCWSTR text = nullptr;
        // An empty text is refused before the record is changed, so the stored watermark keeps its
        // old one.
        if (value->GetString(&text) != 0 || !text || !text[0])
            return 1;
        setWM_Text(record, text);
        break;
    }
    case TField::Angle:
    case TField::Intensity:
    case TField::X:
    case TField::Y: {
        SHORT number = 0;
        if (value->GetShort(&number) != 0)
            return 1;
        if (field == TField::Angle)
            setWM_Angle(record, number);
        else if (field == TField::Intensity)
            setWM_Intensity(record, number);
        else if (field == TField::X)
            setWM_Xpos(record, number, units);
        else
            setWM_Ypos(record, number, units);
        break;
    }
    case TField::Units:
    case TField::Font: {
        // On a set the node already holds the user's new choice; the name of that choice is what
        // the record takes.
        SettingsNode* chosen = ChosenNode(context);
        if (!chosen || !chosen->Name())
            return 1;
        if (field == TField::Units)
            setWM_Units(record, chosen->Name());
        else
            setWM_Font(record, chosen->Name());
        break;
    }
    case TField::Color: {
        DWORD color = 0;
        SettingsNode* chosen = ChosenNode(context);
        if (!chosen || !ReadULong(chosen, u"COLORREF", &color))
            return 1;
        setWM_Color(record, color);
        break;
    }
    }
    // Reached only after a readable new value has been put into the record; the failures above
    // return without storing.
    return watermark.Store(request->uiData);
}

enum class TFontField { Size, CharSet };

LONG FontNumberRequest(UiRequest* request, TFontField field)
{
    if (request->action != UIREQUEST_GET && request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* context = request->context;
    TAddressed watermark;
    if (!watermark.Load(request->uiData, context, u"..\\..\\"))
        return 1;
    // Names the setting under "Font" whose options a get searches; a set takes the number from the
    // context's own choice.
    const LPCWSTR child = field == TFontField::Size ? u"Size" : u"CharSet";
    if (request->action == UIREQUEST_GET) {
        SettingsNode* font = context->Find(u"..\\..\\Font");
        SettingsNode* setting = font ? font->Find(child) : nullptr;
        if (!setting)
            return 1;
        const int number =
            field == TFontField::Size ? getWM_Size(watermark.record) : getWM_CharSet(watermark.record);
        const TaggedValue wanted = TaggedShort(SHORT(number));
        SettingsNode* choice = setting->FindByValue(u"Options", &wanted);
        // A number that is not among the options is shown as the default option. The get does not
        // store that option, so the watermark keeps its number until the user chooses another.
        if (!choice)
            choice = getOptionListDefault(setting);
        SettingsValue* value = context->Value();
        return choice && value ? value->SetNode(choice) : 1;
    }
    SettingsNode* chosen = ChosenNode(context);
    SHORT number = 0;
    if (!chosen || !ReadShort(chosen, nullptr, &number))
        return 1;
    if (field == TFontField::Size)
        setWM_Size(watermark.record, number);
    else
        setWM_CharSet(watermark.record, number);
    return watermark.Store(request->uiData);
}

struct TFontProperty {
    // Both the key of a request and the name of the setting's node under "Font". A new row is
    // taken up by the single requests, by the add form's defaults and by doAddWatermark alike.
    const char* name;
    int (*get)(const WatermarkRecord*);
    void (*set)(WatermarkRecord*, int);
};

const TFontProperty kFontProperties[] = {
    {"Bold", getWM_Bold, setWM_Bold},
    {"Italic", getWM_Italic, setWM_Italic},
    {"Underline", getWM_Underline, setWM_Underline},
    {"Outline", getWM_Outline, setWM_Outline},
    {"Strikeout", getWM_StrikeOut, setWM_StrikeOut},
};

const TFontProperty* FontProperty(LPCSTR name)
{
    for (const TFontProperty& property : kFontProperties) {
        // Compared with case, unlike the printer names; name must not be null, as the comparison
        // measures it.
        if (std::string_view(property.name) == name)
            return &property;
    }
    return nullptr;
}

// The selection the component offers in a list of watermark choices: the
// stored name of the list the flag names, or a built-in one.
SettingsNode* SelectionChoice(SettingsNode* context, LPCWSTR listPath, LPCWSTR name, DWORD admin)
{
    SettingsNode* list = context->Find(listPath);
    NodeList* choices = list ? list->Children() : nullptr;
    if (!choices)
        return nullptr;
    SettingsNode* found = nullptr;
    // Ends at the first match. The list is released after the loop on each path, while the node
    // found is handed on to the caller.
    for (BOOL more = choices->First(); more && choices->IsValid() && !found; more = choices->Next()) {
        SettingsNode* choice = choices->Current();
        LPCWSTR id = nullptr;
        LPCWSTR origin = nullptr;
        // A choice without both attributes cannot be matched and is passed over.
        if (!choice || !ReadString(choice, u"wmId", &id) || !ReadString(choice, u"orgin", &origin))
            continue;
        // The name has to agree in either case; a built-in choice is accepted whichever list the
        // flag names.
        if (SameText(id, name) && (SameText(origin, OriginOf(admin)) || IsWord(origin, "builtin")))
            found = choice;
    }
    choices->Release();
    return found;
}

// The name a selection request stores for a choice: "wmnone" or its "wmId".
LPCWSTR ChoiceName(SettingsNode* choice)
{
    // Tested before "wmId" is read, so the choice of no watermark is stored under this fixed word
    // whatever its attributes say.
    if (IsWord(choice->Name(), "wmnone"))
        return u"wmnone";
    LPCWSTR id = nullptr;
    return ReadString(choice, u"wmId", &id) ? id : choice->Name();
}

LPCWSTR ChoiceOrigin(SettingsNode* choice)
{
    LPCWSTR origin = nullptr;
    // A choice without an origin counts as the user's.
    return ReadString(choice, u"orgin", &origin) ? origin : u"user";
}

LONG SelectionRequest(UiRequest* request, bool first)
{
    SettingsNode* context = request->context;
    UiData* uiData = request->uiData;
    if (request->action == UIREQUEST_GET) {
        WCHAR name[WATERMARK_NAME_CHARS] = {};
        DWORD admin = 0;
        if (first)
            getWatermark1(uiData, name, WATERMARK_NAME_CHARS, &admin);
        else
            getWatermark2(uiData, name, WATERMARK_NAME_CHARS, &admin);
        const std::u16string list = std::u16string(first ? kWatermark1 : kWatermark2) + u"\\Options";
        SettingsNode* choice = SelectionChoice(context, list.c_str(), name, admin);
        // The stored name can belong to a watermark that the list no longer offers. The default
        // choice is then shown and also written to the settings, so this get can change them and
        // the page and the settings agree.
        if (!choice) {
            choice = getOptionListDefault(context->Find(first ? kWatermark1 : kWatermark2));
            if (!choice)
                return 1;
            BOOL allPages = FALSE;
            if (first) {
                // The result is not needed: an unreadable page mode leaves allPages FALSE.
                AllPagesChosen(context, &allPages);
                setWatermark1(uiData, ChoiceName(choice), ChoiceOrigin(choice), allPages);
            } else {
                setWatermark2(uiData, ChoiceName(choice), ChoiceOrigin(choice));
            }
        }
        SettingsValue* value = context->Value();
        return value ? value->SetNode(choice) : 1;
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    if (!first)
        setApply(request, 1);
    SettingsNode* chosen = ChosenNode(context);
    if (!chosen)
        return 1;
    if (!first) {
        setWatermark2(uiData, ChoiceName(chosen), ChoiceOrigin(chosen));
        return 0;
    }
    setApply(request, 1);
    BOOL allPages = FALSE;
    // A set is stricter than the get above: without a readable page mode the first selection is
    // not stored.
    if (!AllPagesChosen(context, &allPages))
        return 1;
    setWatermark1(uiData, ChoiceName(chosen), ChoiceOrigin(chosen), allPages);
    // Sent after the new selection is stored, so a reader that answers at once sees the new state.
    // A change of the second selection sends no such notice to the first.
    NotifyChanged(context, kWatermark2);
    return 0;
}

LONG ByName(UiRequest* request, BOOL (*getter)(UiData*, LPWSTR, DWORD), BOOL (*setter)(UiData*, LPCWSTR),
            bool notifySelections)
{
    SettingsNode* context = request->context;
    if (request->action == UIREQUEST_GET)
        return AnswerChoiceText(request, getter);
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* chosen = ChosenNode(context);
    // A name the setter refuses ends the request before Apply is enabled or a notice is sent.
    if (!chosen || !setter(request->uiData, chosen->Name()))
        return 1;
    setApply(request, 1);
    // Set for the page mode, on which the first selection depends through AllPagesChosen; the
    // placement needs no such notice.
    if (notifySelections) {
        NotifyChanged(context, kWatermark1);
        NotifyChanged(context, kWatermark2);
    }
    return 0;
}

// A tree node for a stored watermark, made from the template and numbered
// from the tree's counter; null without the template.
SettingsNode* CreateWatermarkFeature(SettingsNode* root, const WatermarkRecord* record, BOOL admin)
{
    SettingsNode* templateNode = root->Find(u"\\Templates\\Watermark");
    SettingsNode* clone = templateNode ? templateNode->Clone() : nullptr;
    SettingsNode* counter = root->Find(u"\\PrivateDevmode\\Watermarks\\NextId");
    SettingsValue* counterValue = counter ? counter->Value() : nullptr;
    SHORT id = 0;
    // With the counter at 7 the new node is named "7" and the counter becomes 8. It moves on even
    // when the node cannot be made afterwards, so a number may be skipped but is not given out
    // twice. Without a counter the number is 0.
    if (counterValue && counterValue->GetShort(&id) == 0) {
        // The value is opened for writing only around this one change.
        counterValue->SetWriteMode(1);
        counterValue->SetShort(SHORT(id + 1));
        counterValue->SetWriteMode(0);
    }
    SettingsNode* list = root->Find(kWatermarkList);
    NodeList* children = list ? list->Children() : nullptr;
    if (!clone || !children) {
        // The list may have been obtained although the template was missing, so it is released
        // here as well.
        if (children)
            children->Release();
        return nullptr;
    }
    const std::string number = std::to_string(id);
    // The node's own name is only the number; the watermark's name goes into the attributes below.
    clone->SetName(std::u16string(number.begin(), number.end()).c_str());
    const LONG appended = children->Append(clone);
    children->Release();
    if (appended != 0)
        return nullptr;
    NotifyAppended(list, clone);
    const TaggedValue name = TaggedString(record->name);
    const TaggedValue origin = TaggedString(OriginOf(admin));
    // Both start with the stored name. A rename changes "wmId" first, while "psId" keeps the old
    // name until doWM_wmId has stored the new one.
    clone->SetAt(u"wmId", &name);
    clone->SetAt(u"psId", &name);
    clone->SetAt(u"orgin", &origin);
    return clone;
}

void enumWatermarks(UiData* uiData, SettingsNode* root, BOOL admin)
{
    // The count comes from the store and is capped, so a damaged one cannot make the loop run past
    // the highest index, 9999.
    DWORD count = getNumWatermarks(uiData, admin);
    if (count > WATERMARK_MAX_INDEX)
        count = WATERMARK_MAX_INDEX;
    for (DWORD index = 1; index <= count; ++index) {
        WCHAR value[WATERMARK_VALUE_BYTES / sizeof(WCHAR)] = {};
        WatermarkRecord record;
        // The read may fill 510 of the 512 bytes, so the last unit stays 0 as the terminator. An
        // entry that is missing or empty is skipped and the next is still tried.
        if (!getWatermarkData(uiData, index, value, sizeof(value) - sizeof(WCHAR), admin) ||
            !ParseWatermarkValue(value, WATERMARK_VALUE_BYTES / sizeof(WCHAR), &record))
            continue;
        CreateWatermarkFeature(root, &record, admin);
    }
}

// The node's child of the face, else a clone of the font template appended
// to the font list.
SettingsNode* AddWatermarkFont(LPCWSTR face, SettingsNode* node)
{
    // A face already under the node is handed back unchanged, without a notice.
    if (SettingsNode* known = node->Find(face))
        return known;
    SettingsNode* templateNode = node->Find(u"\\Templates\\WatermarkFont");
    SettingsNode* list = node->Find(u"\\PrinterSpec\\WatermarkFonts");
    SettingsNode* clone = templateNode ? templateNode->Clone() : nullptr;
    // Asked for only when both the list and the clone exist, so the one test below covers all
    // three.
    NodeList* children = list && clone ? list->Children() : nullptr;
    if (!children)
        return nullptr;
    // The node is named after the face, which lets a watermark's font be found again by the name
    // in its record.
    clone->SetName(face);
    const LONG appended = children->Append(clone);
    children->Release();
    if (appended != 0)
        return nullptr;
    NotifyAppended(list, clone);
    SettingsNode* text = clone->Find(u"resId");
    // The template's "resId" text is replaced by the face, with the value writable only for that
    // step.
    if (SettingsValue* value = text ? text->Value() : nullptr) {
        value->SetWriteMode(1);
        value->SetString(face);
        value->SetWriteMode(0);
    }
    return clone;
}

int CALLBACK EnumWMFontsProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    // Keeps fonts that are TrueType or the device's own; raster fonts are left out, and so are
    // vector fonts, which carry neither flag. Each path returns 1, since 0 would end the
    // enumeration.
    if (!font || (type & RASTER_FONTTYPE) || !(type & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE)))
        return 1;
    // The extra unit stays 0, so a name that fills all of LF_FACESIZE is still terminated.
    WCHAR face[LF_FACESIZE + 1] = {};
    for (int i = 0; i < LF_FACESIZE && font->lfFaceName[i]; ++i)
        face[i] = font->lfFaceName[i];
    if (face[0])
        AddWatermarkFont(face, reinterpret_cast<SettingsNode*>(param));
    return 1;
}

BOOL EnumWMFonts(UiData* uiData, SettingsNode* node)
{
    // An information context is enough to list fonts and cannot be drawn on. It is made with the
    // record's current DEVMODE, so the device's answers go by those settings.
    HDC dc = CreateICW(u"WINSPOOL", uiData->printerName, nullptr, &uiData->devMode.dm);
    if (!dc)
        return FALSE;
    LOGFONTW filter = {};
    // With this character set and no face name, families are reported for each character set they
    // support. A face can therefore come several times, which is why AddWatermarkFont looks for it
    // first.
    filter.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &filter, EnumWMFontsProc, reinterpret_cast<LPARAM>(node), 0);
    DeleteDC(dc);
    return TRUE;
}

BOOL getDefWMFont(UiData*, LPWSTR buffer)
{
    // The buffer must hold kFaceChars units, as its size is not passed in; a missing or empty
    // string gives FALSE.
    return LoadStringW(GetLangResModule(), kDefaultFontString, buffer, int(kFaceChars)) > 0;
}

// The form's setting of that name takes the face's choice at that path.
void TakeFaceChoice(SettingsNode* form, SettingsNode* face, LPCWSTR setting, LPCWSTR choicePath)
{
    // For "Size" and "Options\_72" the form's "Size" is pointed at the node "Size\Options\_72"
    // below the face. When either node is missing the form's setting keeps what it had.
    SettingsNode* mine = form->Find(setting);
    SettingsNode* theirs = face->Find((std::u16string(setting) + u"\\" + choicePath).c_str());
    if (!mine || !theirs)
        return;
    const TaggedValue choice = TaggedNode(theirs);
    mine->SetValue(&choice);
}

} // namespace

LONG doWatermarkPage(UiRequest* request)
{
    return ByName(request, getWatermarkPage, setWatermarkPage, true);
}

LONG doWatermark1(UiRequest* request)
{
    return SelectionRequest(request, true);
}

LONG doWatermark2(UiRequest* request)
{
    return SelectionRequest(request, false);
}

LONG doPlacement(UiRequest* request)
{
    return ByName(request, getPlacement, setPlacement, false);
}

LONG doWatermarkOptions(UiRequest* request)
{
    if (request->action != UIREQUEST_FILL)
        return E_INVALIDARG;
    SettingsNode* root = request->context->Root();
    if (!root)
        return 1;
    // The user's watermarks come first, so they take the lower numbers from the tree's counter.
    enumWatermarks(request->uiData, root, FALSE);
    enumWatermarks(request->uiData, root, TRUE);
    return 0;
}

LONG doWatermarkFonts(UiRequest* request)
{
    if (request->action != UIREQUEST_FILL)
        return E_INVALIDARG;
    return EnumWMFonts(request->uiData, request->context) ? 0 : 1;
}

LONG doWM_wmId(UiRequest* request)
{
    if (request->action == UIREQUEST_GET)
        return 1;
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SettingsNode* context = request->context;
    UiData* uiData = request->uiData;
    LPCWSTR oldName = nullptr;
    LPCWSTR origin = nullptr;
    SettingsValue* value = context->Value();
    LPCWSTR newName = nullptr;
    if (!value || !ReadString(context, u"..\\psId", &oldName) || !ReadString(context, u"..\\orgin", &origin) ||
        value->GetString(&newName) != 0 || !newName || !newName[0])
        return 1;
    // Copied before anything changes: the old name was read from "psId", which is overwritten
    // below.
    const std::u16string previous(oldName);
    const std::u16string wanted(newName);
    BOOL taken = FALSE;
    // Only the flag is wanted, so the record is destroyed at once. A watermark renamed to its own
    // stored name is found here too, and the request ends without a change.
    destroyWMObj(getWatermarkObj(uiData, wanted.c_str(), origin, &taken));
    if (taken)
        return 1;
    BOOL found = FALSE;
    WatermarkRecord* record = getWatermarkObj(uiData, previous.c_str(), origin, &found);
    // A record can come back for a name that is not stored, as doAddWatermark relies on, so the
    // flag is tested as well.
    if (!record || !found) {
        destroyWMObj(record);
        return 1;
    }
    setWM_Name(record, wanted.c_str());
    // The record carries the new name but is stored under the old one, so the existing entry is
    // replaced and no second one is made.
    const BOOL written = setWatermarkObj(uiData, record, previous.c_str(), origin);
    WCHAR renamed[WATERMARK_NAME_CHARS] = {};
    // The name is read back from the record, whose field holds 39 units and a terminator, so the
    // selections and "psId" get the name as stored and not as typed.
    getWM_Name(record, renamed, WATERMARK_NAME_CHARS);
    const std::u16string stored(renamed);
    destroyWMObj(record);
    if (!written)
        return 1;
    BOOL allPages = FALSE;
    AllPagesChosen(context, &allPages);
    setWatermark1(uiData, stored.c_str(), origin, allPages);
    const DWORD admin = IsAdminOrigin(origin) ? 1 : 0;
    // The other pages' selection follows only when it named this very watermark: the same name in
    // the other list, the user's or the printer's, is a different one.
    if (!allPages && previous == uiData->devMode.watermarkOthers && uiData->devMode.watermarkOthersShared == admin)
        setWatermark2(uiData, stored.c_str(), origin);
    if (SettingsNode* psId = context->Find(u"..\\psId")) {
        if (SettingsValue* idValue = psId->Value()) {
            // From here on "psId" names the stored entry again, so the next rename can find it.
            idValue->SetWriteMode(1);
            idValue->SetString(stored.c_str());
            idValue->SetWriteMode(0);
        }
    }
    setApply(request, 1);
    return 0;
}

LONG doWM_Origin(UiRequest*)
{
    // The origin can be neither read nor changed through a request; it is set when the node is
    // created.
    return 1;
}

LONG doWM_resId(UiRequest* request)
{
    return FieldRequest(request, TField::Text);
}

LONG doWM_Angle(UiRequest* request)
{
    return FieldRequest(request, TField::Angle);
}

LONG doWM_Units(UiRequest* request)
{
    return FieldRequest(request, TField::Units);
}

LONG doWM_X(UiRequest* request)
{
    return FieldRequest(request, TField::X);
}

LONG doWM_Y(UiRequest* request)
{
    return FieldRequest(request, TField::Y);
}

LONG doWM_Color(UiRequest* request)
{
    return FieldRequest(request, TField::Color);
}

LONG doWM_Intensity(UiRequest* request)
{
    return FieldRequest(request, TField::Intensity);
}

LONG doWM_Font(UiRequest* request)
{
    return FieldRequest(request, TField::Font);
}

LONG doWM_FontSize(UiRequest* request)
{
    return FontNumberRequest(request, TFontField::Size);
}

LONG doWM_CharSet(UiRequest* request)
{
    return FontNumberRequest(request, TFontField::CharSet);
}

LONG doWM_BoolFontProp(UiRequest* request, LPCSTR name)
{
    if (request->action != UIREQUEST_GET && request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    const TFontProperty* property = FontProperty(name);
    SettingsNode* context = request->context;
    TAddressed watermark;
    // The property is tested first, so an unknown name loads no record.
    if (!property || !watermark.Load(request->uiData, context, u"..\\..\\"))
        return 1;
    if (request->action == UIREQUEST_GET) {
        SettingsNode* font = context->Find(u"..\\..\\Font");
        SettingsNode* setting = font ? font->Find(WideString(name).c_str()) : nullptr;
        // The record's flag is turned into the option named "on" or "off"; when the setting has no
        // such option the get fails.
        SettingsNode* choice = ChoiceNamed(setting, property->get(watermark.record) ? u"on" : u"off");
        SettingsValue* value = context->Value();
        return choice && value ? value->SetNode(choice) : 1;
    }
    SettingsNode* chosen = ChosenNode(context);
    if (!chosen)
        return 1;
    // A choice with a name other than "on" counts as off.
    property->set(watermark.record, IsWord(chosen->Name(), "on") ? 1 : 0);
    return watermark.Store(request->uiData);
}

LONG doWM_AddProcDefFont(UiRequest* request)
{
    // Accepted without any work: the form's choices stay in the tree until doAddWatermark reads
    // them.
    if (request->action == UIREQUEST_SET)
        return 0;
    if (request->action != UIREQUEST_GET)
        return E_INVALIDARG;
    SettingsNode* context = request->context;
    SettingsNode* form = context->Find(u"\\Procedures\\AddWatermark\\Font");
    if (!form)
        return 1;
    WCHAR face[kFaceChars] = {};
    SettingsNode* faceNode = nullptr;
    // The language's default face is looked for among the form's own choices, then in the
    // printer's font list. When neither has it, or the string is missing, the default option of
    // the context is taken.
    if (getDefWMFont(request->uiData, face)) {
        faceNode = ChoiceNamed(form, face);
        if (!faceNode)
            faceNode = context->Find((std::u16string(u"\\PrinterSpec\\WatermarkFonts\\") + face).c_str());
    }
    if (!faceNode)
        faceNode = getOptionListDefault(context);
    SettingsValue* value = context->Value();
    // Finding no face is not an error here; the form then simply keeps its settings.
    if (!faceNode || !value)
        return 0;
    value->SetNode(faceNode);
    // The settings that belong to the font are reset along with the face: size option "_72", the
    // default character set and each style off.
    TakeFaceChoice(form, faceNode, u"Size", u"Options\\_72");
    TakeFaceChoice(form, faceNode, u"CharSet", u"Options\\Default");
    for (const TFontProperty& property : kFontProperties)
        TakeFaceChoice(form, faceNode, WideString(property.name).c_str(), u"Options\\off");
    return 0;
}

LONG doAddWatermark(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    SettingsNode* form = request->context;
    UiData* uiData = request->uiData;
    // Decides once whether the watermark goes to the admin list or the user's; the same answer
    // serves the load, the store and the new tree node.
    const BOOL admin = isPrnProp(uiData) ? TRUE : FALSE;
    LPCWSTR name = nullptr;
    if (!ReadString(form, u"wmId", &name))
        return 1;
    // An empty name is replaced by a single blank, as an empty text is below.
    const std::u16string wanted(name[0] ? name : u" ");
    // Whether the name is already taken is not asked here; doCanAddWatermark answers that as a
    // request of its own.
    WatermarkRecord* record = getWatermarkObj(uiData, wanted.c_str(), OriginOf(admin), nullptr);
    if (!record)
        return 1;
    LONG result = 1;
    // Runs once; each break leads to the single destroyWMObj below with the result still 1.
    do {
        LPCWSTR text = nullptr;
        SHORT angle = 0;
        SettingsNode* unitsChoice = ChosenNode(form->Find(u"Units"));
        SettingsNode* colorChoice = ChosenNode(form->Find(u"Color"));
        SettingsNode* font = form->Find(u"Font");
        SettingsNode* faceChoice = ChosenNode(font);
        DWORD color = 0;
        if (!ReadString(form, u"resId", &text) || !ReadShort(form, u"Angle", &angle) || !unitsChoice ||
            !colorChoice || !ReadULong(colorChoice, u"COLORREF", &color) || !faceChoice)
            break;
        SettingsNode* sizeChoice = ChosenNode(font->Find(u"Size"));
        SettingsNode* charSetChoice = ChosenNode(font->Find(u"CharSet"));
        SHORT points = 0;
        if (!sizeChoice || !charSetChoice || !ReadShort(sizeChoice, nullptr, &points))
            break;
        // The styles are read into flags before the record is touched, so a form with one
        // unreadable style stores nothing.
        bool flags[std::size(kFontProperties)] = {};
        bool readable = true;
        for (size_t i = 0; i < std::size(kFontProperties); ++i) {
            SettingsNode* choice = ChosenNode(font->Find(WideString(kFontProperties[i].name).c_str()));
            readable = readable && choice;
            flags[i] = choice && IsWord(choice->Name(), "on");
        }
        if (!readable)
            break;
        // Position and intensity are optional and fall back to 0, 0 and 100. The fallback is
        // assigned again after a failed read, so nothing that read may have left behind is used.
        SHORT x = 0;
        SHORT y = 0;
        SHORT intensity = 100;
        if (!ReadShort(form, u"X", &x))
            x = 0;
        if (!ReadShort(form, u"Y", &y))
            y = 0;
        if (!ReadShort(form, u"Intensity", &intensity))
            intensity = 100;
        const int units = MasterUnits(form);
        setWM_Name(record, wanted.c_str());
        setWM_Text(record, text[0] ? text : u" ");
        setWM_Angle(record, angle);
        setWM_Units(record, unitsChoice->Name());
        setWM_Xpos(record, x, units);
        setWM_Ypos(record, y, units);
        setWM_Color(record, color);
        setWM_Intensity(record, intensity);
        setWM_Font(record, faceChoice->Name());
        setWM_Size(record, points);
        for (size_t i = 0; i < std::size(kFontProperties); ++i)
            kFontProperties[i].set(record, flags[i] ? 1 : 0);
        // The store comes first, so the tree gets a node only for a watermark that was really
        // written. If the node then cannot be made the request still succeeds, as the watermark is
        // stored.
        if (!setWatermarkObj(uiData, record, wanted.c_str(), OriginOf(admin)))
            break;
        if (SettingsNode* root = form->Root())
            CreateWatermarkFeature(root, record, admin);
        result = 0;
    } while (false);
    destroyWMObj(record);
    return result;
}

LONG doCanAddWatermark(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    SettingsNode* context = request->context;
    UiData* uiData = request->uiData;
    BOOL admin = isPrnProp(uiData) ? TRUE : FALSE;
    LPCWSTR origin = nullptr;
    if (SettingsNode* chosen = ChosenNode(context->Find(u"Watermark"))) {
        // The origin of the chosen watermark overrides the kind of sheet; an origin other than
        // "user", a built-in one included, searches the admin list.
        if (ReadString(chosen, u"orgin", &origin))
            admin = IsWord(origin, "user") ? FALSE : TRUE;
    }
    LPCWSTR name = nullptr;
    SettingsValue* value = context->Value();
    if (!value || !ReadString(context, u"wmId", &name))
        return 1;
    BOOL found = FALSE;
    destroyWMObj(getWatermarkObj(uiData, name, OriginOf(admin), &found));
    // The answer is 1 when the name is already stored and 0 when it is free.
    value->SetShort(found ? 1 : 0);
    return 0;
}

LONG doRemoveWatermark(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    SettingsNode* context = request->context;
    SettingsNode* chosen = ChosenNode(context->Find(u"Watermark"));
    if (!chosen || !chosen->Name() || IsWord(chosen->Name(), "wmnone"))
        return 1;
    // Copied because the search below ends by removing a node from the tree.
    const std::u16string wanted(chosen->Name());
    SettingsNode* list = context->Find(kWatermarkList);
    NodeList* children = list ? list->Children() : nullptr;
    if (!children)
        return 1;
    LONG result = 1;
    for (BOOL more = children->First(); more && children->IsValid(); more = children->Next()) {
        SettingsNode* node = children->Current();
        if (!node || !SameText(node->Name(), wanted.c_str()))
            continue;
        LPCWSTR id = nullptr;
        LPCWSTR origin = nullptr;
        // When either attribute is unreadable nothing is removed and the result stays 1.
        if (ReadString(node, u"wmId", &id) && ReadString(node, u"orgin", &origin)) {
            // The stored entry goes first, while the node that supplied its name and origin is
            // still in the list.
            removeWatermark(request->uiData, id, origin);
            children->RemoveCurrent();
            result = 0;
        }
        // The search ends at the first node of that name, so the list is not walked any further
        // after the removal.
        break;
    }
    children->Release();
    return result;
}
