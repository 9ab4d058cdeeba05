// The commands' services and platform on Qt and this system: the window's
// dialogs, message box and beep, the path and character-set conversions, and
// the way back to the window's thread.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "app/window.h"

class QWidget;

namespace plim {

class Services;

inline QString to_qstring(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string to_u16(const QString& text) {
    return text.toStdU16String();
}

// The window's Services, over the dialogs of `owner`.
class ServicesBinding : public app::Services {
  public:
    ServicesBinding(plim::Services& services, QWidget* owner)
        : services_(services), owner_(owner) {}

    void beep() override;
    int message_box(std::u16string_view prompt, int buttons, std::u16string_view title) override;
    std::optional<std::u16string> file_dialog(const app::FileDialogRequest& request) override;

  private:
    plim::Services& services_;
    QWidget* owner_;
};

// Paths as this system's bytes, reasons and saved files in the locale's
// character set.
class PlatformBinding : public app::Platform {
  public:
    std::string path_bytes(std::u16string_view text) const override;
    std::u16string path_text(std::string_view bytes) const override;
    std::u16string system_reason(int error) const override;
    std::u16string system_text(std::string_view text) const override;
    std::optional<std::u16string> write_narrow(
        const std::function<bool(const app::TextPiece& piece)>& text,
        const app::WriteBytes& write) const override;
    void post(std::function<void()> task) const override;
    // On standard error, in the locale's character set: once the window has
    // gone, a desktop keeps what a program says there (in the journal, say).
    void report_without_window(std::u16string_view message) const override;
};

}  // namespace plim
