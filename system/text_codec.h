// The system's own conversions for the character column in another encoding
// (listing/text_column.h): the bytes of a multibyte encoding to characters
// (iconv on POSIX; MultiByteToWideChar on Windows, with code pages 932,
// 20932 and 65001), and characters to the character set that the text goes
// out in (the locale's on POSIX, the ANSI code page on Windows, or UTF-8).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace sys {

enum class MultibyteEncoding {
    shift_jis,  // as Windows writes it: CP932, with ASCII in its lower half
    euc_jp,
    utf_8,
};

// Where the characters go.
enum class CharacterSet {
    locale,  // the locale's (LC_CTYPE) on POSIX, the ANSI code page on Windows
    utf_8,   // UTF-8, whatever the locale: for a Windows console
};

// What a sequence of bytes is.
struct Decoded {
    enum Kind : unsigned char {
        character,    // one character, `code`
        longer,       // the start of a character of more bytes
        none,         // no character, nor the start of one
        unconverted,  // one character that the system cannot convert
    };
    Kind kind;
    char32_t code;
};

class TextCodec {
  public:
    // Fails, with the system's reason in `error`, when the system cannot
    // convert from `encoding`.
    static std::unique_ptr<TextCodec> open(MultibyteEncoding encoding, CharacterSet out,
                                           std::string& error);
    ~TextCodec();
    TextCodec(const TextCodec&) = delete;
    TextCodec& operator=(const TextCodec&) = delete;

    // What the `size` bytes at `p` (1 to 4) are, all of them.
    Decoded decode(const unsigned char* p, std::size_t size) const;

    // The character `code` in the character set that the text goes out in,
    // to `text`, and its size; false when that set lacks it or it takes
    // more than 4 bytes.
    bool encode(char32_t code, char (&text)[4], std::size_t& size) const;

    // Whether the character set that the text goes out in is ASCII alone
    // (the C locale).
    bool out_is_ascii() const;

  private:
    struct System;
    TextCodec(std::unique_ptr<System> system, CharacterSet out);

    std::unique_ptr<System> system_;
    CharacterSet out_;
};

// `code` in UTF-8 to `text`, and its size; false past U+10FFFF and for a
// surrogate.
bool utf_8_of(char32_t code, char (&text)[4], std::size_t& size);

}  // namespace sys
