// The window as built: settings, components, stacking, the display of the
// puzzle state and what reaches the screen.
#include "UiTest.h"

#include "Expected.h"
#include "PictureImages.h"
#include "Pictures.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QScrollBar>

using namespace patamoko;
using uitest::Widget;

namespace {

QImage Shot() {
    return Widget(Form1)->grab().toImage();
}

// What partial repaints left on the screen (the offscreen platform reads
// the window's backing store).
QImage OnScreen() {
    return Widget(Form1)
        ->screen()
        ->grabWindow(Widget(Form1)->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QRgb Px(const QImage& img, int x, int y) {
    return img.pixel(x, y) & RGB_MASK;
}

// The window's background as it is drawn, enlarged to 634x409.
QRgb Background(int x, int y) {
    static const QImage bg = QImage(":/pictures/Image3.bmp")
                                 .scaled(634, 409, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return bg.pixel(x, y) & RGB_MASK;
}

QRgb Grid(int x, int y) { // a pixel of the board grid, in window coordinates
    static const QImage grid(":/pictures/Image1.bmp");
    return grid.pixel(x - 4, y - 2) & RGB_MASK;
}

constexpr QRgb Face = 0x808080;  // a piece's flat centre
constexpr QRgb Ring0 = 0x00009F; // the frame's outermost ring

qtkit::Image* Cell(int k, bool goal) {
    return Widget(Form1)->findChild<qtkit::Image*>(expected::CellName(k, goal));
}

QPoint CellCentre(int k) {
    return {8 + 69 * (k % 5) + 32, 6 + 69 * (k / 5) + 32};
}

} // namespace

class WindowTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:

    void windowSettings() {
        QCOMPARE(Widget(Form1)->windowTitle(), uitest::Title);
        QCOMPARE(Widget(Form1)->size(), QSize(580, 409));
        QCOMPARE(Widget(Form1)->minimumSize(), QSize(580, 409));
        QCOMPARE(Widget(Form1)->maximumSize(), QSize(580, 409));
        QCOMPARE(Widget(Form1)->pos(), QPoint(193, 132));
        QVERIFY(!(Widget(Form1)->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(Widget(Form1)->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(Widget(Form1)->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!Widget(Form1)->windowIcon().isNull());
        QCOMPARE(Widget(Form1)->windowIcon().availableSizes(),
                 (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
        QCOMPARE(Widget(Form1)->font().pixelSize(), 12);
    }

    // Where a title bar offers maximise all the same (Qt's own on Wayland
    // asks the window for that state), the window stays as it is.
    void maximiseIsUndone() {
        const QRect before = Widget(Form1)->geometry();
        Widget(Form1)->windowHandle()->setWindowStates(Qt::WindowMaximized);
        QTRY_COMPARE(Widget(Form1)->windowHandle()->windowStates(), Qt::WindowNoState);
        QCOMPARE(Widget(Form1)->windowState(), Qt::WindowNoState);
        QCOMPARE(Widget(Form1)->geometry(), before);
    }

    void componentPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("visible");
        struct Row {
            const char* name;
            int l, t, w, h;
            bool visible;
        };
        const Row rows[] = {
            {"Image3", 0, 0, 634, 409, true},    {"Image1", 4, 2, 350, 350, true},
            {"Image4", 4, 352, 112, 53, true},   {"Image5", 362, 2, 210, 211, true},
            {"Stage", 120, 362, 113, 45, true},  {"Te", 288, 362, 121, 45, true},
            {"Koma1", 0, 320, 64, 64, false},    {"Waku", 4, 2, 210, 211, true},
            {"Koma1s", 78, 334, 36, 36, false},  {"Ban00", 8, 6, 64, 64, false},
            {"Ban04", 284, 6, 64, 64, false},    {"Ban12", 146, 144, 64, 64, false},
            {"Ban20", 8, 282, 64, 64, true},     {"Ban24", 284, 282, 64, 64, false},
            {"Ban00s", 366, 6, 36, 36, false},   {"Ban06s", 407, 47, 36, 36, false},
            {"Ban13s", 490, 89, 36, 36, false},  {"Ban19s", 532, 130, 36, 36, false},
            {"Ban22s", 449, 172, 36, 36, true},  {"BotLeft", 357, 286, 70, 63, true},
            {"BitBtn1", 507, 286, 70, 63, true}, {"BitBtn2", 432, 286, 70, 63, true},
            {"BitBtn3", 432, 218, 70, 63, true}, {"BitBtn5", 507, 218, 70, 63, true},
            {"BitBtn4", 357, 218, 70, 63, true}, {"Edit1", 464, 383, 113, 20, true},
            {"Memo1", 2, 88, 577, 17, false},    {"Button1", 464, 357, 110, 20, true},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.name << QRect(r.l, r.t, r.w, r.h) << r.visible;
    }
    void componentPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, visible);
        auto* w = Widget(Form1)->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(uitest::Shown(w), visible);
    }

    // Labels that size themselves keep their place and take the size of
    // their text cell, as the stored layout has them: 43x43 for "面" and
    // "手" at 43 pixels.
    void autoSizedLabels() {
        for (qtkit::Label* l : {Widget(Form1->Label2), Widget(Form1->Label4)}) {
            QCOMPARE(l->pos(), l == Widget(Form1->Label2) ? QPoint(232, 359) : QPoint(408, 359));
            QCOMPARE(l->size(), QSize(43, 43));
        }
    }

    void labelsAndFonts() {
        struct Row {
            QWidget* w;
            QString text;
            int pixelSize;
            bool fixedPitch;
        };
        const Row rows[] = {
            {Widget(Form1->Label2), "面", 43, true},
            {Widget(Form1->Label4), "手", 43, true},
            {Widget(Form1->Stage), "1", 48, true},
            {Widget(Form1->Te), "0/1", 48, true},
            {Widget(Form1->Button1), "ﾄﾞｷｭﾒﾝﾄのON/OFF", 11, false},
            {Widget(Form1->Edit1), expected::SupportUrl, 12, false},
        };
        for (const Row& r : rows) {
            QCOMPARE(r.w->font().pixelSize(), r.pixelSize);
            // The Japanese fonts resolve to an installed Japanese font
            // (under its name in the session's language).
            const QString family = QFontInfo(r.w->font()).family();
            QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese),
                     qPrintable(family));
            const QFontMetrics fm(r.w->font()); // ＭＳ ゴシック is fixed-pitch, ＭＳ Ｐゴシック not
            QCOMPARE(fm.horizontalAdvance("i") == fm.horizontalAdvance("W"), r.fixedPitch);
        }
        QCOMPARE(Widget(Form1->Stage)->alignment(), Qt::AlignRight | Qt::AlignBottom);
        QCOMPARE(Widget(Form1->Te)->alignment(), Qt::AlignRight | Qt::AlignBottom);
        QCOMPARE(Widget(Form1->Stage)->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QCOMPARE(Widget(Form1->Label4)->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QCOMPARE(Widget(Form1->Edit1)->text(), expected::SupportUrl);
        QVERIFY(Widget(Form1->Edit1)->isReadOnly());
    }

    void stackingOrder() {
        QStringList names;
        for (QObject* o : Widget(Form1)->children())
            if (o->isWidgetType())
                names << o->objectName();
        const QStringList pictures = expected::CreationOrder().mid(0, 63);
        const QStringList windowed = expected::CreationOrder().mid(63);
        // Pictures and labels in creation order, below every windowed
        // control, which keep their own creation order among themselves.
        QCOMPARE(names, pictures + windowed);
        QCOMPARE(names.size(), 72);
    }

    // Every cell where the description puts it, and the frame at each of
    // its nine positions as the player moves it there.
    void everyCellAndFramePlace() {
        for (int k = 0; k < 25; ++k) {
            for (const bool goal : {false, true}) {
                const QString name = expected::CellName(k, goal);
                auto* cell = Widget(Form1)->findChild<qtkit::Image*>(name);
                QVERIFY2(cell, qPrintable(name));
                QCOMPARE(cell->geometry(), goal ? expected::GoalCell(k) : expected::BoardCell(k));
            }
        }
        // A walk through all nine: 7 8 9, 6 5 4, 1 2 3.
        const struct {
            qtkit::BitBtn* button;
            int pos;
        } walk[] = {{Widget(Form1->BitBtn1), 8}, {Widget(Form1->BitBtn1), 9},
                    {Widget(Form1->BitBtn2), 6}, {Widget(Form1->BotLeft), 5},
                    {Widget(Form1->BotLeft), 4}, {Widget(Form1->BitBtn2), 1},
                    {Widget(Form1->BitBtn1), 2}, {Widget(Form1->BitBtn1), 3}};
        QCOMPARE(Widget(Form1->Waku)->pos(), expected::Frame(7));
        for (const auto& step : walk) {
            uitest::Click(step.button);
            QCOMPARE(WakuPos, step.pos);
            QCOMPARE(Widget(Form1->Waku)->pos(), expected::Frame(step.pos));
            QCOMPARE(Widget(Form1->Waku)->size(), QSize(210, 211));
        }
    }

    void tabOrder() {
        QStringList chain;
        for (QWidget* w = Widget(Form1)->nextInFocusChain(); w != Widget(Form1);
             w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w->objectName();
        QCOMPARE(chain, (QStringList{"BotLeft", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5",
                                     "BitBtn4", "Button1"}));
        QVERIFY(Widget(Form1->Edit1)->focusPolicy() & Qt::ClickFocus);
        QVERIFY(Widget(Form1->Memo1)->focusPolicy() & Qt::ClickFocus);
    }

    void hints() {
        QMap<QString, QString> hints;
        for (QWidget* w : Widget(Form1)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->toolTip().isEmpty())
                hints[w->objectName()] = w->toolTip();
        const QMap<QString, QString> expected = {
            {"Image4", expected::SupportUrl},
            {"Image5", "左の図形を，この図形と同じにして下さい。"},
            {"Stage", "全５０面"},
            {"Label2", "全５０面"},
            {"Te", "１２手詰"},
            {"Label4", "１２手詰"},
        };
        QCOMPARE(hints, expected);
    }

    void documentationMemo() {
        qtkit::Memo* m = Widget(Form1->Memo1);
        const QStringList lines = m->Lines();
        QCOMPARE(lines.size(), 36);
        QVERIFY(lines[0].startsWith("☆『ぱたもこ　サンプルバージョン』　　"));
        QCOMPARE(lines[3], "OS : Windows95OSR2, 98, 2000");
        QCOMPARE(lines[16], "グラフィック : 640×480  15bitカラー以上(256色不可)");
        QCOMPARE(lines[22], "");
        QVERIFY(lines[23].contains("@"));
        QCOMPARE(lines[30], expected::SupportUrl);
        QCOMPARE(lines[34], " ");
        QCOMPARE(lines[35], " ");
        QVERIFY(m->isReadOnly());
        QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(m->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(m->font().pixelSize(), 12);
    }

    void startUpState() {
        QCOMPARE(PuzzleState.StageNo, 0);
        QCOMPARE(WakuPos, 7);
        QVERIFY(!DocShown);
        QCOMPARE(Widget(Form1->Stage)->Caption(), "1");
        QCOMPARE(Widget(Form1->Te)->Caption(), "0/1");
        QVERIFY(!uitest::Shown(Widget(Form1->Koma2)));
        QVERIFY(!uitest::Shown(Widget(Form1->Koma2s)));
        QCOMPARE(Widget(Form1->Waku)->pos(), QPoint(4, 2));
        // Stage 1: one piece at cell 20, its goal at cell 22.
        for (int k = 0; k < 25; ++k) {
            QCOMPARE(uitest::Shown(Cell(k, false)), k == 20);
            QCOMPARE(uitest::Shown(Cell(k, true)), k == 22);
        }
    }

    // Every picture the player can see is shown as made at build time:
    // nothing was masked, stretched or converted when the window was built,
    // nor when play shows the cells and the special pieces.
    void picturesShownAsPrepared() {
        Cells full;
        full.fill(CellPiece);
        full[12] = CellSpecial;
        PuzzleState.Board = PuzzleState.Goal = full;
        DrawBoard();
        DrawGoal();
        for (int k = 0; k < 25; ++k) // so the loop below meets every cell
            QVERIFY(k == 12 || (uitest::Shown(Cell(k, false)) && uitest::Shown(Cell(k, true))));
        QVERIFY(uitest::Shown(Widget(Form1->Koma2)) && uitest::Shown(Widget(Form1->Koma2s)));
        for (const qtkit::Image* image : Widget(Form1)->findChildren<qtkit::Image*>())
            if (uitest::Shown(image))
                QVERIFY2(image->ShowsPrepared(), qPrintable(image->objectName()));
    }

    // The background shows the grids and the banner drawn into it at build
    // time; moved or hidden, one of them leaves no trace there: the screen
    // then holds what the window draws afresh, the background bare where
    // the picture was, and shown back, the picture again.
    void groundPicturesLeaveNoTrace_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("moved"); // else hidden
        QTest::addColumn<QPoint>("at");  // a pixel the picture shows
        QTest::newRow("board grid moved") << "Image1" << true << QPoint(300, 3);
        QTest::newRow("board grid hidden") << "Image1" << false << QPoint(300, 3);
        QTest::newRow("banner hidden") << "Image4" << false << QPoint(20, 360);
        QTest::newRow("goal grid moved") << "Image5" << true << QPoint(363, 3);
    }
    void groundPicturesLeaveNoTrace() {
        QFETCH(QString, picture);
        QFETCH(bool, moved);
        QFETCH(QPoint, at);
        QWidget* image = Widget(Form1)->findChild<QWidget*>(picture);
        QVERIFY(image);
        const QRgb shown = Px(Shot(), at.x(), at.y());
        QVERIFY(shown != Background(at.x(), at.y()));
        const QPoint place = image->pos();
        auto* control = qtkit::ControlOf(image);
        if (moved)
            control->SetTop(place.y() + 150);
        else
            control->SetVisible(false);
        QCoreApplication::processEvents();
        QCOMPARE(OnScreen(), Shot().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(Px(OnScreen(), at.x(), at.y()), Background(at.x(), at.y()));
        control->SetTop(place.y());
        control->SetVisible(true);
        QCoreApplication::processEvents();
        QCOMPARE(OnScreen(), Shot().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(Px(OnScreen(), at.x(), at.y()), shown);
        QVERIFY(Widget(Form1->Image3)->ShowsPrepared());
    }

    // Every cell holds its own copy of the whole piece picture.
    void cellPictures() {
        for (int k = 0; k < 25; ++k) {
            QCOMPARE(Cell(k, false)->Picture(), Widget(Form1->Koma1)->Picture());
            QCOMPARE(Cell(k, true)->Picture(), Widget(Form1->Koma1s)->Picture());
        }
        // The copies are the cells' own: drawing on one changes nothing else.
        // The source has a colour of its own at every pixel, so that a pixel
        // copied from the wrong place, or onto it, shows.
        QImage pattern(4, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                pattern.setPixel(x, y, qRgb(0x40 * x + 0x20, 0x40 * y + 0x20, 0x99));
        qtkit::Image source(Widget(Form1));
        source.hide();
        source.SetPicture(pattern);
        qtkit::Canvas& cell = Widget(Form1->Ban05)->Canvas();
        cell.CopyRect(QRect(1, 2, 1, 1), source.Canvas(), QRect(2, 3, 1, 1));
        const QRgb copied = pattern.pixel(2, 3);
        QCOMPARE(Widget(Form1->Ban05)->Picture().pixel(1, 2), copied);
        QCOMPARE(Widget(Form1->Ban05)->Picture().pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(Widget(Form1->Koma1)->Picture().pixel(1, 2), qRgb(0, 0, 0));
        QCOMPARE(Widget(Form1->Ban06)->Picture().pixel(1, 2), qRgb(0, 0, 0));
        QCOMPARE(Widget(Form1->Ban06)->Shown().toImage().pixel(1, 2), 0u); // still see-through
        QCOMPARE(Widget(Form1->Ban05)->Shown().toImage().pixel(1, 2), copied);
    }

    // On a stage whose goal holds the special piece (stage 12), its cell
    // shows the piece see-through: the goal picture over the background
    // where the piece has its key colour, the piece's own pixels elsewhere.
    void goalSpecialPieceSeeThrough() {
        LoadStage(11);
        int special = -1;
        for (int k = 0; k < 25 && special < 0; ++k)
            if (PuzzleState.Goal[k] == CellSpecial)
                special = k;
        QVERIFY(special >= 0);
        const QImage s = Shot();
        const QImage piece = QImage(":/pictures/Koma2s.bmp").convertToFormat(QImage::Format_RGB32);
        const QImage goal = QImage(":/pictures/Image5.bmp").convertToFormat(QImage::Format_RGB32);
        const QRgb pieceKey = Px(piece, 0, piece.height() - 1);
        const QRgb goalKey = Px(goal, 0, goal.height() - 1);
        const QPoint at = Widget(Form1->Koma2s)->pos();
        QCOMPARE(Widget(Form1->Koma2s)->size(), piece.size());
        int seeThrough = 0, wrong = 0;
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x) {
                const int wx = at.x() + x, wy = at.y() + y;
                const QRgb below = Px(goal, wx - 362, wy - 2) == goalKey
                                       ? Background(wx, wy)
                                       : Px(goal, wx - 362, wy - 2);
                const bool key = Px(piece, x, y) == pieceKey;
                seeThrough += key;
                wrong += Px(s, wx, wy) != (key ? below : Px(piece, x, y));
            }
        QVERIFY(seeThrough > 0);
        QCOMPARE(wrong, 0);
    }

    void specialPieces() {
        // Two '2': only the first in row-major order gets the piece.
        PuzzleState.Board = {};
        PuzzleState.Board.fill(CellEmpty);
        PuzzleState.Board[13] = CellSpecial;
        PuzzleState.Board[7] = CellSpecial;
        PuzzleState.Board[3] = CellPiece;
        DrawBoard();
        QVERIFY(uitest::Shown(Widget(Form1->Koma2)));
        QCOMPARE(Widget(Form1->Koma2)->pos(), QPoint(146, 75));
        QVERIFY(!uitest::Shown(Widget(Form1->Ban07)));
        QVERIFY(!uitest::Shown(Widget(Form1->Ban13)));
        QVERIFY(uitest::Shown(Widget(Form1->Ban03)));
        // None: hidden, and it keeps its place.
        PuzzleState.Board[7] = PuzzleState.Board[13] = CellEmpty;
        DrawBoard();
        QVERIFY(!uitest::Shown(Widget(Form1->Koma2)));
        QCOMPARE(Widget(Form1->Koma2)->pos(), QPoint(146, 75));
        // The goal the same way, on its uneven grid.
        PuzzleState.Goal.fill(CellEmpty);
        PuzzleState.Goal[24] = CellSpecial;
        DrawGoal();
        QVERIFY(uitest::Shown(Widget(Form1->Koma2s)));
        QCOMPARE(Widget(Form1->Koma2s)->pos(), QPoint(532, 172));
        QVERIFY(!uitest::Shown(Widget(Form1->Ban22s)));
    }

    void counters_data() {
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("par");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("te");
        QTest::addColumn<QString>("stageText");
        QTest::newRow("start") << 0 << 1 << 0 << "0/1"
                               << "1";
        QTest::newRow("twelve") << 12 << 3 << 9 << "12/3"
                                << "10";
        QTest::newRow("cap") << 99 << 5 << 29 << "99/5"
                             << "30";
    }
    void counters() {
        QFETCH(int, moves);
        QFETCH(int, par);
        QFETCH(int, stage);
        PuzzleState.MoveCount = moves;
        PuzzleState.ParMoves = par;
        PuzzleState.StageNo = stage;
        ShowTe();
        ShowStage();
        QTEST(Widget(Form1->Te)->Caption(), "te");
        QTEST(Widget(Form1->Stage)->Caption(), "stageText");
    }

    void frameOutsideItsPlacesStays() {
        for (int pos : {0, 10, -1}) {
            PlaceWaku(pos);
            QCOMPARE(Widget(Form1->Waku)->pos(), QPoint(4, 2));
        }
        for (int pos = 1; pos <= 9; ++pos) {
            PlaceWaku(pos);
            QCOMPARE(Widget(Form1->Waku)->pos(), expected::Frame(pos));
        }
    }

    // What reaches the screen: pieces, see-through cells, the frame's rings.
    void pixels() {
        QImage s = Shot();
        const QPoint piece = CellCentre(20), empty = CellCentre(6);
        QCOMPARE(Px(s, piece.x(), piece.y()), Face);
        QCOMPARE(Px(s, 9, 283), Background(9, 283)); // the disc's corner shows the background
        QCOMPARE(Px(s, empty.x(), empty.y()), Background(empty.x(), empty.y()));
        // The frame over block 7: its checkerboard rings on the grid bars.
        QCOMPARE(Px(s, 4, 2), Ring0);
        QCOMPARE(Px(s, 5, 2), Grid(5, 2));
        QVERIFY(Grid(5, 2) != 0);
        QCOMPARE(Px(s, 4 + 209, 2 + 209), Ring0);
        QCOMPARE(Px(s, 73, 71), Grid(73, 71)); // a bar crossing inside the frame

        // A frame move: the rings leave the old place and reach the new one.
        uitest::Click(Form1->BitBtn1);
        QCOMPARE(WakuPos, 8);
        s = Shot();
        QCOMPARE(Px(s, 4, 2), Grid(4, 2));
        QCOMPARE(Px(s, 73, 2), Ring0);

        // A turn moves the disc: stage 1's piece from cell 20 to cell 10.
        uitest::Click(Form1->BitBtn2);
        uitest::Click(Form1->BotLeft);
        uitest::Click(Form1->BitBtn2);
        QCOMPARE(WakuPos, 1);
        uitest::Click(Form1->BitBtn5);
        s = Shot();
        const QPoint moved = CellCentre(10);
        QCOMPARE(Px(s, moved.x(), moved.y()), Face);
        QCOMPARE(Px(s, piece.x(), piece.y()), Background(piece.x(), piece.y()));
        QCOMPARE(Widget(Form1->Te)->Caption(), "1/1");
    }

    // The labels are drawn transparently: where a label has no ink, the
    // window's background shows.
    void labelsDrawNoBackground() {
        const QImage s = Shot();
        const QPoint blank[] = {
            {121, 363}, // Stage's left, the number is right-aligned
            {289, 363}, // Te's left
            {233, 400}, // Label2's lower left corner
            {409, 400}, // Label4's lower left corner
        };
        for (const QPoint p : blank)
            QCOMPARE(Px(s, p.x(), p.y()), Background(p.x(), p.y()));
    }

    // Edit1 shows the support address from its start, not scrolled to its end.
    void editShowsTheAddressFromItsStart() {
        qtkit::Edit* edit = Widget(Form1->Edit1);
        QCOMPARE(edit->text(), expected::SupportUrl);
        QLineEdit reference(expected::SupportUrl);
        reference.setReadOnly(true);
        // Every property of the edit's font, whichever of them it inherits.
        QFont font = edit->font();
        font.setResolveMask(QFont::AllPropertiesResolved);
        reference.setFont(font);
        reference.setGeometry(edit->geometry());
        reference.setCursorPosition(0);
        QVERIFY(QFontMetrics(edit->font()).horizontalAdvance(expected::SupportUrl) > edit->width());
        QCOMPARE(edit->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 reference.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // Each glyph leaves out exactly its own BMP's bottom-left colour:
    // #79797E on BotLeft, #7C7C81 on the others; no other colour, black
    // included.
    void glyphKeyColours() {
        const QList<qtkit::BitBtn*> buttons = Widget(Form1)->findChildren<qtkit::BitBtn*>();
        QCOMPARE(buttons.size(), 6);
        for (const qtkit::BitBtn* b : buttons) {
            const QRgb key = b == Widget(Form1->BotLeft) ? 0x79797E : 0x7C7C81;
            const pictures::Prepared* own = pictures::Find(b->objectName().toStdString());
            QVERIFY(own);
            const QImage glyph =
                pictures::images::Original(*own).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(glyph.size(), QSize(64, 57));
            QCOMPARE(glyph.pixel(0, 56) & RGB_MASK, key);
            const QImage shown =
                b->icon().pixmap(glyph.size()).toImage().convertToFormat(QImage::Format_ARGB32);
            int see = 0;
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x) {
                    const bool isKey = (glyph.pixel(x, y) & RGB_MASK) == key;
                    see += isKey;
                    QCOMPARE(qAlpha(shown.pixel(x, y)), isKey ? 0 : 255);
                }
            QVERIFY2(see > 0, qPrintable(b->objectName()));
        }
    }

    // Shown, the memo displays the documentation text from its first line.
    void memoShowsTheText() {
        uitest::Click(Form1->Button1);
        qtkit::Memo* m = Widget(Form1->Memo1);
        const QStringList shown = m->toPlainText().split(u'\n');
        QCOMPARE(shown.size(), 36);
        QVERIFY(shown[0].startsWith("☆『ぱたもこ　サンプルバージョン』　　"));
        QCOMPARE(shown[2], "○動作確認環境");
        QCOMPARE(shown[7], "【注意】画面が256色以下の場合は動作しません。");
        QCOMPARE(shown[16], "グラフィック : 640×480  15bitカラー以上(256色不可)");
        QCOMPARE(shown[24], "（単に私が見たいだけです）");
        QCOMPARE(shown[28], "○サポート");
        QCOMPARE(shown[30], expected::SupportUrl);
        QCOMPARE(shown[32], "フレーム表示が出来ない場合は，下記URLです。");
        QCOMPARE(shown[35], " ");
        QCOMPARE(m->verticalScrollBar()->value(), 0);
        // Ink of the first line near the memo's top left.
        const QImage s = m->viewport()->grab().toImage();
        const QRgb base = m->palette().color(QPalette::Base).rgb() & RGB_MASK;
        int ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                ink += (s.pixel(x, y) & RGB_MASK) != base;
        QVERIFY(ink > 20);
    }

    // Shown, the memo covers (2, 2)-(579, 352); the bottom strip stays in view.
    void memoCoversTheBoard() {
        const QImage before = Shot();
        uitest::Click(Form1->Button1);
        const QImage s = Shot();
        QCOMPARE(Widget(Form1->Memo1)->geometry(), QRect(2, 2, 577, 350));
        const QRgb memoBase =
            Widget(Form1->Memo1)->palette().color(QPalette::Base).rgb() & RGB_MASK;
        QCOMPARE(Px(s, 300, 300), memoBase);
        QVERIFY(Px(s, 300, 300) != Px(before, 300, 300));
        QCOMPARE(Px(s, 1, 1), Px(before, 1, 1));
        QCOMPARE(Px(s, 60, 380), Px(before, 60, 380)); // the banner
    }
};

PATAMOKO_UI_TEST_MAIN(WindowTest)
#include "test_window.moc"
