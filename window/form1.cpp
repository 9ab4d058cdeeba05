#include "window/form1.h"

#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <exception>
#include <new>
#include <string_view>

#include "listing/format.h"
#include "listing/page.h"
#include "save/save_file.h"
#include "window/accessibility.h"
#include "window/drop.h"
#include "window/layout.h"
#include "window/narrow.h"
#include "window/path_text.h"
#include "window/save_reason.h"
#include "window/services.h"

namespace plim {
namespace {

const QString app_title = QStringLiteral("Plim");
const QString cannot_read = QStringLiteral("ファイルを読み込めませんでした。");
const QString nul_in_name = QStringLiteral("ファイル名に NUL 文字が含まれています。");

QFont listing_font() {
    // "Terminal" is a Windows face; elsewhere a fixed-pitch face that has the
    // Japanese glyphs takes its place.
    QFont font;
    font.setFamilies({QStringLiteral("Terminal"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
                      QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(13.5);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace

Form1::Form1(Services& services, QWidget* parent, MakeListing make_listing)
    : Form(parent),
      Text3(new PageBuffer(QStringLiteral("Text3"), client())),
      cmd_next(new CommandButton(QStringLiteral("次(&N)"), client())),
      Command3(new CommandButton(QStringLiteral("終了(&X)"), client())),
      Command2(new CommandButton(QStringLiteral("参照(&B)"), client())),
      cmd_disp(new CommandButton(QStringLiteral("表示(&D)"), client())),
      Text2(make_listing != nullptr ? make_listing(client()) : new ListingBox(client())),
      Text1(new TextBox(client())),
      Label1(new Label(QStringLiteral("ファイル名"), client())),
      CommonDialog1(services, this),
      mnu_file(menuBar()->addMenu(QStringLiteral("ファイル(&F)"))),
      mnu_file_open(mnu_file->addAction(QStringLiteral("開く(&O)"))),
      mnu_file_save(mnu_file->addAction(QStringLiteral("保存(&S)"))),
      mnu_file_exit(mnu_file->addAction(QStringLiteral("終了(&X)"))),
      services_(services) {
    setCaption(app_title);
    place_controls();
    bind_commands();
    placeClientArea(2820, 3135, 10170, 6570);
    accept_file_drops(*this);
    describe_controls(*this);
}

void Form1::place_controls() {
    cmd_next->Move(2280, 0, 1005, 375);
    Command3->Move(3360, 0, 975, 375);
    Command2->Move(120, 0, 975, 375);
    cmd_disp->Move(1200, 0, 975, 375);
    Text2->Move(0, 480, 5895, 6015);
    Text2->setFont(listing_font());
    Text1->Move(720, 2280, 4455, 270);
    Label1->setLeft(480);
    Label1->setTop(1440);

    // Tab order: the field, the listing, then the buttons.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, cmd_disp);
    setTabOrder(cmd_disp, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, cmd_next);
    Text1->setFocus();
}

void Form1::bind_commands() {
    const auto on_click = [this](auto* control, auto signal, void (Form1::*handler)()) {
        connect(control, signal, this, [this, handler] { guarded(handler); });
    };
    on_click(mnu_file_open, &QAction::triggered, &Form1::mnu_file_open_Click);
    on_click(mnu_file_save, &QAction::triggered, &Form1::mnu_file_save_Click);
    on_click(mnu_file_exit, &QAction::triggered, &Form1::mnu_file_exit_Click);
    on_click(Command2, &QPushButton::clicked, &Form1::Command2_Click);
    on_click(cmd_disp, &QPushButton::clicked, &Form1::cmd_disp_Click);
    on_click(cmd_next, &QPushButton::clicked, &Form1::cmd_next_Click);
    on_click(Command3, &QPushButton::clicked, &Form1::Command3_Click);
}

void Form1::Form_Resize() {
    LayoutInput in{};
    in.scale_width = ScaleWidth();
    in.scale_height = ScaleHeight();
    in.form_width = Width();
    in.text2_left = Text2->Left();
    in.text2_top = Text2->Top();
    in.text2_height = Text2->Height();
    in.label1_width = Label1->Width();
    const Layout out = layout_rules(in);
    Label1->setLeft(out.label1_left);
    Text2->setWidth(out.text2_width);
    Text1->setLeft(out.text1_left);
    Text1->setWidth(out.text1_width);
    Text2->setHeight(out.text2_height);
}

std::optional<Form1::PageFailure> Form1::disp_page() {
    const QByteArray path = path_bytes(Text1->Text());
    if (has_nul(path)) {
        return PageFailure{cannot_read, nul_in_name};
    }
    const auto page = listing::read_page(path.toStdString(), file_pos);
    if (page.refused()) {
        services_.Beep();
        return std::nullopt;
    }
    if (page.failed()) {
        return PageFailure{cannot_read, from_narrow(page.error.c_str())};
    }
    // The window's state changes only once the page is in the view.
    QString text;
    try {
        text = QString::fromLatin1(page.text);
        Text2->appendText(text);
    } catch (const std::bad_alloc&) {
        return PageFailure{QStringLiteral("ページを表示できませんでした。"),
                           QStringLiteral("メモリが足りません。")};
    }
    Text3->setText(text);
    file_pos = page.file_pos;
    setCaption(path_text(page.caption));
    Text2->setSelStart(Text2->TextLength());
    return std::nullopt;
}

std::optional<Form1::PageFailure> Form1::display() {
    file_pos = 1;
    if (Text1->Text().isEmpty()) {
        services_.Beep();
        return std::nullopt;
    }
    // The field's text as it stands: its bytes are the path's own.
    const auto latin1 = [](std::string_view s) { return QLatin1String(s.data(), s.size()); };
    Text2->setText(latin1(listing::file_name_label) + Text1->Text() + latin1(listing::crlf) +
                   latin1(listing::crlf));
    return disp_page();
}

void Form1::report_failure(const PageFailure& failure) {
    services_.MsgBox(
        this, failure.what + QLatin1Char('\n') + Text1->Text() + QLatin1Char('\n') + failure.reason,
        mb::ok_only | mb::exclamation, app_title);
}

void Form1::mnu_file_open_Click() {
    // Whatever fails here, a cancelled dialog included, ends the command
    // without a word, however the command was started.
    try {
        if (!CommonDialog1.ShowOpen()) {
            return;
        }
        Text1->setText(CommonDialog1.FileName());
        (void)display();
    } catch (...) {
    }
}

void Form1::Command2_Click() {
    mnu_file_open_Click();
}

void Form1::cmd_disp_Click() {
    if (const auto failure = display()) {
        report_failure(*failure);
    }
}

void Form1::cmd_next_Click() {
    if (const auto failure = disp_page()) {
        report_failure(*failure);
    }
}

void Form1::mnu_file_save_Click() {
    if (Text1->Text().isEmpty() || Text2->TextLength() == 0) {
        services_.Beep();
        return;
    }
    if (!CommonDialog1.ShowSave()) {
        return;
    }
    const QString name = CommonDialog1.FileName();
    const auto report = [&](const QString& reason) {
        services_.MsgBox(
            this, QStringLiteral("保存できませんでした。\n") + name + QLatin1Char('\n') + reason,
            mb::ok_only | mb::exclamation, app_title);
    };
    const QByteArray path = path_bytes(name);
    if (has_nul(path)) {
        report(nul_in_name);
        return;
    }
    // Any name that is taken gets the question: a dangling link or a loop of
    // links too, whatever it points to.
    struct stat entry {};
    if (::lstat(path.constData(), &entry) == 0) {
        services_.Beep();
        if (services_.MsgBox(this, QStringLiteral("上書きしますか"), mb::yes_no | mb::question,
                             QStringLiteral("上書きの確認")) == mb::no) {
            return;
        }
    }
    // The view's text and the CR LF that ends the file, converted as they
    // are written. The dialogs are modal: the view still holds the text that
    // it held when the command started.
    const auto listing = [this](const auto& piece) {
        return Text2->writeText(piece) && piece(u"\r\n");
    };
    std::optional<QString> conversion_failure;
    const auto produce = [&](const save::WriteBytes& write) {
        conversion_failure = write_narrow(listing, write);
        return !conversion_failure;
    };
    if (const auto failure = save::save_file(path.toStdString(), produce)) {
        report(save_reason(*failure, conversion_failure));
    }
}

void Form1::mnu_file_exit_Click() {
    close();
    QCoreApplication::quit();
}

void Form1::Command3_Click() {
    mnu_file_exit_Click();
}

void Form1::guarded(void (Form1::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        services_.MsgBox(this, from_narrow(error.what()), mb::ok_only | mb::critical, app_title);
    } catch (...) {
        services_.MsgBox(this, QStringLiteral("予期しないエラーが発生しました。"),
                         mb::ok_only | mb::critical, app_title);
    }
}

}  // namespace plim
