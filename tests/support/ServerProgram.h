#pragma once

#include "support/LocalPorts.h"
#include "support/Serve.h"

#include <QProcess>
#include <QStringList>

namespace Lunovex::Test {

// A server program of Debian's, in the foreground, with a configuration the test wrote; it ends with
// the test (asked to end, and killed when it does not).
class ServerProgram
{
public:
    ServerProgram() = default;
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;
    ~ServerProgram()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Started, and listening on every port; false (with what it said) when it is not.
    bool start(const QString& program, const QStringList& arguments, const QList<quint16>& ports)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
        if (!process_.waitForStarted(5000)) return false;
        return serveUntil(
                   [&] {
                       if (process_.state() == QProcess::NotRunning) return true;
                       for (quint16 port : ports)
                           if (!listening(port)) return false;
                       return true;
                   },
                   milliseconds(30'000)) &&
               process_.state() == QProcess::Running;
    }
    // What it wrote to its output and error so far.
    QByteArray said() { return process_.readAll(); }

private:
    QProcess process_;
};

} // namespace Lunovex::Test
