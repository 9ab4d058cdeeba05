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

std::u16string reason_alone(const save::Failure& failure,
                            const std::optional<std::u16string>& produce_reason,
                            const Platform& platform) {
    using Kind = save::Failure::Kind;
    const std::u16string system = platform.system_reason(failure.error);
    switch (failure.kind) {
        case Kind::system:
            break;
        case Kind::new_file:
            return with(u"保存先のフォルダーに書き込み用の新しいファイルを作れませんでした（%1）",
                        system);
        case Kind::put_in_place:
            return with(u"書き込んだ新しいファイルを元のファイルと置き換えられませんでした（%1）",
                        system);
        case Kind::produce:
            return produce_reason.value_or(u"保存する内容を作れませんでした。");
        case Kind::stalled: {
            const auto seconds = std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(save::stall_timeout).count());
            return with(u"書き込み先が %1 秒のあいだデータを受け取りませんでした。",
                        std::u16string(seconds.begin(), seconds.end()));
        }
        case Kind::no_reader:
            return with(u"このパイプを読んでいるプログラムがありません（%1）", system);
        case Kind::changed_meanwhile:
            return u"保存のあいだにファイルの種類が変わりました。";
        case Kind::in_place_refused:
            return with(
                u"このフォルダーには新しいファイルを作れず（%1）、このファイルシステムでは"
                u"元のファイルを壊さずに上書きできるとは限らないため、保存しませんでした。",
                system);
        case Kind::links_refused:
            return u"このファイルには別の名前（ハードリンク）があり、すべての名前に保存するには"
                   u"元のファイルを書き換えるしかありませんが、このファイルシステムでは元の"
                   u"ファイルを壊さずに書き換えられるとは限らないため、保存しませんでした。";
        case Kind::attributes:
            return with(u"新しいファイルに元のファイルの属性や権限を移せませんでした（%1）",
                        system);
        case Kind::no_copy:
            return with(
                u"書き換えの前に元の内容の控えを作れなかったため（%1）、保存しませんでした。",
                system);
        case Kind::name_taken:
            return u"保存のあいだに同じ名前のファイルが作られたため、保存しませんでした。";
    }
    return system;
}

}  // namespace

std::u16string save_reason(const save::Failure& failure,
                           const std::optional<std::u16string>& produce_reason,
                           const Platform& platform) {
    const std::u16string reason = reason_alone(failure, produce_reason, platform);
    if (failure.kept_copy.empty()) {
        return reason;
    }
    return reason + u"\n元の内容は次のファイルに残してあります: " +
           platform.path_text(failure.kept_copy);
}

}  // namespace app
