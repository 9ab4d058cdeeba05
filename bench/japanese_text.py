#!/usr/bin/env python3
"""Japanese text for benchmarking plim-dump --text.

    bench/japanese_text.py SIZE ENCODING > FILE

writes SIZE bytes (a number, or with K, M or G: 1024-based) of random
Japanese prose in ENCODING (shift_jis, as CP932, euc-jp or utf-8): words of
hiragana, of JIS level-1 kanji and of katakana, full-width punctuation, now
and then an ASCII word or number, in lines of 20 to 60 characters ended by
CR LF. The same SIZE and ENCODING always give the same bytes.
"""

import random
import sys

CODECS = {"shift_jis": "cp932", "euc-jp": "euc_jp", "utf-8": "utf-8"}


def level1_kanji():
    # JIS X 0208 rows 16 to 47, through their EUC-JP bytes.
    kanji = []
    for row in range(16, 48):
        for cell in range(1, 95):
            try:
                kanji.append(bytes([0xA0 + row, 0xA0 + cell]).decode("euc_jp"))
            except UnicodeDecodeError:
                pass
    return kanji


HIRAGANA = [chr(c) for c in range(0x3041, 0x3094)]
KATAKANA = [chr(c) for c in range(0x30A1, 0x30F7)] + ["ー"]
KANJI = level1_kanji()
PUNCTUATION = ["、", "。", "「", "」", "・", "！", "？", "（", "）"]
ASCII_WORDS = ["Plim", "OK", "file", "2024", "10", "x86", "README", "ID", "USB", "Linux"]


def line(rng):
    words = []
    length = 0
    target = rng.randint(20, 60)
    while length < target:
        kind = rng.random()
        if kind < 0.40:
            word = "".join(rng.choice(HIRAGANA) for _ in range(rng.randint(1, 5)))
        elif kind < 0.75:
            word = "".join(rng.choice(KANJI) for _ in range(rng.randint(1, 3)))
        elif kind < 0.87:
            word = "".join(rng.choice(KATAKANA) for _ in range(rng.randint(2, 6)))
        elif kind < 0.95:
            word = rng.choice(PUNCTUATION)
        else:
            word = " " + rng.choice(ASCII_WORDS) + " "
        words.append(word)
        length += len(word)
    return "".join(words) + "\r\n"


def size_of(text):
    factors = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1:] in factors:
        return int(text[:-1]) * factors[text[-1]]
    return int(text)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CODECS:
        sys.exit(__doc__.strip())
    size = size_of(sys.argv[1])
    codec = CODECS[sys.argv[2]]
    rng = random.Random(16)
    out = sys.stdout.buffer
    # 4 MiB of distinct text at most, repeated: a larger file costs its
    # making no more.
    chunk = bytearray()
    while len(chunk) < min(size, 4 << 20):
        chunk += line(rng).encode(codec)
    written = 0
    while written < size:
        piece = chunk[: size - written]
        out.write(piece)
        written += len(piece)


if __name__ == "__main__":
    main()
