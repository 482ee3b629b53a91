/*
 * Sends desktop notifications and the dock's progress and count over the session bus without
 * blocking. notify() and showProgress() first call busReady(), which asks for the bus once through
 * WhenSessionBusReady. Until busKnown() answers, the latest notice and the progress state are
 * held, then sent once the bus is there or dropped if it is not. A reply to Notify records the
 * server's unique name and the notice's id. The signal slots check both before they act, and each
 * new notice passes that id so that it replaces the old one.
 */
#include "platform/DesktopNotices.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace Lunovex {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kLauncherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

} // namespace

DesktopNotices::DesktopNotices(const QString& launcherUri, QObject* parent)
    : QObject(parent), launcherUri_(launcherUri)
{}

DesktopNotices::~DesktopNotices()
{
    showProgress(std::nullopt, std::nullopt);
}

bool DesktopNotices::busReady()
{
    if (bus_) return true;
    if (!busAsked_) {
        busAsked_ = true;
        // busAsked_ stays set after the answer, so the bus is requested only once for the object's
        // whole life, whatever busKnown() receives.
        WhenSessionBusReady(this, [this](bool connected) { busKnown(connected); });
    }
    return false;
}

void DesktopNotices::busKnown(bool connected)
{
    if (!connected) {
        // Without a bus the held notice and progress are dropped; bus_ stays empty.
        noticeWaiting_.reset();
        progressWaiting_ = false;
        return;
    }
    bus_ = QDBusConnection::sessionBus(); // connected already: at once
    if (noticeWaiting_) {
        const Notice notice = *noticeWaiting_;
        noticeWaiting_.reset();
        notify(notice);
    }
    if (progressWaiting_) {
        progressWaiting_ = false;
        sendProgress();
    }
}

// The server's signals are taken from whoever sends them (naming the service would have the bus
// asked for its owner, and waited for) and sorted out by their sender.
void DesktopNotices::listen()
{
    if (listening_) return;
    listening_ = true;
    bus_->connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_->connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

void DesktopNotices::notify(const Notice& notice)
{
    if (!busReady()) {
        noticeWaiting_ = notice;
        return;
    }
    listen();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    if (!notice.desktopEntry.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), notice.desktopEntry);
    if (!notice.category.isEmpty()) hints.insert(QStringLiteral("category"), notice.category);
    const QStringList actions = notice.actionLabel.isEmpty()
                                    ? QStringList()
                                    : QStringList{QStringLiteral("default"), notice.actionLabel};
    // shownId_ goes out as the id to replace (0 when nothing is up); the final -1 leaves the
    // expiry to the server.
    call << notice.appName << shownId_ << notice.icon << notice.summary << notice.body << actions << hints
         << int(-1);
    // After desktopAnswer passes, the pending call ends as an error and goes to the log instead of
    // being kept waiting.
    const int timeout = int(Timing::current().desktopAnswer.count());
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, timeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcApp) << "the desktop took no notice:" << reply.error().name();
            return;
        }
        // The reply's sender is the server's unique name, which later signals are matched against
        // because listen() accepts them from any sender.
        server_ = reply.reply().service();
        shownId_ = reply.value();
    });
}

void DesktopNotices::onActionInvoked(uint id, const QString& action, const QDBusMessage& message)
{
    // An id of 0 means no notice is up, so it never matches a signal.
    if (id == 0 || id != shownId_ || message.service() != server_) return;
    if (action == QLatin1String("default")) emit activated();
}

void DesktopNotices::onNotificationClosed(uint id, uint reason, const QDBusMessage& message)
{
    Q_UNUSED(reason)
    if (id != 0 && id == shownId_ && message.service() == server_) shownId_ = 0;
}

void DesktopNotices::showProgress(std::optional<double> progress, std::optional<qint64> count)
{
    // Clamps the value first so that a change is judged on it: 1.3 becomes 1.0, and a second 1.3
    // is then seen as unchanged.
    if (progress) progress = std::clamp(*progress, 0.0, 1.0);
    if (progressSent_ && progress == progress_ && count == count_) return;
    // Clearing state that was never sent would send a needless update, or ask for the bus only to
    // take nothing away.
    if (!progressSent_ && !progress && !count) return; // nothing shown, nothing to take away
    if (!busAsked_ && !progress && !count) return;
    progress_ = progress;
    count_ = count;
    if (!busReady()) {
        progressWaiting_ = true;
        return;
    }
    sendProgress();
}

void DesktopNotices::sendProgress()
{
    const std::optional<double> progress = progress_;
    const std::optional<qint64> count = count_;
    // Records whether anything is now visible, so that a later clearing, including the
    // destructor's, is sent only if something was shown.
    progressSent_ = progress || count;
    QVariantMap properties{{QStringLiteral("progress-visible"), bool(progress)},
                           {QStringLiteral("count-visible"), bool(count)}};
    if (progress) properties.insert(QStringLiteral("progress"), *progress);
    if (count) properties.insert(QStringLiteral("count"), *count);
    // Any path will do; the docks read the program from the first argument.
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(qHash(launcherUri_)), kLauncherInterface,
        QStringLiteral("Update"));
    update << launcherUri_ << properties;
    bus_->send(update);
}

} // namespace Lunovex
