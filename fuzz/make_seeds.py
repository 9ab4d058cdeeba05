#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets: ./fuzz/make_seeds.py fuzz/corpus

Each seed is one case worth starting from, in the input layout that the
target's source describes (format.cpp, page.cpp, reverse.cpp, parse_lines.cpp,
text_column.cpp, textbox.cpp). The files named by a
SHA-1 beside them are inputs that scripts/fuzz found to reach code that the
seeds do not; an input that once showed a fault belongs there too.
"""
import os
import random
import struct
import sys

random.seed(8)
out = sys.argv[1]
os.makedirs(f"{out}/format", exist_ok=True)
os.makedirs(f"{out}/page", exist_ok=True)
os.makedirs(f"{out}/reverse", exist_ok=True)
os.makedirs(f"{out}/text_column", exist_ok=True)
os.makedirs(f"{out}/textbox", exist_ok=True)
os.makedirs(f"{out}/parse_lines", exist_ok=True)


def noise(size):
    return bytes(random.randrange(256) for _ in range(size))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# Offset modes: 0 below 10,000,000; 1 + 4 * k just below 10^(7 + k);
# 2 any file offset; 3 any 64-bit offset.
def fmt(name, mode, offset, data):
    write(f"{out}/format/{name}", bytes([mode]) + struct.pack("<Q", offset) + data)


# Kinds: 0-2 sparse file, 3 file written in full, 4 missing, 5 folder,
# 6 empty path, 7 NUL after the name. Length modes: 0 up to 4096, 1 near 2^31,
# 2 near 2^32, 3 near 2^62, 4 just below 2^63 - 1, 5 near 10,000,000,
# 6 near a multiple of 256, 7 any. Position modes: 0 the end, 1 up to 4096,
# 2 a page start, 3 inside, 4 below 1, 5 any.
def page(name, kind, length_mode, length, position_mode, position, back, data):
    write(f"{out}/page/{name}",
          bytes([kind, length_mode]) + struct.pack("<Q", length) +
          bytes([position_mode]) + struct.pack("<Q", position) + bytes([back]) + data)


# Offset kinds: 0 below 10,000,000, 1 below 10^11, 2 any file offset. Piece
# sizes 1 to 255, 0 for all at once. Pages: even 256 each, odd of sizes drawn
# from it. Change: kind (0 flip, 1 insert, 2 remove, 3 a format character)
# in the low two bits, the byte in the others; then where (16 bits).
def rev(name, kind, offset, piece, pages, change, at, data):
    write(f"{out}/reverse/{name}",
          bytes([kind]) + struct.pack("<Q", offset) + bytes([piece, pages, change]) +
          struct.pack("<H", at) + data)


hello = b"Hello, world!\r\n\x00\x7fA~\xff"
fmt("hello", 0, 0, hello)
fmt("two-pages", 0, 0, bytes(range(256)) + b"\x01\x02\x03")
fmt("eight", 0, 0, b"ABCDEFGH")
fmt("nine", 0, 0, b"ABCDEFGHI")
fmt("sixteen", 0, 16, bytes(range(0x20, 0x30)))
fmt("one", 0, 0, b"\x0a")
fmt("empty", 0, 0, b"")
write(f"{out}/format/short-input", b"\x02\x05")
fmt("across-ten-million", 0, 9_999_990, noise(40))
fmt("carry-at-thousand", 0, 999, noise(700))
fmt("twenty-digits", 1 + 4 * 12, 100, noise(600))
fmt("largest-offset", 3, 2**64 - 1, noise(40))
fmt("file-offset", 2, 2**63 - 300, noise(300))
fmt("printable-edges", 0, 0, bytes([31, 32, 126, 127, 128, 255, 0, 9, 13, 10, 0x5c, 0x22]))
fmt("many-pages", 0, 123, noise(1000))
fmt("thousand-exactly", 0, 9_999_968, noise(64))

page("hello", 3, 0, 0, 1, 0, 0, hello)
page("600-last-page", 0, 0, 600, 2, 2, 0, noise(100))
page("600-first-page", 0, 0, 600, 1, 0, 0, noise(300))
page("257", 3, 0, 0, 1, 256, 0, noise(257))
page("past-2-31", 1, 1, 0, 0, 259, 16, noise(64))
page("past-2-32", 2, 2, 300, 2, 2**24 + 1, 8, noise(64))
page("past-2-62", 0, 3, 100, 0, 150, 3, noise(200))
page("largest-length", 0, 4, 0, 0, 4, 0, b"\xff" * 8)
page("largest-length-last-page", 0, 4, 100, 0, 300, 0, noise(300))
page("ten-million", 0, 5, 200, 0, 450, 40, noise(300))
page("empty-file", 3, 0, 0, 1, 0, 0, b"")
page("at-the-end", 0, 0, 20, 0, 2, 0, b"x" * 20)
page("past-the-end", 0, 0, 20, 1, 4000, 0, b"x" * 20)
page("before-start", 0, 0, 300, 4, 77, 0, b"abc")
page("any-position", 0, 7, 2**40 + 12345, 5, 2**63 - 1, 0, b"z")
page("missing", 4, 0, 10, 1, 0, 0, b"")
page("folder", 5, 0, 10, 1, 0, 0, b"")
page("empty-path", 6, 0, 10, 1, 0, 0, b"")
page("nul-in-path", 7, 0, 10, 1, 0, 0, b"abc")

rev("hello", 0, 0, 0, 0, 0, 0, hello)
rev("in-pieces", 0, 0, 7, 0, 4 * 9 + 0, 200, noise(600))
rev("window-pages", 0, 20, 33, 7, 4 * 1 + 1, 300, noise(700))
rev("cell-changed", 0, 0, 0, 0, 4 * 3 + 0, 115, noise(40))
rev("character-changed", 0, 0, 0, 0, 4 * 5 + 0, 160, b"A" * 40)
rev("line-end-removed", 0, 0, 0, 0, 2, 170, noise(40))
rev("empty-file", 0, 0, 0, 0, 0, 3, b"")
rev("ten-million", 1, 9_999_900, 100, 0, 4 * 2 + 3, 1000, noise(300))
rev("large-offset", 2, 2**62, 0, 0, 4 * 4, 250, noise(100))
rev("name-with-line-feed", 0, 0, 5, 0, 0, 5, b"a\nb\r\n\r\n" + noise(30))


# Encodings 0 Shift_JIS, 1 EUC-JP, 2 UTF-8, with 4 for the C locale; offset
# modes as fmt()'s; the cut after that many lines (0 for one call) and how
# many bytes after it the first call reads (0 to 3, 4 for all).
def text(name, encoding, mode, offset, cut, reach, data):
    write(f"{out}/text_column/{name}",
          bytes([encoding, mode]) + struct.pack("<Q", offset) + bytes([cut, reach]) + data)


# Prose with kanji, kana, half-width katakana, full-width and ASCII signs,
# and in UTF-8 a character of four bytes; EUC-JP has one of JIS X 0212 (three
# bytes after 0x8f). Repeated with a byte more each time, so that characters
# cross lines and pages at every position.
japanese = "日本語の文章です。「ﾊﾝｶｸｶﾅ」とＡＢＣ、abc 123！"
prose = japanese * 3 + "．"
for encoding, codec, extra in ((0, "cp932", ""), (1, "euc_jp", "丂"), (2, "utf-8", "😀é")):
    line = (prose + extra).encode(codec)
    grown = b"".join(line[: k + 1] for k in range(0, len(line), 7))[:1000]
    text(f"japanese-{codec}", encoding, 0, 0, 0, 0, line)
    text(f"japanese-{codec}-c-locale", 4 + encoding, 0, 0, 0, 0, line)
    text(f"japanese-{codec}-two-calls", encoding, 0, 5, 16, 4, grown)
    text(f"japanese-{codec}-reads-two", encoding, 0, 5, 16, 2, grown)
    text(f"japanese-{codec}-digits-grow", encoding, 1 + 4 * 3, 100, 3, 4, grown)
    text(f"random-{codec}", encoding, 3, 2**64 - 1000, 9, 4, noise(900))

# Many characters of JIS X 0212 in EUC-JP, again and again, so that the tables
# hold them when the next lines come.
jis_x_0212 = ("丂丄丅丌丒丟あ" * 40).encode("euc_jp")
text("jis-x-0212-euc_jp", 1, 0, 0, 0, 0, jis_x_0212[:1000])
text("jis-x-0212-euc_jp-two-calls", 1, 0, 7, 7, 4, jis_x_0212[1:1000])

# The text column's characters in UTF-8, whatever the locale (bit 3).
for encoding, codec in ((0, "cp932"), (1, "euc_jp"), (2, "utf-8")):
    line = (prose + "丂😀é").encode(codec, errors="replace")
    text(f"japanese-{codec}-in-utf-8", 8 + encoding, 0, 0, 0, 0, line)


# What is read: bit 0 pages, else lines; bit 1 the bytes as they are, else
# the format's lines or pages for them. The change: its place (two bytes),
# whether there is one, and the byte it puts there.
def lines(name, mode, offset, what, place, change, by, data):
    write(f"{out}/parse_lines/{name}", bytes([mode]) + struct.pack("<Q", offset) +
          bytes([what]) + struct.pack("<H", place) + bytes([change, by]) + data)


lines("lines", 0, 0, 0, 0, 0, 0, noise(256))
lines("pages", 0, 0, 1, 0, 0, 0, noise(1024))
lines("pages-gain-a-digit", 1 + 4 * 2, 300, 1, 0, 0, 0, noise(1024))
lines("lines-changed", 0, 992, 0, 200, 1, ord("G"), noise(512))
lines("pages-changed", 0, 4096, 1, 825, 1, ord(" "), noise(1024))
lines("large-offset", 2, 2**62, 1, 0, 0, 0, noise(800))
lines("text-as-is", 0, 0, 2, 0, 0, 0,
      b"0000000| 00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F | ................ | \r\n")

# The listing view's text: steps as textbox.cpp reads them. A text is given
# in the characters of its alphabet, in its order.
alphabet = "ab \r\n-\\1日、「ッ\ud840\udc0b\t\u3000"
SET, APPEND, SELECT, TYPE, BREAK, PASTE, BACKSPACE, DELETE, CUT, DROP, UNDO, REDO, WORDS = range(13)


def chars(t):
    return bytes([len(t)] + [alphabet.index(c) for c in t])


def at(position):
    return struct.pack(">H", position)


def steps(name, *parts):
    write(f"{out}/textbox/{name}", b"".join(bytes([p]) if isinstance(p, int) else p for p in parts))


steps("typing-and-undo", SET, chars("a\r\n\r\n"), SELECT, at(5), at(5), TYPE, chars("ab"),
      TYPE, chars("b"), BREAK, BACKSPACE, 0, BACKSPACE, 0, UNDO, UNDO, REDO, UNDO)
steps("the-last-line-taken", SET, chars("a\r\nb\r\na\r\n"), SELECT, at(1), at(7), CUT, UNDO)
steps("lone-cr-meets-lf", SET, chars("ab\r"), APPEND, chars("\nb"), SELECT, at(3), at(3),
      PASTE, chars("\n"), DROP, at(2), chars("\r"), BACKSPACE, 1, DELETE, 1)
steps("words-and-surrogates", SET, chars("a-1 日日、「ッ\ud840\udc0b\t\u3000b\\a"),
      *[x for i in range(0, 20, 3) for x in (WORDS, at(i))], DELETE, 1, BACKSPACE, 1)
steps("pages-appended", SET, chars("a\r\n\r\n"), APPEND, chars("a- b\r\n\r\n"),
      APPEND, chars("1 1\r\n\r\n"), SELECT, at(0), at(3), TYPE, chars("b"), APPEND, chars("\r"))
for i in range(4):
    write(f"{out}/textbox/random-{i}", noise(600))
