// Text in the system's narrow character set, as saved listings are written.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace plim {

// The locale's character set; UTF-8 where the locale names none beyond
// ASCII (the C and POSIX locales), as Qt itself takes it.
QByteArray narrow_codeset();

class Iconv;

// Converts a text, given in consecutive pieces, to the character set
// `codeset` (the locale's when empty). A character that the set cannot
// represent is written as "?". A lone surrogate U+DC80 to U+DCFF, which
// stands for a byte of a path that is not UTF-8, is written as that byte in
// every character set, so that a path's own bytes come back.
class NarrowEncoder {
  public:
    explicit NarrowEncoder(const QByteArray& codeset = {});
    ~NarrowEncoder();
    NarrowEncoder(const NarrowEncoder&) = delete;
    NarrowEncoder& operator=(const NarrowEncoder&) = delete;

    // Appends the next piece of the text to `out`. A piece must not split
    // a surrogate pair. Returns the reason when it could not be converted;
    // from then on every call fails with it.
    [[nodiscard]] std::optional<QString> append(QStringView text, QByteArray& out);
    // Ends the text: appends what returns a stateful character set to its
    // initial state.
    [[nodiscard]] std::optional<QString> finish(QByteArray& out);

  private:
    std::unique_ptr<Iconv> iconv_;  // none for UTF-8, which is converted directly
    std::optional<QString> failure_;
};

// Hands a text to `piece` in consecutive pieces, none splitting a surrogate
// pair; stops, returning false, as soon as `piece` returns false.
using TextPieces = std::function<bool(const std::function<bool(QStringView)>& piece)>;

// Converts the text that `text` hands over, as NarrowEncoder does, and hands
// the bytes to `write` a block (about 128 KiB) at a time, so that neither the
// whole text nor the whole of its bytes is ever built. Stops as soon as
// `write` returns false. Returns the reason when the text could not be
// converted.
[[nodiscard]] std::optional<QString> write_narrow(
    const TextPieces& text, const std::function<bool(std::string_view)>& write,
    const QByteArray& codeset = {});

// `text` read in the character set `codeset` (the locale's when empty), as
// the system's own messages come: strerror() and the like.
QString from_narrow(const char* text, const QByteArray& codeset = {});

// The system's reason for the error number `error` (strerror()), as text.
QString system_reason(int error);

}  // namespace plim
