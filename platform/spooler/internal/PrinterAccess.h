#pragma once
// Security of the print server and its printers: the default descriptors, the
// mapping of generic rights and the access check of an account, over the
// self-relative descriptors the spooler keeps.
#include <string>
#include <vector>
#include "platform/win32/Security.h"

typedef std::vector<BYTE> QvBytes;

// The binary SID of a SID text ("S-1-5-21-..."); empty when it is none.
QvBytes QvSidFromText(const std::string& text);

// Administrators manage the printer and its documents, CREATOR OWNER manages
// its own documents, Everyone prints; the owner is the given account.
QvBytes QvDefaultPrinterSecurity(const QvBytes& ownerSid);
// Administrators and SYSTEM administer the server, Everyone enumerates.
QvBytes QvDefaultServerSecurity();

// Generic rights replaced by the printer's (or the server's) specific ones.
ACCESS_MASK QvMapSpoolerRights(ACCESS_MASK rights, bool server);

// The rights the descriptor gives the account: its allow and deny ACEs (and
// those of its groups) in order, with READ_CONTROL and WRITE_DAC for the owner.
ACCESS_MASK QvGrantedRights(const QvBytes& security, const QvBytes& accountSid, bool server);

// The rights on a document of the owner's that the printer's descriptor gives
// the account: the ACEs documents inherit, CREATOR OWNER being the owner.
ACCESS_MASK QvJobRights(const QvBytes& printerSecurity, const QvBytes& ownerSid, const QvBytes& accountSid);

// Whether the bytes are a self-relative descriptor whose parts lie inside it.
bool QvIsValidSecurity(const QvBytes& security);

// A caller's descriptor of either form as a self-relative one; empty when it
// is not valid.
QvBytes QvSelfRelativeSecurity(PSECURITY_DESCRIPTOR security);

// The current descriptor with the owner, group and DACL that the change
// carries; *ownerChanged tells whether the owner differs. Empty when the
// change is not valid.
QvBytes QvMergeSecurity(const QvBytes& current, const QvBytes& change, bool* ownerChanged);
