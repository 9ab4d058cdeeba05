#include "qt/form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include "app/accessibility.h"
#include "app/design.h"
#include "app/layout.h"
#include "qt/drop.h"
#include "qt/path_text.h"
#include "qt/services.h"

namespace plim {
namespace {

QFont listing_font() {
    // "Terminal" is a Windows face; elsewhere a fixed-pitch face that has the
    // Japanese glyphs takes its place (a Qt font names no character set).
    const app::design::Font& designed = app::design::listing_font;
    QFont font;
    font.setFamilies({to_qstring(designed.face), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
                      QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(designed.points);
    font.setWeight(static_cast<QFont::Weight>(designed.weight));
    font.setItalic(designed.italic);
    font.setUnderline(designed.underline);
    font.setStrikeOut(designed.strike_out);
    return font;
}

// Plim's icon at each size drawn at build time.
QIcon window_icon() {
    QIcon icon;
    for (const QString& image : QDir(QStringLiteral(":/icon")).entryList()) {
        icon.addFile(QStringLiteral(":/icon/") + image);
    }
    return icon;
}

}  // namespace

Form1::Form1(Services& services, QWidget* parent, Options options)
    : Form(parent),
      cmd_next(new CommandButton(to_qstring(app::design::caption::cmd_next), client())),
      Command3(new CommandButton(to_qstring(app::design::caption::Command3), client())),
      Command2(new CommandButton(to_qstring(app::design::caption::Command2), client())),
      cmd_disp(new CommandButton(to_qstring(app::design::caption::cmd_disp), client())),
      Text2(new ListingBox(client())),
      Text1(new TextBox(client())),
      Label1(new Label(to_qstring(app::design::caption::Label1), client())),
      mnu_file(menuBar()->addMenu(to_qstring(app::design::caption::mnu_file))),
      mnu_file_open(mnu_file->addAction(to_qstring(app::design::caption::mnu_file_open))),
      mnu_file_save(mnu_file->addAction(to_qstring(app::design::caption::mnu_file_save))),
      mnu_file_exit(mnu_file->addAction(to_qstring(app::design::caption::mnu_file_exit))),
      services_(services, this),
      commands(*this, services_, platform_, std::move(options.engine), options.grace) {
    setCaption(to_qstring(app::app_title));
    setWindowIcon(window_icon());
    place_controls();
    bind_commands();
    const app::Place& area = app::design::client_area;
    place_client_area(area.left, area.top, area.width, area.height);
    accept_file_drops(*this, {Text1, Text2, Text2->viewport()},
                      [this](const QByteArray& path) { display_file(path_text(path)); });
    describe_controls();
    busy_timer_.setSingleShot(true);
    busy_timer_.setInterval(app::design::busy_delay);
    connect(&busy_timer_, &QTimer::timeout, this, [this] {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busy_cursor_ = true;
    });
}

Form1::~Form1() {
    set_busy(false);  // a command may still wait for the disk: the cursor is the desktop's
}

void Form1::place_controls() {
    const auto move = [](auto* control, const app::Place& place) {
        control->Move(place.left, place.top, place.width, place.height);
    };
    move(cmd_next, app::design::cmd_next);
    move(Command3, app::design::Command3);
    move(Command2, app::design::Command2);
    move(cmd_disp, app::design::cmd_disp);
    move(Text2, app::design::Text2);
    Text2->setFont(listing_font());
    move(Text1, app::design::Text1);
    Label1->setLeft(app::design::label1_left);
    Label1->setTop(app::design::label1_top);

    // Tab order: the field, the listing, then the buttons.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, cmd_disp);
    setTabOrder(cmd_disp, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, cmd_next);
    Text1->setFocus();
}

void Form1::bind_commands() {
    const auto on_click = [this](auto* control, auto signal, void (app::Commands::*handler)()) {
        connect(control, signal, this, [this, handler] { (commands.*handler)(); });
    };
    on_click(mnu_file_open, &QAction::triggered, &app::Commands::mnu_file_open_Click);
    on_click(mnu_file_save, &QAction::triggered, &app::Commands::mnu_file_save_Click);
    on_click(mnu_file_exit, &QAction::triggered, &app::Commands::mnu_file_exit_Click);
    on_click(Command2, &QPushButton::clicked, &app::Commands::Command2_Click);
    on_click(cmd_disp, &QPushButton::clicked, &app::Commands::cmd_disp_Click);
    on_click(cmd_next, &QPushButton::clicked, &app::Commands::cmd_next_Click);
    on_click(Command3, &QPushButton::clicked, &app::Commands::Command3_Click);
}

void Form1::describe_controls() {
    // The label names the field. Its caption has no access key, so this adds
    // no shortcut.
    Label1->setBuddy(Text1);
    const auto describe = [](QWidget* control, const app::Accessible& about) {
        if (!about.name.empty()) {
            control->setAccessibleName(to_qstring(about.name));
        }
        control->setAccessibleDescription(to_qstring(about.description));
    };
    describe(Text1, app::accessible::Text1);
    describe(Label1, app::accessible::Label1);
    describe(Text2, app::accessible::Text2);
    describe(Command2, app::accessible::Command2);
    describe(cmd_disp, app::accessible::cmd_disp);
    describe(cmd_next, app::accessible::cmd_next);
    describe(Command3, app::accessible::Command3);
}

void Form1::display_file(const QString& path) {
    commands.display_file(to_u16(path));
}

void Form1::Form_Resize() {
    app::LayoutInput in{};
    in.scale_width = ScaleWidth();
    in.scale_height = ScaleHeight();
    in.form_width = Width();
    in.text2_left = Text2->Left();
    in.text2_top = Text2->Top();
    in.text2_height = Text2->Height();
    in.label1_width = Label1->Width();
    const app::Layout out = app::layout_rules(in);
    Label1->setLeft(out.label1_left);
    Text2->setWidth(out.text2_width);
    Text1->setLeft(out.text1_left);
    Text1->setWidth(out.text1_width);
    Text2->setHeight(out.text2_height);
}

std::u16string Form1::field_text() const {
    return to_u16(Text1->Text());
}

void Form1::set_field_text(std::u16string_view text) {
    Text1->setText(to_qstring(text));
}

void Form1::set_listing(std::u16string_view text) {
    Text2->setText(to_qstring(text));
}

void Form1::append_listing(std::u16string_view text) {
    Text2->append_text(to_qstring(text));
}

bool Form1::listing_empty() const {
    return Text2->text_length() == 0;
}

bool Form1::write_listing(const app::TextPiece& piece) const {
    return Text2->write_text([&piece](QStringView part) {
        return piece(std::u16string_view(part.utf16(), static_cast<std::size_t>(part.size())));
    });
}

void Form1::caret_to_end() {
    Text2->setSelStart(Text2->text_length());
}

void Form1::set_caption(std::u16string_view caption) {
    setCaption(to_qstring(caption));
}

void Form1::closeEvent(QCloseEvent* event) {
    commands.window_closed();
    Form::closeEvent(event);
}

void Form1::end_program() {
    close();
    QCoreApplication::quit();
}

void Form1::set_busy(bool busy) {
    if (busy) {
        busy_timer_.start();
        return;
    }
    busy_timer_.stop();
    if (busy_cursor_) {
        QApplication::restoreOverrideCursor();
        busy_cursor_ = false;
    }
}

}  // namespace plim
