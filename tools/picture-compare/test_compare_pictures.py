#!/usr/bin/env python3
"""Checks the picture comparison on small pictures written here: equal pixels in differently encoded files count
as equal, one changed pixel or a picture on one side only is reported and makes the exit status non-zero."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "compare_pictures.py")


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def filtered(rows, bpp, kind):
    """The rows with one filter type applied to each (0 none, 1 sub, 2 up, 3 average, 4 Paeth)."""
    out = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        line = bytearray()
        for i, v in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 0:
                predictor = 0
            elif kind == 1:
                predictor = a
            elif kind == 2:
                predictor = b
            elif kind == 3:
                predictor = (a + b) >> 1
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
            line.append((v - predictor) & 0xFF)
        out += bytes((kind,)) + line
        previous = row
    return bytes(out)


def png(pixels, width, height, filter_kind=0, rgb=False):
    """A PNG file of RGBA pixels (a list of 4-tuples, row by row); rgb drops the alpha (all opaque)."""
    channels = 3 if rgb else 4
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(pixels[y * width + x][:channels])
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 2 if rgb else 6, 0, 0, 0)
    data = zlib.compress(filtered(rows, channels, filter_kind), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def gradient(width, height):
    return [((x * 37) & 0xFF, (y * 53) & 0xFF, (x * y) & 0xFF, 255) for y in range(height) for x in range(width)]


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def run(before, after):
    result = subprocess.run([sys.executable, SCRIPT, before, after], capture_output=True, text=True)
    return result.returncode, result.stdout


class ComparePictures(unittest.TestCase):
    def setUp(self):
        self.before = tempfile.mkdtemp()
        self.after = tempfile.mkdtemp()
        self.pixels = gradient(9, 7)

    def test_same_pixels_in_other_encodings_are_equal(self):
        for kind in range(5):
            write(self.before, "f%d.png" % kind, png(self.pixels, 9, 7, 0))
            write(self.after, "f%d.png" % kind, png(self.pixels, 9, 7, kind))
        write(self.before, "sub/opaque.png", png(self.pixels, 9, 7, 4))
        write(self.after, "sub/opaque.png", png(self.pixels, 9, 7, 1, rgb=True))
        status, out = run(self.before, self.after)
        self.assertEqual(status, 0, out)
        self.assertIn("6 pictures compared, 0 differ or are missing", out)

    def test_one_changed_pixel_is_reported_with_its_place(self):
        changed = list(self.pixels)
        changed[3 * 9 + 5] = (changed[3 * 9 + 5][0] ^ 4,) + changed[3 * 9 + 5][1:]
        write(self.before, "a.png", png(self.pixels, 9, 7, 2))
        write(self.after, "a.png", png(changed, 9, 7, 4))
        write(self.before, "same.png", png(self.pixels, 9, 7))
        write(self.after, "same.png", png(self.pixels, 9, 7))
        status, out = run(self.before, self.after)
        self.assertEqual(status, 1, out)
        self.assertIn("differs: a.png (9x7: 1 pixels differ, by up to 4, within x 5..5 y 3..3)", out)
        self.assertNotIn("same.png", out)

    def test_changed_alpha_and_size_are_differences(self):
        faded = [p[:3] + (254,) for p in self.pixels]
        write(self.before, "alpha.png", png(self.pixels, 9, 7))
        write(self.after, "alpha.png", png(faded, 9, 7))
        write(self.before, "size.png", png(self.pixels, 9, 7))
        write(self.after, "size.png", png(self.pixels[:7 * 7], 7, 7))
        status, out = run(self.before, self.after)
        self.assertEqual(status, 1, out)
        self.assertIn("differs: alpha.png (9x7: 63 pixels differ, by up to 1, within x 0..8 y 0..6)", out)
        self.assertIn("differs: size.png (size 9x7 against 7x7)", out)

    def test_pictures_on_one_side_only_are_reported(self):
        write(self.before, "gone.png", png(self.pixels, 9, 7))
        write(self.after, "new/added.png", png(self.pixels, 9, 7))
        write(self.after, "notes.txt", b"not a picture")
        status, out = run(self.before, self.after)
        self.assertEqual(status, 1, out)
        self.assertIn("only in %s: gone.png" % self.before, out)
        self.assertIn("only in %s: %s" % (self.after, os.path.join("new", "added.png")), out)
        self.assertIn("2 pictures compared, 2 differ or are missing", out)

    def test_a_damaged_file_is_a_difference_and_a_missing_folder_a_usage_error(self):
        write(self.before, "broken.png", png(self.pixels, 9, 7))
        write(self.after, "broken.png", png(self.pixels, 9, 7)[:40])
        status, out = run(self.before, self.after)
        self.assertEqual(status, 1, out)
        self.assertIn("differs: broken.png (cannot compare:", out)
        self.assertEqual(run(self.before, os.path.join(self.after, "nowhere"))[0], 2)


if __name__ == "__main__":
    unittest.main()
