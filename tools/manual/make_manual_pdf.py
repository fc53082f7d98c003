#!/usr/bin/env python3
"""Writes the user manual as a PDF from its text source (tools/manual/UserManual.txt) and, when a pictures
folder is given, the pictures and generated text the build made for it (marrowind-manual-pictures).

The source is plain text: lines starting with "# " are the title, "## " section headings, "### " subheadings,
"- " list items (one each), other lines paragraphs (blank lines separate them). Two directives name files of
the pictures folder:
    @picture NAME.png Caption   the picture (an 8-bit RGB PNG file, not interlaced) across the text width,
                                the caption below it
    @include NAME.txt           the file's lines, read as source
Without a pictures folder both directives are left out (a text-only manual); with one, a missing or unusable
file is an error.

The PDF uses the standard Helvetica faces (no embedded fonts), A4 pages, the pictures' own compressed data
(PNG's deflate stream with its row filters, which PDF reads as the PNG predictor), and the same bytes for the
same inputs, so that the file can be compared and checked.

Usage: make_manual_pdf.py SOURCE OUTPUT [PICTURES_FOLDER]
"""

import os
import struct
import sys
import textwrap
import zlib

PAGE_WIDTH, PAGE_HEIGHT = 595, 842
MARGIN = 56
TEXT_WIDTH = PAGE_WIDTH - 2 * MARGIN
INDENT = 14
# The tallest a picture is shown, in points: a view's 16:9 picture across the text width stays below it.
PICTURE_HEIGHT = 300
# The fewest pixels per inch a picture is shown at: a small picture is not blown up beyond it.
PICTURE_RESOLUTION = 150
STYLES = {"title": ("F2", 20, 30), "heading": ("F2", 14, 22), "subheading": ("F2", 12, 18),
          "body": ("F1", 11, 15), "item": ("F1", 11, 15), "caption": ("F1", 9, 12)}
# Characters per line for each face at this width (Helvetica averages about 0.5 em).
WRAP = {"title": 45, "heading": 65, "subheading": 76, "body": 92, "item": 88, "caption": 108}
BULLET = "\u2022"


class ManualError(Exception):
    pass


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def read_png(path):
    """Width, height and the concatenated IDAT data of an 8-bit RGB PNG file without interlacing."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise ManualError("cannot read the picture %s: %s" % (path, error.strerror))
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise ManualError("%s is not a PNG file" % path)
    position, header, idat = 8, None, []
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if len(body) != length:
            raise ManualError("%s is cut short" % path)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        position += 12 + length
    if header is None or not idat:
        raise ManualError("%s has no picture data" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 2 or interlace != 0 or width == 0 or height == 0:
        raise ManualError("%s is not an 8-bit RGB picture without interlacing" % path)
    return width, height, b"".join(idat)


def lines_of(source, folder, seen=()):
    """The source's lines with the included files' lines in place of their directives."""
    out = []
    for raw in source.splitlines():
        line = raw.strip()
        if line.startswith("@include "):
            if folder is None:
                continue
            name = line[len("@include "):].strip()
            if name in seen:
                raise ManualError("%s includes itself" % name)
            path = os.path.join(folder, name)
            try:
                with open(path, encoding="utf-8") as included:
                    text = included.read()
            except OSError as error:
                raise ManualError("cannot read %s: %s" % (path, error.strerror))
            out.extend(lines_of(text, folder, seen + (name,)))
        else:
            out.append(line)
    return out


def blocks_of(source, folder=None):
    blocks, paragraph = [], []

    def close_paragraph():
        if paragraph:
            blocks.append(("body", " ".join(paragraph)))
            paragraph.clear()

    for line in lines_of(source, folder):
        prefixes = (("# ", "title"), ("## ", "heading"), ("### ", "subheading"), ("- ", "item"))
        style = next((s for p, s in prefixes if line.startswith(p)), None)
        if style is not None or not line or line.startswith("@picture "):
            close_paragraph()
        if style is not None:
            blocks.append((style, line[line.index(" ") + 1:].strip()))
        elif line.startswith("@picture "):
            if folder is not None:
                name, _, caption = line[len("@picture "):].strip().partition(" ")
                blocks.append(("picture", (os.path.join(folder, name), caption.strip())))
        elif line:
            paragraph.append(line)
    close_paragraph()
    return blocks


def shown_size(width, height):
    """The size in points of a picture on the page: the text width, or less where that would show it at more
    than PICTURE_RESOLUTION pixels per inch or make it taller than PICTURE_HEIGHT."""
    shown_width = min(TEXT_WIDTH, width * 72 / PICTURE_RESOLUTION)
    shown_height = shown_width * height / width
    if shown_height > PICTURE_HEIGHT:
        shown_width, shown_height = shown_width * PICTURE_HEIGHT / shown_height, PICTURE_HEIGHT
    return shown_width, shown_height


def picture_space(picture):
    """The height a picture block takes: the picture, the gap and its caption's lines."""
    (width, height, _), caption = picture
    return shown_size(width, height)[1] + 6 + len(textwrap.wrap(caption, WRAP["caption"])) * STYLES["caption"][2]


def pages_of(blocks):
    """Pages of drawing commands: ("text", font, size, x, y, line) and ("picture", index, x, y, w, h), with the
    list of pictures (width, height, data) the indexes refer to."""
    pages, current, pictures, numbers = [], [], [], {}
    y = PAGE_HEIGHT - MARGIN
    # Each picture read once, in the order of the source.
    read = {}
    for style, content in blocks:
        if style == "picture" and content[0] not in read:
            read[content[0]] = read_png(content[0])

    def new_page():
        nonlocal current, y
        pages.append(current)
        current, y = [], PAGE_HEIGHT - MARGIN

    for position, (style, content) in enumerate(blocks):
        if style == "picture":
            path, caption = content
            width, height, data = read[path]
            shown_width, shown_height = shown_size(width, height)
            if y - picture_space((read[path], caption)) < MARGIN:
                new_page()
            y -= shown_height
            # A picture shown twice is stored once.
            if path not in numbers:
                pictures.append((width, height, data))
                numbers[path] = len(pictures)
            current.append(("picture", numbers[path], MARGIN + (TEXT_WIDTH - shown_width) / 2, y, shown_width,
                            shown_height))
            y -= 6
            font, size, leading = STYLES["caption"]
            for line in textwrap.wrap(caption, WRAP["caption"]):
                y -= leading
                current.append(("text", font, size, MARGIN, y, line))
            y -= STYLES["body"][2] // 2 + 4
            continue
        font, size, leading = STYLES[style]
        lines = textwrap.wrap(content, WRAP[style]) or [""]
        if style in ("title", "heading", "subheading"):
            y -= leading // 2
            # A heading stays with what follows it (through further headings): a picture whole, else the
            # first lines of text.
            needed, after = leading, position + 1
            while after < len(blocks) and blocks[after][0] in ("heading", "subheading"):
                needed += STYLES[blocks[after][0]][2] * 3 // 2
                after += 1
            if after < len(blocks) and blocks[after][0] == "picture":
                needed += picture_space((read[blocks[after][1][0]], blocks[after][1][1]))
            else:
                needed += 3 * STYLES["body"][2]
            if y - needed < MARGIN:
                new_page()
        for number, line in enumerate(lines):
            if y - leading < MARGIN:
                new_page()
            y -= leading
            if style == "item":
                if number == 0:
                    current.append(("text", font, size, MARGIN, y, BULLET))
                current.append(("text", font, size, MARGIN + INDENT, y, line))
            else:
                current.append(("text", font, size, MARGIN, y, line))
        y -= leading // 4 if style == "item" else leading // 2
    pages.append(current)
    return pages, pictures


def number_text(value):
    """A coordinate with at most two decimals and no trailing zeros (the same text for the same value)."""
    text = "%.2f" % value
    return text.rstrip("0").rstrip(".") if "." in text else text


def pdf_of(pages, pictures=()):
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    regular = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    bold = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    images = []
    for width, height, data in pictures:
        images.append(add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                          b"/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 "
                          b"/BitsPerComponent 8 /Columns %d >> /Length %d >>\nstream\n"
                          % (width, height, width, len(data)) + data + b"\nendstream"))
    kids = []
    for number, page in enumerate(pages, 1):
        commands, used = [], []
        for command in page:
            if command[0] == "text":
                _, font, size, x, y, line = command
                commands.append("BT /%s %d Tf %s %s Td (%s) Tj ET" % (font, size, number_text(x), number_text(y),
                                                                    escape(line)))
            else:
                _, index, x, y, w, h = command
                used.append(index)
                commands.append("q %s 0 0 %s %s %s cm /Im%d Do Q" % (number_text(w), number_text(h),
                                                                    number_text(x), number_text(y), index))
        commands.append("BT /F1 9 Tf %d %d Td (%d) Tj ET" % (PAGE_WIDTH // 2, MARGIN // 2, number))
        stream = "\n".join(commands).encode("cp1252")
        content = add(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        xobjects = ""
        if used:
            xobjects = " /XObject << %s >>" % " ".join("/Im%d %d 0 R" % (i, images[i - 1])
                                                       for i in sorted(set(used)))
        kids.append(add(("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                         "/Resources << /Font << /F1 %d 0 R /F2 %d 0 R >>%s >> >>"
                         % (tree, PAGE_WIDTH, PAGE_HEIGHT, content, regular, bold, xobjects)).encode()))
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
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    folder = argv[3] if len(argv) == 4 else None
    try:
        with open(argv[1], encoding="utf-8") as source:
            pdf = pdf_of(*pages_of(blocks_of(source.read(), folder)))
    except ManualError as error:
        sys.stderr.write("make_manual_pdf.py: %s\n" % error)
        return 1
    # Written whole under a temporary name, then renamed: a build never sees half a manual.
    os.makedirs(os.path.dirname(os.path.abspath(argv[2])), exist_ok=True)
    temporary = argv[2] + ".part"
    with open(temporary, "wb") as output:
        output.write(pdf)
    os.replace(temporary, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
