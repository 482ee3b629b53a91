#include "platform/Captions.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace Lunovex {

namespace {

// Holds an empty row in the window's layout as wide as the caption needs, and follows the caption.
class CaptionRoomKeeper final : public QObject
{
public:
    CaptionRoomKeeper(QWidget* window, QLayout* layout) : QObject(window), window_(window), layout_(layout)
    {
        auto* room = new QSpacerItem(0, 0);
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->addItem(room, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        else if (auto* box = qobject_cast<QBoxLayout*>(layout))
            box->addSpacerItem(room);
        else
            delete std::exchange(room, nullptr); // a layout of another kind has no row to give
        room_ = room;
        fit();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ &&
            (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange))
            fit();
        return false;
    }

private:
    void fit()
    {
        if (!room_) return;
        const QMargins margins = layout_->contentsMargins();
        room_->changeSize(
            CaptionRoom(window_->windowTitle(), window_->font()) - margins.left() - margins.right(), 0);
        layout_->invalidate();
    }

    QWidget* window_;
    QLayout* layout_;
    QSpacerItem* room_ = nullptr; // owned by the layout
};

} // namespace

QString ShownCaption(const QString& caption)
{
    const QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || caption.endsWith(name)) return caption.isEmpty() ? name : caption;
    return caption + QStringLiteral(" \u2014 ") + name;
}

int CaptionRoom(const QString& caption, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The icon, three buttons and their spacing: about 110 pixels in openbox's theme at a 14-pixel
    // line, with some room for themes of larger buttons.
    return metrics.horizontalAdvance(ShownCaption(caption)) + 10 * metrics.height();
}

void KeepCaptionWhole(QWidget* window)
{
    if (QLayout* layout = window->layout()) new CaptionRoomKeeper(window, layout);
}

} // namespace Lunovex
