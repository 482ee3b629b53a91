#pragma once

#include <QAction>
#include <QApplication>
#include <QWidget>

#include <type_traits>

namespace Lunovex {

// A window must outlive the commands of its own that wait in the event loop: a close that comes
// during such a wait hides the window, which is deleted once the last wait has returned.
class DeferredClose
{
public:
    explicit DeferredClose(QWidget* window) : window_(window) {}

    // Held by a command for as long as it may wait.
    class Scope
    {
    public:
        explicit Scope(DeferredClose& owner) : owner_(owner) { ++owner_.depth_; }
        ~Scope()
        {
            if (--owner_.depth_ == 0 && owner_.pending_) owner_.window_->deleteLater();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DeferredClose& owner_;
    };

    bool waiting() const { return depth_ > 0; }

    // A command that holds a scope while it runs: what it waits for, the dialogs it shows and the
    // messages it ends with all see the window alive, whenever a close comes.
    template <typename Command> auto holding(Command command)
    {
        return [this, command]() mutable {
            const Scope waiting(*this);
            command();
        };
    }

    // Called by the window's close handler once it has accepted the close.
    void closing()
    {
        if (depth_ == 0) {
            // Every command that may show a dialog holds a scope; should one not, a dialog of the
            // window still open must not be deleted under its own wait: the window goes with it.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !ownsDialog(modal)) return;
            qWarning("a window was closed while a dialog of a command without its scope was open");
            window_->setAttribute(Qt::WA_DeleteOnClose, false);
            QObject::connect(modal, &QObject::destroyed, window_, &QObject::deleteLater);
            return;
        }
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        pending_ = true;
    }

private:
    // Whether dialog is the window's own, at any depth. (QWidget::isAncestorOf stops at a dialog,
    // which is a window of its own.)
    bool ownsDialog(const QWidget* dialog) const
    {
        for (const QWidget* parent = dialog->parentWidget(); parent; parent = parent->parentWidget())
            if (parent == window_) return true;
        return false;
    }

    QWidget* window_;
    int depth_ = 0;
    bool pending_ = false;
};

// Connects a menu entry to a command of window (a member function or a callable) that holds the
// window's scope while it runs.
template <typename Window, typename Command>
void ConnectHoldingCommand(QAction* action, Window* window, DeferredClose& scopes, Command command)
{
    QObject::connect(action, &QAction::triggered, window, scopes.holding([window, command] {
        if constexpr (std::is_member_function_pointer_v<Command>)
            (window->*command)();
        else
            command();
    }));
}

} // namespace Lunovex
