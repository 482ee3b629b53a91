#pragma once

#include <QLabel>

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

    // The panel is never narrower than sample, so that texts like it show whole.
    void holdWhole(const QString& sample);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::TextElideMode elide_;
    QString whole_;
};

} // namespace Lunovex
