/*
 * Sizes and names controls: it widens a combo box's drop-down to fit its longest item, sets the
 * row height and stripe colours of a ReportList, sets one or all of a list's columns by 1-based
 * number (either a pixel width or a fit code), and gives menus and actions UTF-8 object names.
 */
#include "widgets/ControlHelpers.h"

#include "widgets/ReportList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace Lunovex {

// The longest item is chosen by character count, not by pixel width, and a tie keeps the earlier
// item. An empty combo box is left alone.
void FitComboDropWidth(QComboBox* combo)
{
    int longest = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (longest < 0 || combo->itemText(i).size() > combo->itemText(longest).size()) longest = i;
    if (longest < 0) return;

    // Seven pixels of padding are added, and lists of nine or more items also get room for the
    // style's vertical scroll bar.
    int width = combo->fontMetrics().horizontalAdvance(combo->itemText(longest)) + 7;
    if (combo->count() >= 9) width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    if (const QScreen* screen = combo->screen()) {
        // This is the room from the combo box's left edge to the screen's right edge. For example,
        // with the screen's right edge at 1919, the combo box at x 1800 and a wanted width of 300,
        // the width becomes 119. A room of zero or less leaves the width unclamped.
        const int room = screen->geometry().right() - combo->mapToGlobal(QPoint(0, 0)).x();
        if (room > 0) width = std::min(width, room);
    }
    combo->view()->setMinimumWidth(width);
}

void PaintListStripes(ReportList* list, bool tallerRows, int rowHeight)
{
    // For example, if "b" is 13 pixels high the rows are 14 pixels, or 18 with taller rows. Any
    // positive rowHeight replaces both.
    int height = list->fontMetrics().boundingRect(QStringLiteral("b")).height() + 1;
    if (tallerRows) height += 4;
    if (rowHeight > 0) height = rowHeight;
    list->setRowHeight(height);
    list->setStripes(QColor(231, 248, 237), QColor(Qt::white));
}

void SetListColumnWidth(ReportList* list, int column, int width)
{
    // Column 0 and columns past the last one do nothing. The code works with the 0-based index
    // below.
    if (column < 1 || column > list->columnCount()) return;
    const int index = column - 1;
    // The first fit code resizes through the view's own contents fit. The second sets the view's
    // size hint for the column's cells.
    if (width == kFitContentsAndHeader)
        list->resizeColumnToContents(index);
    else if (width == kFitContents)
        list->setColumnWidth(index, static_cast<QAbstractItemView*>(list)->sizeHintForColumn(index));
    else
        list->setColumnWidth(index, width);
}

void AutoSizeListColumns(ReportList* list, int width)
{
    // Every column gets the same width or fit code.
    for (int column = 1; column <= list->columnCount(); ++column)
        SetListColumnWidth(list, column, width);
    // The columns that share the list's width go on filling it, each in proportion to what it now
    // holds: a list fitted to few rows (or none) leaves no room empty.
    if (!list->sharedColumns().isEmpty()) list->shareWidthAmong(list->sharedColumns());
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
