#include "qt/japanese_font.h"

#include <QFontDatabase>
#include <QStringList>
#include <cstdio>

namespace plim {

void say_when_no_font_is_japanese() {
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
        return;
    }
    std::fputs(
        "plim: no installed font has Japanese characters, so the window's captions and\n"
        "menus show as boxes. Install one, on Debian and Ubuntu for example with:\n"
        "  sudo apt install fonts-ipafont-gothic\n",
        stderr);
}

}  // namespace plim
