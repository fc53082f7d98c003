#!/usr/bin/env python3
"""Checks the manual generator: the same bytes for the same source, a cross-reference table whose offsets point
at the objects it names, every page listed, the source's text on the pages, and pictures and included text from
a pictures folder (their data as the PNG file holds it, drawn on a page; a missing or unusable picture an
error that writes nothing); the cover, the table of contents (each entry a link to its heading) and the
bookmarks against the headings, the amplifier panels' captions large enough to read on screen, the text
faces embedded with the widths their own programs give, and every line of text inside the margins, measured
from the PDF's own content and widths."""

import io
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


sys.path.insert(0, HERE)
import make_manual_pdf  # noqa: E402

# The generator runs in this process (its errors are checked through a process of its own below), with the
# text faces read once.
_read_faces = make_manual_pdf.faces_of()
make_manual_pdf.faces_of = lambda: _read_faces


def generate(source, folder, name, pictures=None, date=None):
    output = os.path.join(folder, name)
    arguments = [SCRIPT] + (["--date", date] if date else []) + [source, output] + ([pictures] if pictures else [])
    if make_manual_pdf.main(arguments) != 0:
        raise AssertionError("the generator failed on %s" % source)
    with open(output, "rb") as f:
        return f.read()


class Pdf:
    """The parts of a PDF the generator writes that the tests read: its objects, its pages in order with the
    text each draws (font, size, x, y, text), its fonts' widths and its bookmarks."""

    def __init__(self, data):
        self.objects = {int(n): body for n, body in re.findall(rb"(\d+) 0 obj\n(.*?)\nendobj\n", data, re.S)}
        root = int(re.search(rb"/Root (\d+) 0 R", data).group(1))
        self.catalog = self.objects[root]
        tree = self.objects[self.ref(self.catalog, b"Pages")]
        self.pages = [int(k) for k in re.findall(rb"(\d+) 0 R", re.search(rb"/Kids \[(.*?)\]", tree).group(1))]
        self.info = self.objects[int(re.search(rb"/Info (\d+) 0 R", data).group(1))]

    def ref(self, body, key):
        match = re.search(rb"/" + key + rb" (\d+) 0 R", body)
        return int(match.group(1)) if match else None

    def stream(self, number):
        body = self.objects[number]
        start = body.index(b"\nstream\n")
        data = body[start + len(b"\nstream\n"):-len(b"\nendstream")]
        return zlib.decompress(data) if b"/FlateDecode" in body[:start] else data

    def fonts(self, page):
        resources = re.search(rb"/Font << (.*?) >>", self.objects[self.pages[page]]).group(1)
        return {name.decode(): int(n) for name, n in re.findall(rb"/(\w+) (\d+) 0 R", resources)}

    def texts(self, page):
        content = self.stream(self.ref(self.objects[self.pages[page]], b"Contents"))
        return [(font.decode(), float(size), float(x), float(y), re.sub(rb"\\(.)", rb"\1", text).decode("cp1252"))
                for font, size, x, y, text in re.findall(
                    rb"BT /(\w+) ([\d.]+) Tf ([\d.-]+) ([\d.-]+) Td \(((?:\\.|[^\\)])*)\) Tj ET", content)]

    def widths(self, font):
        body = self.objects[font]
        first = int(re.search(rb"/FirstChar (\d+)", body).group(1))
        values = [int(w) for w in re.search(rb"/Widths \[(.*?)\]", body).group(1).split()]
        return first, values

    def text_width(self, font, size, text):
        first, values = self.widths(font)
        return sum(values[c - first] for c in text.encode("cp1252")) * size / 1000

    def links(self, page):
        """The page's link annotations as (rectangle, target page index, target y)."""
        found = re.search(rb"/Annots \[(.*?)\]", self.objects[self.pages[page]])
        out = []
        for number in re.findall(rb"(\d+) 0 R", found.group(1)) if found else []:
            body = self.objects[int(number)]
            if b"/Type /Annot" not in body or b"/Subtype /Link" not in body:
                raise AssertionError("not a link annotation: %r" % body)
            rect = [float(v) for v in re.search(rb"/Rect \[([^\]]*)\]", body).group(1).split()]
            target, y = re.search(rb"/Dest \[(\d+) 0 R /XYZ [\d.-]+ ([\d.-]+) null\]", body).groups()
            out.append((rect, self.pages.index(int(target)), float(y)))
        return out

    def outline(self):
        """The bookmarks as (title, page index, [children]) from the catalog's /Outlines."""
        root = self.ref(self.catalog, b"Outlines")

        def items(first):
            out, number = [], first
            while number is not None:
                body = self.objects[number]
                title = bytes.fromhex(re.search(rb"/Title <FEFF([0-9A-F]*)>", body).group(1).decode())
                page = int(re.search(rb"/Dest \[(\d+) 0 R", body).group(1))
                child = self.ref(body, b"First")
                out.append((title.decode("utf-16-be"), self.pages.index(page), items(child) if child else []))
                number = self.ref(body, b"Next")
            return out

        return items(self.ref(self.objects[root], b"First")) if root else []


def text_info(pdf):
    match = re.search(rb"/Title <FEFF([0-9A-F]*)>", pdf.info)
    return bytes.fromhex(match.group(1).decode()).decode("utf-16-be")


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
        # Once here and once in a process of its own, whose string hashes differ from this one's.
        output = os.path.join(self.folder, "b.pdf")
        subprocess.run([sys.executable, SCRIPT, "--date", "2030-01-02", SOURCE, output], check=True,
                       env=dict(os.environ, PYTHONHASHSEED="7"))
        with open(output, "rb") as f:
            self.assertEqual(generate(SOURCE, self.folder, "a.pdf", date="2030-01-02"), f.read())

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
            # The body's page of the heading (the table of contents lists it too).
            holding = [i for i, c in enumerate(contents) if b"(Section) Tj" in c and b"(Contents) Tj" not in c]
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


MARGIN, PAGE_WIDTH = 56, 595


class ManualNavigation(unittest.TestCase):
    """The cover, the table of contents, the bookmarks and the document information."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.pictures = os.path.join(self.folder, "pictures")
        os.mkdir(self.pictures)
        self.source = os.path.join(self.folder, "source.txt")
        filler = "\n\n".join("Paragraph %d of the section, long enough to fill a line or two of the page with "
                              "words." % i for i in range(30))
        write(self.source, "# Product - User Manual\n\n## First\n\n" + filler + "\n\n### First A\n\n" + filler
              + "\n\n### First B\n\nText.\n\n## Second\n\n" + filler + "\n\n## Third (last)\n\nEnd.\n")
        write(os.path.join(self.pictures, "Version.txt"), "9.8.7\n")
        self.pdf = Pdf(generate(self.source, self.folder, "n.pdf", self.pictures, date="2031-04-05"))

    def page_of(self, text, after=1):
        """The first page from `after` on that draws the text."""
        return next(i for i in range(after, len(self.pdf.pages)) if text in [t[4] for t in self.pdf.texts(i)])

    def test_cover_holds_title_version_and_date_without_a_page_number(self):
        self.assertEqual([t[4] for t in self.pdf.texts(0)], ["Product", "User Manual", "Version 9.8.7", "2031-04-05"])
        self.assertEqual(text_info(self.pdf), "Product - User Manual")

    def test_bookmarks_follow_the_headings_to_their_pages(self):
        outline = self.pdf.outline()
        self.assertEqual([(title, [c[0] for c in children]) for title, _, children in outline],
                         [("Contents", []), ("First", ["First A", "First B"]), ("Second", []),
                          ("Third (last)", [])])
        self.assertEqual(outline[0][1], 1)
        marks = [(t, p) for t, p, _ in outline[1:]] + [(t, p) for t, p, _ in outline[1][2]]
        for title, page in marks:
            self.assertIn(title, [t[4] for t in self.pdf.texts(page)], title)
            self.assertEqual(page, self.page_of(title, after=2), title)
        self.assertIn(b"/PageMode /UseOutlines", self.pdf.catalog)

    def test_contents_give_each_heading_its_page_number(self):
        contents = self.pdf.texts(1)
        self.assertEqual(contents[0][4], "Contents")
        for title in ("First", "First A", "First B", "Second", "Third (last)"):
            line = next(t for t in contents if t[4] == title)
            number = [t for t in contents if t[3] == line[3] and t is not line]
            self.assertEqual(len(number), 1, title)
            self.assertEqual(int(number[0][4]), self.page_of(title, after=2) + 1, title)
            # The number ends at the right margin.
            font = self.pdf.fonts(1)[number[0][0]]
            self.assertAlmostEqual(number[0][2] + self.pdf.text_width(font, number[0][1], number[0][4]),
                                   PAGE_WIDTH - MARGIN, places=1)
        # Every other page carries its number at the foot.
        self.assertEqual(self.pdf.links(0), [])
        for page in range(1, len(self.pdf.pages)):
            self.assertIn(str(page + 1), [t[4] for t in self.pdf.texts(page) if t[3] < MARGIN])

    def test_each_contents_entry_links_to_its_heading(self):
        contents, links = self.pdf.texts(1), self.pdf.links(1)
        outline = self.pdf.outline()
        places = {title: page for title, page, _ in outline[1:]}
        places.update({title: page for title, page, _ in outline[1][2]})
        for title in ("First", "First A", "First B", "Second", "Third (last)"):
            line = next(t for t in contents if t[4] == title)
            number = next(t for t in contents if t[3] == line[3] and t is not line)
            # One link holds both the entry's text and its page number.
            holding = [link for link in links
                       if link[0][0] <= line[2] and number[2] + 1 <= link[0][2]
                       and link[0][1] <= line[3] < line[3] + line[1] * 0.7 <= link[0][3]]
            self.assertEqual(len(holding), 1, title)
            _, page, y = holding[0]
            self.assertEqual(page, places[title], title)
            self.assertEqual(page, self.page_of(title, after=2), title)
            # It lands above the heading's line, on the page, no farther above than one heading's leading.
            heading = next(t for t in self.pdf.texts(page) if t[4] == title)
            self.assertGreater(y, heading[3], title)
            self.assertLessEqual(y - heading[3], 22 + 11, title)
        self.assertEqual(len(links), 5)
        # The links of neighbouring entries do not overlap.
        rects = sorted((link[0] for link in links), key=lambda r: -r[3])
        for upper, lower in zip(rects, rects[1:]):
            self.assertLessEqual(lower[3], upper[1] + 0.01)


def expect_faces_embedded_and_lines_inside(test, data):
    """Every font of the PDF is a TrueType face with its program embedded; the program has a glyph for every
    character drawn with it and the advance widths /Widths gives; no line of text starts left of the left
    margin or ends right of the right one."""
    from fontTools.ttLib import TTFont
    pdf = Pdf(data)
    embedded = {}
    for number, body in pdf.objects.items():
        if b"/Type /Font " in body:
            test.assertIn(b"/Subtype /TrueType", body)
            descriptor = pdf.objects[pdf.ref(body, b"FontDescriptor")]
            face = TTFont(io.BytesIO(pdf.stream(pdf.ref(descriptor, b"FontFile2"))))
            embedded[number] = face
    test.assertEqual(len(embedded), 2)
    test.assertNotIn(b"/Type1", data)
    checked = 0
    for page in range(len(pdf.pages)):
        fonts = pdf.fonts(page)
        for name, size, x, y, text in pdf.texts(page):
            number = fonts[name]
            face = embedded[number]
            cmap, first, widths = face.getBestCmap(), *pdf.widths(number)
            units = face["head"].unitsPerEm
            for character in text:
                glyph = cmap.get(ord(character))
                test.assertIsNotNone(glyph, repr(character))
                test.assertEqual(widths[character.encode("cp1252")[0] - first],
                                 round(face["hmtx"][glyph][0] * 1000 / units), repr(character))
            width = pdf.text_width(number, size, text)
            test.assertGreaterEqual(x, MARGIN - 0.01, text)
            test.assertLessEqual(x + width, PAGE_WIDTH - MARGIN + 0.01, "page %d: %s" % (page + 1, text))
            checked += 1
    test.assertGreater(checked, 0)


class ManualFacesAndMargins(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def test_the_manual_source(self):
        expect_faces_embedded_and_lines_inside(self, generate(SOURCE, self.folder, "m.pdf"))

    def test_wide_words_items_and_headings(self):
        source = os.path.join(self.folder, "wide.txt")
        wide = " ".join(["WWWWWWWW MMMMMMM"] * 20)
        write(source, "# " + wide + "\n\n## " + wide + "\n\n### " + wide + "\n\n" + wide + "\n\n- " + wide
              + "\n- " + "W" * 200 + "\n\n" + "m" * 300 + " (\u00e9t\u00e9, \u00a9 \u2122)\n")
        pdf = generate(source, self.folder, "w.pdf")
        expect_faces_embedded_and_lines_inside(self, pdf)
        lines = [t[4] for page in range(len(Pdf(pdf).pages)) for t in Pdf(pdf).texts(page)]
        self.assertNotIn("W" * 200, lines)
        self.assertEqual("".join(line for line in lines if set(line) == {"W"}), "W" * 200)
        self.assertIn("\u00e9t\u00e9,", " ".join(lines))


@unittest.skipUnless(os.environ.get("MARROWIND_BUILT_MANUAL"), "MARROWIND_BUILT_MANUAL names no built manual")
class BuiltManual(unittest.TestCase):
    """The manual the build wrote (MARROWIND_BUILT_MANUAL) from the pictures folder beside it
    (MARROWIND_MANUAL_PICTURES) with the cover's date (MARROWIND_MANUAL_DATE): every picture the source and its
    included files name, once each, the same bytes when written again, its faces embedded and its lines inside
    the margins."""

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
        again = generate(SOURCE, folder, "again.pdf", pictures, date=os.environ.get("MARROWIND_MANUAL_DATE"))
        self.assertEqual(again, pdf)
        shown = b" ".join(re.findall(rb"\((.*?)\) Tj", pdf))
        self.assertIn(b"values from 64 up", shown)
        self.assertNotIn(b"Status: 0 to 1", shown)
        # No picture's caption only repeats the heading above it.
        with open(SOURCE, encoding="utf-8") as f:
            blocks = make_manual_pdf.blocks_of(f.read(), pictures)
        heading = None
        for style, content in blocks:
            if style in ("heading", "subheading"):
                heading = content
            elif style == "picture":
                self.assertNotEqual(content[1].rstrip(".").lower(), (heading or "").lower(), content[0])
        expect_faces_embedded_and_lines_inside(self, pdf)
        # Every heading's entry in the contents links to the heading's page.
        parsed = Pdf(pdf)
        pages = []
        for _, page, children in parsed.outline()[1:]:
            pages += [page] + [child[1] for child in children]
        links = [link for page in range(len(parsed.pages)) for link in parsed.links(page)]
        self.assertEqual(sorted(target for _, target, _ in links), sorted(pages))
        # The cover names the program's version.
        with open(os.path.join(pictures, "Version.txt"), encoding="utf-8") as f:
            self.assertIn("Version " + f.read().strip(), [t[4] for t in Pdf(pdf).texts(0)])

    def test_amplifier_panels_captions_read_at_full_size(self):
        """Each amplifier's panel is pictured alone, and its captions read at 100 % zoom: on a 96 dpi screen
        the capitals of its smallest caption stand at least CAPTION_PIXELS pixels high. The pictures tool
        notes each part's smallest caption (PanelCaptions.txt: the picture and the cap height in its pixels,
        measured from the caption face); the page's drawing of the picture gives its scale."""
        built, pictures = os.environ["MARROWIND_BUILT_MANUAL"], os.environ["MARROWIND_MANUAL_PICTURES"]
        with open(os.path.join(pictures, "PanelCaptions.txt"), encoding="utf-8") as f:
            noted = {name: float(height) for name, height in (line.split() for line in f if line.strip())}
        with open(os.path.join(pictures, "Controls.txt"), encoding="utf-8") as f:
            controls = f.read()
        # Every amplifier's section pictures its panel's parts, and nothing else.
        for section in re.split(r"^### ", controls, flags=re.M)[1:]:
            name = section.splitlines()[0]
            shown = re.findall(r"^@picture (\S+)", section, re.M)
            if any(n in noted for n in shown):
                self.assertTrue(all(n in noted for n in shown), name)
        # The three amplifiers.
        self.assertEqual(len({re.sub(r"-\d+\.png$", "", n) for n in noted}), 3)
        with open(SOURCE, encoding="utf-8") as f:
            layout = make_manual_pdf.body_of(make_manual_pdf.blocks_of(f.read(), pictures),
                                             make_manual_pdf.faces_of())
        with open(built, "rb") as f:
            pdf = f.read()
        drawn = {int(i): float(w)
                 for w, i in re.findall(rb"q ([\d.]+) 0 0 [\d.]+ [\d.-]+ [\d.-]+ cm /Im(\d+) Do Q", pdf)}
        for name, cap in sorted(noted.items()):
            index = layout.numbers[os.path.join(pictures, name)]
            width = layout.pictures[index - 1][0]
            on_screen = cap * drawn[index] * 96 / 72 / width
            self.assertGreaterEqual(on_screen, CAPTION_PIXELS, name)


# The least height of an amplifier panel's capitals on a 96 dpi screen at 100 % zoom, in pixels: where text of
# a screen's user interface reads without leaning in, a little below the capitals of the manual's own
# 9-point picture captions there (8.7 pixels).
CAPTION_PIXELS = 7.0


if __name__ == "__main__":
    unittest.main()
