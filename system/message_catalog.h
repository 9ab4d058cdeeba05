// A compiled message catalog in GNU gettext's MO format, read in place: the
// catalog that msgfmt makes from a .po file, which the Windows build carries
// inside the program (MinGW has no gettext). The format is GNU gettext's
// manual's ("The Format of GNU MO Files"): a header of 32-bit words in
// either byte order (the magic number tells which), a table of the original
// strings sorted by their bytes and a table of their translations, each
// entry a length and an offset of a NUL-terminated string; an original with
// a plural form is "singular\0plural", its translation the forms, each ended
// by NUL. The hash table is not used: a binary search finds an original.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

class MessageCatalog {
  public:
    // The catalog in `bytes`, which must outlive it; nothing when `bytes`
    // is no catalog of this format (or one whose tables run past its end).
    static std::optional<MessageCatalog> read(std::string_view bytes);

    // The translation of `original`, or nothing when the catalog has none
    // (or an empty one, as msgfmt leaves out).
    std::optional<std::string_view> find(std::string_view original) const;
    // The translation of the message whose singular is `singular`, in the
    // form for `count`, or nothing when the catalog has none or does not
    // know its language's rule (only one form, as Japanese has, or the
    // singular for 1 alone, as English has).
    std::optional<std::string_view> find_plural(std::string_view singular,
                                                unsigned long count) const;

    // A field of the catalog's header ("Language", "Plural-Forms"), or "".
    std::string header_field(std::string_view name) const;

  private:
    MessageCatalog(std::string_view bytes, bool swapped, std::uint32_t count,
                   std::uint32_t originals, std::uint32_t translations)
        : bytes_(bytes),
          swapped_(swapped),
          count_(count),
          originals_(originals),
          translations_(translations) {}

    std::uint32_t word(std::size_t at) const;
    // The string of entry `index` of the table at `table`: its bytes up to
    // the NUL that ends them.
    std::string_view entry(std::uint32_t table, std::uint32_t index) const;
    std::optional<std::uint32_t> index_of(std::string_view original) const;

    std::string_view bytes_;
    bool swapped_;
    std::uint32_t count_;
    std::uint32_t originals_;
    std::uint32_t translations_;
};

// A field of a catalog's header (the translation of ""), such as
// "Language: ja"'s "ja", or "" when the header has none.
std::string header_field(std::string_view header, std::string_view name);

}  // namespace sys
