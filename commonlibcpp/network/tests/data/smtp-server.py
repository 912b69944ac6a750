# A capturing SMTP server for the mail tests: listens on a free loopback port,
# prints the port, writes each message received as message-N.eml with its
# envelope in message-N.json into the folder given, refuses the recipients
# named after the folder, and ends when its standard input closes.
import asyncio
import json
import os
import sys
import threading

from aiosmtpd.smtp import SMTP


class Capture:
    def __init__(self, folder, refused):
        self.folder = folder
        self.refused = refused
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return '550 5.1.1 <%s>: Recipient address rejected' % address
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, 'message-%d' % self.count)
        with open(base + '.json', 'w') as f:
            json.dump({'mail_from': envelope.mail_from, 'rcpt_tos': envelope.rcpt_tos}, f)
        with open(base + '.eml', 'wb') as f:
            f.write(envelope.original_content)
        return '250 Message accepted for delivery'


async def main():
    loop = asyncio.get_running_loop()
    handler = Capture(sys.argv[1], {a.lower() for a in sys.argv[2:]})
    server = await loop.create_server(lambda: SMTP(handler, hostname='capture.test'), '127.0.0.1', 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    stopped = loop.create_future()

    def wait_for_eof():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(stopped.set_result, None)

    threading.Thread(target=wait_for_eof, daemon=True).start()
    await stopped
    server.close()


asyncio.run(main())
