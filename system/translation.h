// The programs' messages in the user's language. Each message is written in
// English in the source, marked with _() where it is said and with N_()
// where it is only named for later; po/ holds their translations, and
// `cmake --build BUILD --target update-po` gathers them afresh from the
// sources (xgettext). On POSIX this is the C library's gettext, with the
// catalogs installed under share/locale beside the programs' folder; on
// Windows, where MinGW has no gettext, a catalog of the same format built
// into the program (message_catalog.h), chosen by the user's UI language.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sys {

// Looks up the messages from now on, in the language that the locale's
// LC_MESSAGES (and LANGUAGE) asks for on POSIX, where setlocale(LC_ALL, "")
// must have run; in the user's UI language on Windows. On POSIX they come
// in the character set of the locale's LC_CTYPE, as the C library's own
// messages do, or in UTF-8 with `utf8` (for Qt, which takes UTF-8); on
// Windows always in UTF-8.
void start_translation(bool utf8 = false);

// `english` in the user's language, or itself where the catalog has none.
const char* translated(const char* english);

// The message for `count` things: `singular` or `plural` in English, or
// the form that the user's language has for that count.
const char* translated_plural(const char* singular, const char* plural, unsigned long count);

// The language of the catalog in use ("ja"), or "" when the messages are
// the English ones.
std::string translation_language();

// `form` with each %s replaced by the next of `values`, or with %N$s by the
// Nth (a translation may put them in another order); %% is one %.
std::string fill(std::string_view form, std::initializer_list<std::string_view> values);

}  // namespace sys

#define _(english) ::sys::translated(english)
#define N_(english) english
