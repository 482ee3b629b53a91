/*
 * Saves and restores a window's place and size in the settings store, in twips, under the window's
 * object name as the section. The screen resolution is stored alongside as a guard. Restoring
 * compares that resolution with the current one: a mismatch maximises or centres the window, while
 * a match turns the twips back into pixels and adds the decorations. The resulting frame then goes
 * through PlaceWindowFrame. That call fits the frame into the available area of the screen under
 * its centre via FitIntoArea, which shrinks first and then shifts. decorationsOf supplies the
 * frame margins that convert between inner and frame sizes.
 */
#include "app/WindowPlacement.h"

#include "app/Settings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace Lunovex {

namespace {

// The window's object name is the section, so windows sharing an object name share their stored
// place.
SettingKey placementKey(const QWidget* window, const char* key, const char* defaultValue)
{
    return {window->objectName(), QString::fromUtf8(key), QString::fromUtf8(defaultValue)};
}

// What the window manager adds around a window: known once the window has been shown, else what
// the style says a title bar and a frame take.
QMargins decorationsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (window->testAttribute(Qt::WA_WState_Created))
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    // Once the window exists, the margins are the measured difference between frame and inner
    // rectangles. Otherwise a style giving border 4 and title 22 yields margins 4, 26, 4, 4.
    const int border = QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

QRect availableAreaFor(const QRect& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, the frame is its own area, and FitIntoArea leaves it unchanged.
    return screen ? screen->availableGeometry() : frame;
}

} // namespace

QString ScreenResolutionText(const QWidget* window)
{
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return QStringLiteral("0*0");
    // The screen's size in twips divided by 15: its size in pixels.
    const QSize size = screen->size();
    return QStringLiteral("%1*%2").arg(size.width()).arg(size.height());
}

QRect FitIntoArea(const QRect& frame, const QRect& area)
{
    // The size is bounded first, so a later shift can never push the rectangle out the other side.
    // Frame (100,50) 2000x900 in area (0,0) 1920x1040 becomes 1920x900, and its right edge 2019
    // moves to 1919, giving (0,50).
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    if (fitted.right() > area.right()) fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom()) fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left()) fitted.moveLeft(area.left());
    if (fitted.top() < area.top()) fitted.moveTop(area.top());
    return fitted;
}

QRect CentreInArea(const QSize& frame, const QRect& area)
{
    QRect centred(QPoint(), frame.boundedTo(area.size()));
    // A centre on whole pixels may leave the rectangle one pixel over, which FitIntoArea moves
    // back in.
    centred.moveCenter(area.center());
    return FitIntoArea(centred, area);
}

void PlaceWindowFrame(QWidget* window, const QRect& frame)
{
    const QMargins decorations = decorationsOf(window);
    const QRect fitted = FitIntoArea(frame, availableAreaFor(frame));
    // The minimum size wins over the area, so a window with a large minimum can still extend past
    // the screen.
    const QSize inner = fitted.marginsRemoved(decorations).size().expandedTo(window->minimumSize());
    window->move(fitted.topLeft()); // a window's position is its frame's
    // A fixed-size window, whose minimum equals its maximum, is only moved, never resized.
    if (window->size() != inner && !(window->minimumSize() == window->maximumSize())) window->resize(inner);
}

void CentreWindow(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QMargins decorations = decorationsOf(window);
    const QSize frame = window->size().grownBy(decorations);
    PlaceWindowFrame(window, CentreInArea(frame, screen->availableGeometry()));
}

void FitOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // An area of 1920x1040 with margins 4, 26, 4, 4 leaves room for an inner size of 1912x1010.
    const QSize room = screen->availableGeometry().size().shrunkBy(decorationsOf(window));
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != window->size()) window->resize(fitted);
}

void SaveWindowPlacement(QWidget* window)
{
    if (window->isMaximized()) {
        // Only "0*0" is written; the earlier place values stay. "0*0" never matches a real
        // resolution, so the next restore maximises the window.
        SaveSetting(placementKey(window, "分辨率", "000"), QStringLiteral("0*0"));
        return;
    }
    SaveSetting(placementKey(window, "分辨率", "000"), ScreenResolutionText(window));
    // Pixels times 15: x = 100 px is stored as 1500.
    SaveSetting(placementKey(window, "上", "100"), window->y() * kTwipsPerPixel);
    SaveSetting(placementKey(window, "左", "100"), window->x() * kTwipsPerPixel);
    SaveSetting(placementKey(window, "宽", "15000"), window->width() * kTwipsPerPixel);
    SaveSetting(placementKey(window, "高", "10000"), window->height() * kTwipsPerPixel);
}

void RestoreWindowPlacement(QWidget* window, FirstPlacement first)
{
    // The default "000" marks a window with nothing stored.
    const QString stored = GetSetting(placementKey(window, "分辨率", "000"));
    if (stored != ScreenResolutionText(window)) {
        // A first start (nothing stored) may be centred; a window closed maximised, or on a screen
        // of another resolution, opens maximised.
        if (first == FirstPlacement::Centred && stored == QLatin1String("000"))
            CentreWindow(window);
        else
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    // Negative positions clamp to 0. Widths clamp to at least 4000 twips and heights to 3000,
    // which after division by 15 are 266 and 200 px.
    const int top = std::max(0, GetSettingInt(placementKey(window, "上", "100")));
    const int left = std::max(0, GetSettingInt(placementKey(window, "左", "100")));
    const int width = std::max(4000, GetSettingInt(placementKey(window, "宽", "15000")));
    const int height = std::max(3000, GetSettingInt(placementKey(window, "高", "10000")));
    // Maximised and minimised states are cleared first, so the size applies to a window in normal
    // state.
    window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // Integer division truncates: 1505 twips become 100 px.
    const QRect inner(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                      height / kTwipsPerPixel);
    // The stored place, whole on the screen: a window stored larger than the screen's free area
    // (a panel came, a screen went) is moved in and shrunk to it.
    const QMargins decorations = decorationsOf(window);
    PlaceWindowFrame(window, QRect(inner.topLeft(), inner.size().grownBy(decorations)));
}

} // namespace Lunovex
