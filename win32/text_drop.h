// What may be dropped on a window that takes text: plain text, for the
// window to put in where it was dropped, and files, handed on to the window's
// parent as the WM_DROPFILES that it takes when files are dropped on it
// (the drop on a window takes over the files that Explorer drops there).
//
// It works through OLE's drag and drop, which the thread has to have started
// (OleInitialize); without it, nothing is registered and the window takes no
// text, while files dropped on it still reach a parent that takes them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace win32 {

class TextDrop {
  public:
    // Called with the text and where it was dropped, in the window's client
    // coordinates; every line break in it is CR LF.
    using Take = std::function<void(std::u16string text, POINT at)>;

    // Takes drops on `window` until the object goes or the window does.
    TextDrop(HWND window, Take take);
    ~TextDrop();
    TextDrop(const TextDrop&) = delete;
    TextDrop& operator=(const TextDrop&) = delete;

    // Whether the window takes drops (OLE was there to register it).
    bool registered() const { return registered_; }

  private:
    class Target;
    HWND window_;
    Target* target_ = nullptr;
    bool registered_ = false;
};

// Text with every line break (CR LF, a lone CR, a lone LF) as CR LF, as the
// user's own text goes into the listing.
std::u16string with_crlf(const wchar_t* text);

}  // namespace win32
