#!/usr/bin/python3
"""Builds velumo_colour_test.ttf, the small colour font of the text tests.

Family "Velumo Colour Test", 1000 units per em. Every glyph has a square outline from
x 100 to 900 and y 0 to 800, so that a renderer without colour support draws it in the
text colour; the colour forms draw the same square in a colour of their own:
  A  an SVG document: red (#ff0000)
  B  an sbix PNG picture: green (#00ff00)
  C  an sbix TIFF picture: blue (#0000ff)
The sbix pictures are 32 x 32 pixels in one strike of 40 pixels per em, their lower-left
corner 4 pixels right of the glyph origin (100 units at 40 pixels per em).

Run with Debian's python3-fonttools:  /usr/bin/python3 make_colour_font.py
"""
import os
import struct
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
from fontTools.ttLib.tables.sbixStrike import Strike

FAMILY = "Velumo Colour Test"
UPEM = 1000
SIDE = 32  # pixels of a picture
PPEM = 40  # pixels per em of the strike


def png(side, rgba):
    """A square PNG picture of one colour, 8-bit RGBA."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    row = b"\0" + bytes(rgba) * side
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(row * side, 9)) + chunk(b"IEND", b""))


def tiff(side, rgba):
    """A square baseline TIFF picture of one colour: little-endian, uncompressed RGBA with
    unassociated alpha, one strip."""
    pixels = bytes(rgba) * (side * side)
    entries = [
        (256, 3, 1, side),          # ImageWidth
        (257, 3, 1, side),          # ImageLength
        (258, 3, 4, None),          # BitsPerSample 8,8,8,8 (at an offset)
        (259, 3, 1, 1),             # Compression: none
        (262, 3, 1, 2),             # PhotometricInterpretation: RGB
        (273, 4, 1, None),          # StripOffsets
        (277, 3, 1, 4),             # SamplesPerPixel
        (278, 3, 1, side),          # RowsPerStrip
        (279, 4, 1, len(pixels)),   # StripByteCounts
        (284, 3, 1, 1),             # PlanarConfiguration: chunky
        (338, 3, 1, 2),             # ExtraSamples: unassociated alpha
    ]
    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    bits_offset = ifd_offset + ifd_size
    pixels_offset = bits_offset + 8
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_offset
            ifd += struct.pack("<HHII", tag, kind, count, value)
        elif tag == 273:
            ifd += struct.pack("<HHII", tag, kind, count, pixels_offset)
        elif kind == 3:
            ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, count, value)
    ifd += struct.pack("<I", 0)
    return (b"II*\0" + struct.pack("<I", ifd_offset) + ifd + struct.pack("<4H", 8, 8, 8, 8) +
            pixels)


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 800))
    pen.lineTo((900, 800))
    pen.lineTo((900, 0))
    pen.closePath()
    return pen.glyph()


def build(path):
    order = [".notdef", "A", "B", "C"]
    builder = FontBuilder(UPEM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({ord("A"): "A", ord("B"): "B", ord("C"): "C"})
    builder.setupGlyf({name: square() for name in order})
    builder.setupHorizontalMetrics({name: (UPEM, 100) for name in order})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()

    svg = newTable("SVG ")
    svg.docList = [(
        '<svg xmlns="http://www.w3.org/2000/svg"><g id="glyph1">'
        '<rect x="100" y="-800" width="800" height="800" fill="#ff0000"/></g></svg>', 1, 1)]
    builder.font["SVG "] = svg

    strike = Strike(ppem=PPEM, resolution=72)
    origin = 100 * PPEM // UPEM
    strike.glyphs["B"] = SbixGlyph(glyphName="B", graphicType="png ", originOffsetX=origin,
                                   imageData=png(SIDE, (0, 255, 0, 255)))
    strike.glyphs["C"] = SbixGlyph(glyphName="C", graphicType="tiff", originOffsetX=origin,
                                   imageData=tiff(SIDE, (0, 0, 255, 255)))
    sbix = newTable("sbix")
    sbix.version = 1
    sbix.flags = 1
    sbix.strikes = {PPEM: strike}
    builder.font["sbix"] = sbix
    builder.save(path)


if __name__ == "__main__":
    build(os.path.join(os.path.dirname(os.path.abspath(__file__)), "velumo_colour_test.ttf"))
