#pragma once
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/shell/Windows.h"

// One security descriptor, read and edited through its DACL. Every ACL and
// descriptor the object allocates stays alive until the object is destroyed,
// so GetDescriptor() can be handed to a system call meanwhile. SIDs and
// descriptor copies returned to callers are LocalAlloc blocks the caller
// releases with LocalFree.
class CSecurityDescriptor
{
public:
    struct CMemAlloc {
        CString tag;
        LPVOID block = nullptr;
    };

    class CMemAllocArray : public CArray<CMemAlloc>
    {
    public:
        INT_PTR Add(LPCTSTR tag, LPVOID block);
        INT_PTR Find(LPVOID block) const;
        void Remove(LPVOID block);
    };

    // A null descriptor makes the object allocate and own a new absolute one.
    explicit CSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor = nullptr, BOOL owns = FALSE);
    ~CSecurityDescriptor();
    CSecurityDescriptor(const CSecurityDescriptor&) = delete;
    CSecurityDescriptor& operator=(const CSecurityDescriptor&) = delete;

    // The descriptor all operations work on. A wrapped self-relative descriptor
    // is replaced by an absolute one of the object's at the first DACL change.
    PSECURITY_DESCRIPTOR GetDescriptor() const { return m_descriptor; }

    LPVOID AllocBlock(SIZE_T size, LPCTSTR tag);
    void FreeBlock(LPVOID block);

    BOOL GetSecurityDescriptorDacl(BOOL& present, PACL& dacl, BOOL& defaulted);
    BOOL SetSecurityDescriptorDacl(BOOL present, PACL dacl, BOOL defaulted);
    BOOL GetAceCount(DWORD& count);
    BOOL GetAceSid(DWORD index, PSID& sid);
    BOOL GetAceAccessMask(DWORD index, ACCESS_MASK& mask);
    BOOL GetAceAccessMask(PACL acl, DWORD index, ACCESS_MASK& mask);
    BOOL GetAceType(DWORD index, CString& text);
    // The OR of the masks of the SID's access-allowed ACEs: what it was granted
    // explicitly, never what a deny ACE names. Inherit-only ACEs, which give
    // nothing on the object itself, are left out here and below.
    BOOL GetSidAccessMask(PSID sid, ACCESS_MASK& mask);
    // The OR of the masks of the SID's own access-denied ACEs.
    BOOL GetSidDeniedMask(PSID sid, ACCESS_MASK& mask);
    BOOL HasAccess(PSID sid, ACCESS_MASK mask);
    // The new ACE goes after the explicit ACEs, before any inherited one, so a
    // canonical DACL stays canonical.
    BOOL AddAccessAllowedAce(ACCESS_MASK mask, PSID sid);
    BOOL AddAccessAllowedAceForAccount(LPCTSTR account, ACCESS_MASK mask);
    BOOL AddAccessAllowedAceForTextualSid(LPCTSTR sidText, ACCESS_MASK mask);
    BOOL AddAccessAllowedAceForAdministrators(ACCESS_MASK mask);
    BOOL AddAce(DWORD index, LPVOID aceList, DWORD length);
    BOOL AddAce(PACL acl, DWORD index, LPVOID aceList, DWORD length);
    BOOL CopyDacl(PACL destination, PACL source);
    BOOL DeleteAce(DWORD index);
    BOOL DeleteSidFromDacl(PSID sid);
    BOOL DeleteSidFromDacl(LPCTSTR account);
    // Deletes the SID's access-allowed ACEs only: its denials (and its
    // inherit-only ACEs) stay in place.
    BOOL DeleteSidAllowedAces(PSID sid);
    BOOL DeleteAllSidsFromDacl();
    BOOL DeleteAllAces();
    BOOL ClearDacl();
    BOOL GetAclInformation(PACL acl, LPVOID information, DWORD length, ACL_INFORMATION_CLASS infoClass);

    BOOL GetSecurityDescriptorControl(SECURITY_DESCRIPTOR_CONTROL& control, DWORD& revision);
    BOOL GetSecurityDescriptorOwner(PSID& owner, BOOL& defaulted);
    BOOL GetSecurityDescriptorGroup(PSID& group, BOOL& defaulted);
    BOOL GetOwner(CString& account);
    BOOL GetGroup(CString& account);
    BOOL GetSecurityDescriptorLength(DWORD& length);
    // A self-relative copy of the descriptor; null on failure.
    static PSECURITY_DESCRIPTOR CopySecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);
    BOOL DumpDacl(CString& text);

    static BOOL GetSidFromAccount(LPCTSTR account, PSID& sid);
    static BOOL GetAccountFromSid(PSID sid, CString& account);
    static BOOL GetAccountFromTextualSid(LPCTSTR sidText, CString& account);
    // Up to 15 sub-authorities; a text with more fails rather than naming
    // another SID.
    static BOOL GetSidFromTextualSid(LPCTSTR sidText, PSID& sid);
    static BOOL SidToString(PSID sid, CString& text);
    static BOOL GetTextualSidFromAccount(LPCTSTR account, CString& text);
    // Kinds: 0 files and directories, 2 shares, 3 registry keys, 4 printers;
    // any other kind gives an empty text.
    static CString AccessMaskToString(ACCESS_MASK mask, int kind);
    static CString ControlFlagsToString(SECURITY_DESCRIPTOR_CONTROL control);

private:
    BOOL DaclOrFail(LPCTSTR operation, PACL& dacl);
    BOOL GetSidMaskOfType(LPCTSTR operation, PSID sid, BYTE type, ACCESS_MASK& mask);
    BOOL GetAccountOf(BOOL owner, CString& account);

    CMemAllocArray m_blocks;
    int m_recordBlocks = 1;
    int m_ownsDescriptor = 0;
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    // The caller's descriptor when the object has replaced it, freed with the
    // object when owned.
    PSECURITY_DESCRIPTOR m_replaced = nullptr;
};
