/*
 * Keeps a process-wide list of registered windows, ordered by activation, and a table of
 * factories, so that windows can find, create and raise each other by name. An event filter moves
 * a window to the end of the list each time it is activated, which lets BringProgramForward pick
 * the window used last. Names compare without regard to case, both in the list and in the factory
 * table. Deleted windows drop out because the list holds QPointers, which become null when their
 * window is destroyed.
 */
#include "app/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace Lunovex {

namespace {

// The loaded windows, the one active last at the end.
QList<QPointer<QWidget>>& loadedForms()
{
    static QList<QPointer<QWidget>> forms;
    // Each access prunes the pointers nulled by deleted windows, so callers get only windows that
    // are still alive at that moment.
    forms.removeAll(nullptr);
    return forms;
}

// Moves a window to the end of the list as it becomes active.
class ActivationOrder final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            QList<QPointer<QWidget>>& forms = loadedForms();
            const qsizetype at = forms.indexOf(qobject_cast<QWidget*>(watched));
            if (at >= 0) forms.move(at, forms.size() - 1);
        }
        // Returning false lets the activation event reach the window as usual.
        return false;
    }
};

ActivationOrder& activationOrder()
{
    // Created once and never deleted, so it stays valid for every window it filters, whatever
    // order the windows are destroyed in.
    static ActivationOrder* order = new ActivationOrder;
    return *order;
}

} // namespace

void RegisterForm(QWidget* window)
{
    // A second registration of the same window is ignored, which leaves its place in the
    // activation order unchanged.
    if (loadedForms().contains(window)) return;
    loadedForms().append(window);
    window->installEventFilter(&activationOrder());
}

void UnregisterForm(QWidget* window)
{
    loadedForms().removeAll(window);
}

QWidget* FindForm(const QString& name)
{
    for (const QPointer<QWidget>& form : loadedForms())
        if (form && form->objectName().compare(name, Qt::CaseInsensitive) == 0) return form;
    return nullptr;
}

bool IsFormLoaded(const QString& name)
{
    return FindForm(name) != nullptr;
}

namespace {

QHash<QString, std::function<QWidget*()>>& factories()
{
    static QHash<QString, std::function<QWidget*()>> made;
    return made;
}

} // namespace

void RegisterFormFactory(const QString& name, std::function<QWidget*()> create)
{
    // Keys are lowercased here and in LoadForm, so factory lookups ignore case as FindForm does.
    // Registering a name again replaces its earlier factory.
    factories().insert(name.toLower(), std::move(create));
}

QWidget* LoadForm(const QString& name)
{
    // A loaded window is returned before any factory runs, so a factory is asked only when no
    // window of that name is loaded.
    if (QWidget* loaded = FindForm(name)) return loaded;
    const auto create = factories().value(name.toLower());
    return create ? create() : nullptr;
}

QWidget* ShowForm(const QString& name)
{
    QWidget* form = LoadForm(name);
    if (!form) return nullptr;
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void ShowStartWindowUnlessLoaded(const QString& otherMainWindow)
{
    if (IsFormLoaded(otherMainWindow)) return;
    if (QWidget* start = FindForm(FormName::Cover)) start->show();
}

QWidget* BringProgramForward()
{
    QWidget* target = QApplication::activeModalWidget();
    const QList<QPointer<QWidget>>& forms = loadedForms();
    // Walks from the end of the list, so the most recently activated visible window wins. A modal
    // dialog that is up skips the walk entirely.
    for (auto form = forms.crbegin(); !target && form != forms.crend(); ++form)
        if (*form && (*form)->isVisible()) target = *form;
    if (!target) target = FindForm(FormName::Cover);
    if (!target) return nullptr;
    if (target->isMinimized())
        target->showNormal();
    else
        target->show();
    target->raise();
    target->activateWindow();
    return target;
}

void DestroyOtherForms(QWidget* startWindow)
{
    // Works on a copy of the list because UnregisterForm removes entries from the live list while
    // this loop runs.
    const QList<QPointer<QWidget>> forms = loadedForms();
    for (const QPointer<QWidget>& form : forms) {
        if (form && form != startWindow) {
            UnregisterForm(form);
            delete form.data();
        }
    }
}

} // namespace Lunovex
