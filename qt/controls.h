// The window's controls with the properties the program works with: texts,
// the caption, and positions and sizes in twips (1440 an inch). The listing
// view is in qt/listing_box.h.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace plim {

// Twips in one device-independent pixel of the widget's screen.
double twips_per_pixel(const QWidget* widget);
int to_pixels(double twips, const QWidget* widget);

// Left, Top, Width and Height in twips for a child control.
template <class Widget>
class Control : public Widget {
  public:
    using Widget::Widget;

    double Left() const { return this->x() * twips_per_pixel(this); }
    double Top() const { return this->y() * twips_per_pixel(this); }
    double Width() const { return this->width() * twips_per_pixel(this); }
    double Height() const { return this->height() * twips_per_pixel(this); }

    void setLeft(double twips) { this->move(to_pixels(twips, this), this->y()); }
    void setTop(double twips) { this->move(this->x(), to_pixels(twips, this)); }
    void setWidth(double twips) { this->resize(to_pixels(twips, this), this->height()); }
    void setHeight(double twips) { this->resize(this->width(), to_pixels(twips, this)); }
    void Move(double left, double top, double width, double height) {
        this->setGeometry(to_pixels(left, this), to_pixels(top, this), to_pixels(width, this),
                          to_pixels(height, this));
    }
};

// A push button whose access key clicks it at once, for every press and
// every key repeat; a mouse click looks and acts as on any push button.
class CommandButton : public Control<QPushButton> {
  public:
    CommandButton(const QString& caption, QWidget* parent);

  protected:
    bool event(QEvent* event) override;
};

// A label that takes the size its caption needs.
class Label : public Control<QLabel> {
  public:
    Label(const QString& caption, QWidget* parent);
};

// The one-line text box.
class TextBox : public Control<QLineEdit> {
  public:
    explicit TextBox(QWidget* parent);
    QString Text() const { return text(); }
    void setText(const QString& text) { QLineEdit::setText(text); }
};

// The client area: tells its window about every change of its size.
class ClientArea : public QWidget {
  public:
    using QWidget::QWidget;
    std::function<void()> on_resize;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The top-level window: Caption, the client area's ScaleWidth and
// ScaleHeight, and its outer Width, frame included, in twips.
class Form : public QMainWindow {
  public:
    explicit Form(QWidget* parent = nullptr);

    QString Caption() const;
    void setCaption(const QString& caption);

    double ScaleWidth() const;
    double ScaleHeight() const;
    double Width() const;

    // Places the window so that its client area is `width` by `height` twips
    // with its top-left corner at `left`, `top` from the screen's; moved in
    // just enough where that would put part of the window off the screen's
    // available area, and to that area's top-left corner when it is larger.
    void place_client_area(double left, double top, double width, double height);

    ClientArea* client() const { return client_; }

  protected:
    // Runs when the window is first shown and after every change of its
    // size: the form calls it on every resize of its client area.
    virtual void Form_Resize() {}

  private:
    ClientArea* client_;
};

}  // namespace plim
