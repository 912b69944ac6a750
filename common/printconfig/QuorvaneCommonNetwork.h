#pragma once
// Network and account helpers of the product's common class: IPv4 address
// ranges as "address/mask" texts, the local print service's address and the
// SID of an account.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLogger;

namespace CQuorvaneCommon {

// (a AND mask) == (b AND mask).
BOOL IsSameSubnet(DWORD a, DWORD b, DWORD mask);

// "address[/mask]", both results in host byte order: the mask a dotted one
// when its text holds a ".", else a prefix length (32 or more all ones, 0 or
// less none); 0 without a "/" part. Texts that are no dotted address read as
// 0.0.0.0. Always TRUE.
BOOL ParseAddressMask(LPCTSTR text, DWORD& address, DWORD& mask);
// The same with the two texts apart; an empty mask text leaves mask as it was.
BOOL ParseAddressAndMask(LPCTSTR addressText, LPCTSTR maskText, DWORD& address, DWORD& mask);
// "address[/mask[/number]]": the texts as written beside their values, the
// mask all ones when its text is empty, the number 0 when absent. Always TRUE.
BOOL ParseAddressMaskBandwidth(LPCTSTR text, CString& addressText, DWORD& address, CString& maskText, DWORD& mask,
                               DWORD& number);

// The machine's QuorvaneSvcListenAddr split into host and port, a host of
// 0.0.0.0 (every interface) given as 127.0.0.1 to connect to. Always TRUE.
BOOL GetLocalSvcListenAddress(CLogger* logger, CString& host, CString& port);

// The SID text of "domain\user" (the user alone with an empty domain), else
// of "user@domain"; FALSE when neither names an account.
BOOL GetUserSid(LPCTSTR domain, LPCTSTR user, CString& sidText);

} // namespace CQuorvaneCommon
