#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusMessage;

namespace Lunovex {

// The desktop's notices, and the program's icon in its task manager, over the session bus: a
// notification (org.freedesktop.Notifications) whose default action the user may choose, and the
// progress and count a dock shows on the icon (the com.canonical.Unity.LauncherEntry signal, which
// KDE's and GNOME's docks read). Nothing waits for the bus: an answer comes to a watcher, and
// without a bus or a notification service nothing is shown and nothing fails.
class DesktopNotices : public QObject
{
    Q_OBJECT

public:
    struct Notice
    {
        QString appName;
        QString icon; // a name of the icon theme
        QString summary;
        QString body;
        QString actionLabel;  // the default action's (a click on the notice chooses it)
        QString desktopEntry; // the desktop entry's ID without ".desktop"
        QString category;     // "transfer.complete", "transfer.error"
    };

    // launcherUri names the program for the docks: "application://<desktop entry ID>".
    explicit DesktopNotices(const QString& launcherUri, QObject* parent = nullptr);
    // Takes the icon's progress away.
    ~DesktopNotices() override;

    // Shows the notice, in place of the one shown before by this object if it is still up.
    void notify(const Notice& notice);
    // The icon's progress (0 to 1) and count while something runs; nullopt takes either away. Only a
    // change is sent.
    void showProgress(std::optional<double> progress, std::optional<qint64> count);

signals:
    // The user chose the notice's action.
    void activated();

private slots:
    void onActionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    // Whether the session bus is there to be spoken to; asked for once, aside (SessionBus), and
    // what was to be said meanwhile (the last notice, the icon's state) is said once it is.
    bool busReady();
    void busKnown(bool connected);
    void sendProgress();
    void listen();

    QString launcherUri_;
    std::optional<QDBusConnection> bus_; // once the session bus is there
    bool busAsked_ = false;
    std::optional<Notice> noticeWaiting_;
    bool progressWaiting_ = false;
    bool listening_ = false;
    QString server_;   // the unique name of the notification server that took the last notice
    uint shownId_ = 0; // that notice while it is up, else 0
    std::optional<double> progress_;
    std::optional<qint64> count_;
    bool progressSent_ = false;
};

} // namespace Lunovex
