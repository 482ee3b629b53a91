#pragma once

#include <QString>

class QFont;
class QWidget;

namespace Lunovex {

// A window's caption as a title bar shows it: on X11 Qt adds " — " and the application's name to a
// caption that does not end with that name already.
QString ShownCaption(const QString& caption);

// The width a window needs for its whole caption in a window manager's title bar: the shown caption
// in a bold face of font, beside the window's icon and its buttons.
int CaptionRoom(const QString& caption, const QFont& font);

// Keeps a window with a layout at least as wide as its caption needs, now and whenever the caption
// changes: a window sizes itself by its contents alone, and the title bar cuts what does not fit
// ("Marlow & … 文献下载器"). The layout holds an empty row of that width.
void KeepCaptionWhole(QWidget* window);

} // namespace Lunovex
