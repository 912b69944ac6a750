#pragma once
// Bytes, hexadecimal and Base64 texts, and NTLM challenges as a proxy sends
// them, for the NTLM and proxy negotiation tests.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Base64.h"
#include "network/NtlmAuthentication.h"
#include "platform/mfc/String.h"

namespace {

typedef std::vector<BYTE> Bytes;

inline Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back((BYTE)std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

inline std::string Hex(const Bytes& bytes)
{
    return ToHexText(bytes.data(), (int)bytes.size()).GetString();
}

inline Bytes Decode(const CString& text)
{
    std::string copy(text.GetString());
    Bytes bytes(copy.size());
    int rest = 0;
    bytes.resize((size_t)Base64Decode(copy.data(), bytes.data(), rest));
    return bytes;
}

inline CString Encode(const Bytes& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    return CString(text.data(), Base64Encode(bytes.data(), (int)bytes.size(), text.data()));
}

inline Bytes Utf16(const std::string& text)
{
    Bytes bytes;
    for (char ch : text) {
        bytes.push_back((BYTE)ch);
        bytes.push_back(0);
    }
    return bytes;
}

inline void Put16(Bytes& bytes, size_t at, unsigned value)
{
    bytes[at] = (BYTE)value;
    bytes[at + 1] = (BYTE)(value >> 8);
}

inline void Put32(Bytes& bytes, size_t at, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (BYTE)(value >> (8 * i));
}

// Target information pairs: NT domain, server, end.
inline Bytes TargetInfo()
{
    Bytes info;
    auto pair = [&](unsigned type, const Bytes& value) {
        info.push_back((BYTE)type);
        info.push_back(0);
        info.push_back((BYTE)value.size());
        info.push_back(0);
        info.insert(info.end(), value.begin(), value.end());
    };
    pair(2, Utf16("DOM"));
    pair(1, Utf16("SRV"));
    pair(0, {});
    return info;
}

const char kServerChallenge[] = "0123456789ABCDEF";

// A challenge as a proxy sends it: fields, target name, target information.
inline Bytes Challenge(const Bytes& info)
{
    const Bytes name = Utf16("DOM");
    Bytes message(48, 0);
    memcpy(message.data(), "NTLMSSP", 8);
    Put32(message, 8, 2);
    Put16(message, 12, (unsigned)name.size());
    Put16(message, 14, (unsigned)name.size());
    Put32(message, 16, 48);
    Put32(message, 20, 0x00828205);
    const Bytes challenge = FromHex(kServerChallenge);
    memcpy(&message[24], challenge.data(), 8);
    Put16(message, 40, (unsigned)info.size());
    Put16(message, 42, (unsigned)info.size());
    Put32(message, 44, 48 + (unsigned)name.size());
    message.insert(message.end(), name.begin(), name.end());
    message.insert(message.end(), info.begin(), info.end());
    return message;
}

inline CString ChallengeText()
{
    return Encode(Challenge(TargetInfo()));
}

} // namespace
