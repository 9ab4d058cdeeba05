#include "qt/narrow.h"

#include <iconv.h>
#include <langinfo.h>

#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qt/path_text.h"

namespace plim {

// A conversion descriptor of iconv, closed on every way out.
class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

namespace {

bool is_utf8(const QByteArray& codeset) {
    const QByteArray name = codeset.toUpper();
    return name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" ||
           name == "ASCII" || name == "US-ASCII";
}

// The text's code units as iconv reads them, in this machine's byte order.
const char* const utf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// Converts what is left from `in` on with `cd`, growing `out` as it goes.
// Returns 0 once all of it is converted, or the reason (errno) why iconv
// stopped, with `in` at the code unit where it stopped.
int convert(iconv_t cd, char*& in, size_t& in_left, QByteArray& out) {
    while (in_left > 0) {
        // Two bytes a code unit are enough for most sets; iconv says when not.
        const qsizetype done = out.size();
        out.resize(done + static_cast<qsizetype>(in_left) + 16);
        char* dst = out.data() + done;
        size_t out_left = in_left + 16;
        const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
        const int error = errno;
        out.resize(dst - out.data());
        if (rc != static_cast<size_t>(-1)) {
            return 0;
        }
        if (error != E2BIG) {
            return error;
        }
    }
    return 0;
}

// Writes the character at `in` that iconv could not convert as one byte:
// the path's byte that a lone surrogate U+DC80 to U+DCFF stands for, "?"
// for any other; and steps past it.
void put_unconverted(char*& in, size_t& in_left, QByteArray& out) {
    char16_t c;
    std::memcpy(&c, in, sizeof c);
    size_t skip = sizeof c;
    if (QChar::isHighSurrogate(c) && in_left >= 2 * sizeof c) {
        char16_t next;
        std::memcpy(&next, in + sizeof c, sizeof next);
        skip += QChar::isLowSurrogate(next) ? sizeof next : 0;
    }
    out.append(is_escaped_byte(c) ? static_cast<char>(c - 0xDC00) : '?');
    in += skip;
    in_left -= skip;
}

}  // namespace

QByteArray narrow_codeset() {
    // Qt sets the locale from the environment when the application starts.
    const char* codeset = nl_langinfo(CODESET);
    const QByteArray name = codeset ? QByteArray(codeset) : QByteArray();
    return is_utf8(name) ? QByteArray("UTF-8") : name;
}

NarrowEncoder::NarrowEncoder(const QByteArray& codeset) {
    const QByteArray target = codeset.isEmpty() ? narrow_codeset() : codeset;
    if (is_utf8(target)) {
        return;
    }
    iconv_ = std::make_unique<Iconv>(target.constData(), utf16);
    if (!iconv_->valid()) {
        failure_ = QStringLiteral("文字セット %1 に変換できません: %2")
                       .arg(QString::fromLatin1(target), system_reason(errno));
    }
}

NarrowEncoder::~NarrowEncoder() = default;

std::optional<QString> NarrowEncoder::append(QStringView text, QByteArray& out) {
    if (failure_ || text.isEmpty()) {
        return failure_;
    }
    if (!iconv_) {
        const qsizetype start = out.size();
        out.resize(start + 3 * text.size());
        // A lone surrogate that stands for no byte is a character UTF-8 has
        // no code for.
        char* end = put_path_bytes(text, out.data() + start, "?");
        out.resize(end - out.data());
        return std::nullopt;
    }
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    size_t in_left = static_cast<size_t>(text.size()) * sizeof(char16_t);
    while (const int error = convert(iconv_->get(), in, in_left, out)) {
        if (error != EILSEQ && error != EINVAL) {
            failure_ = QStringLiteral("文字セットに変換できません: %1").arg(system_reason(error));
            return failure_;
        }
        // A character that the set has no code for, or a lone surrogate: a
        // byte of its own, written from the set's initial state.
        if (const auto failure = finish(out)) {
            return failure;
        }
        put_unconverted(in, in_left, out);
    }
    return std::nullopt;
}

std::optional<QString> NarrowEncoder::finish(QByteArray& out) {
    if (failure_ || !iconv_) {
        return failure_;
    }
    for (qsizetype room = 16;; room *= 2) {
        const qsizetype done = out.size();
        out.resize(done + room);
        char* dst = out.data() + done;
        size_t out_left = static_cast<size_t>(room);
        const size_t rc = iconv(iconv_->get(), nullptr, nullptr, &dst, &out_left);
        const int error = errno;
        out.resize(dst - out.data());
        if (rc != static_cast<size_t>(-1)) {
            return std::nullopt;
        }
        if (error != E2BIG) {
            failure_ = QStringLiteral("文字セットに変換できません: %1").arg(system_reason(error));
            return failure_;
        }
    }
}

namespace {
std::string_view as_view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
}  // namespace

std::optional<QString> write_narrow(const TextPieces& text,
                                    const std::function<bool(std::string_view)>& write,
                                    const QByteArray& codeset) {
    constexpr qsizetype block_size = 128 * 1024;
    NarrowEncoder encoder(codeset);
    QByteArray block;
    block.reserve(4 * block_size);
    std::optional<QString> failure;
    bool written = true;
    const auto take_piece = [&](QStringView piece) {
        while (!piece.isEmpty() && !failure && written) {
            // A long piece is taken in parts, never splitting a surrogate pair.
            qsizetype part = std::min(piece.size(), block_size);
            if (part < piece.size() && piece[part - 1].isHighSurrogate()) {
                --part;
            }
            failure = encoder.append(piece.first(part), block);
            piece = piece.sliced(part);
            if (!failure && block.size() >= block_size) {
                written = write(as_view(block));
                block.resize(0);
            }
        }
        return !failure && written;
    };
    if (text(take_piece)) {
        failure = encoder.finish(block);
        if (!failure && !block.isEmpty()) {
            write(as_view(block));
        }
    }
    return failure;
}

QString from_narrow(const char* text, const QByteArray& codeset) {
    const QByteArray source = codeset.isEmpty() ? narrow_codeset() : codeset;
    QByteArray in(text ? text : "");
    if (is_utf8(source)) {
        return QString::fromUtf8(in);
    }
    const Iconv conversion("UTF-8", source.constData());
    if (!conversion.valid()) {
        return QString::fromUtf8(in);
    }
    QByteArray out(in.size() * 4 + 16, '\0');
    char* src = in.data();
    size_t in_left = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t out_left = static_cast<size_t>(out.size());
    while (in_left > 0 &&
           iconv(conversion.get(), &src, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) {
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
    out.resize(static_cast<qsizetype>(dst - out.data()));
    return QString::fromUtf8(out);
}

QString system_reason(int error) {
    return from_narrow(std::strerror(error));
}

}  // namespace plim
