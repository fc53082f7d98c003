#!/usr/bin/env python3
"""Checks the manual generator: the same bytes for the same source, a cross-reference table whose offsets point
at the objects it names, every page listed, the source's text on the pages, and pictures and included text from
a pictures folder (their data as the PNG file holds it, drawn on a page; a missing or unusable picture an
error that writes nothing)."""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "make_manual_pdf.py")
SOURCE = os.path.join(HERE, "UserManual.txt")


def generate(source, folder, name, pictures=None):
    output = os.path.join(folder, name)
    subprocess.run([sys.executable, SCRIPT, source, output] + ([pictures] if pictures else []), check=True)
    with open(output, "rb") as f:
        return f.read()


def png(width, height, colour_type=2, seed=0):
    """A PNG file of the given size whose rows use all five filter types in turn; and its IDAT data."""
    channels = {2: 3, 6: 4}[colour_type]
    rows = b"".join(bytes([y % 5]) + bytes((x * 7 + y * 13 + seed) % 256 for x in range(width * channels))
                    for y in range(height))
    data = zlib.compress(rows, 9)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    # The data split over two IDAT chunks, as writers do for large pictures.
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data[:10]) + chunk(b"IDAT", data[10:])
            + chunk(b"IEND", b"")), rows


def write(path, data):
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


class ManualPdf(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def test_same_source_same_bytes(self):
        self.assertEqual(generate(SOURCE, self.folder, "a.pdf"), generate(SOURCE, self.folder, "b.pdf"))

    def test_cross_references_point_at_their_objects(self):
        pdf = generate(SOURCE, self.folder, "m.pdf")
        self.assertTrue(pdf.startswith(b"%PDF-1.4"))
        self.assertTrue(pdf.endswith(b"%%EOF\n"))
        start = int(re.search(rb"startxref\n(\d+)\n", pdf).group(1))
        self.assertTrue(pdf[start:].startswith(b"xref\n"))
        count = int(re.match(rb"xref\n0 (\d+)\n", pdf[start:]).group(1))
        entries = re.findall(rb"(\d{10}) 00000 n \n", pdf[start:])
        self.assertEqual(len(entries), count - 1)
        for number, offset in enumerate(entries, 1):
            self.assertTrue(pdf[int(offset):].startswith(b"%d 0 obj\n" % number), number)
        # Stream lengths match their contents.
        for length, body in re.findall(rb"<< /Length (\d+) >>\nstream\n(.*?)\nendstream", pdf, re.S):
            self.assertEqual(int(length), len(body))

    def test_long_text_breaks_into_pages_holding_every_word(self):
        source = os.path.join(self.folder, "long.txt")
        words = ["word%d" % i for i in range(3000)]
        with open(source, "w", encoding="utf-8") as f:
            f.write("# Title (with parentheses)\n\n## Section\n\n" + " ".join(words) + "\n")
        pdf = generate(source, self.folder, "long.pdf")
        pages = int(re.search(rb"/Type /Pages /Kids \[[^\]]*\] /Count (\d+)", pdf).group(1))
        self.assertGreater(pages, 1)
        self.assertEqual(len(re.findall(rb"/Type /Page /Parent", pdf)), pages)
        shown = b" ".join(re.findall(rb"\((.*?)\) Tj", pdf))
        for word in (words[0], words[1500], words[-1]):
            self.assertIn(word.encode(), shown)
        self.assertIn(b"Title \\(with parentheses\\)", pdf)


class ManualPictures(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.pictures = os.path.join(self.folder, "pictures")
        os.mkdir(self.pictures)
        self.source = os.path.join(self.folder, "source.txt")

    def test_pictures_and_included_text(self):
        wide, wide_rows = png(40, 10)
        tall, tall_rows = png(12, 30, seed=5)
        write(os.path.join(self.pictures, "wide.png"), wide)
        write(os.path.join(self.pictures, "tall.png"), tall)
        write(os.path.join(self.pictures, "big.png"), png(1200, 20)[0])
        write(os.path.join(self.pictures, "Controls.txt"), "### Panel\n\n- Gain: 0 to 10\n- Mode: A, B\n")
        write(self.source, "# Title\n\n## Views\n\n@picture wide.png The wide view.\n\nText between.\n\n"
                           "@picture tall.png The tall view.\n\n@include Controls.txt\n\n@picture wide.png Again.\n\n"
                           "@picture big.png Big.\n")
        pdf = generate(self.source, self.folder, "a.pdf", self.pictures)
        self.assertEqual(pdf, generate(self.source, self.folder, "b.pdf", self.pictures))

        images = re.findall(rb"<< /Type /XObject /Subtype /Image /Width (\d+) /Height (\d+) .*?/Columns (\d+) >> "
                            rb"/Length (\d+) >>\nstream\n", pdf)
        self.assertEqual([(int(w), int(h), int(c)) for w, h, c, _ in images],
                         [(40, 10, 40), (12, 30, 12), (1200, 20, 1200)])
        # The streams hold the PNG files' deflate data: the filtered rows as written.
        streams = re.findall(rb"/Subtype /Image .*?/Length (\d+) >>\nstream\n", pdf)
        offset = 0
        for (length,), rows in zip([(int(x),) for x in streams], (wide_rows, tall_rows)):
            start = pdf.index(b"stream\n", pdf.index(b"/Subtype /Image", offset)) + len(b"stream\n")
            self.assertEqual(zlib.decompress(pdf[start:start + length]), rows)
            offset = start + length
        # Each drawn in its proportions, no wider than the text (483 points) and at 150 pixels per inch or more.
        drawn = re.findall(rb"q ([\d.]+) 0 0 ([\d.]+) [\d.]+ [\d.]+ cm /Im(\d) Do Q", pdf)
        # The wide picture drawn twice from one stored copy.
        self.assertEqual(sorted(int(i) for _, _, i in drawn), [1, 1, 2, 3])
        for w, h, i in drawn:
            width, height = {b"1": (40, 10), b"2": (12, 30), b"3": (1200, 20)}[i]
            self.assertAlmostEqual(float(w) / float(h), width / height, places=1)
            self.assertAlmostEqual(float(w), min(483, width * 72 / 150), places=1)
        shown = b" ".join(re.findall(rb"\((.*?)\) Tj", pdf))
        for text in (b"The wide view.", b"Text between.", b"The tall view.", b"Panel", b"Gain: 0 to 10", b"Mode: A, B"):
            self.assertIn(text, shown)
        self.assertNotIn(b"@picture", pdf)
        self.assertNotIn(b"@include", pdf)

    def test_without_a_pictures_folder_the_directives_are_left_out(self):
        write(self.source, "# Title\n\n@picture missing.png Gone.\n\n@include Missing.txt\n\nText.\n")
        pdf = generate(self.source, self.folder, "m.pdf")
        self.assertNotIn(b"/XObject", pdf)
        self.assertNotIn(b"Gone.", pdf)
        self.assertIn(b"(Text.) Tj", pdf)

    def test_unusable_pictures_are_errors_that_write_nothing(self):
        rgba, _ = png(4, 4, colour_type=6)
        write(os.path.join(self.pictures, "rgba.png"), rgba)
        write(os.path.join(self.pictures, "text.png"), b"not a picture")
        wide, _ = png(4, 4)
        write(os.path.join(self.pictures, "cut.png"), wide[:30])
        for line in ("@picture missing.png Gone.", "@picture rgba.png With alpha.", "@picture text.png Text.",
                     "@picture cut.png Cut short.", "@include Missing.txt"):
            write(self.source, "# Title\n\n" + line + "\n")
            output = os.path.join(self.folder, "e.pdf")
            result = subprocess.run([sys.executable, SCRIPT, self.source, output, self.pictures],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 1, line)
            self.assertIn("make_manual_pdf.py: ", result.stderr)
            self.assertFalse(os.path.exists(output), line)

    def test_a_heading_stays_with_its_picture(self):
        write(os.path.join(self.pictures, "view.png"), png(320, 180)[0])
        for filler in range(20, 50):
            text = "\n\n".join("Line %d of the filler." % i for i in range(filler))
            write(self.source, "# Title\n\n" + text + "\n\n## Section\n\n### Sub\n\n@picture view.png Caption.\n")
            pdf = generate(self.source, self.folder, "k.pdf", self.pictures)
            contents = [c for c in re.findall(rb"<< /Length \d+ >>\nstream\n(.*?)\nendstream", pdf, re.S)]
            holding = [i for i, c in enumerate(contents) if b"(Section) Tj" in c]
            self.assertEqual(len(holding), 1)
            page = contents[holding[0]]
            self.assertIn(b"(Sub) Tj", page, filler)
            self.assertIn(b"/Im1 Do", page, filler)

    def test_list_items_and_subheadings(self):
        write(self.source, "# Title\n\n### Sub\n\n- first item\n- second item\nplain text\n")
        pdf = generate(self.source, self.folder, "l.pdf")
        self.assertIn(b"/F2 12 Tf", pdf)
        shown = re.findall(rb"\((.*?)\) Tj", pdf)
        self.assertIn(b"first item", shown)
        self.assertIn(b"second item", shown)
        self.assertIn(b"plain text", shown)
        self.assertEqual(shown.count(b"\x95"), 2, "one bullet per item")


@unittest.skipUnless(os.environ.get("MARROWIND_BUILT_MANUAL"), "MARROWIND_BUILT_MANUAL names no built manual")
class BuiltManual(unittest.TestCase):
    """The manual the build wrote (MARROWIND_BUILT_MANUAL) from the pictures folder beside it
    (MARROWIND_MANUAL_PICTURES): every picture the source and its included files name, once each, and the
    same bytes when written again."""

    def test_every_picture_once_and_the_same_bytes_again(self):
        built, pictures = os.environ["MARROWIND_BUILT_MANUAL"], os.environ["MARROWIND_MANUAL_PICTURES"]
        with open(built, "rb") as f:
            pdf = f.read()
        names = set()
        for path in [SOURCE] + [os.path.join(pictures, n) for n in os.listdir(pictures) if n.endswith(".txt")]:
            with open(path, encoding="utf-8") as f:
                names |= {line.split()[1] for line in f if line.startswith("@picture ")}
        self.assertGreaterEqual(len({n for n in names if n.startswith("view-")}), 4)
        self.assertGreaterEqual(len({n for n in names if n.startswith("panel-")}), 9)
        self.assertGreaterEqual(len({n for n in names if n.startswith("popup-")}), 6)
        for name in names:
            self.assertTrue(os.path.isfile(os.path.join(pictures, name)), name)
        self.assertEqual(len(re.findall(rb"/Subtype /Image", pdf)), len(names))
        folder = tempfile.mkdtemp()
        self.assertEqual(generate(SOURCE, folder, "again.pdf", pictures), pdf)
        shown = b" ".join(re.findall(rb"\((.*?)\) Tj", pdf))
        self.assertIn(b"values from 64 up", shown)


if __name__ == "__main__":
    unittest.main()
