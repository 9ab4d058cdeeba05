// EUC-JP's characters of three bytes (0x8f and two more: JIS X 0212) as
// the GNU C library's converter reads them: for the Windows build, whose
// code page 20932 has none, so that it shows the same characters for the
// same bytes as the Linux build (jis_x_0212.cpp, written by
// scripts/make-jis-x-0212).
#pragma once

namespace sys {

// The character of 0x8f, `second` and `third`; 0 where there is none.
char32_t jis_x_0212_character(unsigned char second, unsigned char third);

}  // namespace sys
