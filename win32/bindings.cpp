#include "win32/bindings.h"

#include "listing/file.h"
#include "listing/wtf8.h"

namespace win32 {

void ServicesBinding::beep() {
    services_.beep();
}

int ServicesBinding::message_box(std::u16string_view prompt, int buttons,
                                 std::u16string_view title) {
    return services_.message_box(owner_, prompt, buttons, title);
}

std::optional<std::u16string> ServicesBinding::file_dialog(const app::FileDialogRequest& request) {
    return services_.file_dialog(owner_, request);
}

AnsiEncoder::AnsiEncoder() : code_page_(GetACP()) {}

bool AnsiEncoder::append(std::u16string_view text, std::string& out) const {
    if (text.empty()) {
        return true;
    }
    const auto* in = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    // UTF-8 (a system set to use it) takes every character, and no default
    // character: a lone surrogate becomes U+FFFD there.
    const bool utf8 = code_page_ == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* question_mark = utf8 ? nullptr : "?";
    const int bytes =
        WideCharToMultiByte(code_page_, flags, in, size, nullptr, 0, question_mark, nullptr);
    if (bytes <= 0) {
        return false;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(bytes));
    return WideCharToMultiByte(code_page_, flags, in, size, out.data() + at, bytes, question_mark,
                               nullptr) == bytes;
}

std::string PlatformBinding::path_bytes(std::u16string_view text) const {
    return listing::to_wtf8(text);
}

std::u16string PlatformBinding::path_text(std::string_view bytes) const {
    return listing::from_wtf8(bytes);
}

std::u16string PlatformBinding::system_reason(int error) const {
    return listing::from_wtf8(listing::error_text(error));
}

std::u16string PlatformBinding::system_text(std::string_view text) const {
    // The engine's reasons on Windows are FormatMessageW's words, as UTF-8.
    return listing::from_wtf8(text);
}

std::optional<std::u16string> PlatformBinding::write_narrow(
    const std::function<bool(const app::TextPiece& piece)>& text,
    const app::WriteBytes& write) const {
    constexpr std::size_t block = 128 * 1024;
    const AnsiEncoder encoder;
    std::string bytes;
    bool converted = true;
    bool written = true;
    text([&](std::u16string_view piece) {
        if (!encoder.append(piece, bytes)) {
            converted = false;
            return false;
        }
        if (bytes.size() >= block) {
            written = write(bytes);
            bytes.clear();
        }
        return written;
    });
    if (!converted) {
        return system_reason(static_cast<int>(GetLastError()));
    }
    if (written && !bytes.empty()) {
        write(bytes);
    }
    return std::nullopt;
}

void PlatformBinding::post(std::function<void()> task) const {
    queue_->post(std::move(task));
}

}  // namespace win32
