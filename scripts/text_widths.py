#!/usr/bin/env python3
"""Writes listing/text_widths.cpp, the cells that each character takes in
plim-dump --text, from Unicode's own data as Debian's unicode-data package
installs it (/usr/share/unicode): EastAsianWidth.txt and UnicodeData.txt.

    scripts/make-text-widths [UNICODE_DIR]   (which runs this)

A character takes 2 cells where its East Asian Width is W or F, none (it is
not shown) where it is a control, a format character, a line or paragraph
separator, a mark (which combines with the character before it), a medial
vowel or final consonant of Hangul (which join the syllable before them), a
surrogate, private use or unassigned, and 1 cell otherwise (ambiguous ones
included, as terminals outside East Asian locales show them). The Linux and
the Windows build both read this table, so that they line up the same cells
for the same bytes whatever the C library's wcwidth() says.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "listing", "text_widths.cpp")
NOT_SHOWN = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Mn", "Mc", "Me"}
LAST = 0x10FFFF


def version_of(path):
    with open(path, encoding="utf-8") as f:
        m = re.match(r"# \w+-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not m:
        sys.exit(f"{path}: no version in its first line")
    return m.group(1)


def categories(path):
    """The general category of every code point (Cn where unlisted)."""
    category = ["Cn"] * (LAST + 1)
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            code, name, cat = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            start = first if name.endswith(", Last>") else code
            first = None
            for c in range(start, code + 1):
                category[c] = cat
    return category


def wide(path):
    """Whether each code point's East Asian Width is W or F."""
    result = [False] * (LAST + 1)
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            codes, width = (part.strip() for part in line.split(";"))
            first, _, last = codes.partition("..")
            for c in range(int(first, 16), int(last or first, 16) + 1):
                result[c] = width in ("W", "F")
    return result


def main():
    if len(sys.argv) > 2:
        sys.exit(__doc__.strip())
    data = sys.argv[1] if len(sys.argv) == 2 else "/usr/share/unicode"
    east_asian = os.path.join(data, "EastAsianWidth.txt")
    unicode_data = os.path.join(data, "UnicodeData.txt")
    for path in (east_asian, unicode_data):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing (Debian's unicode-data package installs it)")
    version = version_of(east_asian)
    category = categories(unicode_data)
    is_wide = wide(east_asian)

    def width(c):
        if category[c] in NOT_SHOWN or 0x1160 <= c <= 0x11FF or 0xD7B0 <= c <= 0xD7FF:
            return 0
        return 2 if is_wide[c] else 1

    # Ranges of 0 and of 2 cells; every other character takes 1.
    ranges = []
    c = 0
    while c <= LAST:
        w = width(c)
        start = c
        while c + 1 <= LAST and width(c + 1) == w:
            c += 1
        if w != 1:
            ranges.append((start, c, w))
        c += 1

    lines = [
        "// The cells that each character takes in the character column, from",
        f"// Unicode {version} (EastAsianWidth.txt and UnicodeData.txt, as Debian's",
        "// unicode-data package installs them). Written by scripts/make-text-widths;",
        "// do not edit.",
        '#include "listing/text_widths.h"',
        "",
        "#include <algorithm>",
        "#include <iterator>",
        "",
        "namespace listing::text {",
        "namespace {",
        "",
        "struct Range {",
        "    char32_t first;",
        "    char32_t last;",
        "    unsigned char width;",
        "};",
        "",
        "// The characters of 0 and of 2 cells, in order; all others take 1.",
        "// clang-format off",
        "constexpr Range ranges[] = {",
    ]
    for first, last, w in ranges:
        lines.append(f"    {{0x{first:04X}, 0x{last:04X}, {w}}},")
    lines += [
        "};",
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        f'const char* const text_widths_unicode_version = "{version}";',
        "",
        "int text_width(char32_t c) {",
        "    if (c > 0x10FFFF) {",
        "        return 0;",
        "    }",
        "    const Range* after =",
        "        std::upper_bound(std::begin(ranges), std::end(ranges), c,",
        "                         [](char32_t code, const Range& range) { return code < range.first; });",
        "    if (after == std::begin(ranges) || std::prev(after)->last < c) {",
        "        return 1;",
        "    }",
        "    return std::prev(after)->width;",
        "}",
        "",
        "}  // namespace listing::text",
        "",
    ]
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print(f"{OUTPUT}: {len(ranges)} ranges from Unicode {version}")


if __name__ == "__main__":
    main()
