// The messages on Windows, where MinGW has no gettext: the catalog of the
// user's UI language that msgfmt made from po/ and the build put into the
// program as a resource (RCDATA named after the language: "JA"), read in
// place.
#include <windows.h>

#include <iterator>
#include <optional>
#include <string>

#include "system/message_catalog.h"
#include "system/translation.h"

namespace sys {
namespace {

std::optional<MessageCatalog> catalog;

// The language's ISO 639 name ("ja") in upper case, as resource names are.
std::wstring resource_name(LANGID language) {
    wchar_t name[16] = {};
    if (GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SISO639LANGNAME, name,
                       static_cast<int>(std::size(name))) == 0) {
        return {};
    }
    std::wstring upper(name);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return upper;
}

}  // namespace

void start_translation(bool) {
    const std::wstring name = resource_name(GetUserDefaultUILanguage());
    if (name.empty()) {
        return;
    }
    const HRSRC found = FindResourceW(nullptr, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    const HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return;  // no catalog for this language: the English messages
    }
    // A resource stays in memory for as long as the program runs.
    catalog = MessageCatalog::read(
        std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found)));
}

const char* translated(const char* english) {
    if (catalog) {
        if (const auto text = catalog->find(english)) {
            return text->data();  // ended by its NUL in the catalog
        }
    }
    return english;
}

const char* translated_plural(const char* singular, const char* plural, unsigned long count) {
    if (catalog) {
        if (const auto text = catalog->find_plural(singular, count)) {
            return text->data();
        }
    }
    return count == 1 ? singular : plural;
}

std::string translation_language() {
    return catalog ? catalog->header_field("Language") : std::string();
}

}  // namespace sys
