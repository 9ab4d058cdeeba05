#include "app/save_reason.h"

#include <string_view>

namespace app {
namespace {

// `text` with "%1" replaced by `value`.
std::u16string with(std::u16string_view text, std::u16string_view value) {
    std::u16string out(text);
    const auto at = out.find(u"%1");
    return at == std::u16string::npos ? out : out.replace(at, 2, value);
}

}  // namespace

std::u16string save_reason(const save::Failure& failure,
                           const std::optional<std::u16string>& produce_reason,
                           const Platform& platform) {
    using Kind = save::Failure::Kind;
    switch (failure.kind) {
        case Kind::system:
            break;
        case Kind::produce:
            return produce_reason.value_or(u"保存する内容を作れませんでした。");
        case Kind::stalled: {
            const auto seconds = std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(save::stall_timeout).count());
            return with(u"書き込み先が %1 秒のあいだデータを受け取りませんでした。",
                        std::u16string(seconds.begin(), seconds.end()));
        }
        case Kind::no_reader:
            return with(u"このパイプを読んでいるプログラムがありません（%1）",
                        platform.system_reason(failure.error));
        case Kind::changed_meanwhile:
            return u"保存のあいだにファイルの種類が変わりました。";
        case Kind::in_place_refused:
            return with(
                u"このフォルダーには新しいファイルを作れず（%1）、このファイルシステムでは"
                u"元のファイルを壊さずに上書きできるとは限らないため、保存しませんでした。",
                platform.system_reason(failure.error));
    }
    return platform.system_reason(failure.error);
}

}  // namespace app
