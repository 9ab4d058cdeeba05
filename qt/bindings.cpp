#include "qt/bindings.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>

#include "qt/narrow.h"
#include "qt/path_text.h"
#include "qt/services.h"

namespace plim {

void ServicesBinding::beep() {
    services_.beep();
}

int ServicesBinding::message_box(std::u16string_view prompt, int buttons,
                                 std::u16string_view title) {
    return services_.message_box(owner_, to_qstring(prompt), buttons, to_qstring(title));
}

std::optional<std::u16string> ServicesBinding::file_dialog(const app::FileDialogRequest& request) {
    FileDialogRequest asked;
    asked.save = request.save;
    asked.title = to_qstring(request.title);
    asked.default_extension = to_qstring(request.default_extension);
    asked.file_name = to_qstring(request.file_name);
    const auto chosen = services_.file_dialog(owner_, asked);
    if (!chosen) {
        return std::nullopt;
    }
    return to_u16(*chosen);
}

std::string PlatformBinding::path_bytes(std::u16string_view text) const {
    return plim::path_bytes(QStringView(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

std::u16string PlatformBinding::path_text(std::string_view bytes) const {
    return to_u16(
        plim::path_text(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
}

std::u16string PlatformBinding::system_reason(int error) const {
    return to_u16(plim::system_reason(error));
}

std::u16string PlatformBinding::system_text(std::string_view text) const {
    return to_u16(from_narrow(std::string(text).c_str()));
}

std::optional<std::u16string> PlatformBinding::write_narrow(
    const std::function<bool(const app::TextPiece& piece)>& text,
    const app::WriteBytes& write) const {
    const auto pieces = [&](const std::function<bool(QStringView)>& piece) {
        return text([&](std::u16string_view part) {
            return piece(QStringView(part.data(), static_cast<qsizetype>(part.size())));
        });
    };
    if (const auto failure = plim::write_narrow(pieces, write)) {
        return to_u16(*failure);
    }
    return std::nullopt;
}

void PlatformBinding::post(std::function<void()> task) const {
    // The application lives longer than any window, and takes calls from
    // any thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void PlatformBinding::report_without_window(std::u16string_view message) const {
    QByteArray text;
    NarrowEncoder encoder;
    (void)encoder.append(QStringLiteral("plim: %1\n").arg(to_qstring(message)), text);
    (void)encoder.finish(text);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
}

}  // namespace plim
