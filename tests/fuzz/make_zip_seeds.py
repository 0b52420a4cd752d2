#!/usr/bin/env python3
"""Small seed archives for the ZIP harness: stored, deflated, nested names, a non-XML entry."""
import os
import sys
import zipfile

corpus, out = sys.argv[1], sys.argv[2]
docs = sorted(f for f in os.listdir(corpus) if f.endswith(".xml"))
small = [d for d in docs if os.path.getsize(os.path.join(corpus, d)) < 30000][:2]
with zipfile.ZipFile(os.path.join(out, "stored.zip"), "w", zipfile.ZIP_STORED) as z:
    for d in small:
        z.write(os.path.join(corpus, d), "a/" + d)
with zipfile.ZipFile(os.path.join(out, "deflated.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for d in small:
        z.write(os.path.join(corpus, d), "b\\" + d.upper())
    z.writestr("readme.txt", "not a document")
    z.writestr("dir/", "")
