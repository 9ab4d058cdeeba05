// Text in the system's narrow character set, as saved listings are written.
#pragma once

#include <QByteArray>
#include <QString>

namespace plim {

// The locale's character set; UTF-8 where the locale names none beyond
// ASCII (the C and POSIX locales), as Qt itself takes it.
QByteArray narrow_codeset();

// `text` in the character set `codeset` (the locale's when empty). A
// character that the set cannot represent is written as "?".
QByteArray to_narrow(const QString& text, const QByteArray& codeset = {});

// `text` read in the character set `codeset` (the locale's when empty), as
// the system's own messages come: strerror() and the like.
QString from_narrow(const char* text, const QByteArray& codeset = {});

}  // namespace plim
