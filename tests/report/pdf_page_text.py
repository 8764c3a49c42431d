#!/usr/bin/python3
"""Rebuilds the character grid of a one-page text-to-PDF page.

    pdf_page_text.py JOB-FILE

JOB-FILE is what a PDF printer's backend received: the PDF, possibly behind
PJL lines. The text filter draws each printed line as runs of glyphs of one
monospaced font (an embedded TrueType font addressed by glyph id, with no
text map, so pdftotext cannot give the text back). The glyph ids are turned
back into characters through the font's own cmap, and every run is placed by
its position: its row from the line pitch, its column from the advance of
the font. The grid is printed as text, from its first row that holds
anything and its leftmost column, with trailing blanks dropped, so that it
can be compared with the text that was sent.

Standard library and fontTools (Debian's python3-fonttools) only.
"""

import io
import re
import sys
import zlib

from fontTools.ttLib import TTFont


def streams(pdf):
    """(object number or None, decoded bytes) of every stream in the file."""
    # An object's dictionary ends before its stream; it never runs into the
    # next object.
    pattern = rb"(\d+) 0 obj\s*<<((?:(?!endobj).)*?)>>\s*stream\r?\n"
    for match in re.finditer(pattern, pdf, re.S):
        start = match.end()
        length = re.search(rb"/Length (\d+)\b(?! 0 R)", match.group(2))
        end = start + int(length.group(1)) if length else pdf.index(b"endstream", start)
        data = pdf[start:end]
        if b"/FlateDecode" in match.group(2):
            data = zlib.decompress(data)
        yield int(match.group(1)), data


def embedded_font(pdf, by_number):
    found = re.search(rb"/FontFile2 (\d+) 0 R", pdf)
    if not found:
        sys.exit("no embedded TrueType font")
    return TTFont(io.BytesIO(by_number[int(found.group(1))]))


def main():
    data = open(sys.argv[1], "rb").read()
    pdf = data[data.index(b"%PDF"):]
    by_number = dict(streams(pdf))
    font = embedded_font(pdf, by_number)
    character_of = {}
    for code, name in font.getBestCmap().items():
        character_of.setdefault(font.getGlyphID(name), chr(code))
    units = font["head"].unitsPerEm
    advances = font["hmtx"].metrics

    # Runs: (x, y, advance of one glyph, text).
    runs = []
    operator = re.compile(rb"([-\d.]+) ([-\d.]+) Td|([-\d.]+) Tz|/\S+ ([-\d.]+) Tf|<([0-9a-fA-F]*)> Tj|BT|ET")
    for content in by_number.values():
        if b"Tj" not in content:
            continue
        x = y = 0.0
        scale, size = 100.0, 0.0
        for op in operator.finditer(content):
            if op.group(0) == b"BT":
                x = y = 0.0
            elif op.group(1) is not None:
                x, y = x + float(op.group(1)), y + float(op.group(2))
            elif op.group(3) is not None:
                scale = float(op.group(3))
            elif op.group(4) is not None:
                size = float(op.group(4))
            elif op.group(5) is not None:
                hexes = op.group(5)
                glyphs = [int(hexes[i:i + 4], 16) for i in range(0, len(hexes), 4)]
                if not glyphs:
                    continue
                name = font.getGlyphName(glyphs[0])
                advance = advances[name][0] / units * size * scale / 100
                text = "".join(character_of.get(g, "\ufffd") for g in glyphs)
                runs.append((x, y, advance, text))
    if not runs:
        sys.exit("no text on the page")

    ys = sorted({round(y, 2) for _, y, _, _ in runs}, reverse=True)
    pitches = [a - b for a, b in zip(ys, ys[1:])]
    pitch = min(pitches) if pitches else 1.0
    top = ys[0]
    left = min(x for x, _, _, _ in runs)
    grid = {}
    for x, y, advance, text in runs:
        row = round((top - y) / pitch)
        column = round((x - left) / advance)
        line = grid.setdefault(row, [])
        line.extend(" " * (column + len(text) - len(line)))
        line[column:column + len(text)] = text
    for row in range(max(grid) + 1):
        print("".join(grid.get(row, [])).rstrip())


if __name__ == "__main__":
    main()
