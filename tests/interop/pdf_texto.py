"""The text lines of each page of a PDF that CUPS' text filter (texttopdf)
wrote. It embeds its monospace font whole, as glyph numbers (Identity-H)
with no table back to the characters, so pdftotext reads glyph numbers;
here each page's text runs are read off its content stream and their glyphs
turned back into characters through the embedded font's own cmap."""

import re
import struct
import zlib

OBJ = re.compile(rb"(\d+) 0 obj\s*<<(.*?)>>\s*stream\r?\n", re.S)
RUN = re.compile(rb"([-\d.]+) ([-\d.]+) Td\s+([-\d.]+) Tz\s+/(\S+) ([-\d.]+) Tf\s*<([0-9a-fA-F]*)> Tj")


def streams(pdf):
    """(object number, dictionary bytes, decoded data) of every stream."""
    out = []
    for m in OBJ.finditer(pdf):
        head = m.group(2)
        size = re.search(rb"/Length (\d+)", head)
        if not size:
            continue
        data = pdf[m.end():m.end() + int(size.group(1))]
        if b"/FlateDecode" in head:
            data = zlib.decompress(data)
        out.append((int(m.group(1)), head, data))
    return out


def tables(font):
    """A TrueType font's tables by tag: their offsets."""
    n = struct.unpack(">H", font[4:6])[0]
    where = {}
    for k in range(n):
        tag, _, offset, _ = struct.unpack(">4sIII", font[12 + 16 * k:28 + 16 * k])
        where[tag] = offset
    return where


def advance(font):
    """The advance of the font's first glyph in ems: every glyph's, in a
    monospace font."""
    where = tables(font)
    units = struct.unpack(">H", font[where[b"head"] + 18:where[b"head"] + 20])[0]
    return struct.unpack(">H", font[where[b"hmtx"]:where[b"hmtx"] + 2])[0] / units


def cmap_inverse(font):
    """Glyph number -> character, from a TrueType font's Unicode cmap
    (format 4, or 12)."""
    cmap = tables(font)[b"cmap"]
    n = struct.unpack(">H", font[cmap + 2:cmap + 4])[0]
    subtables = []
    for k in range(n):
        platform, encoding, offset = struct.unpack(">HHI", font[cmap + 4 + 8 * k:cmap + 12 + 8 * k])
        fmt = struct.unpack(">H", font[cmap + offset:cmap + offset + 2])[0]
        if (platform, encoding) in ((3, 1), (3, 10), (0, 3), (0, 4)) and fmt in (4, 12):
            subtables.append((fmt, cmap + offset))
    glyph = {}
    for fmt, t in sorted(subtables):
        if fmt == 4:
            segs = struct.unpack(">H", font[t + 6:t + 8])[0] // 2
            ends = struct.unpack(f">{segs}H", font[t + 14:t + 14 + 2 * segs])
            p = t + 16 + 2 * segs
            starts = struct.unpack(f">{segs}H", font[p:p + 2 * segs])
            deltas = struct.unpack(f">{segs}h", font[p + 2 * segs:p + 4 * segs])
            ro = p + 4 * segs
            offsets = struct.unpack(f">{segs}H", font[ro:ro + 2 * segs])
            for s in range(segs):
                for c in range(starts[s], ends[s] + 1):
                    if c == 0xFFFF:
                        continue
                    if offsets[s] == 0:
                        g = (c + deltas[s]) & 0xFFFF
                    else:
                        a = ro + 2 * s + offsets[s] + 2 * (c - starts[s])
                        g = struct.unpack(">H", font[a:a + 2])[0]
                        g = (g + deltas[s]) & 0xFFFF if g else 0
                    if g:
                        glyph.setdefault(g, chr(c))
        else:
            groups = struct.unpack(">I", font[t + 12:t + 16])[0]
            for k in range(groups):
                s, e, g = struct.unpack(">III", font[t + 16 + 12 * k:t + 28 + 12 * k])
                for c in range(s, e + 1):
                    glyph.setdefault(g + c - s, chr(c))
    return glyph


class Run:
    """A run of text: where it starts, its size and horizontal scale (per
    cent), and the width of one character in the page's units."""

    def __init__(self, x, y, scale, size, text, em):
        self.x, self.y, self.scale, self.size, self.text = x, y, scale, size, text
        self.width = size * em * scale / 100

    def right(self):
        return self.x + len(self.text) * self.width


def pages(pdf):
    """The pages in order, each a list of Runs (in the page's own units),
    from the page streams that show text, taken in object order."""
    all_streams = streams(pdf)
    fonts = [data for _, head, data in all_streams if b"/Length1" in head]
    if len(fonts) != 1:
        raise AssertionError(f"{len(fonts)} embedded fonts, one expected")
    glyph = cmap_inverse(fonts[0])
    em = advance(fonts[0])
    out = []
    for _, _, data in sorted(all_streams, key=lambda s: s[0]):
        if b" Tj" not in data:
            continue
        runs = []
        for m in RUN.finditer(data):
            hexa = m.group(6).decode()
            text = "".join(glyph.get(int(hexa[i:i + 4], 16), "\ufffd")
                           for i in range(0, len(hexa), 4))
            runs.append(Run(float(m.group(1)), float(m.group(2)), float(m.group(3)),
                            float(m.group(5)), text, em))
        out.append(runs)
    return out


def lines(runs):
    """A page's runs as text lines, top to bottom: each run put at its
    column (the filter leaves out leading blanks and moves the run right),
    counted from the leftmost run."""
    if not runs:
        return []
    left = min(r.x for r in runs)
    rows = {}
    for r in runs:
        rows.setdefault(round(r.y, 2), []).append(r)
    out = []
    for y in sorted(rows, reverse=True):
        line = ""
        for r in sorted(rows[y], key=lambda r: r.x):
            column = round((r.x - left) / r.width)
            line = line.ljust(column) + r.text
        out.append(line)
    return out
