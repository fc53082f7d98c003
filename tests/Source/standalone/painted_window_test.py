"""The program tests' photographs wait for a painted window (program_harness.is_painted): a screen of one
colour, a window no different from the background around it, or a window painted only over part of its area is
not painted yet; and write_png writes a picture that reads back the same."""

import os
import sys
import tempfile
import unittest
import zlib

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_harness import is_painted, write_png  # noqa: E402

WINDOW = (160, 75, 1600, 930)


def screen(window_colour=None, painted_rows=930, background=(0, 0, 0)):
    picture = numpy.zeros((1080, 1920, 3), dtype=numpy.uint8)
    picture[:, :] = background
    if window_colour is not None:
        x, y, width, height = WINDOW
        picture[y:y + painted_rows, x:x + width] = window_colour
        # Some detail inside, as the window's art has.
        picture[y + 10:y + 20, x + 10:x + 20] = (200, 200, 200)
    return picture


class PaintedWindow(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("black screen", screen(), False),
            ("window the colour of the background", screen((0, 0, 0)), False),
            ("window painted over its top third only", screen((30, 30, 40), painted_rows=300), False),
            ("painted window on black", screen((30, 30, 40)), True),
            ("painted window on grey", screen((30, 30, 40), background=(90, 90, 90)), True),
        ]
        for name, picture, painted in cases:
            self.assertEqual(is_painted(picture, WINDOW), painted, name)
        self.assertFalse(is_painted(None, WINDOW))
        self.assertFalse(is_painted(screen((30, 30, 40)), None))

    def test_png_reads_back(self):
        picture = screen((30, 30, 40))[:50, :70]
        picture[3, 5] = (1, 2, 3)
        path = os.path.join(tempfile.mkdtemp(), "p.png")
        write_png(path, picture)
        with open(path, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"\x89PNG\r\n\x1a\n"))
        start = data.index(b"IDAT") + 4
        length = int.from_bytes(data[start - 8:start - 4], "big")
        rows = zlib.decompress(data[start:start + length])
        decoded = numpy.frombuffer(rows, dtype=numpy.uint8).reshape(50, 1 + 70 * 3)
        self.assertTrue((decoded[:, 0] == 0).all(), "no row filter")
        self.assertTrue((decoded[:, 1:].reshape(50, 70, 3) == picture).all())


if __name__ == "__main__":
    unittest.main()
