#!/usr/bin/env python3
"""Slim seeds for the XML harnesses: python3 make_xml_seeds.py CORPUS_DIR OUT_DIR

Real documents are mostly Base64 (the stylesheet, certificates, signature values). Each run of
Base64 longer than 200 characters becomes the Base64 of a tiny stylesheet, so a seed keeps every
element of its document in a few kilobytes and the fuzzer spends its time on structure.
"""
import base64
import os
import re
import sys

TINY = base64.b64encode(b'<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
                        b'<xsl:template match="/">x</xsl:template></xsl:stylesheet>')
LONG_BASE64 = re.compile(rb"[A-Za-z0-9+/=\r\n\t ]{200,}")


def slim(data):
    return LONG_BASE64.sub(lambda m: TINY if re.search(rb"[A-Za-z0-9]{100,}", m.group(0).replace(b"\n", b"")
                                                      .replace(b"\r", b"").replace(b" ", b"")) else m.group(0), data)


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(corpus)):
        if name.endswith(".xml"):
            with open(os.path.join(corpus, name), "rb") as f:
                data = slim(f.read())
            with open(os.path.join(out, "slim-" + name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
