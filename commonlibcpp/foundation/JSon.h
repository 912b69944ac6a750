#pragma once
#include <cjson/cJSON.h>

#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// A handle on one node of a cJSON tree: the owner of the tree under it, or a
// view into a tree that another wrapper owns (valid only while that one keeps
// it), or empty. Members are found by name without regard to case. Nothing
// throws: a failed parse, an absent member or an index outside an array leave
// the wrapper empty or give the reader's default.
class CJSon
{
public:
    enum Type {
        JSonFalse = 0,
        JSonTrue = 1,
        JSonNull = 2,
        JSonNumber = 3,
        JSonString = 4,
        JSonArray = 5,
        JSonObject = 6,
    };

    // Trees made, parsed or copied by any wrapper; never falls.
    static DWORD ObjectAllocated;
    // Nodes that wrappers hold now, owned or viewed.
    static LONG ObjectCount;

    // Owns a new empty object.
    CJSon();
    // Owns the parse of the text; empty when it is NULL or does not parse.
    explicit CJSon(LPCTSTR text);
    // Owns a copy of the other's named member; empty when absent.
    CJSon(const CJSon& other, LPCTSTR name);
    // A copy of the other's tree, never a share of it.
    CJSon(const CJSon& other);
    ~CJSon();

    cJSON* GetNode() const { return m_node; }
    BOOL IsOwner() const { return m_owns; }

    // Every operation below that gives the wrapper another value first lets
    // go of the one it holds (deleting it when owned). Indices are
    // zero-based; a negative index selects the first item.
    void Parse(LPCTSTR text);
    // FALSE, and empty, when the file cannot be opened; TRUE otherwise, even
    // when its text does not parse.
    BOOL LoadFile(LPCTSTR path);
    cJSON* SetObject();
    cJSON* SetArray();
    void SetStringArray(const CStringArray& strings);
    CJSon& operator=(const CJSon& other);
    cJSON* Copy(const CJSon& other);
    cJSON* Copy(const cJSON* node);
    void CopyMember(const CJSon& other, LPCTSTR name);
    void CopyArrayItem(const CJSon& other, int index);
    // Views: the source keeps the tree. Viewing a node of the tree that this
    // wrapper owns would leave it on a deleted node, so that changes nothing.
    void Attach(const CJSon& other);
    void Attach(cJSON* node);
    void AttachMember(const CJSon& other, LPCTSTR name);
    void AttachArrayItem(const CJSon& other, int index);
    // Forgets the node without deleting it or counting; the caller takes it.
    void Detach();

    // Appended after the last child; a member of the same name is not looked
    // for. The item forms add without a name. Nothing when the wrapper is
    // empty.
    void AddString(LPCTSTR name, LPCTSTR text);
    void AddString(LPCTSTR text);
    void AddInt(LPCTSTR name, int value);
    void AddInt(int value);
    void AddNumber(LPCTSTR name, double value);
    void AddNumber(double value);
    void AddBool(LPCTSTR name, BOOL value);
    void AddBool(LPCTSTR name, bool value);
    void AddBool(BOOL value);
    void AddBool(bool value);
    void AddTrue(LPCTSTR name);
    void AddTrue();
    void AddFalse(LPCTSTR name);
    void AddFalse();
    void AddNull(LPCTSTR name);
    // A copy of the other's tree; nothing when the other is empty.
    void AddObject(LPCTSTR name, const CJSon& other);
    void AddObject(const CJSon& other);
    void AddStringArray(LPCTSTR name, const CStringArray& strings);
    // "{BINARY}" followed by the Base64 text of the bytes.
    void AddBinary(LPCTSTR name, const BYTE* data, int length);

    // The first member whose name matches is replaced in place and takes the
    // name as given; nothing when none matches.
    void ReplaceString(LPCTSTR name, LPCTSTR text);
    void ReplaceInt(LPCTSTR name, int value);
    void ReplaceNumber(LPCTSTR name, double value);
    void ReplaceBool(LPCTSTR name, BOOL value);
    void ReplaceBool(LPCTSTR name, bool value);
    void ReplaceTrue(LPCTSTR name);
    void ReplaceFalse(LPCTSTR name);
    void ReplaceObject(LPCTSTR name, const CJSon& other);
    void ReplaceBinary(LPCTSTR name, const BYTE* data, int length);

    // Members by name, each with its default when absent.
    CString GetString(LPCTSTR name) const;
    int GetInt(LPCTSTR name) const;
    double GetDouble(LPCTSTR name) const;
    // TRUE only for JSON true.
    BOOL GetBool(LPCTSTR name) const;
    // The bytes of a "{BINARY}" member, or 0 when it is none or they do not
    // fit; the buffer is untouched then.
    int GetBinary(LPCTSTR name, BYTE* buffer, int size) const;
    // The texts of the member's items (empty for items that are not strings);
    // their number. The array is cleared first.
    int GetStringArray(LPCTSTR name, CStringArray& strings) const;
    // JSonNull and "JSonNull" when absent.
    int GetType(LPCTSTR name) const;
    LPCTSTR GetTypeName(LPCTSTR name) const;
    BOOL IsArray(LPCTSTR name) const;
    BOOL IsBool(LPCTSTR name) const;
    BOOL IsNumber(LPCTSTR name) const;
    BOOL IsNull(LPCTSTR name) const;
    BOOL IsObject(LPCTSTR name) const;
    BOOL IsString(LPCTSTR name) const;
    BOOL IsTrue(LPCTSTR name) const;
    BOOL IsFalse(LPCTSTR name) const;

    // The wrapper's own node and its items.
    int GetCount() const;
    CString GetString(int index) const;
    int GetInt(int index) const;
    double GetDouble(int index) const;
    // JSonFalse (0) and the empty text for an index outside.
    int GetType(int index) const;
    LPCTSTR GetTypeName(int index) const;
    int GetStringArray(CStringArray& strings) const;
    // JSonNull and "JSonNull" when empty.
    int GetType() const;
    LPCTSTR GetTypeName() const;
    BOOL IsArray() const;
    BOOL IsBool() const;
    BOOL IsNumber() const;
    BOOL IsNull() const;
    BOOL IsObject() const;
    BOOL IsString() const;

    // cJSON's formatted text of the tree, as it is; FALSE when the wrapper is
    // empty or the file cannot be created.
    BOOL SaveFile(LPCTSTR path) const;

    static LPCTSTR TypeName(int type);
    static void DumpCounters(LPCTSTR title);

private:
    void Release();
    void Own(cJSON* node);
    void View(cJSON* node);
    BOOL HoldsInOwnTree(const cJSON* node) const;
    cJSON* Member(LPCTSTR name) const;
    cJSON* Item(int index) const;
    void Add(LPCTSTR name, cJSON* item);
    void Replace(LPCTSTR name, cJSON* item);

    bool m_owns = true;
    cJSON* m_node = nullptr;
};
