#include "win32/bindings.h"

#include "system/file.h"
#include "system/win32.h"
#include "system/wtf8.h"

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

std::string PlatformBinding::path_bytes(std::u16string_view text) const {
    return sys::to_wtf8(text);
}

std::u16string PlatformBinding::path_text(std::string_view bytes) const {
    return sys::from_wtf8(bytes);
}

std::u16string PlatformBinding::system_reason(int error) const {
    return sys::from_wtf8(sys::error_text(error));
}

std::u16string PlatformBinding::system_text(std::string_view text) const {
    // The engine's reasons on Windows are FormatMessageW's words, as UTF-8.
    return sys::from_wtf8(text);
}

std::optional<std::u16string> PlatformBinding::write_narrow(
    const std::function<bool(const app::TextPiece& piece)>& text,
    const app::WriteBytes& write) const {
    constexpr std::size_t block = 128 * 1024;
    std::string bytes;
    bool converted = true;
    bool written = true;
    text([&](std::u16string_view piece) {
        if (!sys::win32::append_ansi(piece, bytes)) {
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

void PlatformBinding::report_without_window(std::u16string_view message) const {
    const std::wstring text(message.begin(), message.end());
    if (HANDLE log = RegisterEventSourceW(nullptr, L"Plim")) {
        const wchar_t* strings[] = {text.c_str()};
        ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
        DeregisterEventSource(log);
    }
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const std::string line = "plim: " + sys::to_wtf8(message) + "\n";
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

}  // namespace win32
