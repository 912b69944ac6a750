#pragma once
// The header record that opens every connection to the user agent's job
// listener: 2200 bytes, little-endian, every byte zero unless set. The raw job
// follows it and the close of the connection ends the job.
#include <cstddef>
#include <cstdint>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

constexpr size_t USR_HEADER_SIZE = 2200;
constexpr DWORD USR_REQUEST_SENDTO = 901;   // print the PDF named in DocName on the workstation
constexpr DWORD USR_REQUEST_CLOSE = 9999;   // end the agent
constexpr DWORD USR_FLAG_ARCHIVED = 0x1;
constexpr DWORD USR_FLAG_NOTIFY_USER = 0x2;

// The record in memory; its fields lie at their wire offsets, and the codec
// below writes the integers little-endian whatever the host's order.
struct UsrHeaderInfos
{
    DWORD RecordSize;
    DWORD Reserved;
    char DocName[512];
    char UserName[512];
    char PrinterName[512];
    char RemoteHost[128];
    char RemotePrinter[512];
    DWORD PortType;
    DWORD DirectPrinting;
    DWORD IsDirectNetUSB;
    DWORD Flags;
};

static_assert(sizeof(UsrHeaderInfos) == USR_HEADER_SIZE);
static_assert(offsetof(UsrHeaderInfos, DocName) == 8);
static_assert(offsetof(UsrHeaderInfos, UserName) == 520);
static_assert(offsetof(UsrHeaderInfos, PrinterName) == 1032);
static_assert(offsetof(UsrHeaderInfos, RemoteHost) == 1544);
static_assert(offsetof(UsrHeaderInfos, RemotePrinter) == 1672);
static_assert(offsetof(UsrHeaderInfos, PortType) == 2184);
static_assert(offsetof(UsrHeaderInfos, DirectPrinting) == 2188);
static_assert(offsetof(UsrHeaderInfos, IsDirectNetUSB) == 2192);
static_assert(offsetof(UsrHeaderInfos, Flags) == 2196);

// A record with every byte zero.
UsrHeaderInfos UsrEmptyHeader();
// Copies a text into a field, cut so that the field keeps its terminating
// zero; the rest of the field becomes zero.
void UsrSetHeaderText(char* field, size_t fieldSize, const char* text);
template <size_t N> void UsrSetHeaderText(char (&field)[N], const char* text) { UsrSetHeaderText(field, N, text); }

// The record's 2200 wire bytes.
void UsrEncodeHeader(const UsrHeaderInfos& header, BYTE out[USR_HEADER_SIZE]);

// Reads one header from a stream that may deliver it in pieces: the bytes
// after the header belong to the job and are left to the caller.
class CUsrHeaderReader
{
public:
    // Takes bytes until the header is whole; returns how many it took.
    size_t Append(const BYTE* data, size_t size);
    BOOL IsComplete() const { return m_size == USR_HEADER_SIZE; }
    size_t GetSize() const { return m_size; }
    // FALSE when the header is not whole or a text field has no terminating
    // zero inside it: a writer that overran a field sent no valid header.
    BOOL Decode(UsrHeaderInfos* header);
    const CString& GetLastErrorText() const { return m_lastError; }

private:
    BYTE m_bytes[USR_HEADER_SIZE] = {};
    size_t m_size = 0;
    CString m_lastError;
};
