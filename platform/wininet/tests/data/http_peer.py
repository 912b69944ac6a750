#!/usr/bin/python3
# An HTTP or HTTPS server on a loopback port of its choice for the tests: it
# answers every request with the reply its reply file describes (read anew at
# each request) and appends each request to its record file. It prints
# "PORT <n>" once it listens.
#   http_peer.py <reply.json> <record> [<certificate.pem> <key.pem>]
# reply.json: {"status": "HTTP/1.1 200 OK", "headers": [["Name", "value"]],
#              "body": "text"}; the status line is sent as written. The record
# holds each request as it came: request line, header lines, blank line, body.
import http.server
import json
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_one(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        head = self.requestline + "\r\n" + "".join(
            name + ": " + value + "\r\n" for name, value in self.headers.items()) + "\r\n"
        with open(sys.argv[2], "ab") as out:
            out.write(head.encode("latin-1") + body)
        with open(sys.argv[1], encoding="utf-8") as config:
            reply = json.load(config)
        data = reply.get("body", "").encode("utf-8")
        head = reply.get("status", "HTTP/1.1 200 OK") + "\r\n"
        for name, value in reply.get("headers", []):
            head += name + ":" + value + "\r\n"
        head += "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(data)
        self.wfile.write(head.encode("latin-1") + data)
        self.wfile.flush()
        self.close_connection = True

    do_GET = do_POST = do_PUT = handle_one

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
