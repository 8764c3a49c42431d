#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/corpus/<target>/: a few valid files of each
kind, short and damaged ones, and the terminal sequences of the terminals the
key decoder knows. Run it again after changing it; the fuzzer's own finds are
added beside these by hand (crash-*, named after what they found)."""

import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("latin-1"))


def f32(x):
    return struct.pack("<f", x)


# ---- number_text: typed text, and float bit patterns in groups of four bytes
for name, text in {
    "decimal": "12.5", "blank-inside": "1 2", "two-points": "1.2.3", "lone-point": ".",
    "empty": "", "leading-zeros": "007", "trailing-letter": "5x", "negative": "-3.5",
    "exponent-form": "1.234568E+07", "small-exponent": "1.2E-07", "d-exponent": "1D-3",
    "hex": "&H1F", "octal": "&O17", "octal-digit": "&17", "beyond-double": "1e400",
    "below-double": "-1e-400", "half-to-carry": "9999999.5", "tabs-and-feeds": "\t1\n2 .\t5",
    "long-digits": "0.000000000000000000000000000000000000000000001401298464324817",
}.items():
    write("number_text", name, text)
for name, value in {
    "float-1.07": f32(1.07), "float-max": struct.pack("<I", 0x7F7FFFFF),
    "float-min-subnormal": struct.pack("<I", 1), "float-nan": struct.pack("<I", 0x7FC00000),
    "float-infinity": struct.pack("<I", 0xFF800000), "float-minus-zero": struct.pack("<I", 0x80000000),
    "float-1234567.5": f32(1234567.5), "float-0.00000012": f32(0.00000012),
    "float-several": f32(0.5) + f32(-0.25) + f32(12345678) + f32(0.01234567) + f32(1e7),
    # 1.0000004E+28 shows as 1E+28, and the float nearest 1E+28 is below it.
    "float-decade-below": struct.pack("<I", 0x6E013F3D),
}.items():
    write("number_text", name, value)

# ---- key_decoder: pairs of a timing byte and a terminal byte (fuzz_checks.h)
TAKE, WAIT = 0x08, 0x10
GAP = {0: 0, 1: 1, 20: 2, 49: 3, 50: 4, 999: 5, 1000: 6, 5000: 7}


def fast(seq):
    """A terminal's sequence: all bytes at once, keys taken after each."""
    return b"".join(bytes([TAKE, b]) for b in seq)


def typed(seq, gap=1000):
    """A person typing: every byte well apart."""
    return b"".join(bytes([TAKE | GAP[gap], b]) for b in seq)


for name, seq in {
    "xterm-f1-f4": b"\x1bOP\x1bOQ\x1bOR\x1bOS",
    "xterm-f5-f10": b"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
    "xterm-cursor": b"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
    "xterm-modifiers": b"\x1b[1;2P\x1b[1;5A\x1b[15;3~",
    "linux-console-f1-f5": b"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E\x1b[1~\x1b[4~",
    "rxvt": b"\x1b[11~\x1b[2$\x1b[3^\x1b[a\x1bOb\x1b[7~\x1b[8~",
    "keypad-application": b"\x1bOp\x1bOy\x1bOM\x1bOj\x1bOX",
    "alt-prefix": b"\x1b\x1b[A\x1bx\x1b\xc3\xa9",
    "mouse-report": b"\x1b[<0;10;5M\x1b[?1;2c",
    "overlong": b"\x1b[1;2;3;4;5;6;7;8;9;10;11A",
    "utf8": "é½░€".encode("utf-8") + b"\xc3",
    "cut-short": b"\x1b[1\r\x1bO\x7f",
    "plain-keys": b"12.5\r\x7f\x08\x00\x01\n",
}.items():
    write("key_decoder", name, fast(seq))
write("key_decoder", "typed-slowly", typed(b"1\r\x1b2\x1b0x"))
# A lone Escape waited out, then a digit soon after: F2; later, only 2.
write("key_decoder", "escape-then-digit",
      bytes([TAKE, 0x1B, WAIT | TAKE | GAP[20], ord("2"), TAKE, 0x1B, TAKE | GAP[5000], ord("2")]))
write("key_decoder", "escape-at-timeout",
      bytes([0, 0x1B, GAP[49], ord("["), GAP[50], ord("A"), TAKE, 0x1B, TAKE | GAP[50], ord("[")]))

# ---- truck_file: trucknum.dat
WORKED = dict(loadedPayPerMile=1.1, emptyPayPerMile=0.5, poundsPerWeek=40000, milesPerWeek=2000,
              fuelMileage=5, fuelPrice=1.25, addlFuelTaxPerMile=0, maintenancePerMile=0.1,
              tirePerMile=0.05, workersCompPerMile=0, mealPerWeek=100, coDriverPayPerWeek=0,
              helperPerWeek=0, lodgingPerWeek=50, miscPerWeek=10, tractorPaymentPerMonth=1000,
              tractorInsurancePerMonth=500, basePlatesPerYear=1200, highwayTaxPerYear=550,
              miscOtherPerMonth=100, stopChargesPerWeek=20, loadedMilesPerWeek=1600,
              emptyMilesPerWeek=400, fuelSurchargePerYear=3000, handlingPer100Lb=0.1,
              accessorialsPerWeek=0, annualFuelCost=26000)


def record(number, figures):
    return number.encode("latin-1").ljust(10, b" ")[:10] + b"".join(f32(v) for v in figures)


worked = record("T100", WORKED.values())
counting = [record(n, [float(i) for i in range(27)]) for n in ("B7", "a", "A", "B7", "B", "")]
write("truck_file", "empty", b"")
write("truck_file", "worked-example", worked)
write("truck_file", "six-with-same-and-empty-numbers", b"".join(counting))
write("truck_file", "two-and-a-part", worked + counting[0] + worked[:64])
write("truck_file", "short", worked[:40])
write("truck_file", "zero-record", bytes(118))
write("truck_file", "full-number-and-nan", record("1234567890", [float("nan"), float("inf"), -0.0] + [1e38] * 24))

# ---- colour_file: config.dat
DEFAULTS = [1, 7, 0, 3, 0, 7, 14, 1, 15, 0]
write("colour_file", "empty", b"")
write("colour_file", "defaults", struct.pack("<10h", *DEFAULTS))
write("colour_file", "highest", struct.pack("<10h", 7, 15, 15, 7, 15, 7, 15, 7, 15, 7))
write("colour_file", "out-of-range", struct.pack("<10h", 8, 16, -1, 8, 255, 256, -32768, 32767, 20, 100))
write("colour_file", "odd-length", struct.pack("<5h", *DEFAULTS[:5]) + b"\x02")
write("colour_file", "longer", struct.pack("<10h", *DEFAULTS) * 3)

# ---- number_file: del.dat and count.dat
for name, text in {
    "del-three": "3\r\n1\r\n2\r\n", "count-one": "1\r\n", "twelve-three": "12\r\n3\r\n",
    "empty": "", "blank-lines": "\r\n \r\n\n", "no-line-end": "7", "commas": "1,2,,3\r\n",
    "first-zero": "0\r\n5\r\n", "fraction-and-sign": "-2.5\r\n1E+07\r\n.5\r\n",
    "damaged": "1x\r\n\x00\x1a\r\n&H10\r\n1e400\r\n", "bare-cr": "4\r5\r6",
}.items():
    write("number_file", name, text)

# ---- deletion_list: two bytes for trucknum.dat (records, bytes of one cut
# short), then del.dat
for name, (records, cut, text) in {
    "one-of-five": (5, 0, "3\r\n"), "two-of-five": (5, 0, "2\r\n4\r\n"),
    "two-of-five-backwards": (5, 0, "4\r\n2\r\n"), "same-twice": (5, 0, "3\r\n3\r\n"),
    "only-record": (1, 0, "1\r\n"), "beyond-the-file": (5, 0, "6\r\n9\r\n"),
    "file-cut-short": (3, 50, "2\r\n"), "empty-list": (4, 0, ""), "first-zero": (4, 0, "0\r\n2\r\n"),
    "no-line-end": (4, 0, "2"), "fraction-and-sign": (4, 0, "2.5\r\n-1\r\n1E+00\r\n"),
    "beyond-single": (4, 0, "1e39\r\n2\r\n"), "beyond-double": (4, 0, "1\r\n1e400\r\n"),
    "hex-and-comma": (4, 0, "&H3,1\r\n"), "every-record": (3, 0, "1\r\n2\r\n3\r\n"),
    "no-records": (0, 7, "1\r\n"),
}.items():
    write("deletion_list", name, bytes([records, cut]) + text.encode("latin-1"))

# ---- csv_reader: byte 0 the size of the pieces, byte 1 the limit on a
# record (fuzz_checks.h), then a file given to import
EXPORT = (CORPUS.parent.parent / "tests" / "command" / "golden" / "export.csv").read_bytes()
for name, (piece, limit, text) in {
    "export-whole": (63, 255, EXPORT),
    "export-in-bytes": (0, 255, EXPORT),
    "export-over-the-limit": (7, 20, EXPORT),
    "bom-and-lf": (3, 40, b"\xef\xbb\xbfa,b\nc,d\n"),
    "quotes": (1, 40, b'"a,""b""",c\r\n"x\r\ny",z\r\n'),
    "empty-lines": (2, 10, b"a\r\n\r\n\n\nb\r\n"),
    "lone-cr": (5, 40, b"a\rb,c\r\n"),
    "never-closed": (4, 40, b'a\r\n"b,c\r\n'),
    "text-after-quote": (4, 40, b'"a"b,c\r\n'),
    "quote-inside": (4, 40, b'ab,c"d\r\n'),
    "nul-after-a-row": (16, 8, b"h\r\nr\r\n" + bytes(200)),
}.items():
    write("csv_reader", name, bytes([piece, limit]) + text)

# ---- command_line: the arguments, apart by NUL bytes
for name, words in {
    "none": [],
    "help": ["--help"],
    "fleet-everything": ["fleet", "--sort", "net", "--format=json", "--target", "50000", "--set", "fuel_price=4",
                         "--set=miles_per_week=100"],
    "global-options-anywhere": ["show", "-C", "/srv/trucks", "T-100", "--dir=.", "--format", "text"],
    "report-print": ["report", "T1", "T2", "-o", "out.txt", "--print", "--printer", "office"],
    "printer-without-print": ["report", "T1", "--printer", "office"],
    "export-short-attached": ["export", "-oout.csv", "--format", "csv"],
    "import-after-dashes": ["import", "--", "--dry-run"],
    "unknown": ["frobnicate", "-x"],
    "option-before-command": ["--format", "json", "fleet"],
    "empty-folder": ["-C", "", "fleet"],
    "flag-with-value": ["import", "--dry-run=yes", "a.csv"],
    "missing-argument": ["export", "-o"],
    "list-interface": ["--list-interface", "fleet", "extra"],
}.items():
    write("command_line", name, b"\0".join(w.encode() for w in words))
