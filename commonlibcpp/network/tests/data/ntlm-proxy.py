# An HTTP proxy that asks for NTLM on one connection and checks the client's
# NTLMv2 and LMv2 responses for the given credentials on its own.
# Arguments: user domain password. Prints "PORT <n>" once listening, then
# "VERIFIED" or "REJECTED <reason>". An accepted client receives a 200 reply
# and, in the same segment, the first line of the tunnelled stream.
import base64
import hashlib
import hmac
import os
import socket
import struct
import sys

TUNNEL = b"220 destination ready\r\n"

user, domain, password = sys.argv[1:4]


def utf16(text):
    return text.encode("utf-16-le")


def read_head(connection):
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        byte = connection.recv(1)
        if not byte:
            return None
        head += byte
    return head.decode("latin-1")


def ntlm_message(head):
    for line in head.split("\r\n"):
        name, _, value = line.partition(":")
        if name.strip().lower() == "proxy-authorization":
            scheme, _, token = value.strip().partition(" ")
            if scheme == "NTLM":
                return base64.b64decode(token)
    return None


def field(message, at):
    length, _, offset = struct.unpack_from("<HHI", message, at)
    return message[offset:offset + length]


def pair(kind, value):
    return struct.pack("<HH", kind, len(value)) + value


def check(message, challenge, info):
    if message[:8] != b"NTLMSSP\0" or struct.unpack_from("<I", message, 8)[0] != 3:
        return "not an authenticate message"
    if field(message, 28) != utf16(domain.upper()) or field(message, 36) != utf16(user.upper()):
        return "names differ"
    lm, nt = field(message, 12), field(message, 20)
    key = hmac.new(hashlib.new("md4", utf16(password)).digest(), utf16(user.upper() + domain.upper()),
                   "md5").digest()
    blob = nt[16:]
    if blob[:8] != b"\1\1\0\0\0\0\0\0" or blob[28:28 + len(info)] != info:
        return "blob differs"
    if hmac.new(key, challenge + blob, "md5").digest() != nt[:16]:
        return "NTLMv2 response differs"
    if len(lm) != 24 or hmac.new(key, challenge + lm[16:], "md5").digest() != lm[:16]:
        return "LMv2 response differs"
    return None


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(20)
print("PORT", listener.getsockname()[1], flush=True)
connection, _ = listener.accept()
connection.settimeout(20)

challenge = os.urandom(8)
info = pair(2, utf16("DOM")) + pair(1, utf16("SRV")) + pair(0, b"")
name = utf16("DOM")
type2 = struct.pack("<8sIHHIIQ", b"NTLMSSP\0", 2, len(name), len(name), 48, 0x00828205,
                    0) + b"\0" * 8 + struct.pack("<HHI", len(info), len(info), 48 + len(name)) + name + info
type2 = type2[:24] + challenge + type2[32:]

first = ntlm_message(read_head(connection) or "")
if not first or first[:8] != b"NTLMSSP\0" or struct.unpack_from("<I", first, 8)[0] != 1:
    print("REJECTED no negotiate message", flush=True)
    sys.exit(0)
body = b"auth required\n"
connection.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " +
                   base64.b64encode(type2) + b"\r\nContent-Length: " + str(len(body)).encode() +
                   b"\r\n\r\n" + body)

second = ntlm_message(read_head(connection) or "")
reason = check(second, challenge, info) if second else "no authenticate message"
if reason:
    print("REJECTED", reason, flush=True)
    connection.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n")
else:
    print("VERIFIED", flush=True)
    connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n" + TUNNEL)
while connection.recv(512):
    pass
