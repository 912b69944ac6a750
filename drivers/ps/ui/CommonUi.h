#pragma once
// The binding to the package's common-UI component "KQDRVCU.DLL", which
// draws the driver's property sheets when it is there and reads and changes
// every setting through the driver's request handler. Its objects are
// method tables in the component's order: abstract classes without virtual
// destructors or overloads, whose slots follow the declarations.
#include <cstddef>

#include "platform/compstui/CompStui.h"
#include "platform/win32/Types.h"

struct UiData;
class SettingsNode;
class NodeList;

// A value of the settings tree: a 32-bit type, then the value.
enum : DWORD {
    TAGGED_ULONG = 1,
    TAGGED_LONG = 2,
    TAGGED_SHORT = 3,
    TAGGED_STRING = 6,
    TAGGED_BYTES = 7,
    TAGGED_NODE = 8,
};
struct TaggedValue {
    DWORD type;
    union {
        DWORD ulongValue;
        LONG longValue;
        SHORT shortValue;
        BYTE boolValue;    // a boolean is the first value byte
        LPCWSTR string;    // stays the component's
        struct {
            LPVOID data;
            DWORD size;
        } bytes;
        SettingsNode* node; // stays the component's
    };
};

class SettingsValue
{
public:
    virtual LONG SetWriteMode(BOOL flag) = 0;
    virtual LONG GetNode(SettingsNode** node) = 0;
    virtual LONG GetString(LPCWSTR* text) = 0;
    virtual LONG GetBool(BYTE* value) = 0;
    virtual LONG GetShort(SHORT* value) = 0;
    virtual LONG GetLong(LONG* value) = 0;
    virtual LONG GetULong(DWORD* value) = 0;
    virtual LONG SetNode(SettingsNode* node) = 0;
    virtual LONG SetString(LPCWSTR text) = 0;
    virtual LONG SetBool(BYTE value) = 0;
    virtual LONG SetShort(SHORT value) = 0;
    virtual LONG SetLong(LONG value) = 0;
};

// A batch of changes to the tree, begun, ended and flushed in this order.
class SettingsUpdateBatch
{
public:
    virtual LONG BeginUpdate() = 0;
    virtual LONG EndUpdate() = 0;
    virtual LONG Flush() = 0;
};

// Paths are wide strings: "\" starts at the root, ".\" at the node, "..\"
// at its parent, a bare name is a child, a null path is the node itself.
class SettingsNode
{
public:
    virtual LPCWSTR Name() = 0;
    virtual LONG SetName(LPCWSTR name) = 0;
    // Events 5 then 6 after an append, 7 after a change to re-read.
    virtual LONG Notify(DWORD event, SettingsNode* node, LONG which) = 0;
    // Among the children of the node at path, the first whose attribute (or
    // child) of that name holds the value; a string, a number or a node.
    virtual SettingsNode* FindByAttribute(LPCWSTR path, LPCWSTR attribute, const TaggedValue* value) = 0;
    virtual SettingsNode* FindByValue(LPCWSTR path, const TaggedValue* value) = 0;
    virtual SettingsNode* Find(LPCWSTR path) = 0;
    virtual BOOL GetAt(LPCWSTR path, TaggedValue* value) = 0;
    virtual LONG SetAt(LPCWSTR path, const TaggedValue* value) = 0;
    virtual SettingsUpdateBatch* UpdateBatch() = 0;
    virtual SettingsNode* Root() = 0;
    virtual NodeList* Children() = 0;
    virtual BOOL GetValue(TaggedValue* value) = 0;
    virtual SettingsValue* Value() = 0;
    virtual LONG SetValue(const TaggedValue* value) = 0;
    // A new node attached nowhere.
    virtual SettingsNode* Clone() = 0;
};

class NodeList
{
public:
    virtual void Release() = 0;
    virtual LONG Append(SettingsNode* node) = 0;
    virtual SettingsNode* Current() = 0;
    virtual BOOL First() = 0;
    virtual BOOL IsValid() = 0;
    virtual BOOL Next() = 0;
    // Also moves on to the next node.
    virtual LONG RemoveCurrent() = 0;
    virtual DWORD Count() = 0;
};

// One request of the component: what it asks for, what for, the UiData given
// to SetRequestHandler and the addressed node, whose Value is the request's
// value.
enum : DWORD {
    UIREQUEST_GET = 0,
    UIREQUEST_SET = 1,
    UIREQUEST_EXECUTE = 2,
    UIREQUEST_FILL = 3,
};
// Offsets of the 32-bit form: code 0, action 4, uiData 8, context 12, 16
// bytes; here the LP64 form.
struct UiRequest {
    LONG code;
    DWORD action;
    UiData* uiData;
    SettingsNode* context;
};
static_assert(offsetof(UiRequest, action) == 4 && offsetof(UiRequest, uiData) == 8 &&
              offsetof(UiRequest, context) == 16 && sizeof(UiRequest) == 24);

// The driver's one callback for every request of the component.
typedef LONG (*PFN_RequestHandler)(UiRequest* request);

class CommonUiObject
{
public:
    virtual void Release() = 0;
    // 0 is success.
    virtual LONG DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) = 0;
    virtual LONG DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) = 0;
    virtual LONG SetRequestHandler(PFN_RequestHandler handler, UiData* uiData) = 0;
};

// The component's export "getDevIC": its object, or null.
typedef CommonUiObject* (*PFN_getDevIC)();

enum : DWORD { COMMONUI_HANDLER_INSTALLED = 1u << 0 };

struct CommonUiBinding {
    HMODULE module;
    CommonUiObject* object;
    DWORD flags;
};

// The binding to the component the module loaded at attach; null without the
// component, its export or its object, and the driver shows its own pages.
CommonUiBinding* LoadCommonUI();
// Releases the object and frees the binding; null does nothing.
void UnloadCommonUI(CommonUiBinding* binding);
// One stage of the sheets through the component, the handler installed with
// the UiData at the binding's first use; TRUE when the object answers 0.
BOOL UIDocumentPropertySheets(CommonUiBinding* binding, UiData* uiData, PFN_RequestHandler handler,
                              PPROPSHEETUI_INFO info, LPARAM lParam);
BOOL UIDevicePropertySheets(CommonUiBinding* binding, UiData* uiData, PFN_RequestHandler handler,
                            PPROPSHEETUI_INFO info, LPARAM lParam);
