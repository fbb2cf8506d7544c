#include "Scale.h"

#include "Say.h"
#include "ScaleRule.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Beyond any screen: 64 times a window of 512 pixels or more is wider
// than the 32767 pixels X11 can address. Qt itself hangs at 1e308 and
// fills memory at 1000.
constexpr double Largest = 64;

// Room for a window manager's frame and title bar, in device pixels.
constexpr kit::Size FrameRoom{16, 48};

// The scale factor given to Qt (1 when none), and whether the screens'
// own were replaced by the environment's.
double askedFactor = 1;
QString askedBy; // the variable and its value, as the lines name them
bool screenFactorsAsked = false;

// Lines about dropped settings, printed once the ratio used is known.
std::vector<QString> dropped;

bool IsScale(double value) {
    return std::isfinite(value) && value >= 1 && value <= Largest;
}

QString Setting(const char* name, const QString& value) {
    return QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), value);
}

// Every factor of the list a scale: "2;1.5" or "name=2;other=1".
bool IsScaleList(const QString& list) {
    const QStringList entries = list.split(u';', Qt::SkipEmptyParts);
    if (entries.isEmpty())
        return false;
    for (const QString& entry : entries) {
        bool ok = false;
        const double value = entry.mid(entry.lastIndexOf(u'=') + 1).toDouble(&ok);
        if (!ok || !IsScale(value))
            return false;
    }
    return true;
}

bool Whole(double value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

} // namespace

void CheckScaleSettings() {
    askedFactor = 1;
    askedBy.clear();
    screenFactorsAsked = false;
    dropped.clear();
    const QString invalid =
        QStringLiteral("%1 ignored: not a scale from 1 to what fits the screen");
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        const QString text = qEnvironmentVariable("QT_SCALE_FACTOR");
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && IsScale(value)) {
            askedFactor = value;
            askedBy = Setting("QT_SCALE_FACTOR", text);
        } else {
            dropped.push_back(invalid.arg(Setting("QT_SCALE_FACTOR", text)));
            qunsetenv("QT_SCALE_FACTOR");
        }
    }
    if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")) {
        const QString text = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS");
        if (IsScaleList(text)) {
            screenFactorsAsked = true;
            if (askedBy.isEmpty())
                askedBy = Setting("QT_SCREEN_SCALE_FACTORS", text);
        } else {
            dropped.push_back(invalid.arg(Setting("QT_SCREEN_SCALE_FACTORS", text)));
            qunsetenv("QT_SCREEN_SCALE_FACTORS");
        }
    }
    // Qt takes the font density for the screen's and enlarges every window
    // by it; the layout's text is in pixels.
    qunsetenv("QT_FONT_DPI");
    // The layout is in fixed pixels (made at 96 dpi): a denser screen may
    // enlarge it by a whole number only, which keeps every picture crisp and
    // every bar of the grids as wide as the others. Qt keeps the desktop's
    // scale as it is (1.25, 1.5) for the kits' one rule to round
    // (kit::WholeScale, in FitScale).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

namespace {

// The screen's available area in device pixels.
QRect DeviceArea(const QScreen* screen) {
    const QPlatformScreen* own = screen->handle();
    const QRect area = own->availableGeometry();
    const qreal ratio = own->devicePixelRatio();
    return QRect(area.topLeft() * ratio, area.size() * ratio);
}

kit::Size DeviceRoom(const QScreen* screen) {
    const QRect area = DeviceArea(screen);
    return {area.width(), area.height()};
}

kit::Size ToSize(QSize size) {
    return {size.width(), size.height()};
}

// The whole-number scale a desktop scale gives a window of client size
// `client` on `screen`.
int WholeScaleOn(const QScreen* screen, double desktop, QSize client) {
    return kit::WholeScale(desktop, ToSize(client), FrameRoom, DeviceRoom(screen));
}

} // namespace

QPoint PlaceOnScreen(QPoint wanted, QSize client) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->handle() || client.isEmpty())
        return wanted;
    // In device pixels, as the frame's room is counted, and back.
    const qreal ratio = screen->devicePixelRatio();
    const QRect area = DeviceArea(screen);
    const kit::Size outer{int(client.width() * ratio) + FrameRoom.width,
                          int(client.height() * ratio) + FrameRoom.height};
    const kit::Point placed =
        kit::PlaceInside({int(wanted.x() * ratio), int(wanted.y() * ratio)}, outer,
                         {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    return QPoint(int(placed.x / ratio), int(placed.y / ratio));
}

void RequireColours(int bits) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->depth() >= bits)
        return;
    // Qt's raster painting has no pixels of its own for such a display: the
    // window would stay blank.
    PrintLine(QStringLiteral("the display has %1 colours (%2 bits a pixel); the game needs at "
                             "least %3 bits: start the X server with a depth of 16 or 24")
                  .arg(1LL << std::min(screen->depth(), 62))
                  .arg(screen->depth())
                  .arg(bits));
    std::_Exit(1);
}

int FitScale(QSize client) {
    QScreen* screen = QGuiApplication::primaryScreen();
    int ratio = 1;
    if (screen && screen->handle()) {
        const qreal native = screen->handle()->devicePixelRatio();
        const qreal now = screen->devicePixelRatio();
        ratio = WholeScaleOn(screen, now, client);
        // The whole number the setting asks for, before it is fitted.
        const int wanted = kit::WholeScale(now, ToSize(client), {0, 0}, {1 << 30, 1 << 30});
        const bool asked = askedFactor != 1 || screenFactorsAsked;
        if (ratio < wanted && asked) {
            // What the screen's own density gives without the setting.
            qreal own = native;
            if (qEnvironmentVariableIntValue("QT_ENABLE_HIGHDPI_SCALING") > 0 ||
                !qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) {
                const QDpi dpi = screen->handle()->logicalDpi();
                const QDpi base = screen->handle()->logicalBaseDpi();
                if (base.first > 0)
                    own *= QHighDpiScaling::roundScaleFactor(dpi.first / base.first);
            }
            const kit::Size room = DeviceRoom(screen);
            dropped.push_back(QStringLiteral("%1 ignored: at %2x the window does not fit the "
                                             "screen's %3x%4 pixels")
                                  .arg(askedBy)
                                  .arg(wanted)
                                  .arg(room.width)
                                  .arg(room.height));
            ratio = WholeScaleOn(screen, own, client);
        }
        // What the window system enlarges by itself (a Wayland output's
        // scale) cannot be undone here.
        ratio = std::max(ratio, int(std::ceil(native - 1e-6)));
        if (!Whole(now) || ratio != qRound(now)) {
            // Qt's factor for the screen times the global one gives the
            // ratio; a global factor that cancels the rest leaves `ratio`.
            const qreal screenPart = QHighDpiScaling::factor(screen) / askedFactor;
            QHighDpiScaling::setGlobalFactor(ratio / (native * screenPart));
        }
    }
    for (const QString& line : dropped)
        PrintLine(QStringLiteral("%1; using %2x").arg(line).arg(ratio));
    dropped.clear();
    return ratio;
}
