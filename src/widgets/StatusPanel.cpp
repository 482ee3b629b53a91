#include "widgets/StatusPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace Lunovex {

StatusPanel::StatusPanel(QWidget* parent, const QString& text, Qt::TextElideMode elide)
    : QLabel(text, parent), elide_(elide)
{
    setFrameShape(QFrame::StyledPanel);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
}

void StatusPanel::holdWhole(const QString& sample)
{
    whole_ = sample;
    updateGeometry();
}

QSize StatusPanel::minimumSizeHint() const
{
    // Room for a few characters, or for the sample held whole; the rest of a text is elided, not
    // added to the window's width. (The text's room is the contents less margin() + 2 a side.)
    const auto room = [this](const QString& text) {
        return text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + 2 * (margin() + 2) + 1;
    };
    const int few = fontMetrics().averageCharWidth() * 6;
    return {std::max(few, room(whole_)) + 2 * frameWidth(), QLabel::minimumSizeHint().height()};
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event); // the frame; the text is drawn here, cut to the room there is
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin() + 2, 0, -margin() - 2, 0);
    const QString shown = fontMetrics().elidedText(text(), elide_, room.width());
    painter.drawText(room, int(alignment()), shown);
    // The whole text as a tip while it is cut; set only when that changes (a tip change is an event).
    if (const QString tip = shown == text() ? QString() : text(); tip != toolTip()) setToolTip(tip);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (onClick && event->button() == Qt::LeftButton) onClick();
}

} // namespace Lunovex
