#!/usr/bin/env python3
"""Compares two folders of PNG pictures, matched by their path below each folder.

Prints one line per picture that differs (its size, the number of differing pixels, the largest difference of a
channel and the box that holds them) and one per picture found on one side only, then a summary line. Exits with
status 0 when every picture is present on both sides with the same pixels, 1 otherwise, 2 on a usage error.

Two files with the same bytes are equal without decoding; otherwise both are decoded (8-bit greyscale, grey with
alpha, RGB, RGBA or palette, not interlaced) and compared as RGBA pixels, so the same pixels written with another
filter or compression still count as equal.

    compare_pictures.py BEFORE_FOLDER AFTER_FOLDER
"""

import os
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


class PictureError(Exception):
    pass


def _chunks(data):
    if not data.startswith(SIGNATURE):
        raise PictureError("not a PNG file")
    at = len(SIGNATURE)
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise PictureError("truncated chunk")
        yield kind, body
        at += 12 + length
        if kind == b"IEND":
            return
    raise PictureError("no IEND chunk")


def _unfilter(raw, height, stride, bpp):
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        if len(line) != stride:
            raise PictureError("short image data")
        at += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        elif kind != 0:
            raise PictureError("unknown filter %d" % kind)
        rows.append(line)
        previous = line
    return rows


def decode(data):
    """Returns (width, height, pixels): pixels a bytes object of width * height RGBA quadruples."""
    header, palette, alpha, idat = None, None, None, []
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat.append(body)
    if header is None:
        raise PictureError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise PictureError("unsupported PNG (depth %d, colour type %d, interlace %d)" % (depth, colour, interlace))
    channels = CHANNELS[colour]
    rows = _unfilter(zlib.decompress(b"".join(idat)), height, width * channels, channels)
    out = bytearray()
    for line in rows:
        if colour == 6:
            out += line
        elif colour == 2:
            for i in range(0, len(line), 3):
                out += line[i:i + 3] + b"\xff"
        elif colour == 0:
            for v in line:
                out += bytes((v, v, v, 255))
        elif colour == 4:
            for i in range(0, len(line), 2):
                out += bytes((line[i], line[i], line[i], line[i + 1]))
        else:
            if palette is None:
                raise PictureError("palette picture without PLTE")
            for v in line:
                a = alpha[v] if alpha is not None and v < len(alpha) else 255
                out += palette[3 * v:3 * v + 3] + bytes((a,))
    return width, height, bytes(out)


def difference(first, second):
    """None when the two PNG files hold the same pixels, else a line that says how they differ."""
    if first == second:
        return None
    w1, h1, p1 = decode(first)
    w2, h2, p2 = decode(second)
    if (w1, h1) != (w2, h2):
        return "size %dx%d against %dx%d" % (w1, h1, w2, h2)
    if p1 == p2:
        return None
    count, largest = 0, 0
    left, top, right, bottom = w1, h1, -1, -1
    for index in range(0, len(p1), 4):
        a, b = p1[index:index + 4], p2[index:index + 4]
        if a != b:
            count += 1
            largest = max(largest, max(abs(x - y) for x, y in zip(a, b)))
            x, y = (index // 4) % w1, (index // 4) // w1
            left, top, right, bottom = min(left, x), min(top, y), max(right, x), max(bottom, y)
    return "%dx%d: %d pixels differ, by up to %d, within x %d..%d y %d..%d" % (
        w1, h1, count, largest, left, right, top, bottom)


def pictures_below(folder):
    found = set()
    for root, _, files in os.walk(folder):
        for name in files:
            if name.lower().endswith(".png"):
                found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


def compare_folders(before, after, out=sys.stdout):
    """Prints the differences between two folders; returns the number of pictures that differ or are missing."""
    first, second = pictures_below(before), pictures_below(after)
    problems = 0
    for name in sorted(first | second):
        if name not in second:
            print("only in %s: %s" % (before, name), file=out)
            problems += 1
            continue
        if name not in first:
            print("only in %s: %s" % (after, name), file=out)
            problems += 1
            continue
        with open(os.path.join(before, name), "rb") as f:
            a = f.read()
        with open(os.path.join(after, name), "rb") as f:
            b = f.read()
        try:
            why = difference(a, b)
        except (PictureError, zlib.error, struct.error, IndexError) as e:
            why = "cannot compare: %s" % e
        if why is not None:
            print("differs: %s (%s)" % (name, why), file=out)
            problems += 1
    print("%d pictures compared, %d differ or are missing" % (len(first | second), problems), file=out)
    return problems


def main(argv):
    if len(argv) != 3 or not all(os.path.isdir(a) for a in argv[1:]):
        print("usage: %s BEFORE_FOLDER AFTER_FOLDER" % os.path.basename(argv[0]), file=sys.stderr)
        return 2
    return 1 if compare_folders(argv[1], argv[2]) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
