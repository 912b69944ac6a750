#include "network/NtlmAuthentication.h"

#include <openssl/rand.h>

#include <cctype>
#include <cstring>

#include "foundation/Base64.h"
#include "foundation/DateTime.h"
#include "foundation/Digest.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"

namespace {
CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.socket.ProxyConnection");
    return logger;
}

const BYTE kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
const DWORD kType1Flags = 0xA208B205;
const DWORD kType3Flags = 0x201;
// The challenge's fields up to the target information offset.
const int kChallengeFieldsSize = 48;
// Seconds from 1 January 1601 to 1 January 1970.
const ULONGLONG kEpochDifference = 11644473600ULL;

void Put16(std::vector<BYTE>& message, size_t offset, size_t value)
{
    message[offset] = (BYTE)value;
    message[offset + 1] = (BYTE)(value >> 8);
}

void Put32(std::vector<BYTE>& message, size_t offset, size_t value)
{
    for (int i = 0; i < 4; ++i)
        message[offset + i] = (BYTE)(value >> (8 * i));
}

// Length, maximum length and offset of one payload field.
void PutField(std::vector<BYTE>& message, size_t at, size_t length, size_t offset)
{
    Put16(message, at, length);
    Put16(message, at + 2, length);
    Put32(message, at + 4, offset);
}

WORD Get16(const BYTE* bytes)
{
    return (WORD)(bytes[0] | (bytes[1] << 8));
}

DWORD Get32(const BYTE* bytes)
{
    return (DWORD)bytes[0] | ((DWORD)bytes[1] << 8) | ((DWORD)bytes[2] << 16) | ((DWORD)bytes[3] << 24);
}

std::string Upper(LPCTSTR text)
{
    std::string result(text ? text : "");
    for (char& ch : result)
        ch = (char)toupper((unsigned char)ch);
    return result;
}

// Each 8-bit character as one UTF-16LE code unit.
std::vector<BYTE> Unicode(const std::string& text)
{
    std::vector<BYTE> result;
    result.reserve(text.size() * 2);
    for (char ch : text) {
        result.push_back((BYTE)ch);
        result.push_back(0);
    }
    return result;
}

// The low byte of each UTF-16LE code unit.
CString FromUnicode(const BYTE* bytes, size_t length)
{
    CString text;
    for (size_t i = 0; i + 2 <= length; i += 2)
        text += (TCHAR)bytes[i];
    return text;
}

CString Base64Text(const std::vector<BYTE>& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = Base64Encode(bytes.data(), (int)bytes.size(), text.data());
    return CString(text.data(), length);
}

void Dump(LPCTSTR title, const void* bytes, size_t count)
{
    if (QvLogPasses(Log(), LogLevelDebug))
        Log().Dump(LogLevelDebug, title, bytes, (DWORD)count);
}

void LogTargetInfo(const BYTE* info, size_t length)
{
    size_t position = 0;
    while (position + 4 <= length) {
        const WORD type = Get16(info + position);
        const WORD pairLength = Get16(info + position + 2);
        if (type == 0 || pairLength == 0 || pairLength > 100 || position + 4 + pairLength > length)
            break;
        QV_LOG(Log(), LogLevelInfo, "  TI - Type:%d, Length:%d", type, pairLength);
        QV_LOG(Log(), LogLevelInfo, "%s : %s", (LPCTSTR)GetNtlmTargetInfoTypeName(type),
               (LPCTSTR)FromUnicode(info + position + 4, pairLength));
        position += 4 + pairLength;
    }
}
}

CString GetNtlmTargetInfoTypeName(int type)
{
    switch (type) {
    case 1: return "Server";
    case 2: return "NT Domain";
    case 3: return "FQDN";
    case 4: return "Domain";
    case 5: return "TLD";
    default: {
        CString text;
        text.Format("Type[%d]", type);
        return text;
    }
    }
}

CString ToHexText(const BYTE* bytes, int count)
{
    CString text;
    for (int i = 0; i < count; ++i)
        text.AppendFormat("%02X", bytes[i]);
    return text;
}

BOOL MakeNtlmRequest1(CString& output, LPCTSTR domain, LPCTSTR workstation)
{
    QV_LOG(Log(), LogLevelInfo, "Making NTLM request type 1 (Domain:%s, Workstation:%s)...", domain ? domain : "",
           workstation ? workstation : "");
    const std::string upperDomain = Upper(domain);
    const std::string upperWorkstation = Upper(workstation);
    const size_t d = upperDomain.size();
    const size_t w = upperWorkstation.size();
    if (d > 0xFFFF || w > 0xFFFF) {
        Log().Error("NTLM request type 1: domain or workstation name too long");
        return FALSE;
    }

    std::vector<BYTE> message(32 + d + w, 0);
    memcpy(message.data(), kSignature, sizeof kSignature);
    Put32(message, 8, 1);
    Put32(message, 12, kType1Flags);
    PutField(message, 16, d, 32 + w);
    PutField(message, 24, w, 32);
    memcpy(message.data() + 32, upperWorkstation.data(), w);
    memcpy(message.data() + 32 + w, upperDomain.data(), d);

    Dump("NTLMRequest1 before base64 encoding", message.data(), message.size());
    output = Base64Text(message);
    Dump("NTLMRequest1 after base64 encoding", output.GetString(), output.GetLength());
    return TRUE;
}

BOOL ParseNtlmReply(std::vector<BYTE>& ntlmv2Response, std::vector<BYTE>& lmv2Response, LPCTSTR challengeText,
                    LPCTSTR user, LPCTSTR domain, LPCTSTR password, CString& error)
{
    QV_LOG(Log(), LogLevelInfo, "Parsing NTLM reply...");
    std::string text(challengeText ? challengeText : "");
    Dump("NTLMReply before base64 decoding", text.data(), text.size());
    std::vector<BYTE> message(text.size() / 4 * 3 + 3);
    int rest = 0;
    const size_t length = (size_t)Base64Decode(text.data(), message.data(), rest);
    message.resize(length);
    Dump("NTLMReply after base64 decoding", message.data(), message.size());

    if (length < sizeof kSignature || memcmp(message.data(), kSignature, sizeof kSignature) != 0) {
        error = "NTLM header not recognized (NTLMSSP was expected)";
    } else if (length < 12) {
        error.Format("NTLM challenge too short (%d bytes)", (int)length);
    } else if (Get32(&message[8]) != 2) {
        error.Format("Unexpected message type : %d", (int)Get32(&message[8]));
    } else if (length < kChallengeFieldsSize) {
        error.Format("NTLM challenge too short (%d bytes)", (int)length);
    }
    if (!error.IsEmpty()) {
        Log().LogError(error);
        return FALSE;
    }

    const BYTE* bytes = message.data();
    const WORD nameLength = Get16(bytes + 12);
    const DWORD nameOffset = Get32(bytes + 16);
    const WORD infoLength = Get16(bytes + 40);
    const DWORD infoOffset = Get32(bytes + 44);
    // The target information goes into the response whole, so it must lie
    // inside the message.
    if (infoOffset > length || infoLength > length - infoOffset) {
        error.Format("NTLM challenge: target information (offset %u, length %u) outside the message (%u bytes)",
                     infoOffset, infoLength, (unsigned)length);
        Log().LogError(error);
        return FALSE;
    }

    if (QvLogPasses(Log(), LogLevelInfo)) {
        // The target name is only shown; one outside the message shows empty.
        const bool nameInside = nameOffset <= length && nameLength <= length - nameOffset;
        QV_LOG(Log(), LogLevelInfo, "Flags                     : %08lXh", (unsigned long)Get32(bytes + 20));
        QV_LOG(Log(), LogLevelInfo, "Challenge                 : %s", (LPCTSTR)ToHexText(bytes + 24, 8));
        QV_LOG(Log(), LogLevelInfo, "Context                   : %08lX %08lX", (unsigned long)Get32(bytes + 32),
               (unsigned long)Get32(bytes + 36));
        QV_LOG(Log(), LogLevelInfo, "Target Name Offset        : %d", (int)nameOffset);
        QV_LOG(Log(), LogLevelInfo, "Target Name Length        : %d", nameLength);
        QV_LOG(Log(), LogLevelInfo, "Target Name               : %s",
               nameInside ? (LPCTSTR)FromUnicode(bytes + nameOffset, nameLength) : "");
        QV_LOG(Log(), LogLevelInfo, "Target Information Offset : %d", (int)infoOffset);
        QV_LOG(Log(), LogLevelInfo, "Target Information Length : %d", infoLength);
        LogTargetInfo(bytes + infoOffset, infoLength);
    }

    BYTE nonce[8];
    if (RAND_bytes(nonce, sizeof nonce) != 1) {
        error = "Unable to make the NTLM client nonce";
        Log().LogError(error);
        return FALSE;
    }
    const CDateTime now(-2);
    const ULONGLONG timestamp = ((ULONGLONG)now.GetTotalSeconds() + kEpochDifference) * 10000000ULL;

    BYTE hash[16];
    HashNtlm2Password(hash, user, domain, password);
    CalcNtlm2Response(ntlmv2Response, lmv2Response, hash, bytes + 24, bytes + infoOffset, infoLength, nonce,
                      timestamp);
    return TRUE;
}

void HashNtPassword(BYTE output[21], LPCTSTR password)
{
    const std::vector<BYTE> unicode = Unicode(password ? password : "");
    memset(output, 0, 21);
    MD4Buffer(unicode.data(), (UINT)unicode.size(), output);
}

void HashNtlm2Password(BYTE hash[16], LPCTSTR user, LPCTSTR domain, LPCTSTR password)
{
    QV_LOG(Log(), LogLevelInfo, "Hashing NTLM password (Username:%s, Domain:%s, Password:%s)...", user ? user : "",
           domain ? domain : "", "********");
    BYTE ntHash[21];
    HashNtPassword(ntHash, password);
    const std::vector<BYTE> identity = Unicode(Upper(CString(user) + CString(domain)));
    HMACMD5(ntHash, 16, identity.data(), (UINT)identity.size(), hash);
}

void CalcNtlm2Response(std::vector<BYTE>& ntlmv2Response, std::vector<BYTE>& lmv2Response, const BYTE hash[16],
                       const BYTE serverChallenge[8], const BYTE* targetInfo, int targetInfoLength,
                       const BYTE clientNonce[8], ULONGLONG timestamp)
{
    const size_t infoLength = targetInfoLength > 0 ? (size_t)targetInfoLength : 0;
    BYTE stamp[8];
    for (int i = 0; i < 8; ++i)
        stamp[i] = (BYTE)(timestamp >> (8 * i));
    QV_LOG(Log(), LogLevelInfo, "NTLM2 calculating response...");
    if (QvLogPasses(Log(), LogLevelDebug)) {
        long long nonceValue = 0;
        memcpy(&nonceValue, clientNonce, 8);
        QV_LOG(Log(), LogLevelDebug, "nonce     : %lld, %s", nonceValue, (LPCTSTR)ToHexText(clientNonce, 8));
        QV_LOG(Log(), LogLevelDebug, "Timestamp : %lld, %s", (long long)timestamp, (LPCTSTR)ToHexText(stamp, 8));
    }
    Dump("Challenge", serverChallenge, 8);
    Dump("TISB", targetInfo, infoLength);

    std::vector<BYTE> blob(32 + infoLength, 0);
    blob[0] = 1;
    blob[1] = 1;
    memcpy(&blob[8], stamp, 8);
    memcpy(&blob[16], clientNonce, 8);
    if (infoLength)
        memcpy(&blob[28], targetInfo, infoLength);
    Dump("blob", blob.data(), blob.size());

    std::vector<BYTE> challengeBlob(serverChallenge, serverChallenge + 8);
    challengeBlob.insert(challengeBlob.end(), blob.begin(), blob.end());
    Dump("challenge+Blob", challengeBlob.data(), challengeBlob.size());
    ntlmv2Response.assign(16, 0);
    HMACMD5(hash, 16, challengeBlob.data(), (UINT)challengeBlob.size(), ntlmv2Response.data());
    ntlmv2Response.insert(ntlmv2Response.end(), blob.begin(), blob.end());

    std::vector<BYTE> challengeNonce(serverChallenge, serverChallenge + 8);
    challengeNonce.insert(challengeNonce.end(), clientNonce, clientNonce + 8);
    Dump("challenge+nonce", challengeNonce.data(), challengeNonce.size());
    lmv2Response.assign(16, 0);
    HMACMD5(hash, 16, challengeNonce.data(), (UINT)challengeNonce.size(), lmv2Response.data());
    lmv2Response.insert(lmv2Response.end(), clientNonce, clientNonce + 8);

    // The responses prove the password: only their sizes are shown.
    QV_LOG(Log(), LogLevelDebug, "NTLMv2 response: %u bytes, LMv2 response: %u bytes", (unsigned)ntlmv2Response.size(),
           (unsigned)lmv2Response.size());
}

BOOL MakeNtlmRequest3(CString& output, const std::vector<BYTE>& ntlmv2Response,
                      const std::vector<BYTE>& lmv2Response, LPCTSTR user, LPCTSTR domain, LPCTSTR workstation)
{
    QV_LOG(Log(), LogLevelInfo,
           "Making NTLM request type 3 (Username:%s, Domain:%s, Workstation:%s)...", user ? user : "",
           domain ? domain : "", workstation ? workstation : "");
    const std::vector<BYTE> domainText = Unicode(Upper(domain));
    const std::vector<BYTE> userText = Unicode(Upper(user));
    const std::vector<BYTE> workstationText = Unicode(Upper(workstation));
    const size_t d = domainText.size();
    const size_t u = userText.size();
    const size_t w = workstationText.size();
    const size_t l = lmv2Response.size();
    const size_t n = ntlmv2Response.size();
    if (d > 0xFFFF || u > 0xFFFF || w > 0xFFFF || l > 0xFFFF || n > 0xFFFF) {
        Log().Error("NTLM request type 3: a field does not fit its length");
        return FALSE;
    }

    const size_t total = 64 + d + u + w + l + n;
    std::vector<BYTE> message(total, 0);
    memcpy(message.data(), kSignature, sizeof kSignature);
    Put32(message, 8, 3);
    PutField(message, 12, l, 64 + d + u + w);
    PutField(message, 20, n, 64 + d + u + w + l);
    PutField(message, 28, d, 64);
    PutField(message, 36, u, 64 + d);
    PutField(message, 44, w, 64 + d + u);
    PutField(message, 52, 0, total);
    Put32(message, 60, kType3Flags);
    BYTE* payload = message.data() + 64;
    for (const std::vector<BYTE>* part : {&domainText, &userText, &workstationText, &lmv2Response, &ntlmv2Response}) {
        if (!part->empty())
            memcpy(payload, part->data(), part->size());
        payload += part->size();
    }

    output = Base64Text(message);
    // The message carries the responses: only its size is shown.
    QV_LOG(Log(), LogLevelDebug,
           "NTLMRequest3: %u bytes, %d characters in Base64", (unsigned)total, output.GetLength());
    return TRUE;
}
