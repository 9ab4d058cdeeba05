// The character column in another encoding, a line at a time with vectors,
// for x86 processors: with SSSE3 (its byte shuffles) and with the SSE2 that
// every x86-64 processor has. The column
// chooses among them at run time; all write exactly what its portable code
// writes. The code is text_lines.inc, once for each instruction set.
#if defined(__SSE2__)

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listing/format.h"
#include "listing/processor.h"
#include "listing/text_line_tables.h"
#include "listing/text_tables.h"

namespace listing::text {
namespace {}  // namespace

namespace sse2 {
#define PLIM_LINES_TARGET
#define PLIM_LINES_SHUFFLE 0
#define PLIM_LINES_NAME put_lines
#include "listing/text_lines.inc"
#undef PLIM_LINES_TARGET
#undef PLIM_LINES_SHUFFLE
#undef PLIM_LINES_NAME
}  // namespace sse2

namespace ssse3 {
#define PLIM_LINES_TARGET __attribute__((target(PLIM_TARGET_SSSE3)))
#define PLIM_LINES_SHUFFLE 1
#define PLIM_LINES_NAME put_lines
#include "listing/text_lines.inc"
#undef PLIM_LINES_TARGET
#undef PLIM_LINES_SHUFFLE
#undef PLIM_LINES_NAME
}  // namespace ssse3

Written put_lines_sse2(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                       const char* ascii, std::size_t line_size, const unsigned char* bytes,
                       std::size_t count, std::size_t available) {
    return sse2::put_lines(c, carry, carry_dots, out, ascii, line_size, bytes, count, available);
}

Written put_lines_ssse3(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                        const char* ascii, std::size_t line_size, const unsigned char* bytes,
                        std::size_t count, std::size_t available) {
    return ssse3::put_lines(c, carry, carry_dots, out, ascii, line_size, bytes, count, available);
}

}  // namespace listing::text

#endif
