// One program per user, with two real processes of the program on one home: a second start hands
// over to the running copy and ends, and a lock left by a copy that was killed is taken over at once.

#include "platform/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Lunovex;
using namespace Lunovex::Test;

namespace {

// The program, started with the test's home (and what changes tells of the environment) and its
// records of another start on stderr.
std::unique_ptr<QProcess> start(const std::function<void(QProcessEnvironment&)>& changes = {})
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lunovex.app=true"));
    if (changes) changes(environment);
    program->setProcessEnvironment(environment);
    program->setProgram(QStringLiteral(LUNOVEX_PROGRAM));
    program->start();
    return program;
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The process the lock names, 0 when there is no lock.
qint64 lockHolder()
{
    QLockFile lock(dataFolder() + QStringLiteral("/lunovex.lock"));
    qint64 pid = 0;
    QString host, application;
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

// The copy is up when it holds the lock and listens.
bool isUp()
{
    return QFileInfo::exists(dataFolder() + QStringLiteral("/lunovex.lock")) &&
           QFileInfo::exists(SingleInstance::socketPathFor(dataFolder()));
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void secondStartHandsOverAndACrashedCopysLockIsTakenOver()
    {
        std::unique_ptr<QProcess> first = start();
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(isUp(), 60'000);

        // A second start ends at once with success, and the first copy comes forward.
        std::unique_ptr<QProcess> second = start();
        QVERIFY(second->waitForFinished(60'000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(second->readAllStandardError().contains("took this start over"),
                 "the second start's record");
        QByteArray told;
        QTRY_VERIFY_WITH_TIMEOUT(
            (told += first->readAllStandardError()).contains("brought forward: \"fCover\""), 30'000);
        QCOMPARE(first->state(), QProcess::Running);

        // Killed, the first copy leaves its lock and its socket behind; the next start takes them over
        // and is the running copy a further start hands over to.
        const qint64 killed = first->processId();
        first->kill();
        QVERIFY(first->waitForFinished(30'000));
        QCOMPARE(lockHolder(), killed);
        std::unique_ptr<QProcess> third = start();
        QVERIFY(third->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third->processId(), 60'000);
        std::unique_ptr<QProcess> fourth = start();
        QVERIFY(fourth->waitForFinished(60'000));
        QCOMPARE(fourth->exitCode(), 0);
        QByteArray thirdTold;
        QTRY_VERIFY_WITH_TIMEOUT((thirdTold += third->readAllStandardError()).contains("brought forward"),
                                 30'000);
        QVERIFY(!thirdTold.contains("does not answer"));
        QCOMPARE(third->state(), QProcess::Running);
        third->kill();
        QVERIFY(third->waitForFinished(30'000));
    }

    // Without a runtime folder of its own the copy listens in its data folder, never in the shared
    // temporary folder, where another account can put a socket of its own under the very name a copy
    // would give its socket there: a second start never speaks to it, and hands over to the running
    // copy.
    void aSecondStartNeverSpeaksToAnotherAccountsSocket()
    {
        const QString shared = freshFolder(QStringLiteral("shared-tmp"));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        // Qt's own stand-in for a missing runtime folder, taken by another account before us.
        const passwd* user = ::getpwuid(::geteuid());
        QVERIFY(user);
        writeFile(shared + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name), "theirs");
        const QByteArray hash = QCryptographicHash::hash(
            QDir::cleanPath(QFileInfo(dataFolder()).absoluteFilePath()).toUtf8(), QCryptographicHash::Sha256);
        const QString sharedName = shared + QStringLiteral("/lunovex-") +
                                   QString::fromLatin1(hash.toHex().left(16)) + QStringLiteral(".socket");
        const auto withoutRuntimeFolder = [&](QProcessEnvironment& environment) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.insert(QStringLiteral("TMPDIR"), shared);
        };

        std::unique_ptr<QProcess> first = start(withoutRuntimeFolder);
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lockHolder() == first->processId() &&
                                     (QFileInfo::exists(dataFolder() + QStringLiteral("/lunovex.socket")) ||
                                      QFileInfo::exists(sharedName)),
                                 60'000);
        // The other account's socket, in the place of whatever was there.
        QLocalServer::removeServer(sharedName);
        QLocalServer impostor;
        impostor.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(impostor.listen(sharedName));
        int heard = 0;
        connect(&impostor, &QLocalServer::newConnection, &impostor, [&] {
            while (QLocalSocket* socket = impostor.nextPendingConnection()) {
                ++heard;
                socket->write("shown\n");
            }
        });

        std::unique_ptr<QProcess> second = start(withoutRuntimeFolder);
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 60'000);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(heard, 0);
        QByteArray told;
        QTRY_VERIFY_WITH_TIMEOUT((told += first->readAllStandardError()).contains("brought forward"), 30'000);
        first->kill();
        QVERIFY(first->waitForFinished(30'000));
    }

    // Asked to end by the system (SIGTERM at a logout, SIGINT, SIGHUP), the copy ends as its start
    // window's "退出软件" ends it: whole, letting go of its lock.
    void anEndSignalEndsTheCopyWhole_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void anEndSignalEndsTheCopyWhole()
    {
        QFETCH(int, signal);
        std::unique_ptr<QProcess> copy = start();
        QVERIFY(copy->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lockHolder() == copy->processId() && isUp(), 60'000);
        ::kill(pid_t(copy->processId()), signal);
        QVERIFY(copy->waitForFinished(60'000));
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 0);
        QCOMPARE(lockHolder(), 0);
    }

    // A request carries its kind and items whole, Chinese and spaces in paths included; one that
    // names a body too large, or sends a body that is no request, is let go without being taken.
    void aRequestIsTakenWholeAndAHostileOneNot_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("taken"); // kind, then items; empty: nothing taken
        const QByteArray body = QByteArray("add") + '\0' + QByteArray() + '\0' + "/tmp/参考 文献.bib" + '\0' +
                                "10.5555/mv.001" + '\0';
        QTest::newRow("whole") << QByteArray("ask ") + QByteArray::number(body.size()) + '\n' + body
                               << QStringList{"add", "", "/tmp/参考 文献.bib", "10.5555/mv.001"};
        QTest::newRow("too large") << QByteArray("ask 99999999999\n") + body << QStringList{};
        QTest::newRow("negative") << QByteArray("ask -5\n") << QStringList{};
        QTest::newRow("not ended by a NUL") << QByteArray("ask 3\nadd") << QStringList{};
    }
    void aRequestIsTakenWholeAndAHostileOneNot()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, taken);
        const QString folder = freshFolder(QStringLiteral("requests"));
        SingleInstance copy(folder);
        QCOMPARE(copy.claim(), SingleInstance::Start::First);
        QStringList got;
        connect(&copy, &SingleInstance::requested, this,
                [&](const QString& kind, const QStringList& items) { got = QStringList{kind} + items; });
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPathFor(folder));
        QVERIFY(socket.waitForConnected(10'000));
        socket.write(sent);
        QByteArray reply;
        QTRY_VERIFY_WITH_TIMEOUT(
            (reply += socket.readAll(), socket.state() == QLocalSocket::UnconnectedState), 30'000);
        QCOMPARE(got, taken);
        QCOMPARE(reply, taken.isEmpty() ? QByteArray() : QByteArray("shown\n"));
    }

    // Many clients that connect and send half a request, or a body never ended, or nothing: a start
    // that asks properly meanwhile is answered, and each of the others is let go.
    void manyHalfRequestsHoldNothingUp()
    {
        const QString folder = freshFolder(QStringLiteral("many"));
        SingleInstance copy(folder);
        QCOMPARE(copy.claim(), SingleInstance::Start::First);
        QStringList got;
        connect(&copy, &SingleInstance::requested, this,
                [&](const QString& kind, const QStringList& items) { got = QStringList{kind} + items; });
        const QString path = SingleInstance::socketPathFor(folder);
        std::vector<std::unique_ptr<QLocalSocket>> hostile;
        for (int i = 0; i < 60; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(path);
            // (The copy takes connections as its loop turns: this one is not held in a wait.)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::ConnectedState, 10'000);
            const QByteArray sent[] = {"ask 1048576\n" + QByteArray(4096, 'x'), "ask 12", "sho", {}};
            socket->write(sent[i % 4]);
            socket->flush();
            hostile.push_back(std::move(socket));
        }
        QLocalSocket asking;
        asking.connectToServer(path);
        QTRY_COMPARE_WITH_TIMEOUT(asking.state(), QLocalSocket::ConnectedState, 10'000);
        const QByteArray body = QByteArray("add") + '\0' + '\0' + "10.5555/mv.1" + '\0';
        asking.write("ask " + QByteArray::number(body.size()) + '\n' + body);
        QByteArray reply;
        QTRY_VERIFY_WITH_TIMEOUT((reply += asking.readAll()).contains('\n'), 30'000);
        QCOMPARE(reply, QByteArray("shown\n"));
        QCOMPARE(got, (QStringList{"add", "", "10.5555/mv.1"}));
        for (const auto& socket : hostile)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 60'000);
    }
};

LUNOVEX_TEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
