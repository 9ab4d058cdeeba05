#!/usr/bin/env python3
"""Writes system/jis_x_0212.cpp: EUC-JP's characters of three bytes (0x8f
and two of 0xa1 to 0xfe: JIS X 0212) as the GNU C library's converter reads
them, for the Windows build, whose code page 20932 has none of them, so that
it shows the same characters for the same bytes as the Linux build does.

    scripts/make-jis-x-0212
"""

import ctypes
import ctypes.util
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "system", "jis_x_0212.cpp")


def main():
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
    cd = libc.iconv_open(b"UTF-32LE", b"EUC-JP")
    if cd == ctypes.c_void_p(-1).value:
        raise SystemExit("the C library cannot convert from EUC-JP")
    codes = []
    for first in range(0xA1, 0xFF):
        row = []
        for second in range(0xA1, 0xFF):
            data = ctypes.create_string_buffer(bytes([0x8F, first, second]), 3)
            out = ctypes.create_string_buffer(16)
            in_p = ctypes.c_char_p(ctypes.addressof(data))
            out_p = ctypes.c_char_p(ctypes.addressof(out))
            in_left = ctypes.c_size_t(3)
            out_left = ctypes.c_size_t(16)
            libc.iconv(cd, None, None, None, None)
            result = libc.iconv(cd, ctypes.byref(in_p), ctypes.byref(in_left),
                                ctypes.byref(out_p), ctypes.byref(out_left))
            ok = result != ctypes.c_size_t(-1).value and in_left.value == 0
            code = int.from_bytes(out.raw[:4], "little") if ok and out_left.value == 12 else 0
            if code > 0xFFFF:
                raise SystemExit(f"8F {first:02X} {second:02X} is U+{code:X}, past 16 bits")
            row.append(code)
        codes.append(row)
    count = sum(1 for row in codes for code in row if code)
    lines = [
        "// EUC-JP's characters of three bytes (0x8f, then two bytes of 0xa1 to 0xfe:",
        f"// JIS X 0212) as the GNU C library reads them: {count} of them. Written by",
        "// scripts/make-jis-x-0212 from its converter; do not edit.",
        '#include "system/jis_x_0212.h"',
        "",
        "namespace sys {",
        "namespace {",
        "",
        "// The character of (second, third) at [second - 0xa1][third - 0xa1], 0",
        "// for none.",
        "// clang-format off",
        "constexpr char16_t codes[94][94] = {",
    ]
    for row in codes:
        lines.append("    {" + ", ".join(f"0x{c:04X}" for c in row) + "},")
    lines += [
        "};",
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "char32_t jis_x_0212_character(unsigned char second, unsigned char third) {",
        "    if (second < 0xa1 || second > 0xfe || third < 0xa1 || third > 0xfe) {",
        "        return 0;",
        "    }",
        "    return codes[second - 0xa1][third - 0xa1];",
        "}",
        "",
        "}  // namespace sys",
        "",
    ]
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print(f"{OUTPUT}: {count} characters")


if __name__ == "__main__":
    main()
