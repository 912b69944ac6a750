#pragma once
// The transport of the DDE stand-in: the session's service folder and the
// messages of a conversation, one per packet of a SOCK_SEQPACKET Unix socket,
// little-endian:
//   Connect  'C' client process u32, client instance u32, topic and service
//            (each u8 length, then the text)
//   Accept   'Y'        Refuse 'N'
//   Execute  'E' transaction u64, format u32, then the data
//   Ack      'A' transaction u64, DDE_ flags u16
#include <string>
#include <vector>

#include "platform/win32/Types.h"

enum class EQvDdeMessage : char { Connect = 'C', Accept = 'Y', Refuse = 'N', Execute = 'E', Ack = 'A' };

struct TQvDdeMessage {
    EQvDdeMessage kind = EQvDdeMessage::Refuse;
    DWORD process = 0;
    DWORD instance = 0;
    std::string topic;
    std::string service;
    ULONGLONG transaction = 0;
    UINT format = 0;
    std::vector<BYTE> data;
    WORD flags = 0;
};

// The longest service or topic name, as Windows' string handles hold.
const size_t kQvDdeMaxName = 255;
// The largest execute data: the packet must fit the socket's buffer.
const size_t kQvDdeMaxData = 512 * 1024;

QVAPI std::vector<BYTE> QvDdeEncode(const TQvDdeMessage& message);
// FALSE for a packet that is no whole message of a known kind.
QVAPI bool QvDdeDecode(const BYTE* bytes, size_t size, TQvDdeMessage* message);

// The session's service folder as a descriptor, created private to the
// account; -1 when it cannot be made or is not safe to use.
int QvDdeOpenFolder();
// The socket files of a service begin with this name.
QVAPI std::string QvDdeServicePrefix(const std::string& service);
// A socket ready to connect or bind, with room for the largest message.
int QvDdeNewSocket();
// Binds and listens at the folder's entry; FALSE with errno set.
bool QvDdeListen(int socket, int folder, const std::string& name);
bool QvDdeConnectTo(int socket, int folder, const std::string& name);
// FALSE when the peer is gone.
bool QvDdeSend(int socket, const TQvDdeMessage& message);
// One message within the milliseconds: 1 when it came, 0 on time-out, -1
// when the peer is gone or sent something that is no message.
int QvDdeReceive(int socket, DWORD milliseconds, TQvDdeMessage* message);
