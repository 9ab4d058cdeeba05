// A file's path as the file-name field shows it, and back.
//
// A Linux file name is a string of bytes. It is shown as UTF-8; a byte that
// is not part of valid UTF-8 is kept as a lone surrogate, U+DC80 to U+DCFF
// for the bytes 0x80 to 0xFF, so that the field's text gives back the same
// bytes. Every conversion between the field's text and a path goes through
// these two functions.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace plim {

// The text that shows the path `bytes`.
QString path_text(QByteArrayView bytes);

// The path that `text` names: UTF-8, each lone surrogate U+DC80 to U+DCFF
// as its byte. Any other lone surrogate, which no path gives, becomes
// U+FFFD. A NUL in the text stays in the bytes (the commands refuse such a
// path).
QByteArray path_bytes(QStringView text);

// Writes `text` from `out` on as path_bytes() converts it, except that a
// lone surrogate that stands for no byte becomes `lone` (at most three
// bytes); `out` needs room for three bytes a code unit. Returns the end.
[[nodiscard]] char* put_path_bytes(QStringView text, char* out, QByteArrayView lone);

// Whether `c` is one of the surrogates that stand for a byte of a path.
inline bool is_escaped_byte(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}

}  // namespace plim
