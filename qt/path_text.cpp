#include "qt/path_text.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plim {
namespace {

// The length of the valid UTF-8 sequence at the start of `s`, and its code
// point; 0 when the bytes there are not valid UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
int decode_one(const unsigned char* s, qsizetype left, char32_t& code) {
    const unsigned char lead = s[0];
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (left < length) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (s[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

QString path_text(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        char32_t code = 0;
        const int length = decode_one(s + i, size - i, code);
        if (length == 0) {
            text.append(QChar(static_cast<char16_t>(0xDC00 + s[i])));
            ++i;
            continue;
        }
        if (code < 0x10000) {
            text.append(QChar(static_cast<char16_t>(code)));
        } else {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        }
        i += length;
    }
    return text;
}

char* put_path_bytes(QStringView text, char* out, QByteArrayView lone) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        // Sixteen ASCII characters at a time, as a listing is nearly all.
        const __m128i high_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (i + 16 <= n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), high_bits);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) {
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
            i += 16;
            out += 16;
        }
        if (i == n) {
            break;
        }
#endif
        const char16_t c = s[i++];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i])) {
            const char32_t code = QChar::surrogateToUcs4(c, s[i++]);
            *out++ = static_cast<char>(0xF0 | (code >> 18));
            *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (is_escaped_byte(c)) {
            *out++ = static_cast<char>(c - 0xDC00);
        } else {
            out = std::copy(lone.begin(), lone.end(), out);
        }
    }
    return out;
}

QByteArray path_bytes(QStringView text) {
    QByteArray out(3 * text.size(), Qt::Uninitialized);
    out.truncate(put_path_bytes(text, out.data(), "\xEF\xBF\xBD") - out.data());  // U+FFFD
    return out;
}

}  // namespace plim
