// What the POSIX and the Windows sides of the text conversions share.
#include "system/text_codec.h"

namespace sys {

bool utf_8_of(char32_t code, char (&text)[4], std::size_t& size) {
    const auto byte = [](char32_t bits) {
        return static_cast<char>(static_cast<unsigned char>(bits));
    };
    if (code < 0x80) {
        text[0] = byte(code);
        size = 1;
    } else if (code < 0x800) {
        text[0] = byte(0xc0 | code >> 6);
        text[1] = byte(0x80 | (code & 0x3f));
        size = 2;
    } else if (code < 0x10000) {
        if (code >= 0xd800 && code <= 0xdfff) {
            return false;
        }
        text[0] = byte(0xe0 | code >> 12);
        text[1] = byte(0x80 | (code >> 6 & 0x3f));
        text[2] = byte(0x80 | (code & 0x3f));
        size = 3;
    } else if (code <= 0x10ffff) {
        text[0] = byte(0xf0 | code >> 18);
        text[1] = byte(0x80 | (code >> 12 & 0x3f));
        text[2] = byte(0x80 | (code >> 6 & 0x3f));
        text[3] = byte(0x80 | (code & 0x3f));
        size = 4;
    } else {
        return false;
    }
    return true;
}

}  // namespace sys
