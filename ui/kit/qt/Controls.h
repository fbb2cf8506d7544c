// The Qt widgets the boundary's components are (Kit.h): pictures, labels,
// buttons, an edit, a memo and the form, each holding only what the game
// uses. The kit's own; its tests reach them through QtKit.h.
#pragma once

#include "Guarded.h"
#include "Kit.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace qtkit {

// The boundary's component a widget stands for, which its events name as
// their sender; none for a widget made on its own.
class Backlink {
public:
    // The form deletes its widgets before its controls: each control then
    // knows that its widget is gone.
    ~Backlink();
    TControl* control = nullptr;
};

// Place, size and visibility, as the game changes them, and whether Tab
// stops at a windowed control (it can take the focus by a click either way).
template <class Base> class Control : public Base, public Backlink {
public:
    using Base::Base;
    void SetLeft(int left) { this->move(left, this->y()); }
    void SetTop(int top) { this->move(this->x(), top); }
    void SetHeight(int height) { this->resize(this->width(), height); }
    void SetVisible(bool visible) { this->setVisible(visible); }
    void SetTabStop(bool on) { this->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

protected:
    // What escapes the control's own handling of an event is shown here,
    // before it unwinds through Qt's event delivery, which is built without
    // exceptions and would leave its event data behind.
    bool event(QEvent* e) override {
        try {
            return Base::event(e);
        } catch (...) {
            ShowEscapedException(std::current_exception());
            return true;
        }
    }
};

class Image;

// The drawing surface of a picture control's bitmap.
class Canvas {
public:
    QRect ClipRect() const;
    // Copies sourceRect of source onto dest of this surface, scaling when
    // the sizes differ; a plain copy of the source pixels.
    void CopyRect(const QRect& dest, Canvas& source, const QRect& sourceRect);

private:
    friend class Image;
    explicit Canvas(Image* owner) : owner_(owner) {}
    Image* owner_;
};

// A picture made ready for display before the program runs: the pixels a
// control paints when it draws the picture transparently or not (as
// `transparent` says) at the size of `shown`, and how to get the picture's
// own pixels, which nothing needs to show it.
struct PreparedPicture {
    QSize size; // the picture's own
    bool transparent = false;
    QImage shown; // premultiplied ARGB32 or RGB32, as the screen's pixmaps are
    std::function<QImage()> load;
};

// A picture control without input. Its picture is prepared for display when
// it changes (stretched, key colour masked), never while painting; a picture
// prepared beforehand for the way the control shows it is shown as it is,
// also one that leaves out what lies beyond its parent's edges.
class Image : public Control<QWidget> {
    Q_OBJECT

public:
    explicit Image(QWidget* parent);

    void SetPicture(const QImage& picture);
    void SetPicture(const PreparedPicture& picture);
    // A prepared picture's own pixels are loaded when first asked for here.
    const QImage& Picture() const;
    // The picture's surface; a control without a picture first gets a new
    // bitmap of its own size.
    qtkit::Canvas& Canvas();

    void SetAutoSize(bool on);
    void SetStretch(bool on);
    void SetTransparent(bool on);

    // What is painted: the picture as prepared for display.
    const QPixmap& Shown() const { return shown_; }
    // Whether that is a prepared picture as it was made, untouched.
    bool ShowsPrepared() const { return showsPrepared_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class qtkit::Canvas;
    void PictureChanged();
    // Whether pixels of size `shown` cover the control at size `target`, or
    // all of it that its parent shows.
    bool Covers(QSize shown, QSize target) const;
    QSize PictureSize() const;
    // The picture's own pixels, loaded or made blank now if they are not yet.
    QImage& Bitmap() const;

    mutable QImage picture_; // null until loaded while prepared_ or blank_ stands for it
    PreparedPicture prepared_;
    QSize blank_; // a new white bitmap of this size, not made yet
    QPixmap shown_;
    qtkit::Canvas canvas_{this};
    bool autoSize_ = false;
    bool stretch_ = false;
    bool transparent_ = false;
    bool showsPrepared_ = false;
};

// A line of text laid out by its text cell, the font's ascent plus descent
// without line gap, as the old platform had it: flush with the box's top,
// middle or bottom by the alignment, drawn clipped to the box. A new
// caption repaints only where the old or the new one has ink: a label's box
// may reach into the next one's.
class Label : public Control<QLabel> {
    Q_OBJECT

public:
    explicit Label(QWidget* parent);
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    // With AutoSize the label's size follows its text; its place stays.
    void SetAutoSize(bool on);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The caption as shaped in the label's font, once per caption and font.
    struct Shaped {
        QString caption;
        QFont font;
        int advance = 0;
        QRect ink; // from the baseline's left end
        bool valid = false;
    };
    const Shaped& Shape() const;
    QPoint Baseline(int advance) const;
    // The pixels the caption can touch, in the label.
    QRect Inked() const;
    void FitText();

    QString caption_;
    mutable Shaped shaped_;
    bool autoSize_ = false;
    int ascent_ = 0, descent_ = 0; // the text cell's rows above and below the baseline
};

// A push button's bevel drawn ahead by a style, in each state a button can
// be in, for one size at a device pixel ratio of 1 and one palette. Drawn
// from here it is the style's own pixels without the style's drawing
// (Fusion strokes its rounded frame through Qt's raster engine, which
// starts a pool of threads for it).
struct PreparedBevels {
    QString style; // QStyle::name()
    QSize size;
    // The palette's brush of every role in every group, group by group.
    std::vector<std::pair<Qt::BrushStyle, QRgb>> palette;
    QStyle::State states; // the state bits the looks were drawn over
    // Premultiplied ARGB32, by the state's bits among `states`.
    std::vector<std::pair<QStyle::State, QImage>> looks;

    // The look for a button drawn with `option` onto `device`, or nullptr
    // where the style has to draw it.
    const QImage* Find(const QStyle& style, const QStyleOptionButton& option,
                       const QPaintDevice& device) const;
};

// A push button: click on mouse release, Space release or the press of
// Enter without Shift, Ctrl or Alt, which runs its control's OnClick; the
// arrow keys without Alt move the focus through the form's keyboard order.
// While it has the focus, however it got it, it shows the dotted focus
// rectangle.
class Button : public Control<QPushButton> {
    Q_OBJECT

public:
    explicit Button(QWidget* parent);
    // Bevels to draw instead of the style where they fit; nullptr: none.
    void SetPreparedBevels(const PreparedBevels* bevels) { bevels_ = bevels; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const PreparedBevels* bevels_ = nullptr;
};

// A button showing a picture (its glyph) centred on the face.
class BitBtn : public Button {
    Q_OBJECT

public:
    explicit BitBtn(QWidget* parent);
    // A glyph with an alpha channel is shown as it is (made see-through
    // ahead, as the prepared glyphs are); one without has its key colour
    // left out here. Masking again would drop a masked glyph's black too.
    void SetGlyph(const QImage& glyph);
    const QImage& Glyph() const { return glyph_; }

protected:
    // Every key release but auto-repeated ones (a held key acts once, when
    // let go) runs its control's OnKeyUp, before the button's own handling
    // of the key.
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QImage glyph_;
};

class Edit : public Control<QLineEdit> {
    Q_OBJECT

public:
    explicit Edit(QWidget* parent);
};

// A read-only text with word wrap and an always-present vertical scroll bar.
class Memo : public Control<QPlainTextEdit> {
    Q_OBJECT

public:
    explicit Memo(QWidget* parent);
    void SetLines(const QStringList& lines);
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList lines_;
    bool textPending_ = false;
};

// A top-level window of fixed client size.
class Form : public QWidget {
    Q_OBJECT

public:
    Form();

    // The windowed controls in keyboard order. Tab visits only the tab
    // stops; SelectNext also reaches the other controls that can take the
    // focus, going round from the last to the first.
    void SetKeyboardOrder(std::vector<QWidget*> order);
    void SelectNext(QWidget* from, bool forward);

protected:
    void changeEvent(QEvent* event) override;

private:
    std::vector<QWidget*> keyboardOrder_;
};

} // namespace qtkit
