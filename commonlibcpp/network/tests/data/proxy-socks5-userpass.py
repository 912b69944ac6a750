# A SOCKS5 proxy that takes only user/password authentication (RFC 1929)
# for the given credentials and relays accepted connections to their
# destination. Arguments: user password. Prints "PORT <n>" once listening.
import socket
import struct
import sys
import threading

user, password = sys.argv[1].encode(), sys.argv[2].encode()


def exact(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def pump(source, target):
    try:
        while True:
            data = source.recv(4096)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for end in (source, target):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(client):
    try:
        version, count = exact(client, 2)
        methods = exact(client, count)
        if version != 5 or 2 not in methods:
            client.sendall(b"\5\xff")
            return
        client.sendall(b"\5\2")
        exact(client, 1)
        name = exact(client, exact(client, 1)[0])
        secret = exact(client, exact(client, 1)[0])
        if (name, secret) != (user, password):
            client.sendall(b"\1\1")
            return
        client.sendall(b"\1\0")
        version, command, _, kind = exact(client, 4)
        if kind != 1 or command != 1:
            client.sendall(b"\5\7\0\1" + b"\0" * 6)
            return
        address = socket.inet_ntoa(exact(client, 4))
        port = struct.unpack(">H", exact(client, 2))[0]
        try:
            destination = socket.create_connection((address, port), timeout=10)
        except OSError:
            client.sendall(b"\5\5\0\1" + b"\0" * 6)
            return
        bound = destination.getsockname()
        client.sendall(b"\5\0\0\1" + socket.inet_aton(bound[0]) + struct.pack(">H", bound[1]))
        threading.Thread(target=pump, args=(destination, client), daemon=True).start()
        pump(client, destination)
    except (EOFError, OSError):
        pass
    finally:
        client.close()


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(5)
print("PORT", listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    client.settimeout(20)
    threading.Thread(target=serve, args=(client,), daemon=True).start()
