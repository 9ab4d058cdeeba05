// The commands' services and platform on Win32: the window's dialogs,
// message box and beep, paths as UTF-16 (WTF-8 in the engine's byte
// strings), the ANSI code page for saved files, and the way back to the
// window's thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/window.h"
#include "win32/post_queue.h"
#include "win32/services.h"

namespace win32 {

// The window's Services, over the dialogs owned by its window.
class ServicesBinding : public app::Services {
  public:
    explicit ServicesBinding(win32::Services& services) : services_(services) {}
    void set_owner(HWND owner) { owner_ = owner; }

    void beep() override;
    int message_box(std::u16string_view prompt, int buttons, std::u16string_view title) override;
    std::optional<std::u16string> file_dialog(const app::FileDialogRequest& request) override;

  private:
    win32::Services& services_;
    HWND owner_ = nullptr;
};

class PlatformBinding : public app::Platform {
  public:
    explicit PlatformBinding(std::shared_ptr<PostQueue> queue) : queue_(std::move(queue)) {}

    std::string path_bytes(std::u16string_view text) const override;
    std::u16string path_text(std::string_view bytes) const override;
    std::u16string system_reason(int error) const override;
    std::u16string system_text(std::string_view text) const override;
    std::optional<std::u16string> write_narrow(
        const std::function<bool(const app::TextPiece& piece)>& text,
        const app::WriteBytes& write) const override;
    void post(std::function<void()> task) const override;
    // In the Application event log (source "Plim"), where it stays for the
    // user to find, and on standard error where the program was given one.
    void report_without_window(std::u16string_view message) const override;

  private:
    std::shared_ptr<PostQueue> queue_;
};

}  // namespace win32
