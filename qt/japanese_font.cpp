#include "qt/japanese_font.h"

#include <QFontDatabase>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "system/translation.h"

namespace plim {

void say_when_no_font_is_japanese() {
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
        return;
    }
    const char* english =
        N_("no installed font has Japanese characters, so the window's captions and\n"
           "menus show as boxes. Install one, on Debian and Ubuntu for example with:\n"
           "  sudo apt install fonts-ipafont-gothic\n");
    const char* said = _(english);
    std::fprintf(stderr, "plim: %s", said);
    // A terminal drawn with the same fonts shows the translation as boxes
    // too: the English follows it.
    if (std::strcmp(said, english) != 0) {
        std::fprintf(stderr, "plim: %s", english);
    }
}

}  // namespace plim
