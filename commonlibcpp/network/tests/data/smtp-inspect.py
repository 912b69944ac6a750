# Reads a mail file with Python's email package and prints what the tests
# check as key=value lines; the decoded content of part N goes to
# <folder>/part-N.
import email.policy
import email.utils
import os
import sys
from email.parser import BytesParser

with open(sys.argv[1], 'rb') as f:
    message = BytesParser(policy=email.policy.default).parse(f)
folder = sys.argv[2]

for name in ('From', 'To', 'Cc', 'Bcc', 'Reply-To'):
    header = message.get(name)
    print('has.%s=%d' % (name, header is not None))
    if header is not None:
        print('addrs.%s=%s' % (name, ','.join(a.addr_spec for a in header.addresses)))
        print('names.%s=%s' % (name, ','.join(a.display_name for a in header.addresses)))
print('subject=%s' % message.get('Subject', ''))
print('date=%s' % message.get('Date', ''))
try:
    email.utils.parsedate_to_datetime(message.get('Date', ''))
    print('date_ok=1')
except (TypeError, ValueError):
    print('date_ok=0')
print('content_type=%s' % message.get_content_type())

defects = 0
parts = []
for part in message.walk():
    defects += len(part.defects)
    if not part.is_multipart():
        parts.append(part)
print('defects=%d' % defects)
print('parts=%d' % len(parts))
for n, part in enumerate(parts):
    print('part.%d.content_type=%s' % (n, part.get_content_type()))
    print('part.%d.charset=%s' % (n, part.get_content_charset() or ''))
    print('part.%d.cte=%s' % (n, part.get('Content-Transfer-Encoding', '')))
    print('part.%d.filename=%s' % (n, part.get_filename() or ''))
    with open(os.path.join(folder, 'part-%d' % n), 'wb') as f:
        f.write(part.get_payload(decode=True))
