// The forms database: the built-in forms, in the order of their paper
// numbers (a form's position is what drivers number their papers by), then
// the forms added, in the order they were added. Added forms are values of
// the "Forms" key of the print configuration, each a binary record of the
// size, the imageable area, the form's position and its flags.
#include "platform/spooler/internal/FormStore.h"

#include <algorithm>
#include <cstring>

#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/SpoolerKey.h"
#include "platform/spooler/internal/WideText.h"

namespace {

const char kFormsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";

// The paper's size only. Builtin() makes the imageable area from it, reaching to the right and
// bottom edges.
struct BuiltinForm {
    const char* name;
    LONG width;
    LONG height;
};

// Paper numbers 1 to 41, in thousandths of a millimetre.
const BuiltinForm kBuiltinForms[] = {
    {"Letter", 215900, 279400},
    {"Letter Small", 215900, 279400},
    {"Tabloid", 279400, 431800},
    {"Ledger", 431800, 279400},
    {"Legal", 215900, 355600},
    {"Statement", 139700, 215900},
    {"Executive", 184150, 266700},
    {"A3", 297000, 420000},
    {"A4", 210000, 297000},
    {"A4 Small", 210000, 297000},
    {"A5", 148000, 210000},
    {"B4 (JIS)", 257000, 364000},
    {"B5 (JIS)", 182000, 257000},
    {"Folio", 215900, 330200},
    {"Quarto", 215000, 275000},
    {"10x14", 254000, 355600},
    {"11x17", 279400, 431800},
    {"Note", 215900, 279400},
    {"Envelope #9", 98425, 225425},
    {"Envelope #10", 104775, 241300},
    {"Envelope #11", 114300, 263525},
    {"Envelope #12", 120650, 279400},
    {"Envelope #14", 127000, 292100},
    {"C size sheet", 431800, 558800},
    {"D size sheet", 558800, 863600},
    {"E size sheet", 863600, 1117600},
    {"Envelope DL", 110000, 220000},
    {"Envelope C5", 162000, 229000},
    {"Envelope C3", 324000, 458000},
    {"Envelope C4", 229000, 324000},
    {"Envelope C6", 114000, 162000},
    {"Envelope C65", 114000, 229000},
    {"Envelope B4", 250000, 353000},
    {"Envelope B5", 176000, 250000},
    {"Envelope B6", 176000, 125000},
    {"Envelope", 110000, 230000},
    {"Envelope Monarch", 98425, 190500},
    {"6 3/4 Envelope", 92075, 165100},
    {"US Std Fanfold", 377825, 279400},
    {"German Std Fanfold", 215900, 304800},
    {"German Legal Fanfold", 215900, 330200},
};

// The stored record of an added form.
struct StoredForm {
    LONG width;
    LONG height;
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
    // Orders the added forms among themselves, counted from 0 without the built-in ones.
    DWORD position;
    DWORD flags;
};
// Eight fields of 4 bytes without padding. ReadAdded takes only values of exactly this size, so a
// changed layout would make the forms already stored disappear.
static_assert(sizeof(StoredForm) == 32);

QvFormState Builtin(const BuiltinForm& form)
{
    QvFormState state;
    state.flags = FORM_BUILTIN;
    state.name = form.name;
    state.width = form.width;
    state.height = form.height;
    state.right = form.width;
    state.bottom = form.height;
    return state;
}

// The result points into the static table, so it stays valid and is never freed.
const BuiltinForm* FindBuiltin(const std::string& name)
{
    for (const BuiltinForm& form : kBuiltinForms)
        if (QvSameText(form.name, name))
            return &form;
    return nullptr;
}

// Carries the position next to the form, as it is needed for sorting and numbering but is not part
// of what callers get.
struct AddedForm {
    QvFormState state;
    DWORD position = 0;
};

// Reads the registry anew at each call, so nothing is cached between the store's methods. A
// missing key just means that no form was added yet.
std::vector<AddedForm> ReadAdded()
{
    std::vector<AddedForm> forms;
    QvSpoolerKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kFormsKey) != ERROR_SUCCESS)
        return forms;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        // Set again in each round, since RegEnumValueA replaces it with the length of the name
        // found.
        DWORD length = sizeof(name);
        StoredForm stored = {};
        DWORD type = 0, size = sizeof(stored);
        LONG rc = RegEnumValueA(key.Get(), i, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
        // Only this code ends the loop. A value with more data than a record gives another error
        // and is passed over below, and the index moves on.
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        // A value that is no form record is not a form.
        if (rc != ERROR_SUCCESS || type != REG_BINARY || size != sizeof(stored))
            continue;
        AddedForm form;
        form.state.flags = stored.flags;
        form.state.name.assign(name, length);
        form.state.width = stored.width;
        form.state.height = stored.height;
        form.state.left = stored.left;
        form.state.top = stored.top;
        form.state.right = stored.right;
        form.state.bottom = stored.bottom;
        form.position = stored.position;
        forms.push_back(std::move(form));
    }
    // The registry's order of values says nothing about when they were added, so the stored
    // positions restore it. Equal positions keep the order they were read in.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const AddedForm& a, const AddedForm& b) { return a.position < b.position; });
    return forms;
}

} // namespace

// With 41 built-in forms the first added one comes at index 41, which makes it paper number 42.
// Deleting an added form moves up the ones behind it.
DWORD QvFormStore::Enum(std::vector<QvFormState>* forms) const
{
    forms->clear();
    for (const BuiltinForm& form : kBuiltinForms)
        forms->push_back(Builtin(form));
    for (AddedForm& form : ReadAdded())
        forms->push_back(std::move(form.state));
    return ERROR_SUCCESS;
}

// The built-in forms come first, so the registry is read only for other names. form is left
// untouched when the name is unknown.
DWORD QvFormStore::Get(const std::string& name, QvFormState* form) const
{
    if (const BuiltinForm* builtin = FindBuiltin(name)) {
        *form = Builtin(*builtin);
        return ERROR_SUCCESS;
    }
    for (AddedForm& added : ReadAdded())
        if (QvSameText(added.state.name, name)) {
            *form = std::move(added.state);
            return ERROR_SUCCESS;
        }
    return ERROR_INVALID_FORM_NAME;
}

// All checks come before the key is created, so a refused form leaves no trace. An area of no
// width or height is refused, while one that fills the paper exactly is accepted.
DWORD QvFormStore::Add(const QvFormState& form) const
{
    // An empty name would write the key's default value.
    if (form.name.empty())
        return ERROR_INVALID_FORM_NAME;
    // Exactly one of the two flags is accepted, so no added form can pass itself off as built in.
    if (form.flags != FORM_USER && form.flags != FORM_PRINTER)
        return ERROR_INVALID_PARAMETER;
    // An imageable area outside the paper would send drivers printing off it.
    if (form.width <= 0 || form.height <= 0 || form.left < 0 || form.top < 0 || form.left >= form.right
        || form.top >= form.bottom || form.right > form.width || form.bottom > form.height)
        return ERROR_INVALID_FORM_SIZE;
    if (FindBuiltin(form.name))
        return ERROR_FILE_EXISTS;
    std::vector<AddedForm> added = ReadAdded();
    DWORD position = 0;
    for (const AddedForm& existing : added) {
        if (QvSameText(existing.state.name, form.name))
            return ERROR_FILE_EXISTS;
        // One above the highest in use: after positions 0, 1 and 4 the new form gets 5. Gaps left
        // by deleted forms are not filled, because a form put there would sort before older ones.
        position = std::max(position, existing.position + 1);
    }
    // Created rather than opened, as the first form added may find no key.
    QvSpoolerKey key;
    if (LONG rc = key.Create(HKEY_LOCAL_MACHINE, kFormsKey); rc != ERROR_SUCCESS)
        return (DWORD)rc;
    // The values follow the field order of StoredForm, which differs from QvFormState in having
    // the position before the flags.
    StoredForm stored = {form.width, form.height, form.left, form.top, form.right, form.bottom, position, form.flags};
    return (DWORD)RegSetValueExA(key.Get(), form.name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&stored),
                                 sizeof(stored));
}

// A built-in form is refused with another error than an unknown name, so callers can tell the two
// apart.
DWORD QvFormStore::Delete(const std::string& name) const
{
    if (FindBuiltin(name))
        return ERROR_INVALID_PARAMETER;
    for (const AddedForm& added : ReadAdded())
        if (QvSameText(added.state.name, name)) {
            // Opened again with full access, which deleting a value needs. The list being walked
            // is a copy, so the deletion does not disturb it.
            QvSpoolerKey key;
            if (LONG rc = key.Open(HKEY_LOCAL_MACHINE, kFormsKey, KEY_ALL_ACCESS); rc != ERROR_SUCCESS)
                return (DWORD)rc;
            // Deletes by the name as stored, not as the caller spelled it.
            return (DWORD)RegDeleteValueA(key.Get(), added.state.name.c_str());
        }
    return ERROR_INVALID_FORM_NAME;
}
