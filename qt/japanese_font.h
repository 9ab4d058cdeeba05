// The window's captions and menus are Japanese: without a font that has
// Japanese characters they show as boxes, and nothing in the window can say
// why.
#pragma once

namespace plim {

// Says so on standard error, with the package that brings such a font,
// when no installed font has Japanese characters. Call once QApplication
// exists.
void say_when_no_font_is_japanese();

}  // namespace plim
