/*
 * Reads IPv4 ranges from text, and finds the local service's address and an account's SID. The
 * three range parsers share HostOrderAddress and MaskOf, so their results can go straight into
 * IsSameSubnet. They differ in what a missing mask means: 0 in ParseAddressMask, the caller's
 * value in ParseAddressAndMask, all ones in ParseAddressMaskBandwidth.
 */
#include "printconfig/QuorvaneCommonNetwork.h"

#include <cstdlib>

#include "foundation/StringSplitter.h"
#include "foundation/SystemInfo.h"
#include "logging/LogIf.h"
#include "network/SockAddressList.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/QuorvaneCommonText.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneSettings.h"

namespace {

DWORD HostOrderAddress(LPCTSTR text)
{
    return ntohl(ParseIPv4Address(text));
}

DWORD MaskOf(const CString& text)
{
    if (text.Find('.') >= 0)
        return HostOrderAddress(text);
    // A text without leading digits reads as 0 and so gives the empty mask.
    const long bits = std::strtol(text, nullptr, 10);
    if (bits <= 0)
        return 0;
    if (bits >= 32)
        return 0xFFFFFFFFu;
    // The tests above keep the shift between 1 and 31, as shifting a 32-bit value by 32 is
    // undefined. A prefix of 24 shifts by 8 and gives 0xFFFFFF00.
    return 0xFFFFFFFFu << (32 - bits);
}

} // namespace

BOOL CQuorvaneCommon::IsSameSubnet(DWORD a, DWORD b, DWORD mask)
{
    return (a & mask) == (b & mask);
}

BOOL CQuorvaneCommon::ParseAddressMask(LPCTSTR text, DWORD& address, DWORD& mask)
{
    CStringSplitter pieces(text ? text : "", '/');
    address = HostOrderAddress(pieces.GetAt(0));
    mask = pieces.GetSize() > 1 ? MaskOf(pieces.GetAt(1)) : 0;
    return TRUE;
}

BOOL CQuorvaneCommon::ParseAddressAndMask(LPCTSTR addressText, LPCTSTR maskText, DWORD& address, DWORD& mask)
{
    address = HostOrderAddress(addressText ? addressText : "");
    // The caller must set mask before the call, since an empty text leaves that value as the
    // result.
    if (maskText && *maskText)
        mask = MaskOf(maskText);
    return TRUE;
}

BOOL CQuorvaneCommon::ParseAddressMaskBandwidth(LPCTSTR text, CString& addressText, DWORD& address,
                                                CString& maskText, DWORD& mask, DWORD& number)
{
    CStringSplitter pieces(text ? text : "", '/');
    addressText = pieces.GetAt(0);
    maskText = pieces.GetAt(1);
    address = HostOrderAddress(addressText);
    mask = maskText.IsEmpty() ? 0xFFFFFFFFu : MaskOf(maskText);
    number = pieces.GetSize() > 2 ? (DWORD)std::strtoul(pieces.GetAt(2), nullptr, 10) : 0;
    return TRUE;
}

BOOL CQuorvaneCommon::GetLocalSvcListenAddress(CLogger* logger, CString& host, CString& port)
{
    const CString listenAddress = RegGetHKLMQuorvaneSvcQVDListenAddr();
    QV_LOG(logger, LogLevelDebug, "Local QuorvaneSvc listen address:%s", (LPCTSTR)listenAddress);
    SplitHostPort(listenAddress, "4558", host, port);
    // The address for listening on every interface is no target to connect to; any other host is
    // passed on as configured.
    if (host == "0.0.0.0")
        host = "127.0.0.1";
    return TRUE;
}

BOOL CQuorvaneCommon::GetUserSid(LPCTSTR domain, LPCTSTR user, CString& sidText)
{
    CLogger* logger = GetCommonLogger();
    const CString domainName(domain ? domain : "");
    const CString userName(user ? user : "");
    CString account;
    if (domainName.IsEmpty())
        account = userName;
    else
        account.Format("%s\\%s", (LPCTSTR)domainName, (LPCTSTR)userName);
    QV_LOG(logger, LogLevelDebug, "Trying to get SID for '%s'...", (LPCTSTR)account);
    if (GetAccountSidString(account, sidText))
        return TRUE;
    // Without a domain the second form would be just "user@", so there is nothing more to try.
    if (domainName.IsEmpty())
        return FALSE;
    CString principal;
    principal.Format("%s@%s", (LPCTSTR)userName, (LPCTSTR)domainName);
    QV_LOG(logger, LogLevelDebug, "Unable to get SID for '%s', trying with '%s'...", (LPCTSTR)account,
           (LPCTSTR)principal);
    return GetAccountSidString(principal, sidText);
}
