#pragma once
// The frame header, flags, command codes, receive states and key of the
// framed remote-operations protocol, shared by both ends of a connection.
#include <cstddef>

#include "platform/win32/Types.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "frame headers are copied as little-endian records");

#pragma pack(push, 1)
// On the wire the first 24 bytes before protocol version 2, all 64 from it.
struct SockZFrameHeader {
    DWORD connectionId;
    DWORD seq;
    DWORD hflags;
    DWORD FrameSizeInflate;
    DWORD FrameSizeDeflate;
    LONG command;
    ULONGLONG opt1;
    ULONGLONG opt2;
    BYTE reserved[24];
};
#pragma pack(pop)

constexpr DWORD SOCKZ_HEADER_SIZE_V1 = 24;
constexpr DWORD SOCKZ_HEADER_SIZE_V2 = 64;
static_assert(sizeof(SockZFrameHeader) == SOCKZ_HEADER_SIZE_V2, "the long header has 64 bytes");
static_assert(offsetof(SockZFrameHeader, command) == 20, "the command ends the short header");
static_assert(offsetof(SockZFrameHeader, opt1) == SOCKZ_HEADER_SIZE_V1, "the options follow the short header");
static_assert(offsetof(SockZFrameHeader, reserved) == 40, "24 reserved bytes end the long header");

// Bits of hflags.
constexpr DWORD SOCKZ_FLAG_COMPRESSED = 0x1;
constexpr DWORD SOCKZ_FLAG_ENCIPHERED = 0x2;
constexpr DWORD SOCKZ_FLAG_DEBUG_REMOTE = 0x4;

// The protocol version a connection speaks when its creator asks for -1.
constexpr int SOCKZ_DEFAULT_PROTOCOL_VERSION = 2;

enum SockZCommand : int {
    SockzCmdNoCommand = -1,
    SockzCmdKO = 0,
    SockzCmdOK = 1,
    SockzCmdGetVersion = 7,
    SockzCmdGetCapabilities = 8,
    SockzCmdGetVersionOld = 9,
    SockzCmdGetSystemInfos = 30,
    SockzCmdGetEnvVar = 40,
    SockzCmdSetEnvVar = 41,
    SockzCmdExecuteProgram = 50,
    SockzCmdFileOpen = 101,
    SockzCmdFileClose = 102,
    SockzCmdFileWrite = 103,
    SockzCmdFileRead = 104,
    SockzCmdFileGetSize = 107,
    SockzCmdFileGetTime = 108,
    SockzCmdFileSetTime = 109,
    SockzCmdFileExists = 120,
    SockzCmdFileMove = 121,
    SockzCmdFileDelete = 122,
    SockzCmdFileCopy = 123,
    SockzCmdCreateShortcut = 130,
    SockzCmdDirectoryCreate = 200,
    SockzCmdDirectoryMove = 201,
    SockzCmdDirectoryDelete = 202,
    SockzCmdDirectoryCopy = 203,
    SockzCmdDirectoryExists = 209,
    SockzCmdRegistryOpen = 300,
    SockzCmdRegistryClose = 301,
    SockzCmdRegistryQuery = 302,
    SockzCmdRegistrySet = 303,
    SockzCmdPrinterCreate = 400,
    SockzCmdPrinterDelete = 401,
};

enum SockZFrameStatus : int {
    SockZFrameHeaderStatus = 0,   // waiting for header bytes
    SockZFrameDatasStatus = 1,    // waiting for payload bytes
    SockZFrameReadyStatus = 2,    // a decoded frame waits to be taken
};

constexpr int SOCKZ_KEY_LENGTH = 32;

// The key both ends encipher with: the machine value "SockZEncryptionKey"
// under HKLM "Software\Maltro\Quorvane", 64 hexadecimal digits, read at each
// call; absent or malformed, the protocol's built-in key.
void GetSockZProtocolKey(BYTE* key);
