#pragma once
// The request driver: lets a test reach the settings tree of the common-UI
// stand-in that a process loaded (KQDRVCU.DLL, testbed/driverpkg) and issue
// requests on any of its nodes through the handler the driver installed with
// SetRequestHandler, as the component does, then read the answer back.
//
//   CCommonUiDriver component;                        // the loaded module's newest object
//   component.Set("\\PSDevmode\\Copies", CCommonUiDriver::Short(3));
//   EXPECT_EQ(0, component.Request(100, UIREQUEST_SET, "\\PSDevmode\\Copies"));
//   EXPECT_EQ(0, component.Request(100, UIREQUEST_GET, "\\PSDevmode\\Copies"));
//   EXPECT_EQ("3", component.Text("\\PSDevmode\\Copies"));
//
// Paths are the tree's, in UTF-8, and always taken from the root. The tree,
// its node types and what its value object answers are in SettingsTree.h;
// its nodes and their requests in KQDRVCU.tree.txt.
#include <string>
#include <vector>

#include "platform/win32/Types.h"
#include "ui/CommonUi.h"

// The module's exports behind the driver.
extern "C" {
// The newest object "getDevIC" made that is not released yet, or null.
typedef CommonUiObject* (*PFN_QvCommonUiObject)();
// The root of an object's tree, null for no live object.
typedef SettingsNode* (*PFN_QvCommonUiRoot)(CommonUiObject* object);
// One request on a node of the object's tree through its handler: the
// handler's result; 1 and *issued FALSE without a handler, a live object or
// a node of its tree.
typedef LONG (*PFN_QvCommonUiRequest)(CommonUiObject* object, LONG code, DWORD action, SettingsNode* node,
                                      BOOL* issued);
// The requests the object's sheets make as they open: every fill, then
// every get, that the description binds to a node outside "\Templates";
// the number issued, 0 without a handler.
typedef DWORD (*PFN_QvCommonUiOpenRequests)(CommonUiObject* object);
// The tree's journal of notifications and update batches, and it emptied.
typedef BOOL (*PFN_QvCommonUiTakeJournal)(CommonUiObject* object, std::vector<std::string>* lines);
}

class CCommonUiDriver
{
public:
    // The component module loaded in the process as "KQDRVCU.DLL".
    CCommonUiDriver();
    // The object of that module; the module's newest when object is null.
    explicit CCommonUiDriver(HMODULE module, CommonUiObject* object = nullptr);

    // A live object of a module with the driver's exports.
    bool Bound() const { return m_object != nullptr && Root() != nullptr; }
    CommonUiObject* Object() const { return m_object; }
    SettingsNode* Root() const;
    SettingsNode* Node(const std::string& path) const;

    // A request of the code and action on the node at path; 1 when the node
    // is missing, as a component that finds no node does not ask; Issued
    // tells whether the last one reached the handler.
    LONG Request(LONG code, DWORD action, const std::string& path);
    LONG Request(LONG code, DWORD action, SettingsNode* node);
    bool Issued() const { return m_issued; }
    DWORD OpenRequests() const;

    // Writes the node's value as the user's choice does before a set: a
    // number, a text, or the node at choicePath (a node value); FALSE when a
    // node is missing or the tree refuses the value.
    bool Set(const std::string& path, const TaggedValue& value);
    bool SetText(const std::string& path, const std::string& text);
    bool Choose(const std::string& path, const std::string& choicePath);

    // The node's value as text: numbers in decimal, texts as they are,
    // bytes in hex, a node as its path; "(none)" without a value and
    // "(no node)" without the node.
    std::string Text(const std::string& path) const;
    bool Value(const std::string& path, TaggedValue* value) const;
    std::vector<std::string> TakeJournal() const;

    static TaggedValue ULong(DWORD value);
    static TaggedValue Long(LONG value);
    static TaggedValue Short(SHORT value);
    static TaggedValue Bool(BYTE value);

private:
    PFN_QvCommonUiRoot m_root = nullptr;
    PFN_QvCommonUiRequest m_request = nullptr;
    PFN_QvCommonUiOpenRequests m_openRequests = nullptr;
    PFN_QvCommonUiTakeJournal m_takeJournal = nullptr;
    CommonUiObject* m_object = nullptr;
    bool m_issued = false;
};
