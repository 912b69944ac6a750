#pragma once
// The NTLMv2 messages of an HTTP proxy's authentication: the negotiate
// message (type 1), the reading of the proxy's challenge (type 2) and the
// authenticate message (type 3), each message as its Base64 text. Names go
// on the wire as 8-bit characters (type 1) or widened to one UTF-16LE unit
// each (type 3), upper-cased, without code-page conversion.
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The Base64 text of the type 1 message; FALSE when a name does not fit the
// message's 16-bit length fields.
BOOL MakeNtlmRequest1(CString& output, LPCTSTR domain, LPCTSTR workstation);

// Decodes and checks the challenge, then computes both responses for the
// credentials with a client nonce from the system's secure generator and the
// current time. FALSE with the reason in error.
BOOL ParseNtlmReply(std::vector<BYTE>& ntlmv2Response, std::vector<BYTE>& lmv2Response, LPCTSTR challengeText,
                    LPCTSTR user, LPCTSTR domain, LPCTSTR password, CString& error);

// MD4 of the UTF-16LE password in the first 16 of 21 bytes; the last five zero.
void HashNtPassword(BYTE output[21], LPCTSTR password);
// HMAC-MD5 keyed with the NT hash over the upper-cased user and domain.
void HashNtlm2Password(BYTE hash[16], LPCTSTR user, LPCTSTR domain, LPCTSTR password);
// The NTLMv2 response (proof and client blob) and the LMv2 response (proof
// and nonce). The time stamp counts 100-nanosecond steps since 1601.
void CalcNtlm2Response(std::vector<BYTE>& ntlmv2Response, std::vector<BYTE>& lmv2Response, const BYTE hash[16],
                       const BYTE serverChallenge[8], const BYTE* targetInfo, int targetInfoLength,
                       const BYTE clientNonce[8], ULONGLONG timestamp);

// The Base64 text of the type 3 message; FALSE when a field does not fit the
// message's 16-bit length fields.
BOOL MakeNtlmRequest3(CString& output, const std::vector<BYTE>& ntlmv2Response,
                      const std::vector<BYTE>& lmv2Response, LPCTSTR user, LPCTSTR domain, LPCTSTR workstation);

// 1 "Server", 2 "NT Domain", 3 "FQDN", 4 "Domain", 5 "TLD", else "Type[%d]".
CString GetNtlmTargetInfoTypeName(int type);
// Two upper-case hexadecimal digits a byte.
CString ToHexText(const BYTE* bytes, int count);
