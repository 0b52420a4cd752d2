#!/usr/bin/env python3
"""Small seeds for the XML harnesses: python3 make_xml_seeds.py OUT_DIR SOURCE...

SOURCE is an .xml file or a folder of them (the project's fixtures, and the real corpus when it is
there). Real documents are mostly Base64 (the stylesheet, certificates, signature values) and
repeated lines. Each run of Base64 longer than 200 characters becomes the Base64 of a tiny
stylesheet, only the first two lines of each kind are kept and indentation goes, so a seed keeps
every kind of element of its document in a few kilobytes and the fuzzer spends its time on structure.
"""
import base64
import os
import re
import sys

TINY = base64.b64encode(b'<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
                        b'<xsl:template match="/">\xc5\x9f</xsl:template></xsl:stylesheet>')
LONG_BASE64 = re.compile(rb"[A-Za-z0-9+/=\r\n\t ]{200,}")
LINE = re.compile(rb"<((?:\w+:)?(?:InvoiceLine|DespatchLine))[\s>].*?</\1>", re.S)
INDENT = re.compile(rb">\s*\n\s*<")


def slim(data):
    data = LONG_BASE64.sub(lambda m: TINY if re.search(rb"[A-Za-z0-9]{100,}", re.sub(rb"\s", b"", m.group(0)))
                           else m.group(0), data)
    seen = {}

    def keep_two(m):
        seen[m.group(1)] = seen.get(m.group(1), 0) + 1
        return m.group(0) if seen[m.group(1)] <= 2 else b""

    data = LINE.sub(keep_two, data)
    return INDENT.sub(b"><", data)


def sources(args):
    for arg in args:
        if os.path.isdir(arg):
            for name in sorted(os.listdir(arg)):
                if name.endswith(".xml"):
                    yield os.path.join(arg, name)
        elif arg.endswith(".xml") and os.path.isfile(arg):
            yield arg


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sources(sys.argv[2:]):
        with open(path, "rb") as f:
            data = slim(f.read())
        with open(os.path.join(out, "slim-" + os.path.basename(path)), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
