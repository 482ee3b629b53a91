#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace Lunovex {

// A window's place and size, kept in the settings store under the window's object name, in twips
// (15 to a pixel) as the store has always held them.
constexpr int kTwipsPerPixel = 15;

// Where a window goes when nothing is stored for it (its first start).
enum class FirstPlacement { Maximised, Centred };

void SaveWindowPlacement(QWidget* window);
// Maximises (or centres) the window unless it was last closed at normal size on a screen of the same
// resolution; a stored place comes back wholly inside the screen that shows it.
void RestoreWindowPlacement(QWidget* window, FirstPlacement first = FirstPlacement::Maximised);

// The screen's width and height in pixels, joined by "*": "1920*1080".
QString ScreenResolutionText(const QWidget* window = nullptr);

// The place of a window's frame moved, and first shrunk when it is larger, so that it lies wholly
// inside area (a screen's available geometry).
QRect FitIntoArea(const QRect& frame, const QRect& area);
// A frame of that size in the middle of area (shrunk to it when larger).
QRect CentreInArea(const QSize& frame, const QRect& area);

// Puts a window's frame at frame (its decorations counted), kept wholly on the screen that holds
// frame's centre, or on the primary screen; never larger than that screen's available area.
void PlaceWindowFrame(QWidget* window, const QRect& frame);
// Centres a window on the primary screen.
void CentreWindow(QWidget* window);
// Shrinks a window whose frame would be larger than its screen's available area to fit it (never
// below the window's minimum size).
void FitOnScreen(QWidget* window);

} // namespace Lunovex
