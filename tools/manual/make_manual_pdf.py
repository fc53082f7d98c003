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
file is an error. The pictures folder's Version.txt, when there, holds the program's version for the cover.

The PDF has a cover (the title, the version and the date given with --date), a table of contents of the
headings and subheadings with their pages, each entry a link to its heading, bookmarks of the same headings, the title in its document
information, and A4 pages. Its text face is DejaVu Sans (Debian package fonts-dejavu-core), embedded as a
TrueType subset of the characters the manual uses (python3-fonttools), and lines are broken by the face's own
widths so that none runs past the margins. Pictures keep their compressed data (PNG's deflate stream with its
row filters, which PDF reads as the PNG predictor). The same inputs give the same bytes, so that the file can
be compared and checked.

Usage: make_manual_pdf.py [--date DATE] SOURCE OUTPUT [PICTURES_FOLDER]
"""

import hashlib
import io
import os
import struct
import sys
import zlib

PAGE_WIDTH, PAGE_HEIGHT = 595, 842
MARGIN = 56
TEXT_WIDTH = PAGE_WIDTH - 2 * MARGIN
INDENT = 14
# The tallest a picture is shown, in points: a view's 16:9 picture across the text width stays below it.
PICTURE_HEIGHT = 300
# The fewest pixels per inch a picture is shown at: a small picture is not blown up beyond it.
PICTURE_RESOLUTION = 150
# Face (F1 regular, F2 bold), size and leading in points of each kind of line.
STYLES = {"title": ("F2", 20, 30), "heading": ("F2", 14, 22), "subheading": ("F2", 12, 18),
          "body": ("F1", 10, 14), "item": ("F1", 10, 14), "caption": ("F1", 9, 12),
          "cover": ("F2", 28, 36), "cover-line": ("F1", 12, 18), "contents": ("F1", 10, 15),
          "contents-heading": ("F2", 10, 15)}
FACES = {"F1": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "F2": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}
# The character codes the faces are embedded for: WinAnsiEncoding's printable range.
FIRST_CODE, LAST_CODE = 32, 255
CONTENTS_TITLE = "Contents"
BULLET = "\u2022"


class ManualError(Exception):
    pass


def escape(data):
    """Bytes of a PDF string literal, its backslashes and parentheses escaped."""
    return data.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")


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


class Face:
    """A TrueType face as the PDF uses it: the advance width of each character code in thousandths of the
    size (as /Widths gives them, and as lines are measured), and the face program cut down to the characters
    the manual shows."""

    def __init__(self, path):
        try:
            from fontTools.ttLib import TTFont
        except ImportError:
            raise ManualError("fontTools is missing (Debian package python3-fonttools)")
        try:
            # The face's own timestamps are kept, so that the same face gives the same bytes.
            self.font = TTFont(path, recalcTimestamp=False, recalcBBoxes=False)
        except OSError as error:
            raise ManualError("cannot read the text face %s: %s (Debian package fonts-dejavu-core)"
                              % (path, error.strerror))
        self.path = path
        self.name = self.font["name"].getDebugName(6)
        self.units = self.font["head"].unitsPerEm
        cmap = self.font.getBestCmap()
        advances = self.font["hmtx"].metrics
        self.widths = []
        for code in range(FIRST_CODE, LAST_CODE + 1):
            try:
                glyph = cmap.get(ord(bytes([code]).decode("cp1252")))
            except UnicodeDecodeError:
                glyph = None
            self.widths.append(round(advances[glyph][0] * 1000 / self.units) if glyph else 0)

    def width(self, text, size):
        """The width in points of the text at the size."""
        return sum(self.widths[code - FIRST_CODE] for code in encode(text)) * size / 1000

    def scaled(self, value):
        return round(value * 1000 / self.units)

    def descriptor(self):
        """The font descriptor's entries apart from its name and face program."""
        head, hhea = self.font["head"], self.font["hhea"]
        capital = self.font["glyf"]["H"].yMax if "H" in self.font.getGlyphOrder() else hhea.ascent
        return ("/Flags 32 /FontBBox [%d %d %d %d] /ItalicAngle 0 /Ascent %d /Descent %d /CapHeight %d "
                "/StemV 80" % (self.scaled(head.xMin), self.scaled(head.yMin), self.scaled(head.xMax),
                               self.scaled(head.yMax), self.scaled(hhea.ascent), self.scaled(hhea.descent),
                               self.scaled(capital)))

    def subset(self, characters):
        """The face program with only the glyphs of the characters, and its subset tag (six capitals from the
        characters, so that the same characters give the same tag)."""
        from fontTools import subset
        from fontTools.ttLib import TTFont
        options = subset.Options()
        options.name_IDs = ["*"]
        options.notdef_outline = True
        # Lines are drawn glyph by glyph at the advance widths: the layout and kerning tables go with
        # FontForge's timestamp table, which no viewer reads.
        options.drop_tables = options.drop_tables + ["GSUB", "GPOS", "GDEF", "kern", "FFTM"]
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=sorted(ord(c) for c in characters))
        font = TTFont(self.path, recalcTimestamp=False, recalcBBoxes=False)
        subsetter.subset(font)
        out = io.BytesIO()
        font.save(out)
        digest = hashlib.sha256("".join(sorted(characters)).encode("utf-8")).digest()
        tag = "".join(chr(ord("A") + b % 26) for b in digest[:6])
        return out.getvalue(), tag


def encode(text):
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError as error:
        raise ManualError("the character %r of \"%s\" has no place in the PDF's encoding"
                          % (text[error.start], text))


def wrap(text, face, size, width):
    """The text's lines, broken at spaces so that each is at most the width (in points) at the size; a word
    wider than the whole width is broken where it reaches it."""
    lines, line = [], ""
    for word in text.split():
        candidate = word if not line else line + " " + word
        if face.width(candidate, size) <= width:
            line = candidate
            continue
        if line:
            lines.append(line)
        line = ""
        while face.width(word, size) > width:
            cut = len(word)
            while cut > 1 and face.width(word[:cut], size) > width:
                cut -= 1
            lines.append(word[:cut])
            word = word[cut:]
        line = word
    if line:
        lines.append(line)
    return lines


class Layout:
    """Pages of drawing commands, ("text", font, size, x, y, line) and ("picture", index, x, y, w, h), with
    the list of pictures (width, height, data) the indexes refer to and the headings (level, text, page
    index, y) in their order."""

    def __init__(self, faces):
        self.faces = faces
        self.pages, self.current, self.pictures, self.numbers, self.headings = [], [], [], {}, []
        self.y = PAGE_HEIGHT - MARGIN

    def new_page(self):
        self.pages.append(self.current)
        self.current, self.y = [], PAGE_HEIGHT - MARGIN

    def lines(self, style, text, indent=0):
        font, size, _ = STYLES[style]
        return wrap(text, self.faces[font], size, TEXT_WIDTH - indent) or [""]

    def text(self, style, x, line):
        font, size, _ = STYLES[style]
        self.current.append(("text", font, size, x, self.y, line))

    def finish(self):
        if self.current:
            self.pages.append(self.current)
            self.current = []


def picture_space(layout, picture, caption):
    """The height a picture block takes: the picture, the gap and its caption's lines."""
    width, height, _ = picture
    return shown_size(width, height)[1] + 6 + len(layout.lines("caption", caption)) * STYLES["caption"][2]


def body_of(blocks, faces):
    """The body's layout: every block after the title, from the top of a new page."""
    layout = Layout(faces)
    # Each picture read once, in the order of the source.
    read = {}
    for style, content in blocks:
        if style == "picture" and content[0] not in read:
            read[content[0]] = read_png(content[0])

    for position, (style, content) in enumerate(blocks):
        if style == "title":
            continue
        if style == "picture":
            path, caption = content
            width, height, data = read[path]
            shown_width, shown_height = shown_size(width, height)
            if layout.y - picture_space(layout, read[path], caption) < MARGIN:
                layout.new_page()
            layout.y -= shown_height
            # A picture shown twice is stored once.
            if path not in layout.numbers:
                layout.pictures.append((width, height, data))
                layout.numbers[path] = len(layout.pictures)
            layout.current.append(("picture", layout.numbers[path], MARGIN + (TEXT_WIDTH - shown_width) / 2,
                                   layout.y, shown_width, shown_height))
            layout.y -= 6
            for line in layout.lines("caption", caption):
                layout.y -= STYLES["caption"][2]
                layout.text("caption", MARGIN, line)
            layout.y -= STYLES["body"][2] // 2 + 4
            continue
        leading = STYLES[style][2]
        lines = layout.lines(style, content, INDENT if style == "item" else 0)
        if style in ("heading", "subheading"):
            layout.y -= leading // 2
            # A heading stays with what follows it (through further headings): a picture whole, else the
            # first lines of text.
            # Each heading takes its lines and half a line after them, a following one half a line before too.
            needed, after = leading * len(lines) + leading // 2, position + 1
            while after < len(blocks) and blocks[after][0] in ("heading", "subheading"):
                next_leading = STYLES[blocks[after][0]][2]
                needed += next_leading * len(layout.lines(*blocks[after])) + next_leading // 2 * 2
                after += 1
            if after < len(blocks) and blocks[after][0] == "picture":
                needed += picture_space(layout, read[blocks[after][1][0]], blocks[after][1][1])
            else:
                needed += 3 * STYLES["body"][2]
            if layout.y - needed < MARGIN:
                layout.new_page()
            layout.headings.append((1 if style == "heading" else 2, content, len(layout.pages), layout.y))
        for number, line in enumerate(lines):
            if layout.y - leading < MARGIN:
                layout.new_page()
            layout.y -= leading
            if style == "item":
                if number == 0:
                    layout.text(style, MARGIN, BULLET)
                layout.text(style, MARGIN + INDENT, line)
            else:
                layout.text(style, MARGIN, line)
        layout.y -= leading // 4 if style == "item" else leading // 2
    layout.finish()
    return layout


def cover_of(title, version, date, faces):
    """The cover: the title a third of the way down (what follows its last " - ", such as "User Manual", on
    a line of its own), the version and the date under it."""
    layout = Layout(faces)
    layout.y = PAGE_HEIGHT * 2 // 3
    name, _, kind = title.rpartition(" - ")
    for style, text in (("cover", name or kind), ("heading", kind if name else "")):
        for line in layout.lines(style, text) if text else []:
            layout.y -= STYLES[style][2]
            layout.text(style, MARGIN, line)
    layout.y -= STYLES["cover-line"][2]
    for line in (["Version " + version] if version else []) + ([date] if date else []):
        layout.y -= STYLES["cover-line"][2]
        layout.text("cover-line", MARGIN, line)
    layout.finish()
    return layout.pages


def contents_of(headings, first_page, faces):
    """The pages of the table of contents: each heading, subheadings indented, with the number of its page
    (the body's pages numbered from first_page + 1) at the right margin, and a link from its lines to the
    heading's place: ("link", left, bottom, right, top, page index, y)."""
    layout = Layout(faces)
    layout.y -= STYLES["heading"][2]
    layout.text("heading", MARGIN, CONTENTS_TITLE)
    layout.y -= STYLES["heading"][2] // 2
    for level, text, page, y in headings:
        style = "contents-heading" if level == 1 else "contents"
        font, size, leading = STYLES[style]
        number = str(page + first_page + 1)
        indent = 0 if level == 1 else INDENT
        # Room for the widest page number, so that the lines do not depend on the numbers.
        room = TEXT_WIDTH - indent - faces[font].width(" 9999", size) - 12
        lines = wrap(text, faces[font], size, room) or [""]
        if level == 1 and layout.current and layout.y - leading * (len(lines) + 1) < MARGIN:
            layout.new_page()
        if level == 1:
            layout.y -= leading // 3
        top = None
        for line in lines:
            if layout.y - leading < MARGIN:
                layout.new_page()
                top = None
            layout.y -= leading
            layout.text(style, MARGIN + indent, line)
            # The link spans the entry's lines on this page, from above the first one's capitals to below
            # the last one's descenders, across to the page number.
            top = layout.y + size if top is None else top
        layout.current.append(("text", font, size, PAGE_WIDTH - MARGIN - faces[font].width(number, size),
                               layout.y, number))
        layout.current.append(("link", MARGIN + indent, layout.y - size * 0.3, PAGE_WIDTH - MARGIN, top,
                               page + first_page, y))
    layout.finish()
    return layout.pages


def document_of(blocks, faces, version="", date=""):
    """The whole manual's pages, pictures and bookmarks (level, text, page index, y): the cover, the table of
    contents and the body."""
    title = next((content for style, content in blocks if style == "title"), "")
    body = body_of(blocks, faces)
    cover = cover_of(title, version, date, faces)
    # The contents' length depends only on the headings' lines, not on the page numbers it prints: a first
    # pass counts its pages.
    contents_pages = len(contents_of(body.headings, len(cover) + 1, faces))
    first = len(cover) + contents_pages
    contents = contents_of(body.headings, first, faces)
    marks = [(0, CONTENTS_TITLE, len(cover), PAGE_HEIGHT - MARGIN)] if body.headings else []
    marks += [(level, text, page + first, y) for level, text, page, y in body.headings]
    return title, cover + (contents if body.headings else []) + body.pages, body.pictures, marks, len(cover)


def number_text(value):
    """A coordinate with at most two decimals and no trailing zeros (the same text for the same value)."""
    text = "%.2f" % value
    return text.rstrip("0").rstrip(".") if "." in text else text


def text_string(text):
    """A PDF text string (bookmark titles, document information): UTF-16BE with its byte-order mark."""
    return "<FEFF%s>" % text.encode("utf-16-be").hex().upper()


def pdf_of(title, pages, pictures, marks, unnumbered, faces):
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    info = add(("<< /Title %s /Producer (make_manual_pdf.py) >>" % text_string(title)).encode())

    # Each face embedded as a subset of the characters drawn with it (the page numbers' digits with the
    # regular face).
    shown = {name: set() for name in faces}
    shown["F1"] |= set("0123456789")
    for page in pages:
        for command in page:
            if command[0] == "text":
                shown[command[1]] |= set(command[5])
    fonts = {}
    for name in sorted(faces):
        face = faces[name]
        program, tag = face.subset(shown[name] | {" "})
        packed = zlib.compress(program, 9)
        file = add(b"<< /Length %d /Length1 %d /Filter /FlateDecode >>\nstream\n" % (len(packed), len(program))
                   + packed + b"\nendstream")
        base = "%s+%s" % (tag, face.name)
        descriptor = add(("<< /Type /FontDescriptor /FontName /%s %s /FontFile2 %d 0 R >>"
                          % (base, face.descriptor(), file)).encode())
        fonts[name] = add(("<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar %d /LastChar %d "
                           "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                           % (base, FIRST_CODE, LAST_CODE, " ".join(str(w) for w in face.widths),
                              descriptor)).encode())
    font_resources = " ".join("/%s %d 0 R" % (name, fonts[name]) for name in sorted(fonts))

    images = []
    for width, height, data in pictures:
        images.append(add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                          b"/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 "
                          b"/BitsPerComponent 8 /Columns %d >> /Length %d >>\nstream\n"
                          % (width, height, width, len(data)) + data + b"\nendstream"))
    # Every page's object number first: a link on a page of the contents points at a later page.
    kids = [add(None) for _ in pages]
    for number, page in enumerate(pages, 1):
        commands, used, links = [], [], []
        for command in page:
            if command[0] == "link":
                _, left, bottom, right, top, target, y = command
                links.append(add(("<< /Type /Annot /Subtype /Link /Rect [%s %s %s %s] /Border [0 0 0] "
                                  "/Dest [%d 0 R /XYZ 0 %s null] >>"
                                  % (number_text(left), number_text(bottom), number_text(right),
                                     number_text(top), kids[target], number_text(y))).encode()))
            elif command[0] == "text":
                _, font, size, x, y, line = command
                commands.append(b"BT /%s %s Tf %s %s Td (%s) Tj ET" % (
                    font.encode(), number_text(size).encode(), number_text(x).encode(), number_text(y).encode(),
                    escape(encode(line))))
            else:
                _, index, x, y, w, h = command
                used.append(index)
                commands.append(b"q %s 0 0 %s %s %s cm /Im%d Do Q" % (
                    number_text(w).encode(), number_text(h).encode(), number_text(x).encode(),
                    number_text(y).encode(), index))
        if number > unnumbered:
            label = str(number)
            x = (PAGE_WIDTH - faces["F1"].width(label, 9)) / 2
            commands.append(b"BT /F1 9 Tf %s %d Td (%s) Tj ET" % (number_text(x).encode(), MARGIN // 2,
                                                                 label.encode()))
        stream = b"\n".join(commands)
        content = add(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        xobjects = ""
        if used:
            xobjects = " /XObject << %s >>" % " ".join("/Im%d %d 0 R" % (i, images[i - 1])
                                                       for i in sorted(set(used)))
        annotations = " /Annots [%s]" % " ".join("%d 0 R" % link for link in links) if links else ""
        objects[kids[number - 1] - 1] = (
            "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
            "/Resources << /Font << %s >>%s >>%s >>"
            % (tree, PAGE_WIDTH, PAGE_HEIGHT, content, font_resources, xobjects, annotations)).encode()

    outline = outline_of(marks, kids, add, objects)
    objects[catalog - 1] = (("<< /Type /Catalog /Pages %d 0 R" % tree)
                            + (" /Outlines %d 0 R /PageMode /UseOutlines" % outline if outline else "")
                            + " >>").encode()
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
    out += (b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (len(objects) + 1, catalog, info, xref))
    return bytes(out)


def outline_of(marks, kids, add, objects):
    """The bookmarks: the contents and each heading at the top level, each subheading under the heading
    before it, each pointing at its place on its page. Returns the outline's object number, or None."""
    if not marks:
        return None
    root = add(None)
    # Items as [object, level, children]; a subheading before any heading goes to the top level.
    top, numbers = [], []
    for level, text, page, y in marks:
        number = add(None)
        numbers.append(number)
        item = [number, text, page, y, []]
        if level == 2 and top:
            top[-1][4].append(item)
        else:
            top.append(item)

    def write(items, parent):
        for index, (number, text, page, y, children) in enumerate(items):
            entries = ["/Title %s" % text_string(text), "/Parent %d 0 R" % parent,
                       "/Dest [%d 0 R /XYZ 0 %s null]" % (kids[page], number_text(y))]
            if index > 0:
                entries.append("/Prev %d 0 R" % items[index - 1][0])
            if index + 1 < len(items):
                entries.append("/Next %d 0 R" % items[index + 1][0])
            if children:
                entries.append("/First %d 0 R /Last %d 0 R /Count %d" % (children[0][0], children[-1][0],
                                                                          -len(children)))
                write(children, number)
            objects[number - 1] = ("<< %s >>" % " ".join(entries)).encode()

    write(top, root)
    objects[root - 1] = ("<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>"
                         % (top[0][0], top[-1][0], len(top))).encode()
    return root


def faces_of():
    return {name: Face(path) for name, path in FACES.items()}


def main(argv):
    arguments, date = list(argv[1:]), ""
    if len(arguments) >= 2 and arguments[0] == "--date":
        date, arguments = arguments[1], arguments[2:]
    if len(arguments) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    source_path, output = arguments[0], arguments[1]
    folder = arguments[2] if len(arguments) == 3 else None
    try:
        with open(source_path, encoding="utf-8") as source:
            blocks = blocks_of(source.read(), folder)
        version = ""
        if folder is not None and os.path.isfile(os.path.join(folder, "Version.txt")):
            with open(os.path.join(folder, "Version.txt"), encoding="utf-8") as f:
                version = f.read().strip()
        faces = faces_of()
        title, pages, pictures, marks, unnumbered = document_of(blocks, faces, version, date)
        pdf = pdf_of(title, pages, pictures, marks, unnumbered, faces)
    except ManualError as error:
        sys.stderr.write("make_manual_pdf.py: %s\n" % error)
        return 1
    # Written whole under a temporary name, then renamed: a build never sees half a manual.
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + ".part"
    with open(temporary, "wb") as f:
        f.write(pdf)
    os.replace(temporary, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
