#!/usr/bin/env python3
"""Reads each message given with Python's own MIME parser and prints one JSON
object a message: its subject, the cid: references of its HTML part, the
Content-IDs of its parts, its attachments' names and the parser's defects.
Exits 1 when a message cannot be read as one."""
import email
import email.policy
import json
import re
import sys

for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    parts = list(message.walk())
    html = [p.get_content() for p in parts if p.get_content_type() == 'text/html']
    print(json.dumps({
        'path': path,
        'subject': str(message['Subject']),
        'type': message.get_content_type(),
        'html': html,
        'cids': sorted(set(c for h in html for c in re.findall(r'cid:([^"\')\s]+)', h))),
        'ids': sorted(p['Content-ID'].strip('<>') for p in parts if p['Content-ID']),
        'attachments': [p.get_filename() for p in parts if p.get_content_disposition() == 'attachment'],
        'defects': [type(d).__name__ for p in parts for d in p.defects],
    }))
