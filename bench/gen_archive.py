#!/usr/bin/env python3
"""Writes a ZIP archive with N small invoice entries (deflated), for the extraction benchmark.

usage: gen_archive.py N OUT.zip
"""
import sys
import zipfile

TEMPLATE = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
            'xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">'
            '<cbc:ID>ARC{index:013d}</cbc:ID><cbc:UUID>00000000-0000-4000-8000-{index:012d}</cbc:UUID></Invoice>\n')


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            z.writestr(f"faturalar/{i // 500:02d}/fatura-{i:05d}.xml", TEMPLATE.format(index=i))


if __name__ == "__main__":
    main()
