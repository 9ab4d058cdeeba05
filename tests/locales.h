// A locale for the programs that a test runs, such as ja_JP.UTF-8: the
// system's own where it has it, otherwise one made with localedef in the
// build's own folder (PLIM_TEST_LOCALES) and found there through LOCPATH, so
// that nothing outside the build changes. Made once, by whichever test
// comes first.
#pragma once

#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct TestLocale {
    std::string name;     // for LANG or LC_ALL
    std::string locpath;  // for LOCPATH; empty: the system's locales
    std::string missing;  // why the locale cannot be had, if it cannot
};

inline bool locale_exists(const std::string& name) {
    const locale_t found = ::newlocale(LC_ALL_MASK, name.c_str(), nullptr);
    if (found == nullptr) {
        return false;
    }
    ::freelocale(found);
    return true;
}

// `name` is LANGUAGE_TERRITORY.CHARSET, as localedef -i LANGUAGE_TERRITORY
// -f CHARSET makes it.
inline TestLocale test_locale(const std::string& name) {
    TestLocale locale{name, {}, {}};
    if (::getenv("LOCPATH") == nullptr && locale_exists(name)) {
        return locale;
    }
    const std::string folder = PLIM_TEST_LOCALES;
    const std::string made = folder + "/" + name;
    locale.locpath = folder;
    const auto is_made = [&] { return ::access((made + "/LC_CTYPE").c_str(), F_OK) == 0; };
    if (is_made()) {
        return locale;
    }
    ::mkdir(folder.c_str(), 0755);
    const int lock = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        locale.missing = "cannot lock " + folder + ".lock";
    } else if (!is_made()) {
        const std::size_t dot = name.find('.');
        const std::string command =
            "command -v localedef >/dev/null 2>&1 || exit 127; localedef -i " +
            name.substr(0, dot) + " -f " + name.substr(dot + 1) + " '" + made + "' >/dev/null 2>&1";
        // localedef may end with a warning's status and still have made it.
        const int status = std::system(command.c_str());
        if (!is_made()) {
            locale.missing = WIFEXITED(status) && WEXITSTATUS(status) == 127
                                 ? "localedef is missing"
                                 : "localedef could not make " + name +
                                       " (the locales package holds its definition)";
        }
    }
    if (lock >= 0) {
        ::close(lock);
    }
    return locale;
}
