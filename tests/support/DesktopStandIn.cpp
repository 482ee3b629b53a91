#include "DesktopStandIn.h"

#include "support/Serve.h"

#include <QJsonDocument>

namespace Lunovex::Test {

DesktopStandIn::DesktopStandIn(const QStringList& services) : services_(services)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DesktopStandIn::~DesktopStandIn()
{
    stop();
}

bool DesktopStandIn::haveBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

bool DesktopStandIn::start()
{
    if (!haveBus()) return false;
    process_.start(QStringLiteral(LUNOVEX_DESKTOP_STAND_IN), services_);
    return serveUntil(
        [this] {
            readRecords();
            return records(QStringLiteral("ready")).size() == 1;
        },
        milliseconds(30'000));
}

void DesktopStandIn::readRecords()
{
    pending_ += process_.readAllStandardOutput();
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        records_.append(QJsonDocument::fromJson(pending_.left(end)).object());
        pending_.remove(0, end + 1);
    }
}

QList<QJsonObject> DesktopStandIn::records(const QString& name)
{
    readRecords();
    QList<QJsonObject> found;
    for (const QJsonObject& record : records_)
        if (record.value(QStringLiteral("call")).toString() == name ||
            record.value(QStringLiteral("signal")).toString() == name || record.contains(name))
            found.append(record);
    return found;
}

void DesktopStandIn::send(const QByteArray& line)
{
    process_.write(line + '\n');
}

void DesktopStandIn::stop()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!serveUntil([this] { return process_.state() == QProcess::NotRunning; }, milliseconds(5000))) {
        process_.kill();
        serveUntil([this] { return process_.state() == QProcess::NotRunning; }, milliseconds(5000));
    }
}

} // namespace Lunovex::Test
