#!/usr/bin/env python3
"""Writes the user manual as a PDF from its text source (tools/manual/UserManual.txt).

The source is plain text: lines starting with "# " are the title, "## " section headings, other lines paragraphs
(blank lines separate them). The PDF uses the standard Helvetica faces (no embedded fonts), A4 pages, and the
same bytes for the same source, so that the file can be compared and checked.

Usage: make_manual_pdf.py SOURCE OUTPUT
"""

import sys
import textwrap

PAGE_WIDTH, PAGE_HEIGHT = 595, 842
MARGIN = 56
STYLES = {"title": ("F2", 20, 30), "heading": ("F2", 14, 22), "body": ("F1", 11, 15)}
# Characters per line for the body face at this width (Helvetica averages about 0.5 em).
WRAP = {"title": 45, "heading": 65, "body": 92}


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def blocks_of(source):
    blocks, paragraph = [], []
    for raw in source.splitlines():
        line = raw.strip()
        if line.startswith("# ") or line.startswith("## ") or not line:
            if paragraph:
                blocks.append(("body", " ".join(paragraph)))
                paragraph = []
            if line.startswith("# "):
                blocks.append(("title", line[2:]))
            elif line.startswith("## "):
                blocks.append(("heading", line[3:]))
        else:
            paragraph.append(line)
    if paragraph:
        blocks.append(("body", " ".join(paragraph)))
    return blocks


def pages_of(blocks):
    pages, current, y = [], [], PAGE_HEIGHT - MARGIN
    for style, text in blocks:
        font, size, leading = STYLES[style]
        lines = textwrap.wrap(text, WRAP[style]) or [""]
        if style != "body":
            y -= leading // 2
        for line in lines:
            if y - leading < MARGIN:
                pages.append(current)
                current, y = [], PAGE_HEIGHT - MARGIN
            y -= leading
            current.append((font, size, MARGIN, y, line))
        y -= leading // 2
    pages.append(current)
    return pages


def pdf_of(pages):
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    regular = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    bold = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    kids = []
    for number, page in enumerate(pages, 1):
        commands = []
        for font, size, x, y, line in page:
            commands.append("BT /%s %d Tf %d %d Td (%s) Tj ET" % (font, size, x, y, escape(line)))
        commands.append("BT /F1 9 Tf %d %d Td (%d) Tj ET" % (PAGE_WIDTH // 2, MARGIN // 2, number))
        stream = "\n".join(commands).encode("cp1252")
        content = add(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        kids.append(add(("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                         "/Resources << /Font << /F1 %d 0 R /F2 %d 0 R >> >> >>"
                         % (tree, PAGE_WIDTH, PAGE_HEIGHT, content, regular, bold)).encode()))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                         % (" ".join("%d 0 R" % k for k in kids), len(kids))).encode()

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as source:
        pdf = pdf_of(pages_of(blocks_of(source.read())))
    with open(argv[2], "wb") as output:
        output.write(pdf)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
