#include "narrow.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>

namespace plim {
namespace {

bool is_utf8(const QByteArray& codeset) {
    const QByteArray name = codeset.toUpper();
    return name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" ||
           name == "ASCII" || name == "US-ASCII";
}

// Length of the UTF-8 sequence that starts with `lead`.
int sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

}  // namespace

QByteArray narrow_codeset() {
    // Qt sets the locale from the environment when the application starts.
    const char* codeset = nl_langinfo(CODESET);
    const QByteArray name = codeset ? QByteArray(codeset) : QByteArray();
    return is_utf8(name) ? QByteArray("UTF-8") : name;
}

QByteArray to_narrow(const QString& text, const QByteArray& codeset) {
    const QByteArray target = codeset.isEmpty() ? narrow_codeset() : codeset;
    QByteArray utf8 = text.toUtf8();
    if (is_utf8(target)) {
        return utf8;
    }
    iconv_t cd = iconv_open(target.constData(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return utf8;  // a character set that iconv does not know
    }
    QByteArray out;
    out.resize(utf8.size() + 16);
    char* in = utf8.data();
    size_t in_left = static_cast<size_t>(utf8.size());
    size_t done = 0;
    while (in_left > 0) {
        char* dst = out.data() + done;
        size_t out_left = static_cast<size_t>(out.size()) - done;
        const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
        done = static_cast<size_t>(dst - out.data());
        if (rc != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            // Not representable: write "?" and go on after the character.
            if (done == static_cast<size_t>(out.size())) {
                out.resize(out.size() * 2);
            }
            out[static_cast<qsizetype>(done++)] = '?';
            const size_t skip = std::min<size_t>(
                in_left, static_cast<size_t>(sequence_length(static_cast<unsigned char>(*in))));
            in += skip;
            in_left -= skip;
        } else {
            break;
        }
    }
    // Return to the initial shift state, for stateful character sets.
    for (;;) {
        char* dst = out.data() + done;
        size_t out_left = static_cast<size_t>(out.size()) - done;
        if (iconv(cd, nullptr, nullptr, &dst, &out_left) != static_cast<size_t>(-1)) {
            done = static_cast<size_t>(dst - out.data());
            break;
        }
        if (errno != E2BIG) {
            break;
        }
        out.resize(out.size() * 2);
    }
    iconv_close(cd);
    out.resize(static_cast<qsizetype>(done));
    return out;
}

QString from_narrow(const char* text, const QByteArray& codeset) {
    const QByteArray source = codeset.isEmpty() ? narrow_codeset() : codeset;
    QByteArray in(text ? text : "");
    if (is_utf8(source)) {
        return QString::fromUtf8(in);
    }
    iconv_t cd = iconv_open("UTF-8", source.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return QString::fromUtf8(in);
    }
    QByteArray out(in.size() * 4 + 16, '\0');
    char* src = in.data();
    size_t in_left = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t out_left = static_cast<size_t>(out.size());
    while (in_left > 0 && iconv(cd, &src, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) {
        if (errno == E2BIG || out_left < 3) {
            break;  // four bytes a byte is more than any character set needs
        }
        // A byte that does not belong to the set: show it as U+FFFD.
        std::memcpy(dst, "\xEF\xBF\xBD", 3);
        dst += 3;
        out_left -= 3;
        ++src;
        --in_left;
    }
    iconv_close(cd);
    out.resize(static_cast<qsizetype>(dst - out.data()));
    return QString::fromUtf8(out);
}

}  // namespace plim
