#pragma once
// The security descriptors of registry keys: kept as self-relative bytes with
// the key, merged from what RegSetKeySecurity is given, inherited by new
// subkeys and checked when a key is opened. Internal to the platform library.
#include <initializer_list>
#include <vector>

#include "platform/win32/Security.h"
#include "platform/win32/Types.h"

typedef std::vector<BYTE> QvKeySecurityBytes;

// A SID of the NT authority: SYSTEM (one RID) or a BUILTIN group (two).
QvKeySecurityBytes QvKeySecurityNtSid(std::initializer_list<DWORD> rids);

// The key rights that generic rights stand for; the generic bits go.
ACCESS_MASK QvMapKeyAccess(ACCESS_MASK access);

// The self-relative copy of a caller's descriptor in either form;
// ERROR_INVALID_SECURITY_DESCR when it is not a valid one.
LONG QvKeySecurityCopy(PSECURITY_DESCRIPTOR given, QvKeySecurityBytes* copy);

// The key's descriptor after RegSetKeySecurity: the parts the information
// names come from the given descriptor, the others stay. A DACL is protected
// from inheritance when the information or the given control says so.
LONG QvKeySecurityMerge(const QvKeySecurityBytes& current, SECURITY_INFORMATION information,
                        const QvKeySecurityBytes& given, QvKeySecurityBytes* merged);

// The parts of a descriptor that the information names, for RegGetKeySecurity.
LONG QvKeySecuritySelect(const QvKeySecurityBytes& stored, SECURITY_INFORMATION information,
                         QvKeySecurityBytes* selected);

// The descriptor of a key created below a parent: the explicit one (or none),
// followed, unless its DACL is protected, by the parent's ACEs that subkeys
// inherit. Empty when neither gives a DACL, so the key stays unchecked. A
// descriptor without an owner gets the creator's.
LONG QvKeySecurityForChild(const QvKeySecurityBytes& parent, const QvKeySecurityBytes& explicitGiven,
                           const QvKeySecurityBytes& creator, QvKeySecurityBytes* child);

// Whether the account (a SID) gets every right asked (generic rights already
// mapped to the key's) from the descriptor's DACL; the owner always has
// READ_CONTROL and WRITE_DAC. A descriptor that does not parse grants nothing.
bool QvKeySecurityGrants(const QvKeySecurityBytes& stored, const QvKeySecurityBytes& account, ACCESS_MASK wanted);

// Whether the descriptor lets only administrators and the system read the
// key's values or list its subkeys: a DACL none of whose entries that apply
// to the key itself grants either to any other account or group. Such a
// key's contents are kept where other host accounts cannot read the file.
bool QvKeySecurityIsPrivate(const QvKeySecurityBytes& stored);
