/*
 * Turns the job header between its memory record and its wire bytes. A writer starts from a zeroed
 * record, fills the texts through UsrSetHeaderText, assigns the integers and encodes. A reader
 * appends stream pieces until the header is whole and then decodes it. Two tables drive this: the
 * text table tells Decode which fields must hold a zero, and the number table tells both
 * directions which integers need a fixed byte order.
 */
#include "UsrHeaderInfos.h"

#include <algorithm>
#include <cstring>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PrintDatas"); return logger; }

void PutU32(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (BYTE)(value >> (8 * i));
}

DWORD GetU32(const BYTE* at)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return (DWORD)at[0] | (DWORD)at[1] << 8 | (DWORD)at[2] << 16 | (DWORD)at[3] << 24;
}

// The name ends up in Decode's error text, so a refused header tells which field was at fault.
struct TTextField { const char* name; size_t offset; size_t size; };
const TTextField kTextFields[] = {
    {"DocName", offsetof(UsrHeaderInfos, DocName), sizeof(UsrHeaderInfos::DocName)},
    {"UserName", offsetof(UsrHeaderInfos, UserName), sizeof(UsrHeaderInfos::UserName)},
    {"PrinterName", offsetof(UsrHeaderInfos, PrinterName), sizeof(UsrHeaderInfos::PrinterName)},
    {"RemoteHost", offsetof(UsrHeaderInfos, RemoteHost), sizeof(UsrHeaderInfos::RemoteHost)},
    {"RemotePrinter", offsetof(UsrHeaderInfos, RemotePrinter), sizeof(UsrHeaderInfos::RemotePrinter)},
};

struct TNumberField { size_t offset; DWORD UsrHeaderInfos::*member; };
const TNumberField kNumberFields[] = {
    {offsetof(UsrHeaderInfos, RecordSize), &UsrHeaderInfos::RecordSize},
    {offsetof(UsrHeaderInfos, Reserved), &UsrHeaderInfos::Reserved},
    {offsetof(UsrHeaderInfos, PortType), &UsrHeaderInfos::PortType},
    {offsetof(UsrHeaderInfos, DirectPrinting), &UsrHeaderInfos::DirectPrinting},
    {offsetof(UsrHeaderInfos, IsDirectNetUSB), &UsrHeaderInfos::IsDirectNetUSB},
    {offsetof(UsrHeaderInfos, Flags), &UsrHeaderInfos::Flags},
};
}

UsrHeaderInfos UsrEmptyHeader()
{
    UsrHeaderInfos header;
    std::memset(&header, 0, sizeof(header));
    return header;
}

// The whole field is cleared first, so no bytes of an earlier, longer text reach the wire. A null
// text leaves the field empty. fieldSize must be at least 1.
void UsrSetHeaderText(char* field, size_t fieldSize, const char* text)
{
    std::memset(field, 0, fieldSize);
    if (text != nullptr)
        std::memcpy(field, text, strnlen(text, fieldSize - 1));
}

void UsrEncodeHeader(const UsrHeaderInfos& header, BYTE out[USR_HEADER_SIZE])
{
    // Texts travel as they lie in memory; the integers copied here are then overwritten in
    // little-endian order.
    std::memcpy(out, &header, USR_HEADER_SIZE);
    for (const TNumberField& f : kNumberFields)
        PutU32(out + f.offset, header.*f.member);
}

size_t CUsrHeaderReader::Append(const BYTE* data, size_t size)
{
    // With 1008 bytes held and 1196 offered, 1192 are taken and 4 stay with the caller; once the
    // header is whole, this gives 0.
    size_t taken = std::min(size, USR_HEADER_SIZE - m_size);
    std::memcpy(m_bytes + m_size, data, taken);
    m_size += taken;
    return taken;
}

BOOL CUsrHeaderReader::Decode(UsrHeaderInfos* header)
{
    if (!IsComplete()) {
        m_lastError.Format("header cut off after %zu of %zu bytes", m_size, USR_HEADER_SIZE);
        QV_LOG(Log(), LogLevelError, "CUsrHeaderReader::Decode %s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    // All checks run before the copy, so a refused header leaves the caller's record untouched.
    for (const TTextField& f : kTextFields) {
        if (std::memchr(m_bytes + f.offset, 0, f.size) == nullptr) {
            m_lastError.Format("field %s has no terminating zero", f.name);
            QV_LOG(Log(), LogLevelError, "CUsrHeaderReader::Decode %s", (LPCTSTR)m_lastError);
            return FALSE;
        }
    }
    std::memcpy(header, m_bytes, USR_HEADER_SIZE);
    for (const TNumberField& f : kNumberFields)
        header->*f.member = GetU32(m_bytes + f.offset);
    return TRUE;
}
