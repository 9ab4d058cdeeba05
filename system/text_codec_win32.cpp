// The text conversions on Windows: the system's code pages for the
// encodings (932, 20932 and 65001, through MultiByteToWideChar), and the
// ANSI code page (or UTF-8) for the text that goes out, as plim-dump.exe's
// other text. Which bytes start a character of more is the code page's own
// (its lead bytes) in Shift_JIS and EUC-JP, and UTF-8's. In EUC-JP, where
// code page 20932 takes any byte after a lead byte and gives the rows for
// users' own characters private ones, a pair is a character only where its
// second byte can follow (0xa1 to 0xfe, after 0x8e 0xa1 to 0xdf) and its
// character is not a private one, as EUC-JP has it elsewhere; its
// characters of three bytes (JIS X 0212, after 0x8f), which the code page
// lacks, come from a table of the GNU C library's (jis_x_0212.h).
#include <windows.h>

#include "system/jis_x_0212.h"
#include "system/text_codec.h"
#include "system/translation.h"

namespace sys {

struct TextCodec::System {
    MultibyteEncoding encoding;
    UINT code_page;
};

TextCodec::TextCodec(std::unique_ptr<System> system, CharacterSet out)
    : system_(std::move(system)), out_(out) {}

TextCodec::~TextCodec() = default;

std::unique_ptr<TextCodec> TextCodec::open(MultibyteEncoding encoding, CharacterSet out,
                                           std::string& error) {
    const UINT code_page = encoding == MultibyteEncoding::shift_jis ? 932
                           : encoding == MultibyteEncoding::euc_jp  ? 20932
                                                                    : CP_UTF8;
    if (!IsValidCodePage(code_page)) {
        error = fill(_("this system has no code page %s"), {std::to_string(code_page)});
        return nullptr;
    }
    return std::unique_ptr<TextCodec>(
        new TextCodec(std::make_unique<System>(System{encoding, code_page}), out));
}

namespace {

bool continues(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

// The bytes of a UTF-8 character that starts with `lead`; 0 for none.
std::size_t utf_8_length(unsigned char lead) {
    return lead < 0x80                    ? 1
           : lead >= 0xc2 && lead <= 0xdf ? 2
           : lead >= 0xe0 && lead <= 0xef ? 3
           : lead >= 0xf0 && lead <= 0xf4 ? 4
                                          : 0;
}

}  // namespace

Decoded TextCodec::decode(const unsigned char* p, std::size_t size) const {
    const System& s = *system_;
    if (s.encoding == MultibyteEncoding::utf_8) {
        const std::size_t length = utf_8_length(p[0]);
        for (std::size_t i = 1; i < size; ++i) {
            if (!continues(p[i])) {
                return {Decoded::none, 0};
            }
        }
        if (length == 0 || size > length) {
            return {Decoded::none, 0};
        }
        if (size < length) {
            return {Decoded::longer, 0};
        }
    } else if (s.encoding == MultibyteEncoding::euc_jp && p[0] == 0x8f) {
        for (std::size_t i = 1; i < size; ++i) {
            if (p[i] < 0xa1 || p[i] == 0xff) {
                return {Decoded::none, 0};
            }
        }
        if (size < 3) {
            return {Decoded::longer, 0};
        }
        const char32_t code = size == 3 ? jis_x_0212_character(p[1], p[2]) : 0;
        return {code != 0 ? Decoded::character : Decoded::none, code};
    } else if (size == 1 && IsDBCSLeadByteEx(s.code_page, p[0])) {
        return {Decoded::longer, 0};
    } else if (size > 2) {
        return {Decoded::none, 0};
    } else if (s.encoding == MultibyteEncoding::euc_jp && size == 2 &&
               (p[1] < 0xa1 || p[1] > (p[0] == 0x8e ? 0xdf : 0xfe))) {
        return {Decoded::none, 0};
    }
    wchar_t wide[2];
    const int n =
        MultiByteToWideChar(s.code_page, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(p),
                            static_cast<int>(size), wide, 2);
    const bool euc_private = s.encoding == MultibyteEncoding::euc_jp && size == 2 &&
                             wide[0] >= 0xe000 && wide[0] <= 0xf8ff;
    if (n == 1 && !(wide[0] >= 0xd800 && wide[0] <= 0xdfff) && !euc_private) {
        return {Decoded::character, static_cast<char32_t>(wide[0])};
    }
    if (n == 2 && wide[0] >= 0xd800 && wide[0] <= 0xdbff && wide[1] >= 0xdc00 &&
        wide[1] <= 0xdfff) {
        return {Decoded::character,
                0x10000 + ((static_cast<char32_t>(wide[0]) - 0xd800) << 10) + (wide[1] - 0xdc00)};
    }
    return {Decoded::none, 0};
}

bool TextCodec::encode(char32_t code, char (&text)[4], std::size_t& size) const {
    const UINT code_page = GetACP();
    if (out_ == CharacterSet::utf_8 || code_page == CP_UTF8) {
        return utf_8_of(code, text, size);
    }
    if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return false;
    }
    wchar_t wide[2];
    int length = 1;
    if (code >= 0x10000) {
        wide[0] = static_cast<wchar_t>(0xd800 + ((code - 0x10000) >> 10));
        wide[1] = static_cast<wchar_t>(0xdc00 + ((code - 0x10000) & 0x3ff));
        length = 2;
    } else {
        wide[0] = static_cast<wchar_t>(code);
    }
    // No "best fit" look-alike: a character that the code page lacks is
    // not shown.
    BOOL lacks = FALSE;
    const int n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, length, text,
                                      sizeof text, nullptr, &lacks);
    if (n <= 0 || lacks) {
        return false;
    }
    size = static_cast<std::size_t>(n);
    return true;
}

bool TextCodec::out_is_ascii() const {
    return out_ == CharacterSet::locale && GetACP() == 20127;
}

}  // namespace sys
