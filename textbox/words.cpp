#include "textbox/words.h"

namespace textbox {
namespace {

enum class Kind {
    space,
    ideograph,  // a line may break before and after it
    no_start,   // closing marks, small kana, the long vowel mark: no break before
    opening,    // opening brackets: no break after
    break_after,
    break_before,
    other,
};

Kind kind_of(char32_t c) {
    switch (c) {
        case U' ':
        case U'\t':
        case 0x3000:  // ideographic space
            return Kind::space;
        case U'-':
        case U'/':
            return Kind::break_after;
        case U'\\':
            return Kind::break_before;
        // Opening brackets, ASCII's stay in their word.
        case 0x3008:
        case 0x300A:
        case 0x300C:
        case 0x300E:
        case 0x3010:
        case 0x3014:
        case 0x3016:
        case 0x3018:
        case 0x301A:
        case 0x301D:
        case 0xFF08:
        case 0xFF3B:
        case 0xFF5B:
        case 0xFF62:
            return Kind::opening;
        // What may not start a line: closing marks and brackets, and the
        // marks of repetition and of a long vowel.
        case 0x3001:
        case 0x3002:
        case 0x3009:
        case 0x300B:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0x3015:
        case 0x3017:
        case 0x3019:
        case 0x301B:
        case 0x301E:
        case 0x301F:
        case 0x3005:
        case 0x303B:
        case 0x309D:
        case 0x309E:
        case 0x30FC:
        case 0x30FD:
        case 0x30FE:
        case 0xFF01:
        case 0xFF09:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF1F:
        case 0xFF3D:
        case 0xFF5D:
        case 0xFF61:
        case 0xFF63:
        case 0xFF64:
        case 0xFF70:
            return Kind::no_start;
        default:
            break;
    }
    // Small kana.
    if ((c >= 0x3041 && c <= 0x3049 && c % 2 == 1) || c == 0x3063 || c == 0x3083 || c == 0x3085 ||
        c == 0x3087 || c == 0x308E || c == 0x3095 || c == 0x3096 ||
        (c >= 0x30A1 && c <= 0x30A9 && c % 2 == 1) || c == 0x30C3 || c == 0x30E3 || c == 0x30E5 ||
        c == 0x30E7 || c == 0x30EE || c == 0x30F5 || c == 0x30F6 || (c >= 0x31F0 && c <= 0x31FF) ||
        (c >= 0xFF67 && c <= 0xFF6F)) {
        return Kind::no_start;
    }
    // Kana, ideographs, full-width forms and the ideographic planes.
    if ((c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3040 && c <= 0x30FF) ||
        (c >= 0x3100 && c <= 0x31EF) || (c >= 0x3200 && c <= 0x4DBF) ||
        (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFF65 && c <= 0xFF9F) ||
        (c >= 0x20000 && c <= 0x3FFFF)) {
        return Kind::ideograph;
    }
    return Kind::other;
}

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// The character that starts at `index`, and the one that ends there.
char32_t at(std::u16string_view line, std::size_t index) {
    const char16_t c = line[index];
    if (is_high_surrogate(c) && index + 1 < line.size() && is_low_surrogate(line[index + 1])) {
        return 0x10000 + ((char32_t{c} - 0xD800) << 10) + (line[index + 1] - 0xDC00);
    }
    return c;
}
char32_t before(std::u16string_view line, std::size_t index) {
    const char16_t c = line[index - 1];
    if (is_low_surrogate(c) && index >= 2 && is_high_surrogate(line[index - 2])) {
        return at(line, index - 2);
    }
    return c;
}

}  // namespace

bool starts_word(std::u16string_view line, std::size_t index) {
    if (index == 0 || index >= line.size()) {
        return index == 0 || index == line.size();
    }
    if (is_low_surrogate(line[index]) && is_high_surrogate(line[index - 1])) {
        return false;
    }
    const Kind left = kind_of(before(line, index));
    const Kind right = kind_of(at(line, index));
    if (right == Kind::space) {
        return false;
    }
    switch (left) {
        case Kind::space:
            return true;
        case Kind::break_after: {
            const char16_t c = line[index];
            return c < u'0' || c > u'9';  // "x-1" and "a/2" stay one word
        }
        case Kind::opening:
            return false;
        case Kind::ideograph:
        case Kind::no_start:
            return right != Kind::no_start;
        default:
            return right == Kind::ideograph || right == Kind::opening ||
                   right == Kind::break_before;
    }
}

std::size_t next_word(std::u16string_view line, std::size_t index) {
    if (index >= line.size()) {
        return line.size();
    }
    do {
        ++index;
    } while (!starts_word(line, index));
    return index;
}

std::size_t previous_word(std::u16string_view line, std::size_t index) {
    if (index == 0) {
        return 0;
    }
    index = std::min(index, line.size());
    do {
        --index;
    } while (!starts_word(line, index));
    return index;
}

}  // namespace textbox
