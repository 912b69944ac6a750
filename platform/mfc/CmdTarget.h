#pragma once
// CCmdTarget of MFC and its message maps. A class's map is a static table of
// entries {message, notification code, first and last control id, handler}
// chained to its base class's map; the handler is a small function made from
// the member function by a template, so each entry calls the member with the
// arguments its message carries, without casts between member types. Lookup
// takes the first matching entry of the most derived map. Differences from
// MFC: no command user-interface updates, no OLE dispatch and no run-time
// class information.
#include <type_traits>

#include "platform/mfc/Object.h"
#include "platform/win32/Types.h"

class CCmdTarget;

// The handler runs the member for the message and says whether it answered;
// result is what the window procedure gives back for it.
typedef BOOL (*QvMessageHandler)(CCmdTarget& target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

struct TMessageMapEntry {
    UINT message;
    UINT code;       // notification code of WM_COMMAND and WM_NOTIFY entries
    UINT firstId;
    UINT lastId;     // control ids firstId..lastId of WM_COMMAND and WM_NOTIFY entries
    QvMessageHandler handler;    // NULL ends the table
};

struct TMessageMap {
    const TMessageMap* (*base)();    // NULL for CCmdTarget's own
    const TMessageMapEntry* entries;
};

class QVAPI CCmdTarget : public CObject
{
public:
    ~CCmdTarget() override;

    // Runs the entry of the maps, most derived first, for the message and,
    // for commands and notifications, for its code and control id.
    BOOL DispatchMapEntry(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // A command (a menu or accelerator command, or a control notification
    // with its code) for this object's map; FALSE when no entry takes it.
    virtual BOOL OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    CCmdTarget() = default;

    static const TMessageMap* GetThisMessageMap();
    virtual const TMessageMap* GetMessageMap() const;
};

// Finds the class of a member pointer, so the entry macros need only the member.
template <class> struct QvMemberClass;
template <class Class, class Member> struct QvMemberClass<Member Class::*> { using Type = Class; };
template <auto Member> using QvClassOf = typename QvMemberClass<decltype(Member)>::Type;

// The handlers of each member signature the entry macros take.
template <auto Member> BOOL QvOnCommand(CCmdTarget& target, UINT, WPARAM, LPARAM, LRESULT&)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)();
    return TRUE;
}
template <auto Member> BOOL QvOnCommandRange(CCmdTarget& target, UINT, WPARAM wParam, LPARAM, LRESULT&)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)(UINT(wParam & 0xFFFF));
    return TRUE;
}
struct tagNMHDR;
template <auto Member> BOOL QvOnNotify(CCmdTarget& target, UINT, WPARAM, LPARAM lParam, LRESULT& result)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)(reinterpret_cast<tagNMHDR*>(lParam), &result);
    return TRUE;
}
template <auto Member> BOOL QvOnNotifyRange(CCmdTarget& target, UINT, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)(UINT(wParam), reinterpret_cast<tagNMHDR*>(lParam), &result);
    return TRUE;
}
template <auto Member> BOOL QvOnMessage(CCmdTarget& target, UINT, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = (static_cast<QvClassOf<Member>&>(target).*Member)(wParam, lParam);
    return TRUE;
}

#define DECLARE_MESSAGE_MAP()                                                                                        \
protected:                                                                                                           \
    static const TMessageMap* GetThisMessageMap();                                                                   \
    const TMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                       \
    const TMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }                               \
    const TMessageMap* theClass::GetThisMessageMap()                                                                 \
    {                                                                                                                \
        using ThisClass [[maybe_unused]] = theClass;                                                                 \
        using TheBaseClass = baseClass;                                                                              \
        static const TMessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                            \
        {0, 0, 0, 0, nullptr}};                                                                                      \
        static const TMessageMap map = {&TheBaseClass::GetThisMessageMap, entries};                                  \
        return &map;                                                                                                 \
    }

#define ON_COMMAND(id, member) {WM_COMMAND, 0, UINT(id), UINT(id), &QvOnCommand<&ThisClass::member>},
#define ON_COMMAND_RANGE(firstId, lastId, member)                                                                    \
    {WM_COMMAND, 0, UINT(firstId), UINT(lastId), &QvOnCommandRange<&ThisClass::member>},
#define ON_CONTROL(code, id, member) {WM_COMMAND, UINT(code), UINT(id), UINT(id), &QvOnCommand<&ThisClass::member>},
#define ON_CONTROL_RANGE(code, firstId, lastId, member)                                                              \
    {WM_COMMAND, UINT(code), UINT(firstId), UINT(lastId), &QvOnCommandRange<&ThisClass::member>},
#define ON_NOTIFY(code, id, member) {WM_NOTIFY, UINT(code), UINT(id), UINT(id), &QvOnNotify<&ThisClass::member>},
#define ON_NOTIFY_RANGE(code, firstId, lastId, member)                                                               \
    {WM_NOTIFY, UINT(code), UINT(firstId), UINT(lastId), &QvOnNotifyRange<&ThisClass::member>},
#define ON_MESSAGE(message, member) {UINT(message), 0, 0, 0, &QvOnMessage<&ThisClass::member>},

#define ON_BN_CLICKED(id, member) ON_CONTROL(BN_CLICKED, id, member)
#define ON_EN_CHANGE(id, member) ON_CONTROL(EN_CHANGE, id, member)
#define ON_CBN_SELCHANGE(id, member) ON_CONTROL(CBN_SELCHANGE, id, member)
#define ON_CBN_EDITCHANGE(id, member) ON_CONTROL(CBN_EDITCHANGE, id, member)
#define ON_LBN_SELCHANGE(id, member) ON_CONTROL(LBN_SELCHANGE, id, member)
