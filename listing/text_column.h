// The character column in another encoding: the bytes read as Shift_JIS,
// EUC-JP or UTF-8 text, as the system converts them (system/text_codec.h),
// and shown as its characters, in the character set of the locale (LC_CTYPE;
// on Windows the ANSI code page) or in UTF-8, for a listing that is read
// rather than saved.
//
// A sequence of bytes that is one printable character of the encoding, and
// that the character set has, stands where its bytes stand, taking as many
// cells as it is wide on screen (text_widths.h: a full-width character two),
// followed by spaces for the rest of its bytes' cells: a two-byte kanji fills
// its two cells, a three-byte one in UTF-8 is followed by one space. A
// character that is not printable, or that the character set lacks (under
// the C locale, everything beyond ASCII), or that the system cannot convert,
// is a "." for each of its bytes; every other byte is "." as in the ASCII
// column. A character whose bytes run past the end of its line is shown on
// that line, and the next line has spaces for the cells of its remaining
// bytes. A full-width character that starts
// in a line's last cell has one cell only: its second half takes the place
// of the space before the closing "|", which stays where it is. The offsets
// and the hexadecimal cells are those of put_pages(); only this column
// differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format.h"
#include "listing/processor.h"
#include "system/text_codec.h"

namespace listing {

namespace text {
struct Converter;
}  // namespace text

enum class TextEncoding { ascii, shift_jis, euc_jp, utf_8 };

// The encoding that `name` names: "ascii", "shift_jis" (as Windows writes it,
// CP932, with ASCII in its lower half), "euc-jp" or "utf-8".
std::optional<TextEncoding> text_encoding(std::string_view name);

// The implementations of the column that this processor runs, the fastest
// first, for tests and benchmarks that compare them: "avx512" (with the
// byte permutes and byte compression of AVX-512) and "portable" (which runs
// anywhere). All write the same text; columns use the fastest one, until
// use_text_variant() chooses another (for all of them). Returns false, and
// changes nothing, when this processor cannot run it or there is none.
std::vector<std::string_view> text_variants();
bool use_text_variant(std::string_view name);
// All that this build has, with why this processor cannot run each.
std::vector<BuiltVariant> built_text_variants();

class TextColumn {
  public:
    // Most characters that put_pages() writes for a page: each byte's cell
    // may take four bytes of the locale's character set.
    static constexpr std::size_t max_page_size = listing::max_page_size + lines_per_page * 3 * 16;

    // For text in `encoding` (not ascii, which put_pages() itself writes),
    // its characters in the character set `out`. Fails with the system's
    // reason when the system cannot convert from it.
    static std::unique_ptr<TextColumn> open(TextEncoding encoding, std::string& error,
                                            sys::CharacterSet out = sys::CharacterSet::locale);
    ~TextColumn();
    TextColumn(const TextColumn&) = delete;
    TextColumn& operator=(const TextColumn&) = delete;

    // Writes the pages for `count` bytes from `offset` on, as put_pages()
    // does but with this character column, to `out`, which must have room
    // for max_page_size characters a page. `after` more bytes follow the
    // `count` at `bytes` and may complete a character that starts before
    // them (at most 3 are read); they are listed by the next call, which
    // continues the column where this one stops. Returns the end.
    [[nodiscard]] char* put_pages(char* out, std::uint64_t offset, const unsigned char* bytes,
                                  std::size_t count, std::size_t after);

    // Whether the character set that the characters go out in is ASCII
    // alone (the C locale): then only ASCII shows and everything else is ".".
    bool ascii_only() const;

    // What put_pages() leaves for the next call: the cells at the start of
    // the next line that a character from the line before covers (0 to 3),
    // which are spaces, or a "." each for a character that is not shown. A
    // column that lists the bytes after those another column listed, from
    // the other's carry, writes what the other would have written; a new
    // column carries nothing.
    struct Carry {
        std::size_t cells = 0;
        bool dots = false;
        friend bool operator==(const Carry&, const Carry&) = default;
    };
    Carry carry() const { return {carry_, carry_dots_}; }
    void set_carry(Carry carry) {
        carry_ = carry.cells;
        carry_dots_ = carry.dots;
    }

  private:
    TextColumn(std::unique_ptr<text::Converter> converter);

    char* put_column(char* out, const unsigned char* line, std::size_t count,
                     std::size_t available);
    // The character or byte at `line[i]` as put_column() writes it where it
    // may run past the line: the end of what it wrote and the next position.
    struct Placed {
        char* out;
        std::size_t next;
    };
    Placed put_glyph(char* out, const unsigned char* line, std::size_t i, std::size_t available,
                     bool& overhang);

    std::unique_ptr<text::Converter> converter_;
    // Cells at the start of the next line that a character from the line
    // before covers: spaces, or "." for a character that is not shown.
    std::size_t carry_ = 0;
    bool carry_dots_ = false;
};

}  // namespace listing
