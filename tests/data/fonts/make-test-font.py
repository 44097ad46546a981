#!/usr/bin/env python3
"""Writes VidlarkTestBoxes.ttf: a tiny TrueType font whose glyphs are plain rectangles, so that the text layer's
tests can state exact advances, baselines and ink boxes. 1000 units per em; at a pixel size of s one unit is
s / 1000 pixels.

  glyph      char    ink box (x0, y0, x1, y1)   advance
  .notdef    -       (50, 0, 450, 700)          500
  space      U+0020  none                       250
  H          U+0048  (100, 0, 600, 700)         700
  g          U+0067  (100, -200, 500, 500)      600

Run it from this folder; the output is checked in.
"""
import struct

UPM = 1000
GLYPHS = [  # name, code point, rectangle or None, advance
    (".notdef", None, (50, 0, 450, 700), 500),
    ("space", 0x20, None, 250),
    ("H", 0x48, (100, 0, 600, 700), 700),
    ("g", 0x67, (100, -200, 500, 500), 600),
]
ASCENT, DESCENT = 800, -200


def glyph_data(rect):
    if rect is None:
        return b""
    x0, y0, x1, y1 = rect
    points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]  # clockwise: an outer contour
    out = struct.pack(">hhhhh", 1, x0, y0, x1, y1) + struct.pack(">HH", 3, 0)
    out += bytes([0x01] * 4)  # on-curve, 16-bit deltas
    px = py = 0
    xs, ys = b"", b""
    for x, y in points:
        xs += struct.pack(">h", x - px)
        ys += struct.pack(">h", y - py)
        px, py = x, y
    out += xs + ys
    while len(out) % 4:
        out += b"\0"
    return out


def cmap():
    chars = sorted((cp, i) for i, (_, cp, _, _) in enumerate(GLYPHS) if cp is not None)
    segs = [(cp, cp, (gid - cp) & 0xFFFF) for cp, gid in chars] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segs)
    search = 2 ** (n.bit_length() - 1) * 2
    sub = struct.pack(">HHHHHHH", 4, 0, 0, n * 2, search, (search // 2).bit_length() - 1, n * 2 - search)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">H", d) for _, _, d in segs)
    sub += b"\0\0" * n
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def name():
    strings = {1: "Vidlark Test Boxes", 2: "Regular", 3: "VidlarkTestBoxes-1", 4: "Vidlark Test Boxes",
               6: "VidlarkTestBoxes"}
    records, data = b"", b""
    for nid, s in strings.items():
        enc = s.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(enc), len(data))
        data += enc
    return struct.pack(">HHH", 0, len(strings), 6 + 12 * len(strings)) + records + data


def build():
    glyf, loca = b"", []
    for _, _, rect, _ in GLYPHS:
        loca.append(len(glyf))
        glyf += glyph_data(rect)
    loca.append(len(glyf))
    rects = [r for _, _, r, _ in GLYPHS if r]
    bbox = (min(r[0] for r in rects), min(r[1] for r in rects), max(r[2] for r in rects), max(r[3] for r in rects))
    n = len(GLYPHS)
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UPM, 0, 0,
                             *bbox, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">Ihhh" + "H" + "hhh" + "hhh" + "hhhh" + "hH", 0x00010000, ASCENT, DESCENT, 0,
                             max(g[3] for g in GLYPHS), 0, 0, bbox[2], 1, 0, 0, 0, 0, 0, 0, 0, n),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", adv, r[0] if r else 0) for _, _, r, adv in GLYPHS),
        b"loca": b"".join(struct.pack(">I", o) for o in loca),
        b"glyf": glyf,
        b"cmap": cmap(),
        b"name": name(),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
        b"OS/2": struct.pack(">HhHHHhhhhhhhhhhh10sIIII4sHHHhhhHHIIhhHHH", 4, 500, 400, 5, 0, 650, 700, 0, 140,
                             650, 700, 0, 480, 50, 250, 0, b"\0" * 10, 1, 0, 0, 0, b"VDLK", 0x40, 0x20, 0x67,
                             ASCENT, DESCENT, 0, ASCENT, -DESCENT, 1, 0, 500, 700, 0, 0x20, 1),
    }
    tags = sorted(tables)
    count = len(tags)
    search = 2 ** (count.bit_length() - 1)
    header = struct.pack(">IHHHH", 0x00010000, count, search * 16, search.bit_length() - 1, count * 16 - search * 16)
    offset = 12 + 16 * count
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        padded = data + b"\0" * (-len(data) % 4)
        checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        directory += struct.pack(">4sIII", tag, checksum, offset + len(body), len(data))
        body += padded
    return header + directory + body


if __name__ == "__main__":
    with open("VidlarkTestBoxes.ttf", "wb") as f:
        f.write(build())
