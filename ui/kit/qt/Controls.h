// The Qt widgets the boundary's components are (Kit.h): pictures, labels,
// buttons, an edit, a memo and the form, each holding only what the game
// uses. The kit's own; its tests reach them through QtKit.h.
#pragma once

#include "Guarded.h"
#include "Kit.h"

#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <array>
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

class Form;

// A control without a window of its own: a picture or a label. Made on a
// form, it is painted by the form, with all the others, in one pass from
// the bottom up (Form::paintEvent), and only tells the form where it
// changed; made on any other widget (as tests make them), it paints itself.
// On a form it is shown and hidden by the form alone (SetShowing): the widget
// stays shown to Qt, left out of the form's painting and of Qt's finding
// of the widget under the mouse while hidden. Qt's own showing and hiding
// of a child costs a turn more than drawing its pixels.
class Graphic {
public:
    virtual ~Graphic() = default;
    // Shown on its form (and not hidden by Qt).
    bool Showing() const { return shown_ && !self_->isHidden(); }
    void SetShowing(bool shown);
    // Paints what the control shows inside `clip` (in its parent's
    // coordinates, within the control) with `p`, whose origin is the
    // parent's; the control stands at `at` there. Returns whether it set
    // the painter's clip (to `clip`), which it leaves so.
    virtual bool PaintOn(QPainter& p, QPoint at, const QRect& clip) const = 0;
    // Whether the control's own pixels hide all of `r` (in its own
    // coordinates): nothing below it there needs painting.
    virtual bool Hides(const QRect& r) const = 0;
    // A key of the pixels it paints now, which changes whenever they do;
    // 0 where it has none (what it paints is not kept as one picture).
    virtual qint64 Look() const { return 0; }

protected:
    // Called by the constructor of a widget that is one.
    void BeGraphic(QWidget* self);
    // The control's pixels in `r` (its own coordinates) changed.
    void Changed(const QRect& r);
    bool OnForm() const { return form_ != nullptr; }

private:
    QWidget* self_ = nullptr;
    Form* form_ = nullptr;
    bool shown_ = true;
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
    // Prepared pictures drawn into `shown` already (by their shown pixels,
    // at their places on it), which the form leaves out while they lie
    // right above it there (Kit.h).
    struct Held {
        const void* pixels;
        QPoint at;
    };
    std::vector<Held> held = {};
    // Where a few rectangles hold every pixel it draws, those by themselves,
    // at their places in `shown`: shown instead of it.
    std::vector<std::pair<QPoint, QImage>> parts = {};
};

// A picture control without input. Its picture is prepared for display when
// it changes (stretched, key colour masked), never while painting; a picture
// prepared beforehand for the way the control shows it is shown as it is,
// also one that leaves out what lies beyond its parent's edges.
class Image : public Control<QWidget>, public Graphic {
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
    // Whether it is opaque and covers the control, or all of it that its
    // parent shows: what lies under it need not be painted.
    bool Opaque() const { return opaque_; }

    bool PaintOn(QPainter& p, QPoint at, const QRect& clip) const override;
    bool Hides(const QRect& r) const override;
    qint64 Look() const override;

    // The pixels it shows as prepared (nullptr: none), which a picture
    // below may hold, and the pictures it holds itself.
    const void* PreparedPixels() const;
    const std::vector<PreparedPicture::Held>& Held() const;
    bool Holds() const { return showsPrepared_ && !prepared_.held.empty(); }
    // Whether the pictures it holds lie where it holds them: if not, it
    // shows its picture without them, from its own pixels.
    void ShowHeld(bool shown) const;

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
    std::vector<std::pair<QPoint, QPixmap>> shownParts_; // painted instead of shown_
    mutable QPixmap plain_;         // without the held pictures, made when first needed
    mutable bool heldShown_ = true; // shown_ rather than plain_
    // Drawn on a device that enlarges by a whole number: the pixmap painted
    // there, enlarged once at the first paint (by its cache key).
    const QPixmap& AtRatio(const QPixmap& pixels, int ratio) const;
    void Draw(QPainter& p, QPoint at, const QPixmap& pixels, const QRect& r) const;
    mutable std::vector<std::pair<qint64, QPixmap>> enlarged_;
    qtkit::Canvas canvas_{this};
    bool autoSize_ = false;
    bool stretch_ = false;
    bool transparent_ = false;
    bool showsPrepared_ = false;
    bool opaque_ = false;
};

// A line of text laid out by its text cell, the font's ascent plus descent
// without line gap, as the old platform had it: flush with the box's top,
// middle or bottom by the alignment, drawn clipped to the box. A new
// caption repaints only where the old or the new one has ink of its own:
// a label's box may reach into the next one's, and a counter that changes
// in one digit repaints that digit.
class Label : public Control<QLabel>, public Graphic {
    Q_OBJECT

public:
    explicit Label(QWidget* parent);
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    // With AutoSize the label's size follows its text; its place stays.
    void SetAutoSize(bool on);
    void SetAlignment(Qt::Alignment alignment);
    // Transparent, or on the window's colour.
    void SetTransparent(bool on);
    bool Transparent() const { return !filled_; }
    // Whether the caption is laid out from its font's digits shaped once.
    bool ShapedOnce() const { return !Laid().glyphs.isEmpty(); }
    // Has the font engine draw every digit once, at `ratio`, where the
    // caption is laid out from them: a new digit then costs a turn nothing
    // but drawing it.
    void DrawDigitsAhead(qreal ratio) const;

    bool PaintOn(QPainter& p, QPoint at, const QRect& clip) const override;
    bool Hides(const QRect& r) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The caption laid out in the label's font, once per caption and font:
    // where it is made of digits and slashes only, from their glyphs as the
    // font shaped them once (ShapedDigits in Label.cpp), else shaped whole.
    struct Line {
        QString caption;
        QFont font;
        int advance = 0;
        QRect ink;               // from the baseline's left end, with a pixel around
        QGlyphRun glyphs;        // none: drawn as text, shaped whole
        std::vector<QRect> inks; // each glyph's, the same way
        bool valid = false;
    };
    const Line& Laid() const;
    QPoint Baseline(int advance) const;
    // The pixels the caption can touch, in the label: all of them, or those
    // of the glyphs that `other` does not have at the same place.
    void Inked(const Line& line, const Line* other, std::vector<QRect>& out) const;
    void FitText();

    QString caption_;
    mutable Line line_;
    bool autoSize_ = false;
    bool filled_ = false;          // on the window's colour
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

// A top-level window of fixed client size. It paints its pictures and
// labels (Graphic) itself, in one pass with one painter, bottom to top,
// starting at the topmost that hides what lies below; its windowed
// controls lie above them and paint themselves.
class Form : public QWidget {
    Q_OBJECT

public:
    Form();

    // The windowed controls in keyboard order. Tab visits only the tab
    // stops; SelectNext also reaches the other controls that can take the
    // focus, going round from the last to the first.
    void SetKeyboardOrder(std::vector<QWidget*> order);
    void SelectNext(QWidget* from, bool forward);

    // A picture or a label made on the form: from now on the form paints
    // it, and it paints nothing on the form itself.
    void Adopt(QWidget* control, Graphic* graphic);
    // `r` (in the form's coordinates) needs painting again. Changes close
    // to each other between two paints are painted as one rectangle: a
    // frame's old and new place.
    // `apart`: a picture's place as it comes or goes, kept apart from the
    // others where it is small.
    void Dirty(const QRect& r, bool apart = false);

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layer {
        QWidget* widget;
        const Graphic* graphic;
        const Image* image; // a picture, or nullptr
        int heldBy;         // the layer whose pixels show it already; -1: none
    };
    // The pictures and labels, bottom to top.
    const std::vector<Layer>& Layers();
    // Which pictures the pictures below them hold, where they lie there.
    void FindHeld();
    struct Pending {
        QRect rect;
        bool apart; // painted by itself (Dirty)
    };
    // Whether two pending changes are painted as one rectangle.
    bool Merges(const Pending& a, const Pending& b);
    // The controls with a window of their own, above the pictures and labels.
    const std::vector<QWidget*>& Windowed();
    // `alone`: the only rectangle painted, clipped to nothing less.
    void PaintRect(QPainter& p, const QRect& r, bool alone);
    // Whether layer `i` paints in `r` when the layers from `from` up do.
    static bool Paints(const std::vector<Layer>& layers, std::size_t i, std::size_t from,
                       const QRect& r);
    void PaintLayers(QPainter& p, const QRect& r, std::size_t from, bool alone);
    // Paints `r` from the layers from `from` up as composed once, where
    // all of them are pictures; false where it cannot.
    bool PaintComposed(QPainter& p, const QRect& r, std::size_t from);

    // A small rectangle of the window as the pictures over it composed it,
    // named by what each of them showed where.
    struct Shows {
        const QWidget* widget;
        qint64 look;
        QRect place;
        bool operator==(const Shows&) const = default;
    };
    static constexpr std::size_t MaxComposed = 8; // pictures in one
    struct Composed {
        QRect rect;
        std::array<Shows, MaxComposed> shows;
        std::size_t count;
        QImage pixels;
    };
    std::vector<Composed> composed_; // the least recently painted first

    std::vector<QWidget*> keyboardOrder_;
    std::vector<Layer> layers_;
    std::vector<QWidget*> windowed_;
    std::vector<std::size_t> bases_; // the pictures among the layers
    bool layersKnown_ = false;
    std::vector<Pending> pending_; // painted as they stand at the next paint
    bool digitsDrawn_ = false;     // the labels' digits drawn ahead, after the first paint
};

} // namespace qtkit
