#include "widgets/ControlHelpers.h"

#include "platform/Prompts.h"
#include "widgets/ReportList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace Lunovex {

namespace {

// Holds an empty row in the window's layout as wide as the caption needs, and follows the caption.
class CaptionRoomKeeper final : public QObject
{
public:
    CaptionRoomKeeper(QWidget* window, QLayout* layout) : QObject(window), window_(window), layout_(layout)
    {
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->addItem(room_, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        else if (auto* box = qobject_cast<QBoxLayout*>(layout))
            box->addSpacerItem(room_);
        else
            delete room_, room_ = nullptr;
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
    QSpacerItem* room_ = new QSpacerItem(0, 0);
};

} // namespace

void KeepCaptionWhole(QWidget* window)
{
    if (QLayout* layout = window->layout()) new CaptionRoomKeeper(window, layout);
}

void FitComboDropWidth(QComboBox* combo)
{
    int longest = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (longest < 0 || combo->itemText(i).size() > combo->itemText(longest).size()) longest = i;
    if (longest < 0) return;

    int width = combo->fontMetrics().horizontalAdvance(combo->itemText(longest)) + 7;
    if (combo->count() >= 9) width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    if (const QScreen* screen = combo->screen()) {
        const int room = screen->geometry().right() - combo->mapToGlobal(QPoint(0, 0)).x();
        if (room > 0) width = std::min(width, room);
    }
    combo->view()->setMinimumWidth(width);
}

void PaintListStripes(ReportList* list, bool tallerRows, int rowHeight)
{
    int height = list->fontMetrics().boundingRect(QStringLiteral("b")).height() + 1;
    if (tallerRows) height += 4;
    if (rowHeight > 0) height = rowHeight;
    list->setRowHeight(height);
    list->setStripes(QColor(231, 248, 237), QColor(Qt::white));
}

void SetListColumnWidth(ReportList* list, int column, int width)
{
    if (column < 1 || column > list->columnCount()) return;
    const int index = column - 1;
    if (width == kFitContentsAndHeader)
        list->resizeColumnToContents(index);
    else if (width == kFitContents)
        list->setColumnWidth(index, static_cast<QAbstractItemView*>(list)->sizeHintForColumn(index));
    else
        list->setColumnWidth(index, width);
}

void AutoSizeListColumns(ReportList* list, int width)
{
    for (int column = 1; column <= list->columnCount(); ++column)
        SetListColumnWidth(list, column, width);
}

QAction* AddMenuEntry(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromUtf8(name));
    return action;
}

void NameMenu(QMenu* menu, const char* name)
{
    menu->setObjectName(QString::fromUtf8(name));
    menu->menuAction()->setObjectName(QString::fromUtf8(name));
}

} // namespace Lunovex
