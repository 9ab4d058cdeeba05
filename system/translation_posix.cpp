// The messages through the C library's gettext, from the catalogs of the
// domain "plim": share/locale/LANGUAGE/LC_MESSAGES/plim.mo, found from the
// program's own folder (../share/locale from bin/), so that an installation
// anywhere (/usr, /usr/local, ~/.local) and the build tree, laid out the
// same way, find their own.
#include <libintl.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "system/message_catalog.h"
#include "system/translation.h"

namespace sys {
namespace {

constexpr const char* domain = "plim";

// The folder of the running program, or "" when the system does not say.
std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof path) {
        return {};
    }
    const std::string program(path, static_cast<std::size_t>(size));
    return program.substr(0, program.rfind('/'));
}

}  // namespace

void start_translation(bool utf8) {
    const std::string folder = program_folder();
    // Where the system does not say, where the build installs them.
    const std::string catalogs =
        folder.empty() ? std::string(PLIM_LOCALE_DIR) : folder + "/" + PLIM_LOCALE_DIR_FROM_PROGRAM;
    ::bindtextdomain(domain, catalogs.c_str());
    if (utf8) {
        ::bind_textdomain_codeset(domain, "UTF-8");
    }
}

const char* translated(const char* english) {
    return ::dgettext(domain, english);
}

const char* translated_plural(const char* singular, const char* plural, unsigned long count) {
    return ::dngettext(domain, singular, plural, count);
}

std::string translation_language() {
    // The header of the catalog in use names its language.
    constexpr const char* header = "";  // the msgid of the catalog's header
    return header_field(::dgettext(domain, header), "Language");
}

}  // namespace sys
