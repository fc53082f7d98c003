#!/usr/bin/env python3
"""Checks the manual generator: the same bytes for the same source, a cross-reference table whose offsets point
at the objects it names, every page listed, and the source's text on the pages."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "make_manual_pdf.py")
SOURCE = os.path.join(HERE, "UserManual.txt")


def generate(source, folder, name):
    output = os.path.join(folder, name)
    subprocess.run([sys.executable, SCRIPT, source, output], check=True)
    with open(output, "rb") as f:
        return f.read()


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


if __name__ == "__main__":
    unittest.main()
