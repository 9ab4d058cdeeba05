#include "window/save_reason.h"

#include "window/narrow.h"
#include "window/path_text.h"

namespace plim {

namespace {

QString reason_alone(const save::Failure& failure, const std::optional<QString>& produce_reason) {
    using Kind = save::Failure::Kind;
    switch (failure.kind) {
        case Kind::system:
            break;
        case Kind::new_file:
            return QStringLiteral(
                       "保存先のフォルダーに書き込み用の新しいファイルを作れませんでした（%1）")
                .arg(system_reason(failure.error));
        case Kind::put_in_place:
            return QStringLiteral(
                       "書き込んだ新しいファイルを元のファイルと置き換えられませんでした（%1）")
                .arg(system_reason(failure.error));
        case Kind::produce:
            return produce_reason.value_or(QStringLiteral("保存する内容を作れませんでした。"));
        case Kind::stalled:
            return QStringLiteral("書き込み先が %1 秒のあいだデータを受け取りませんでした。")
                .arg(static_cast<double>(save::stall_timeout.count()) / 1000.0);
        case Kind::no_reader:
            return QStringLiteral("このパイプを読んでいるプログラムがありません（%1）")
                .arg(system_reason(failure.error));
        case Kind::changed_meanwhile:
            return QStringLiteral("保存のあいだにファイルの種類が変わりました。");
        case Kind::in_place_refused:
            return QStringLiteral(
                       "このフォルダーには新しいファイルを作れず（%1）、このファイルシステムでは"
                       "元のファイルを壊さずに上書きできるとは限らないため、保存しませんでした。")
                .arg(system_reason(failure.error));
        case Kind::links_refused:
            return QStringLiteral(
                "このファイルには別の名前（ハードリンク）があり、すべての名前に保存するには元の"
                "ファイルを書き換えるしかありませんが、このファイルシステムでは元のファイルを壊さず"
                "に"
                "書き換えられるとは限らないため、保存しませんでした。");
        case Kind::attributes:
            return QStringLiteral(
                       "新しいファイルに元のファイルの属性や権限を移せませんでした（%1）")
                .arg(system_reason(failure.error));
        case Kind::no_copy:
            return QStringLiteral(
                       "書き換えの前に元の内容の控えを作れなかったため（%1）、保存しませんでした。")
                .arg(system_reason(failure.error));
    }
    return system_reason(failure.error);
}

}  // namespace

QString save_reason(const save::Failure& failure, const std::optional<QString>& produce_reason) {
    const QString reason = reason_alone(failure, produce_reason);
    if (failure.kept_copy.empty()) {
        return reason;
    }
    return reason + QStringLiteral("\n元の内容は次のファイルに残してあります: ") +
           path_text(QByteArray::fromStdString(failure.kept_copy));
}

}  // namespace plim
