// The contact sheet: every picture enlarged without smoothing and labelled,
// the transparent ones over a checkerboard, plus the board as the window
// lays it out.
#include "Art.h"

#include "KeyColour.h"
#include "Manifest.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QColor SheetColour(0x4A, 0x4E, 0x54);
const QColor LabelColour(0xE8, 0xE8, 0xE8);
// Serves both as the sheet's outer border and as the gap between neighbouring pictures and between
// rows.
constexpr int Margin = 24;
constexpr int LabelHeight = 22;

// The squares are 8 sheet pixels wide whatever the picture's scale, since the pattern is made at
// the enlarged size.
QImage Checker(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           ((x / 8 + y / 8) % 2) ? qRgb(0xC8, 0xC8, 0xC8) : qRgb(0x98, 0x98, 0x98));
    return image;
}

QString Describe(const QImage& image) {
    // Follows the depths EncodeBmp writes: an indexed image with up to 16 palette entries counts
    // as 4 bit, a larger palette as 8, other formats as 24. The colour count is the palette's
    // length, not the number of colours used.
    const int bits =
        image.format() == QImage::Format_Indexed8 ? (image.colorCount() <= 16 ? 4 : 8) : 24;
    QString text = QStringLiteral("%1x%2, %3 bit").arg(image.width()).arg(image.height()).arg(bits);
    if (image.format() == QImage::Format_Indexed8)
        text += QStringLiteral(", %1 colours").arg(image.colorCount());
    return text;
}

// Lays pictures out from left to right with a pen at (x_, y_), the top left of the next title.
// Nothing wraps by itself: the caller ends a row with newRow(). The painter is borrowed, so it
// must stay active while pictures are placed.
class Sheet {
public:
    Sheet(QPainter& painter) : painter_(painter) {}

    // Places a picture at the pen, enlarged `scale` times, and moves the pen
    // right. Transparent pictures get the key colour left out.
    // A picture that already has an alpha channel is shown as it is.
    void place(const QString& title, const QImage& picture, bool transparent, int scale,
               const QString& description) {
        const QSize size = picture.size() * scale;
        const QRect target(x_, y_ + LabelHeight, size.width(), size.height());
        if (transparent) {
            painter_.drawImage(target.topLeft(), Checker(size.width(), size.height()));
            // An alpha channel wins over the key colour. The icons rely on this, as their scribble
            // is as black as the key colour of the pieces.
            painter_.drawImage(target,
                               picture.hasAlphaChannel() ? picture : MaskKeyColour(picture));
        } else {
            painter_.drawImage(target, picture);
        }
        label(title, x_, y_);
        label(description, x_, y_ + LabelHeight + size.height() + 2, true);
        // A small picture can be narrower than its title, so the wider of the two moves the pen
        // and titles don't run into each other.
        x_ += std::max(size.width(), labelWidth(title)) + Margin;
        // The tallest entry sets the row's height, with one label strip above and one below: the
        // 350-pixel board grid at scale 2 gives 700 + 44 = 744.
        rowHeight_ = std::max(rowHeight_, LabelHeight * 2 + size.height());
    }

    void placeComposite(const QString& title, const QImage& composite) {
        const QRect target(x_, y_ + LabelHeight, composite.width(), composite.height());
        painter_.drawImage(target, composite);
        label(title, x_, y_);
        x_ += composite.width() + Margin;
        // Reserves the lower label strip too, though a composite has no description, so both kinds
        // of entry measure alike.
        rowHeight_ = std::max(rowHeight_, LabelHeight * 2 + composite.height());
    }

    void newRow() {
        // Uses the height gathered from the finished row, so it must come before the reset below.
        y_ += rowHeight_ + Margin;
        x_ = Margin;
        rowHeight_ = 0;
    }

private:
    int labelWidth(const QString& text) const {
        // Must stay the same font as the large one in label(), or the measured width no longer
        // fits the drawn title.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        font.setBold(true);
        return QFontMetrics(font).horizontalAdvance(text);
    }

    void label(const QString& text, int x, int y, bool small = false) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(small ? 12 : 15);
        font.setBold(!small);
        painter_.setFont(font);
        painter_.setPen(LabelColour);
        // The box is far wider than the labels need, so that text isn't cut off at the width of a
        // small picture.
        painter_.drawText(QRect(x, y, 2000, LabelHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    QPainter& painter_;
    int x_ = Margin;
    int y_ = Margin;
    int rowHeight_ = 0;
};

// The board corner of the window: background enlarged, grid, pieces and
// the frame at position 7, each drawn with its key colour left out.
QImage BoardComposite(const std::vector<NamedPicture>& pictures) {
    // As the window shows it: its key colour left out where it is see-through.
    const auto find = [&](const char* name) {
        for (const NamedPicture& p : pictures)
            if (p.name == QLatin1String(name))
                return p.seeThrough ? MaskKeyColour(p.image) : p.image;
        // A null image makes drawImage draw nothing, so a picture missing from the list just
        // leaves its place empty.
        return QImage();
    };
    using namespace places;
    QImage window(ClientWidth, ClientHeight, QImage::Format_RGB32);
    QPainter p(&window);
    // The background goes first, because all later drawing lies on top of it.
    p.drawImage(QRect(0, 0, BackgroundWidth, BackgroundHeight), find("Image3"));
    p.drawImage(BoardGrid.left, BoardGrid.top, find("Image1"));
    p.drawImage(Banner.left, Banner.top, find("Image4"));
    p.drawImage(GoalGrid.left, GoalGrid.top, find("Image5"));
    // Looked up once before the loop, since find() may mask the picture again on each call.
    const QImage piece = find("Koma1");
    const QImage special = find("Koma2");
    const QImage small = find("Koma1s");
    const QImage smallSpecial = find("Koma2s");
    // Both strings hold 25 cells, row by row: '0' empty, '1' a plain piece, '2' the special one.
    // Cell 7 is '2' in both, which puts a special piece at row 1, column 2.
    const char* board = "1101001200011100002010110";
    const char* goal = "0111001210011100000000000";
    for (int k = 0; k < 25; ++k) {
        const int r = k / 5, c = k % 5;
        if (board[k] != '0')
            p.drawImage(BoardLeft[c], BoardTop[r], board[k] == '2' ? special : piece);
        if (goal[k] != '0')
            p.drawImage(GoalLeft[c], GoalTop[r], goal[k] == '2' ? smallSpecial : small);
    }
    // Drawn after the pieces, so the frame lies over them.
    p.drawImage(WakuPlaces[7].left, WakuPlaces[7].top, find("Waku"));
    // The upper row, then the lower row, each from the left.
    const char* glyphs[6] = {"BitBtn4", "BitBtn3", "BitBtn5", "BotLeft", "BitBtn2", "BitBtn1"};
    for (int i = 0; i < 6; ++i) {
        const int left = ButtonLeft[i % 3], top = ButtonTop[i / 3];
        p.fillRect(left, top, ButtonWidth, ButtonHeight, QColor(0xF0, 0xF0, 0xF0));
        p.setPen(QColor(0x60, 0x60, 0x60));
        // A one-pixel outline reaches one pixel beyond the size given to drawRect; the -1 keeps it
        // inside the button.
        p.drawRect(left, top, ButtonWidth - 1, ButtonHeight - 1);
        p.drawImage(left + 3, top + 3, find(glyphs[i]));
    }
    // Ends painting before the image is handed out, so that no active painter is left on it.
    p.end();
    return window;
}

} // namespace

QImage DrawContactSheet() {
    const std::vector<NamedPicture> pictures = AllPictures();
    const auto at = [&](const char* name) {
        for (const NamedPicture& p : pictures)
            if (p.name == QLatin1String(name))
                return p;
        // The default entry has a null image, which put() takes as the sign to skip the name.
        return NamedPicture{};
    };

    // The size is fixed, and drawing beyond it is lost. The grid row needs 24 + 700 + 24 + 420 +
    // 24 + 420 = 1612 of the 1640 pixels, so larger scales or further pictures call for a larger
    // sheet.
    QImage sheet(1640, 2060, QImage::Format_RGB32);
    sheet.fill(SheetColour);
    QPainter painter(&sheet);
    Sheet s(painter);

    const auto put = [&](const char* name, int scale) {
        const NamedPicture p = at(name);
        if (p.image.isNull())
            return; // an artist's picture: not drawn here
        s.place(p.file + QStringLiteral("  x%1").arg(scale), p.image, p.seeThrough, scale,
                Describe(p.image));
    };

    put("Image3", 2);
    put("Image4", 3);
    const std::vector<QImage> icons = DrawIconImages();
    // Only the icon's black pixels are drawn; the rest is masked out.
    for (const QImage& icon : icons) {
        QImage shown(icon.size(), QImage::Format_ARGB32);
        int black = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // Index 0 is black in Vga16Palette(), the colour IconImage() gives the scribble.
                const bool drawn = icon.pixelIndex(x, y) == 0;
                black += drawn;
                shown.setPixel(x, y, drawn ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 0));
            }
        // The 32-pixel icon comes out 128 pixels wide and the 16-pixel one 96.
        const int scale = icon.width() == 32 ? 4 : 6;
        s.place(QStringLiteral("%1 %2  x%3").arg(IconFile()).arg(icon.width()).arg(scale), shown,
                true, scale, QStringLiteral("4 bit, %1 black").arg(black));
    }
    s.newRow();
    put("Image1", 2);
    put("Image5", 2);
    put("Waku", 2);
    s.newRow();
    put("Koma1", 3);
    put("Koma2", 3);
    put("Koma1s", 3);
    put("Koma2s", 3);
    // The size in this title is plain text and doesn't follow ClientWidth and ClientHeight.
    s.placeComposite(QStringLiteral("As laid out in the window (580x409, x1)"),
                     BoardComposite(pictures));
    s.newRow();
    for (const char* glyph : {"BotLeft", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"})
        put(glyph, 3);
    painter.end();
    return sheet;
}
