#!/usr/bin/python3
"""Writes resource archives for the resource loader tests with Python's zipfile, into the folder given as
the only argument. The PNG images are written here from their definition (zlib-compressed RGBA scanlines
behind the PNG signature, IHDR, IDAT and IEND chunks with their CRCs).

Commons.rsc: "Knob.png" (3 x 2, opaque red), "Icon.png" (1 x 1, opaque blue), "folder/Inner.png",
             "Broken.png" (not an image).
Vere Ruzirir.rsc: "Background.png" (4 x 4, opaque green).
"""
import os
import struct
import sys
import zipfile
import zlib


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(os.path.join(out, "Commons.rsc"), "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("Knob.png", png(3, 2, (255, 0, 0, 255)))
        z.writestr("Icon.png", png(1, 1, (0, 0, 255, 255)))
        z.writestr("folder/Inner.png", png(1, 1, (0, 0, 0, 255)))
        z.writestr("Broken.png", b"not an image at all")
    with zipfile.ZipFile(os.path.join(out, "Vere Ruzirir.rsc"), "w") as z:
        z.writestr("Background.png", png(4, 4, (0, 255, 0, 255)))


main()
