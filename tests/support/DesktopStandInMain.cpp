// Stands in for a desktop's services on the session bus it is started on, and records what it is
// asked, one JSON object a line on its standard output:
//   --notifications   owns org.freedesktop.Notifications: {"call":"Notify", …} with every argument;
//                     "invoke <id> <action>" on its standard input sends ActionInvoked, "close <id>"
//                     NotificationClosed
//   --file-manager    owns org.freedesktop.FileManager1: {"call":"ShowItems","uris":[…]}
// and records every com.canonical.Unity.LauncherEntry signal: {"signal":"Update","uri":…,"properties":{…}}.
// It says {"ready":true} once its names are its own, and ends when its standard input closes.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QJsonObject& record)
{
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QJsonObject fromMap(const QVariantMap& map)
{
    return QJsonObject::fromVariantMap(map);
}

class Notifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    uint lastId = 0;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        const uint id = replacesId != 0 ? replacesId : ++lastId;
        say({{"call", "Notify"},
             {"id", int(id)},
             {"app", appName},
             {"replaces", int(replacesId)},
             {"icon", icon},
             {"summary", summary},
             {"body", body},
             {"actions", QJsonArray::fromStringList(actions)},
             {"hints", fromMap(hints)},
             {"timeout", timeout}});
        return id;
    }
    void CloseNotification(uint id) { say({{"call", "CloseNotification"}, {"id", int(id)}}); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Lunovex tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("desktop stand-in");
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        say({{"call", "ShowItems"}, {"uris", QJsonArray::fromStringList(uris)}, {"startup", startupId}});
    }
    void ShowFolders(const QStringList& uris, const QString& startupId)
    {
        say({{"call", "ShowFolders"}, {"uris", QJsonArray::fromStringList(uris)}, {"startup", startupId}});
    }
};

class LauncherWatch : public QObject
{
    Q_OBJECT

public slots:
    void update(const QString& uri, const QVariantMap& properties)
    {
        say({{"signal", "Update"}, {"uri", uri}, {"properties", fromMap(properties)}});
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }

    Notifications notifications;
    FileManager fileManager;
    LauncherWatch launcher;
    const auto own = [&](QObject* object, const char* path, const char* name) {
        return bus.registerObject(QString::fromLatin1(path), object,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               bus.registerService(QString::fromLatin1(name));
    };
    if (arguments.contains(QStringLiteral("--notifications")) &&
        !own(&notifications, "/org/freedesktop/Notifications", "org.freedesktop.Notifications"))
        return 1;
    if (arguments.contains(QStringLiteral("--file-manager")) &&
        !own(&fileManager, "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1"))
        return 1;
    if (!bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                     QStringLiteral("Update"), &launcher, SLOT(update(QString, QVariantMap))))
        return 1;
    // A ping to the bus makes sure the match rule above is in place before anyone is told to begin.
    bus.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
    say({{"ready", true}});

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            if (words.value(0) == "invoke" && words.size() == 3)
                emit notifications.ActionInvoked(words[1].toUInt(), QString::fromUtf8(words[2]));
            else if (words.value(0) == "close" && words.size() == 2)
                emit notifications.NotificationClosed(words[1].toUInt(), 2);
        }
    });
    return app.exec();
}

#include "DesktopStandInMain.moc"
