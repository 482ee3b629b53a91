/*
 * Draws status bar panels whose text is cut to fit, and shares a row's width among them.
 * StatusPanel draws its own text with "…" over the frame, and puts the whole text in the tooltip
 * while it is cut. Its size hint asks for the whole text, but its minimum asks only for a few
 * characters. SharePanelRoom hands out pixels: first each panel's least, then by rank up to the
 * whole text, then what is left by stretch. PanelRowLayout gives every item's minimum and hinted
 * width, with the rank and stretch that StatusPanelRow::addPanel set on it, to SharePanelRoom on
 * each setGeometry, and places the items left to right.
 */
#include "widgets/StatusPanel.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace Lunovex {

StatusPanel::StatusPanel(QWidget* parent, const QString& text, Qt::TextElideMode elide)
    : QLabel(text, parent), elide_(elide)
{
    setFrameShape(QFrame::StyledPanel);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
}

// The inset matches the one paintEvent draws in. An advance of 100 with margin 0 gives 100 + 4 + 1
// = 105. An empty text gives 0, so sizeHint falls back to the minimum.
int StatusPanel::roomFor(const QString& text) const
{
    // The text's room is the contents less margin() + 2 a side.
    return text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + 2 * (margin() + 2) + 1;
}

QSize StatusPanel::minimumSizeHint() const
{
    // Room for a few characters; the rest of a text is elided, not added to the window's width.
    const int few = fontMetrics().averageCharWidth() * 6;
    // With an average character width of 7, this is 42 pixels plus the frame on both sides.
    return {few + 2 * frameWidth(), QLabel::minimumSizeHint().height()};
}

QSize StatusPanel::sizeHint() const
{
    return {std::max(minimumSizeHint().width(), roomFor(text()) + 2 * frameWidth()),
            QLabel::minimumSizeHint().height()};
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event); // the frame; the text is drawn here, cut to the room there is
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin() + 2, 0, -margin() - 2, 0);
    // elidedText returns the text unchanged when it fits, so comparing shown with text() tells
    // whether it was cut.
    const QString shown = fontMetrics().elidedText(text(), elide_, room.width());
    painter.drawText(room, int(alignment()), shown);
    // The whole text as a tip while it is cut; set only when that changes (a tip change is an event).
    if (const QString tip = shown == text() ? QString() : text(); tip != toolTip()) setToolTip(tip);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release runs onClick, and only when onClick is set.
    if (onClick && event->button() == Qt::LeftButton) onClick();
}

QList<int> SharePanelRoom(const QList<PanelClaim>& claims, int room)
{
    QList<int> widths;
    for (const PanelClaim& claim : claims) {
        widths << std::max(0, claim.least);
        // Room may go negative here; then the rank loop breaks at once and the stretch step is
        // skipped, so each panel stays at its least.
        room -= widths.last();
    }
    std::vector<int> ranks;
    for (const PanelClaim& claim : claims)
        ranks.push_back(claim.rank);
    std::sort(ranks.begin(), ranks.end());
    // The ranks are unique and ascending, so lower ranks are served first.
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    for (int rank : ranks) {
        if (room <= 0) break;
        // The panels of this rank by what they still ask, the least first: each takes what it asks
        // or an even part of what is left, whichever is less.
        std::vector<int> asking;
        for (int i = 0; i < claims.size(); ++i)
            if (claims[i].rank == rank && claims[i].whole > widths[i]) asking.push_back(i);
        std::sort(asking.begin(), asking.end(),
                  [&](int a, int b) { return claims[a].whole - widths[a] < claims[b].whole - widths[b]; });
        // Example: A asks 40 more and B asks 90, with 80 left. A takes min(40, 80/2) = 40, then B
        // takes min(90, 40/1) = 40. A short ask leaves the rest to the longer ones.
        for (size_t k = 0; k < asking.size(); ++k) {
            const int i = asking[k];
            const int part = std::min(claims[i].whole - widths[i], room / int(asking.size() - k));
            widths[i] += part;
            room -= part;
        }
    }
    const int stretch = std::accumulate(claims.cbegin(), claims.cend(), 0, [](int sum, const PanelClaim& c) {
        return sum + std::max(0, c.stretch);
    });
    if (room > 0 && stretch > 0) {
        int given = 0, last = -1;
        for (int i = 0; i < claims.size(); ++i) {
            if (claims[i].stretch <= 0) continue;
            // The qint64 product cannot overflow. With room 10 and stretches 1 and 2, the parts
            // are 3 and 6.
            const int part = int(qint64(room) * claims[i].stretch / stretch);
            widths[i] += part;
            given += part;
            last = i;
        }
        // last is a valid index because stretch > 0 means some claim has a positive stretch. In
        // the example, the rounding pixel goes to the stretch-2 panel, giving 7.
        widths[last] += room - given; // what rounding left
    }
    return widths;
}

namespace {

// Lays StatusPanelRow's panels out side by side.
class PanelRowLayout final : public QLayout
{
public:
    struct Entry
    {
        std::unique_ptr<QLayoutItem> item;
        int rank = 0;
        int stretch = 0;
    };
    std::vector<Entry> entries;

    // The layout owns each item; rank and stretch stay 0 until addPanel sets them.
    void addItem(QLayoutItem* item) override { entries.push_back({std::unique_ptr<QLayoutItem>(item)}); }
    int count() const override { return int(entries.size()); }
    QLayoutItem* itemAt(int index) const override
    {
        return index >= 0 && index < count() ? entries[size_t(index)].item.get() : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= count()) return nullptr;
        // Ownership passes to the caller, and the entry is erased.
        QLayoutItem* item = entries[size_t(index)].item.release();
        entries.erase(entries.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    int gap() const
    {
        const int s = spacing();
        // A negative spacing means none is set, so 4 pixels are used.
        return s >= 0 ? s : 4;
    }
    QSize total(bool least) const
    {
        int width = 0, height = 0;
        for (const Entry& e : entries) {
            const QSize size = least ? e.item->minimumSize() : e.item->sizeHint();
            width += size.width();
            height = std::max(height, size.height());
        }
        width += gap() * std::max(0, count() - 1);
        const QMargins m = contentsMargins();
        return {width + m.left() + m.right(), height + m.top() + m.bottom()};
    }
    QSize sizeHint() const override { return total(false); }
    QSize minimumSize() const override { return total(true); }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        const QRect room = contentsRect();
        QList<PanelClaim> claims;
        for (const Entry& e : entries)
            claims << PanelClaim{e.item->minimumSize().width(), e.item->sizeHint().width(), e.rank,
                                 e.stretch};
        // n items have n - 1 gaps, and these come off the room before it is shared.
        const QList<int> widths = SharePanelRoom(claims, room.width() - gap() * std::max(0, count() - 1));
        int x = room.left();
        for (int i = 0; i < count(); ++i) {
            // Each item spans the full contents height; only its width comes from SharePanelRoom.
            entries[size_t(i)].item->setGeometry(QRect(x, room.top(), widths[i], room.height()));
            x += widths[i] + gap();
        }
    }
};

} // namespace

StatusPanelRow::StatusPanelRow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new PanelRowLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
}

void StatusPanelRow::addPanel(StatusPanel* panel, int rank, int stretch)
{
    auto* row = static_cast<PanelRowLayout*>(layout());
    panel->setParent(this);
    row->addWidget(panel);
    // addWidget appends the item through addItem, so the last entry is this panel's.
    row->entries.back().rank = rank;
    row->entries.back().stretch = stretch;
}

} // namespace Lunovex
