#pragma once

#include <QLabel>
#include <QList>

#include <functional>

namespace Lunovex {

// A panel of a window's status bar. A long text (a file's path, a long report) asks for its whole
// width where the window has room (the size hint), and is otherwise shown cut to the panel's width
// with "…" and whole in its tooltip: it never widens the window beyond its smallest. A click may run
// onClick.
class StatusPanel final : public QLabel
{
public:
    explicit StatusPanel(QWidget* parent, const QString& text = {}, Qt::TextElideMode elide = Qt::ElideRight);

    std::function<void()> onClick;

    QSize minimumSizeHint() const override;
    // The width that shows the text whole.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int roomFor(const QString& text) const;
    Qt::TextElideMode elide_;
};

// What a panel of a status bar claims of its width: the least it takes, what shows its text whole,
// its rank and its stretch.
struct PanelClaim
{
    int least = 0;
    int whole = 0;
    int rank = 0;
    int stretch = 0;
};

// How a status bar's panels share room pixels: each gets its least; what is left goes to the panels
// of rank 0 up to their whole text, then to those of rank 1, and so on (within a rank each has an
// even part, a text shorter than its part whole and the rest to the longer ones); what is left past
// every whole text goes by stretch.
// Less room than the panels' least leaves each at its least.
QList<int> SharePanelRoom(const QList<PanelClaim>& claims, int room);

// The panels of a status bar in a row, sharing its width as SharePanelRoom says: a panel that must
// be read (a countdown, a failure's reason) has its room before the caption and the counts.
class StatusPanelRow final : public QWidget
{
public:
    explicit StatusPanelRow(QWidget* parent);
    void addPanel(StatusPanel* panel, int rank, int stretch);
};

} // namespace Lunovex
