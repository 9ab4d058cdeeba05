#include "window/accessibility.h"

#include "window/form1.h"

namespace plim {

void describe_controls(Form1& form) {
    // The label names the field. Its caption has no access key, so this adds
    // no shortcut.
    form.Label1->setBuddy(form.Text1);
    form.Text1->setAccessibleDescription(QStringLiteral("表示するファイルのパス"));
    form.Text2->setAccessibleName(QStringLiteral("一覧"));
    form.Text2->setAccessibleDescription(
        QStringLiteral("ファイルの内容を 1 ページ 256 バイトずつ 16 進数で示す一覧"));

    // A button's name is its caption without the access key, which assistive
    // technology reads out on its own.
    const struct {
        CommandButton* button;
        const char16_t* name;
        const char16_t* description;
    } buttons[] = {
        {form.Command2, u"参照", u"ファイルを選んで、その最初のページを表示します"},
        {form.cmd_disp, u"表示", u"ファイル名のファイルを最初のページから表示します"},
        {form.cmd_next, u"次", u"次の 256 バイトを一覧の最後に加えます"},
        {form.Command3, u"終了", u"Plim を終了します"},
    };
    for (const auto& b : buttons) {
        b.button->setAccessibleName(QString::fromUtf16(b.name));
        b.button->setAccessibleDescription(QString::fromUtf16(b.description));
    }
}

}  // namespace plim
