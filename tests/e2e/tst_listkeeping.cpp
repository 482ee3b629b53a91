// Lists that outlive the program: the file they are kept in (whole or not at all), how often it is
// written, and a run killed in the middle whose rows come back when the window opens again.

#include "app/Application.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "download/DownloadItem.h"
#include "download/FailureReason.h"
#include "download/fFileDownload.h"
#include "harvest/HarvestColumns.h"
#include "harvest/fWebSearch.h"
#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "store/AppFolder.h"
#include "store/ListKeeper.h"
#include "support/FixtureServer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "userfiles/FileGate.h"
#include "web/Browser.h"
#include "widgets/KeptReportList.h"
#include "widgets/ReportList.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace Lunovex;
using namespace Lunovex::Test;

namespace {

const QString kDownloadFile = QStringLiteral("download-list.dat");

// The bodies transfers write beside their names.
QStringList partsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files);
}

KeptList sampleList(int rows)
{
    KeptList list;
    list.kind = QStringLiteral("kind/one");
    list.columns = 3;
    for (int i = 0; i < rows; ++i)
        list.rows.push_back({QStringLiteral("https://a.example/%1").arg(i),
                             QStringLiteral("tag %1").arg(i),
                             i % 4,
                             {QStringLiteral("名称 %1").arg(i), QString(), QStringLiteral("x")}});
    return list;
}

bool sameList(const KeptList& a, const KeptList& b)
{
    if (a.kind != b.kind || a.columns != b.columns || a.rows.size() != b.rows.size()) return false;
    for (size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].key != b.rows[i].key || a.rows[i].tag != b.rows[i].tag ||
            a.rows[i].icon != b.rows[i].icon || a.rows[i].cells != b.rows[i].cells)
            return false;
    return true;
}

// A child program as the program starts and ends: it runs start, then says word once ready() holds.
int childProgram(int argc, char** argv, const std::function<void()>& start,
                 const std::function<bool()>& ready, const char* word)
{
    QApplication app(argc, argv);
    QuitOnEndSignals(); // as the program does
    InitApplication(app);
    Browser::prepareProcess();
    start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ready()) return;
        std::printf("%s\n", word);
        std::fflush(stdout);
        watch.stop();
    });
    watch.start(20);
    const int result = app.exec();
    EndApplication();
    return result;
}

// The run that is killed: a download window keeping its list, rows in every state, one of them
// downloading a file the server sends slowly. Says "running" once its file shows the transfer.
// Under method one (or two, named after the folder) a file of the user's stands under the
// downloading row's name; under method two the name is free.
int childRun(int argc, char** argv)
{
    const QString url = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]) + QLatin1Char('/');
    const bool methodTwo = argc > 4 && std::strcmp(argv[4], "2") == 0;
    const auto start = [&] {
        Timing::current().listSave = milliseconds(100);
        Timing::current().schedulingTick = milliseconds(20);
        SaveSetting(Setting::DownloadMethod(), methodTwo ? QStringLiteral("2") : QStringLiteral("1"));
        // A list kept from before would be asked about, with no one to answer: say so at once.
        if (QFileInfo::exists(ListKeeper::keptListPath(kDownloadFile))) {
            std::printf("a kept list stands in the way\n");
            std::fflush(stdout);
            std::_Exit(2);
        }
        auto* w = new fFileDownload;
        // (Under method two a row's article page is read before its file: this run has none.)
        w->AddDownloadItem(url, QStringLiteral("slow"), QStringLiteral("pdf"), folder,
                           methodTwo ? QString() : QStringLiteral("https://referer.example/r"));
        w->AddDownloadItem(url + QStringLiteral("?waiting"), QStringLiteral("waiting"), QStringLiteral("pdf"),
                           folder, {});
        w->AddDownloadItem(url + QStringLiteral("?done"), QStringLiteral("done"), QStringLiteral("pdf"),
                           folder, {});
        w->AddDownloadItem(url + QStringLiteral("?failed"), QStringLiteral("failed"), QStringLiteral("pdf"),
                           folder, {});
        writeFile(folder + QStringLiteral("done.pdf"), Route::pdfBody(1000));
        // A file of the user's under the downloading row's name, and "覆盖": it stays until a whole
        // new PDF replaces it.
        if (!methodTwo) {
            writeFile(folder + QStringLiteral("slow.pdf"), "the user's own slow.pdf");
            w->findChild<QRadioButton*>(QStringLiteral("Option2"))->setChecked(true);
        }
        w->item(2).setState(Finished);
        w->item(2).setProgressText(QStringLiteral("100%"));
        w->item(3).setState(Failed);
        w->item(3).setProgressText(QStringLiteral("下载失败"));
        w->StartDownloads();
    };
    const auto running = [] {
        KeptList list;
        return ListFile::read(ListKeeper::keptListPath(kDownloadFile),
                              QStringLiteral("fFileDownload/ListView3"),
                              &list) == ListFile::ReadResult::Read &&
               list.rows.size() == 4 && list.rows[0].icon == Downloading - 1 &&
               !list.rows[0].cells.value(ColumnReceived).isEmpty();
    };
    return childProgram(argc, argv, start, running, "running");
}

// A download window that opens on a kept list and asks whether to restore it, with no one to answer.
// Says "asking" once the question is up.
int childAsk(int argc, char** argv)
{
    return childProgram(
        argc, argv, [] { QTimer::singleShot(0, [] { new fFileDownload; }); },
        [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, "asking");
}

} // namespace

class ListKeepingTest : public QObject
{
    Q_OBJECT

    FixtureServer server;

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        Route slow = Route::pdf(4 * 1024 * 1024);
        slow.throttleBytes = 4096;
        slow.throttleMs = 20;
        server.route(QStringLiteral("/slow.pdf"), slow);
    }

    // A window closed at a test's end hands its rows to the writer thread, which may write them after
    // the test has ended: the next test's child would open on that list and ask about it, with no one
    // to answer. What is handed over is written before the files go.
    void cleanup()
    {
        ListKeeper::setEnabled(false);
        Timing::reset();
        for (const QString& name : {kDownloadFile, QStringLiteral("harvest-list.dat")}) {
            const QString path = ListKeeper::keptListPath(name);
            QVERIFY(ListWriter::waitFor(path, milliseconds(30'000)));
            QFile::remove(path);
        }
    }

    void fileRoundTrip()
    {
        for (int rows : {0, 1, 500}) {
            const KeptList list = sampleList(rows);
            KeptList read;
            QVERIFY(ListFile::decode(ListFile::encode(list), list.kind, &read));
            QVERIFY(sameList(read, list));
        }
    }

    // A file that is not whole, not ours or not this list's is damaged: nothing of it is read.
    void damagedFilesReadNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        const QByteArray good = ListFile::encode(sampleList(20));
        QTest::newRow("empty") << QByteArray() << "kind/one";
        QTest::newRow("foreign") << QByteArray("<html>not a list</html>") << "kind/one";
        QTest::newRow("another list") << good << "kind/two";
        QTest::newRow("cut in half") << good.left(good.size() / 2) << "kind/one";
        QTest::newRow("last byte gone") << good.chopped(1) << "kind/one";
        QByteArray flipped = good;
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
        QTest::newRow("a byte changed") << flipped << "kind/one";
        QTest::newRow("trailing bytes") << good + "xx"
                                        << "kind/one";
    }
    void damagedFilesReadNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        KeptList read = sampleList(1);
        QVERIFY(!ListFile::decode(bytes, kind, &read));
        QCOMPARE(read.rows.size(), size_t(1)); // untouched
    }

    // Changes are gathered: rows rewritten without pause are written at most once a wait, and the
    // file ends with the last state.
    void savesAtMostOnceAWait()
    {
        ListKeeper::setEnabled(true);
        Timing::current().listSave = milliseconds(200);
        ReportList list;
        list.addColumn(QStringLiteral("a"), 10);
        list.addColumn(QStringLiteral("b"), 10);
        const QString path = freshFolder(QStringLiteral("keeper")) + QStringLiteral("/list.dat");
        ListKeeper& keeper = *KeepRowsOf(&list, path, QStringLiteral("kind/test"));
        for (int i = 0; i < 100; ++i)
            list.addRow(QString::number(i), QStringLiteral("row"));
        // A second of changes, longer where a busy machine has not let three saves happen by then;
        // the bound on the saves is taken from the time that really went by.
        QElapsedTimer clock;
        clock.start();
        int writes = 0;
        while ((clock.elapsed() < 1000 || keeper.saves() < 3) && clock.elapsed() < 60'000) {
            list.setCell(writes % 100, 1, QString::number(writes));
            ++writes;
            Test::serveFor(milliseconds(2));
        }
        const qint64 took = clock.elapsed();
        QVERIFY(keeper.saves() >= 3);
        QVERIFY2(keeper.saves() <= took / 200 + 1,
                 qPrintable(QStringLiteral("%1 saves in %2 ms").arg(keeper.saves()).arg(took)));
        keeper.saveNow();
        KeptList read;
        QCOMPARE(ListFile::read(path, QStringLiteral("kind/test"), &read), ListFile::ReadResult::Read);
        QVERIFY(sameList(read, SnapshotOf(&list, QStringLiteral("kind/test"))));
        const int saves = keeper.saves();
        Test::serveFor(milliseconds(400)); // nothing changed: nothing written
        QCOMPARE(keeper.saves(), saves);
    }

    // The keeper knows rows, not a control: rows handed over as plain data are written with the rows
    // a put-off question carried, less those the shown rows hold and cut to the shown columns; the
    // kind is the keeper's whatever the source says; nothing is written without a change.
    void keepsPlainRowsWithWhatItCarries()
    {
        ListKeeper::setEnabled(true);
        Timing::current().listSave = milliseconds(50);
        const QString path = freshFolder(QStringLiteral("plain")) + QStringLiteral("/list.dat");
        KeptList shown = sampleList(2);
        shown.kind = QStringLiteral("other");
        shown.columns = 2;
        for (KeptRow& row : shown.rows)
            row.cells.resize(2);
        int flushes = 0;
        KeptRowSource source;
        source.flush = [&flushes] { ++flushes; };
        source.rows = [&shown] { return shown; };
        source.holds = [&shown](const QString& key) {
            return std::any_of(shown.rows.cbegin(), shown.rows.cend(),
                               [&key](const KeptRow& row) { return row.key == key; });
        };
        QObject owner;
        ListKeeper keeper(&owner, std::move(source), path, QStringLiteral("kind/one"));
        KeptList put = sampleList(3); // rows 0 and 1 are shown again, row 2 only carried
        keeper.carry(put);

        keeper.saveNow();
        QCOMPARE(flushes, 1);
        QCOMPARE(keeper.saves(), 0); // no change yet
        keeper.changed();
        QTRY_COMPARE(keeper.saves(), 1); // after the wait, with no call
        KeptList read;
        QCOMPARE(ListFile::read(path, QStringLiteral("kind/one"), &read), ListFile::ReadResult::Read);
        QCOMPARE(read.rows.size(), size_t(3));
        QCOMPARE(read.rows[0].key, shown.rows[0].key);
        QCOMPARE(read.rows[1].key, shown.rows[1].key);
        QCOMPARE(read.rows[2].key, put.rows[2].key);
        QCOMPARE(read.rows[2].tag, put.rows[2].tag);
        QCOMPARE(read.rows[2].cells, put.rows[2].cells.mid(0, 2));
    }

    // The process is killed while a row downloads; the window opened again offers the rows back:
    // every field as it was, the downloading row waiting again without its part, the finished
    // row's file kept.
    void aKilledRunComesBack()
    {
        const QString folder = freshFolder(QStringLiteral("killed run"));
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child-run"), server.url(QStringLiteral("/slow.pdf")), folder});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(Test::serveUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; },
                                 milliseconds(60'000), &child, &QProcess::readyReadStandardOutput));
        QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
        child.kill();
        QVERIFY(child.waitForFinished(10'000));
        QCOMPARE(partsIn(folder).size(), 1); // the part it left

        ListKeeper::setEnabled(true);
        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Yes);
        QPointer<fFileDownload> w = new fFileDownload;
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(prompts.records()[0].text, QStringLiteral("上次的下载列表中有3项没有完成，要恢复吗？"));
        ReportList* list = w->list();
        QCOMPARE(list->count(), 4);
        const QString url = server.url(QStringLiteral("/slow.pdf"));
        QCOMPARE(list->key(0), url);
        QCOMPARE(w->item(0).state(), Waiting);
        QVERIFY(w->item(0).ProgressText().isEmpty() && w->item(0).ReceivedText().isEmpty());
        QCOMPARE(w->item(0).RefererPage(), QStringLiteral("https://referer.example/r"));
        QCOMPARE(w->item(0).TargetFolder(), folder + QLatin1Char('/'));
        QCOMPARE(w->item(1).state(), Waiting);
        QCOMPARE(w->item(2).state(), Finished);
        QCOMPARE(w->item(2).ProgressText(), QStringLiteral("100%"));
        QCOMPARE(w->item(3).state(), Failed);
        QCOMPARE(w->item(3).ProgressText(), QStringLiteral("下载失败"));
        QVERIFY(w->item(0).MadeFiles().isEmpty());
        // The part went; the file that stood under the row's name, and the finished row's, stay.
        QCOMPARE(partsIn(folder), QStringList());
        QCOMPARE(readFile(folder + QStringLiteral("/slow.pdf")), QByteArray("the user's own slow.pdf"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/done.pdf")));

        // The restored rows download as any others (here under "重命名": beside the user's file).
        Timing::current().schedulingTick = milliseconds(20);
        server.route(QStringLiteral("/slow.pdf"), Route::pdf(5000));
        w->item(1).setState(Finished); // only the first row is fetched again
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->item(0).state() == Finished; }, milliseconds(30'000)));
        QCOMPARE(QFileInfo(folder + QStringLiteral("/slow[001].pdf")).size(), 5000);
        QCOMPARE(readFile(folder + QStringLiteral("/slow.pdf")), QByteArray("the user's own slow.pdf"));
        w->StopDownloads();
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);
    }

    // Method two, peeked at in the middle of a body and killed there: nothing ever stands under the
    // row's name, and the restore takes the part away.
    void methodTwoKilledMidBodyLeavesNoName()
    {
        const QString folder = freshFolder(QStringLiteral("killed method two"));
        Route slow = Route::pdf(4 * 1024 * 1024);
        slow.throttleBytes = 4096;
        slow.throttleMs = 20;
        server.route(QStringLiteral("/slow-two.pdf"), slow);
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child-run"), server.url(QStringLiteral("/slow-two.pdf")), folder,
                            QStringLiteral("2")});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(Test::serveUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; },
                                 milliseconds(60'000), &child, &QProcess::readyReadStandardOutput));
        QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
        // Two rows in two slots, each with its part beside a name nothing stands under.
        QVERIFY(!partsIn(folder).isEmpty());
        const auto underTheirNames = [&] {
            return QFileInfo::exists(folder + QStringLiteral("/slow.pdf")) ||
                   QFileInfo::exists(folder + QStringLiteral("/waiting.pdf"));
        };
        QVERIFY(!underTheirNames());
        child.kill();
        QVERIFY(child.waitForFinished(10'000));
        QVERIFY(!underTheirNames());

        ListKeeper::setEnabled(true);
        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Yes);
        QPointer<fFileDownload> w = new fFileDownload;
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(w->item(0).state(), Waiting);
        QCOMPARE(partsIn(folder), QStringList());
        QVERIFY(!underTheirNames());
        delete w.data();
    }

    // Asked to end by the system (a logout), the run ends as a quit does: the transfer leaves no part
    // of its file, and the list is kept.
    void aTerminatedRunLeavesNoPart()
    {
        const QString folder = freshFolder(QStringLiteral("terminated run"));
        Route slow = Route::pdf(4 * 1024 * 1024);
        slow.throttleBytes = 4096;
        slow.throttleMs = 20;
        server.route(QStringLiteral("/slow.pdf"), slow);
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child-run"), server.url(QStringLiteral("/slow.pdf")), folder});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(Test::serveUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; },
                                 milliseconds(60'000), &child, &QProcess::readyReadStandardOutput));
        QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
        QCOMPARE(partsIn(folder).size(), 1);
        child.terminate();
        QVERIFY(child.waitForFinished(30'000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(partsIn(folder), QStringList());
        QCOMPARE(readFile(folder + QStringLiteral("/slow.pdf")), QByteArray("the user's own slow.pdf"));
        KeptList kept;
        QCOMPARE(ListFile::read(ListKeeper::keptListPath(kDownloadFile),
                                QStringLiteral("fFileDownload/ListView3"), &kept),
                 ListFile::ReadResult::Read);
        QCOMPARE(kept.rows.size(), size_t(4));
    }

    // The program asked to end while a restore question is up: no answer was given, and the rows stay
    // in their file to be offered again.
    void endingUnderTheQuestionKeepsTheRows()
    {
        const QString path = ListKeeper::keptListPath(kDownloadFile);
        KeptList kept;
        kept.kind = QStringLiteral("fFileDownload/ListView3");
        kept.columns = ColumnEarlierFile + 1;
        QStringList cells(kept.columns);
        cells[ColumnName] = QStringLiteral("x");
        cells[ColumnType] = QStringLiteral("pdf");
        cells[ColumnFolder] = freshFolder(QStringLiteral("asked")) + QLatin1Char('/');
        kept.rows.push_back({QStringLiteral("https://a.example/x.pdf"), {}, Waiting - 1, cells});
        QVERIFY(ListFile::write(path, kept));

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child-ask"), QString(), QString()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(Test::serveUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; },
                                 milliseconds(60'000), &child, &QProcess::readyReadStandardOutput));
        QCOMPARE(child.readLine().trimmed(), QByteArray("asking"));
        child.terminate();
        QVERIFY(child.waitForFinished(30'000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        KeptList after;
        QCOMPARE(ListFile::read(path, kept.kind, &after), ListFile::ReadResult::Read);
        QCOMPARE(after.rows.size(), size_t(1));
    }

    // "No" lets the rows go for good: the next window asks nothing.
    void declinedRowsAreNotOfferedAgain()
    {
        ListKeeper::setEnabled(true);
        Timing::current().listSave = milliseconds(20);
        {
            ScriptedPrompts prompts;
            QPointer<fFileDownload> w = new fFileDownload;
            w->AddDownloadItem(QStringLiteral("https://a.example/x.pdf"), QStringLiteral("x"),
                               QStringLiteral("pdf"), freshFolder(QStringLiteral("declined")), {});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ListKeeper::keptListPath(kDownloadFile)), 20'000);
            prompts.answer(PromptAnswer::Yes); // the close's "force close?"
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);
        }
        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::No);
        {
            fFileDownload w;
            QCOMPARE(prompts.records().size(), 1);
            QCOMPARE(w.list()->count(), 0);
        }
        prompts.clear();
        fFileDownload again;
        QVERIFY(prompts.records().isEmpty());
    }

    // Esc or the close button on either question puts the rows off: the file keeps them while the
    // window keeps its own list beside them, and the next window asks again about both.
    void dismissedQuestionsAskAgain_data()
    {
        QTest::addColumn<bool>("downloads"); // else the harvest list
        QTest::newRow("the download list") << true;
        QTest::newRow("the harvest list") << false;
    }
    void dismissedQuestionsAskAgain()
    {
        QFETCH(bool, downloads);
        ListKeeper::setEnabled(true);
        Timing::current().listSave = milliseconds(20);
        const QString path =
            ListKeeper::keptListPath(downloads ? kDownloadFile : QStringLiteral("harvest-list.dat"));
        const QString folder = freshFolder(QStringLiteral("dismissed")) + QLatin1Char('/');
        ScriptedPrompts prompts;
        // Each window adds one row and is closed (forced past its "still downloading?"); shown: the
        // rows it showed.
        int shown = 0;
        const auto openAddClose = [&](const QString& key) {
            QPointer<QMainWindow> w;
            if (downloads) {
                auto* d = new fFileDownload;
                d->AddDownloadItem(key, QStringLiteral("名称"), QStringLiteral("pdf"), folder, {});
                w = d;
            } else {
                w = new fWebSearch;
                control<ReportList>(w, "ListView1")->addRow(key, QStringLiteral("标题"));
            }
            shown = control<ReportList>(w, downloads ? "ListView3" : "ListView1")->count();
            if (downloads) prompts.answer(PromptAnswer::Yes); // "still downloading: close?"
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);
        };
        const auto keysKept = [&] {
            KeptList kept;
            ListFile::read(path,
                           downloads ? QStringLiteral("fFileDownload/ListView3")
                                     : QStringLiteral("fWebSearch/ListView1"),
                           &kept);
            QStringList keys;
            for (const KeptRow& row : kept.rows)
                keys << row.key;
            return keys;
        };

        openAddClose(QStringLiteral("https://a.example/first.pdf"));
        QCOMPARE(shown, 1);
        prompts.clear();
        prompts.answer(PromptAnswer::Dismissed);
        // Put off: the window shows only its own row, and the file keeps the first one too.
        openAddClose(QStringLiteral("https://a.example/second.pdf"));
        QCOMPARE(shown, 1);
        QCOMPARE(prompts.records().size(), downloads ? 2 : 1); // the question (and the close's)
        QTRY_COMPARE_WITH_TIMEOUT(keysKept(),
                                  (QStringList{QStringLiteral("https://a.example/second.pdf"),
                                               QStringLiteral("https://a.example/first.pdf")}),
                                  20'000);
        prompts.clear();
        prompts.answer(PromptAnswer::Dismissed);
        {
            QPointer<QMainWindow> w = downloads ? static_cast<QMainWindow*>(new fFileDownload)
                                                : static_cast<QMainWindow*>(new fWebSearch);
            QCOMPARE(prompts.records().size(), 1);
            QCOMPARE(control<ReportList>(w, downloads ? "ListView3" : "ListView1")->count(), 0);
            delete w;
        }
        QCOMPARE(keysKept().size(), 2); // a window that changed nothing wrote nothing over them
        prompts.clear();
        prompts.answer(PromptAnswer::Yes);
        QPointer<QMainWindow> w = downloads ? static_cast<QMainWindow*>(new fFileDownload)
                                            : static_cast<QMainWindow*>(new fWebSearch);
        QCOMPARE(control<ReportList>(w, downloads ? "ListView3" : "ListView1")->count(), 2);
        prompts.answer(PromptAnswer::Yes);
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);
    }

    // A restore removes exactly what the rows' transfers said they made (a part, a placeholder still
    // of its two bytes), whatever state the rows are in; a file under a row's name stays (here a
    // later row's, finished under the very name of a row that was downloading), and so does a file
    // that only looks like a part.
    void restoringRemovesWhatTheRowsMade()
    {
        ListKeeper::setEnabled(true);
        const QString folder = freshFolder(QStringLiteral("restored over")) + QLatin1Char('/');
        const QString elsewhere = freshFolder(QStringLiteral("elsewhere")) + QLatin1Char('/');
        const auto row = [&](const QString& key, const QString& name, ItemState state,
                             const QStringList& made) {
            QStringList cells(ColumnOwnFile + 1);
            cells[ColumnName] = name;
            cells[ColumnType] = QStringLiteral("pdf");
            cells[ColumnFolder] = folder;
            cells[ColumnMadeFiles] = made.join(QLatin1Char('\n'));
            return KeptRow{key, {}, state - 1, cells};
        };
        writeFile(folder + QStringLiteral("x.pdf"), Route::pdfBody(3000));
        writeFile(folder + QStringLiteral("x.pdf.0123abcd.part"), "%PDF-1.4 part");
        writeFile(folder + QStringLiteral("x.pdf.89abcdef.part"), "not a part of ours");
        writeFile(folder + QStringLiteral("y.pdf.4567cdef.part"), "%PDF-1.4 part");
        writeFile(folder + QStringLiteral("y.pdf"), QByteArray("\x01\x00", 2));
        writeFile(folder + QStringLiteral("other.pdf.0123abcd.part"), "another's");
        writeFile(elsewhere + QStringLiteral("z.pdf.0123abcd.part"), "elsewhere");
        writeFile(elsewhere + QStringLiteral("z.pdf"), QByteArray("\x01\x00", 2));
        const auto made = [](const QString& path) { return MadeFileEntry(path); };
        KeptList kept;
        kept.kind = QStringLiteral("fFileDownload/ListView3");
        kept.columns = ColumnOwnFile + 1;
        kept.rows = {
            row(QStringLiteral("https://b.example/x.pdf"), QStringLiteral("x"), Finished, {}),
            row(QStringLiteral("https://a.example/x.pdf"), QStringLiteral("x"), Downloading,
                {made(folder + QStringLiteral("x.pdf.0123abcd.part"))}),
            // A name without what it was made as (two bytes an earlier version kept it taken with)
            // proves nothing: it stays.
            row(QStringLiteral("https://a.example/y.pdf"), QStringLiteral("y"), Failed,
                {made(folder + QStringLiteral("y.pdf.4567cdef.part")), folder + QStringLiteral("y.pdf")}),
            // A list changed by hand: files that are not beside the row's name stay.
            row(QStringLiteral("https://a.example/z.pdf"), QStringLiteral("z"), Downloading,
                {made(elsewhere + QStringLiteral("z.pdf.0123abcd.part")),
                 made(folder + QStringLiteral("other.pdf.0123abcd.part")), made(elsewhere + QStringLiteral("z.pdf"))})};
        QVERIFY(ListFile::write(ListKeeper::keptListPath(kDownloadFile), kept));

        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Yes);
        fFileDownload w;
        QCOMPARE(w.list()->count(), 4);
        QCOMPARE(w.item(1).state(), Waiting);
        QVERIFY(w.item(1).MadeFiles().isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("other.pdf.0123abcd.part"), QStringLiteral("x.pdf"),
                              QStringLiteral("x.pdf.89abcdef.part"), QStringLiteral("y.pdf")}));
        QCOMPARE(readFile(folder + QStringLiteral("x.pdf")), Route::pdfBody(3000));
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("z.pdf"), QStringLiteral("z.pdf.0123abcd.part")}));
    }

    // A list an earlier version kept names no files its rows made as this one tells them: no file
    // under a row's name is removed, not even two bytes that look like that version's placeholder.
    void restoringAnEarlierVersionsList()
    {
        ListKeeper::setEnabled(true);
        const QString folder = freshFolder(QStringLiteral("earlier list")) + QLatin1Char('/');
        const auto row = [&](const QString& key, const QString& name, ItemState state) {
            QStringList cells(ColumnEarlierFile + 1);
            cells[ColumnName] = name;
            cells[ColumnType] = QStringLiteral("pdf");
            cells[ColumnFolder] = folder;
            return KeptRow{key, {}, state - 1, cells};
        };
        KeptList kept;
        kept.kind = QStringLiteral("fFileDownload/ListView3");
        kept.columns = ColumnEarlierFile + 1;
        kept.rows = {row(QStringLiteral("https://a.example/p.pdf"), QStringLiteral("p"), Downloading),
                     row(QStringLiteral("https://a.example/q.pdf"), QStringLiteral("q"), Failed),
                     row(QStringLiteral("https://a.example/r.pdf"), QStringLiteral("r"), Finished)};
        QVERIFY(ListFile::write(ListKeeper::keptListPath(kDownloadFile), kept));
        writeFile(folder + QStringLiteral("p.pdf"), QByteArray("\x01\x00", 2));
        writeFile(folder + QStringLiteral("q.pdf"), "the user's");
        writeFile(folder + QStringLiteral("r.pdf"), QByteArray("\x01\x00", 2));

        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Yes);
        fFileDownload w;
        QCOMPARE(w.list()->count(), 3);
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("p.pdf"), QStringLiteral("q.pdf"), QStringLiteral("r.pdf")}));
        QCOMPARE(readFile(folder + QStringLiteral("q.pdf")), QByteArray("the user's"));
    }

    // A failed row an earlier version kept with its last percentage ("100%" after a web page) says
    // why it failed, as a row failing now does; a stopped one keeps its percentage, but not "100%".
    void anEarlierVersionsFailedRowSaysWhy()
    {
        ListKeeper::setEnabled(true);
        struct Case
        {
            const char* progress;
            const char* reason;
            const char* said;
        };
        const std::vector<Case> cases = {
            {"100%", "web-page a.example", "网页"},
            {"37%", "cut-short a.example", "传输中断"},
            {"100%", "stopped", "下载取消"},
            {"37%", "stopped", "37%"},
            {"100%", "", "出错"},
            {"", "", ""},
        };
        KeptList kept;
        kept.kind = QStringLiteral("fFileDownload/ListView3");
        kept.columns = ColumnEarlierFile + 1;
        for (size_t i = 0; i < cases.size(); ++i) {
            QStringList cells(ColumnEarlierFile + 1);
            cells[ColumnName] = QString::number(i);
            cells[ColumnType] = QStringLiteral("pdf");
            cells[ColumnProgress] = QString::fromUtf8(cases[i].progress);
            cells[ColumnFailureReason] = QString::fromUtf8(cases[i].reason);
            kept.rows.push_back(
                KeptRow{QStringLiteral("https://a.example/%1.pdf").arg(i), {}, Failed - 1, cells});
        }
        QVERIFY(ListFile::write(ListKeeper::keptListPath(kDownloadFile), kept));
        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Yes);
        fFileDownload w;
        QCOMPARE(w.list()->count(), int(cases.size()));
        for (size_t i = 0; i < cases.size(); ++i) {
            QCOMPARE(w.item(int(i)).state(), Failed);
            QCOMPARE(w.item(int(i)).ProgressText(), QString::fromUtf8(cases[i].said));
        }
    }

    // Rows keep their states and what their words say, not the words: a list kept by a Chinese
    // window reads in English in an English one (the rows' words, the harvest's statuses), and back
    // in Chinese (why a row failed too); a row kept before rows kept their words is read from its Chinese
    // text.
    void aListKeptInChineseIsReadInEnglish()
    {
        ListKeeper::setEnabled(true);
        Timing::current().listSave = milliseconds(20);
        const QString folder = freshFolder(QStringLiteral("languages")) + QLatin1Char('/');
        ScriptedPrompts prompts;
        struct Row
        {
            ItemState state;
            bool sizeColumn; // else "百分比"
            RowWord word;
            const char* chinese;
            bool textOnly; // kept as an older version kept it: the text without its number
        };
        const std::vector<Row> rows = {
            {Failed, true, RowWord::DownloadCancelled, "下载取消", false},
            {Finished, false, RowWord::TooLarge, "大文件，跳过", false},
            {Waiting, true, RowWord::WaitingAgain, "等待重新下载", false},
            {Finished, false, RowWord::FetchedBefore, "以前已下载，跳过", false},
            {Failed, false, RowWord::Incomplete, "文件不完整", true},
            {Failed, false, RowWord::TimedOut, "超时", false}, // why a row failed, in short
        };
        const char* const context = "Lunovex::fFileDownload";
        {
            QPointer<fFileDownload> w = new fFileDownload;
            for (size_t i = 0; i < rows.size(); ++i) {
                w->AddDownloadItem(QStringLiteral("https://a.example/%1.pdf").arg(i),
                                   QStringLiteral("名称%1").arg(i), QStringLiteral("pdf"), folder, {});
                const DownloadItem it = w->item(int(i));
                it.setState(rows[i].state);
                if (rows[i].textOnly)
                    it.setProgressText(QString::fromUtf8(rows[i].chinese));
                else if (rows[i].sizeColumn)
                    it.setSizeWord(rows[i].word);
                else
                    it.setProgressWord(rows[i].word);
                QCOMPARE(rows[i].sizeColumn ? it.SizeText() : it.ProgressText(),
                         QString::fromUtf8(rows[i].chinese));
            }
            w->item(0).setFailureReason(
                FailureReasonCode(TransferFailure{FailureKind::TimedOut, QStringLiteral("a.example")}));
            prompts.answer(PromptAnswer::Yes); // force the close
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);

            QPointer<fWebSearch> s = new fWebSearch;
            auto* list = control<ReportList>(s, "ListView1");
            for (HandOffState state : {HandOffState::Done, HandOffState::Failed})
                SetHandOffState(list,
                                list->addRow(QStringLiteral("https://a.example/h%1.pdf").arg(int(state)),
                                             QStringLiteral("标题")),
                                state);
            s->close();
            QTRY_VERIFY_WITH_TIMEOUT(s.isNull(), 20'000);
        }

        // Each window reads the lists back and says the words in its language; closed, it keeps them.
        const auto readBack = [&](bool inEnglish) {
            const auto say = [&](const char* where, const char* chinese) {
                return inEnglish ? TranslatedInto(InterfaceLanguage::English, where, chinese)
                                 : QString::fromUtf8(chinese);
            };
            prompts.clear();
            for (int question = 0; question < 3; ++question) // restore, close, restore
                prompts.answer(PromptAnswer::Yes);
            QPointer<fFileDownload> w = new fFileDownload;
            QCOMPARE(prompts.records().size(), 1);
            // The translator in use (English only in the first pass) says the count as a plural.
            QCOMPARE(prompts.records()[0].text,
                     QCoreApplication::translate(context, "上次的下载列表中有%n项没有完成，要恢复吗？",
                                                 nullptr, 4));
            QCOMPARE(w->list()->count(), int(rows.size()));
            for (size_t i = 0; i < rows.size(); ++i) {
                const DownloadItem it = w->item(int(i));
                QCOMPARE(it.state(), rows[i].state);
                QCOMPARE(rows[i].sizeColumn ? it.sizeWord() : it.progressWord(), rows[i].word);
                QCOMPARE(rows[i].sizeColumn ? it.SizeText() : it.ProgressText(),
                         say(context, rows[i].chinese));
            }
            QCOMPARE(w->item(0).FailureReason(), say("Lunovex::FailureReason", "超时：%1 长时间没有送来数据")
                                                     .arg(QStringLiteral("a.example")));
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);

            QPointer<fWebSearch> s = new fWebSearch;
            auto* list = control<ReportList>(s, "ListView1");
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->cell(0, HarvestStatus), say("Lunovex::fWebSearch", "分析完成"));
            QCOMPARE(list->cell(1, HarvestStatus), say("Lunovex::fWebSearch", "分析失败"));
            QCOMPARE(HandOffStateAt(list, 1), HandOffState::Failed);
            s->close();
            QTRY_VERIFY_WITH_TIMEOUT(s.isNull(), 20'000);
        };
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/lunovex_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
        QVERIFY(TranslatedInto(InterfaceLanguage::English, context, "下载取消") !=
                QStringLiteral("下载取消"));
        readBack(true);
        QCoreApplication::removeTranslator(&english);
        readBack(false);
    }

    // A damaged file is said so, moved aside, and not read at all.
    void damagedFileIsSetAside()
    {
        ListKeeper::setEnabled(true);
        const QString path = ListKeeper::keptListPath(kDownloadFile);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, ListFile::encode(sampleList(3)).replace("kind/one", "kind/two").chopped(3));
        ScriptedPrompts prompts;
        fFileDownload w;
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(prompts.records()[0].icon, PromptIcon::Exclamation);
        QVERIFY(prompts.records()[0].text.startsWith(
            QStringLiteral("保存的下载列表已损坏，未能恢复，文件已移到：")));
        const QString aside = prompts.records()[0].text.section(QStringLiteral("："), 1);
        QVERIFY(aside.startsWith(path + QStringLiteral(".damaged-")));
        QVERIFY(QFileInfo::exists(aside));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(w.list()->count(), 0);
    }

    // A search window that keeps a harvest list of entries in these states, closed.
    static void keepHarvestList(const QStringList& statuses)
    {
        QPointer<fWebSearch> w = new fWebSearch;
        auto* list = control<ReportList>(w, "ListView1");
        for (int i = 0; i < statuses.size(); ++i) {
            const int row = list->addRow(QStringLiteral("https://a.example/pdf/%1?needAccess=true").arg(i),
                                         QStringLiteral("标题 %1").arg(i));
            list->setTag(row, QStringLiteral("https://a.example/results?page=1"));
            list->setCell(row, HarvestSaveFolder, QStringLiteral("/papers/"));
            list->setCell(row, HarvestStatus, statuses[i]);
        }
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);
    }

    // The harvest list is kept the same way; an analysis the run did not finish is not done. The
    // question counts the entries not yet handed to the download window.
    void harvestListComesBack()
    {
        ListKeeper::setEnabled(true);
        Timing::current().listSave = milliseconds(20);
        keepHarvestList({QString(), QStringLiteral("正在分析"), QStringLiteral("分析完成")});
        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Yes);
        fWebSearch w;
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(prompts.records()[0].text, QStringLiteral("上次的待下载列表中有2项，要恢复吗？"));
        auto* list = control<ReportList>(&w, "ListView1");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->text(0), QStringLiteral("标题 0"));
        QCOMPARE(list->key(2), QStringLiteral("https://a.example/pdf/2?needAccess=true"));
        QCOMPARE(list->tag(0).toString(), QStringLiteral("https://a.example/results?page=1"));
        QCOMPARE(list->cell(1, HarvestStatus), QString());
        QCOMPARE(list->cell(2, HarvestStatus), QStringLiteral("分析完成"));
        QCOMPARE(list->cell(0, HarvestSaveFolder), QStringLiteral("/papers/"));
        QCOMPARE(control<QLabel>(&w, "Label1")->text(), QStringLiteral("3"));
    }

    // A list whose every entry was handed over (its analysis done) is not offered back; one that
    // failed its analysis still waits for the user.
    void harvestQuestionCountsWhatIsLeft_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("question");
        QTest::newRow("all handed over") << QStringList(3, QStringLiteral("分析完成")) << QString();
        QTest::newRow("one failed") << QStringList{QStringLiteral("分析完成"), QStringLiteral("分析失败")}
                                    << QStringLiteral("上次的待下载列表中有1项，要恢复吗？");
    }

    void harvestQuestionCountsWhatIsLeft()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QString, question);
        ListKeeper::setEnabled(true);
        Timing::current().listSave = milliseconds(20);
        keepHarvestList(statuses);
        KeptList kept; // as the window left it (the read waits for the writer)
        QCOMPARE(ListFile::read(ListKeeper::keptListPath(QStringLiteral("harvest-list.dat")),
                                QStringLiteral("fWebSearch/ListView1"), &kept),
                 ListFile::ReadResult::Read);
        QCOMPARE(int(kept.rows.size()), statuses.size());
        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Yes);
        fWebSearch w;
        QCOMPARE(prompts.records().size(), question.isEmpty() ? 0 : 1);
        if (question.isEmpty()) {
            QCOMPARE(control<ReportList>(&w, "ListView1")->count(), 0);
        } else {
            QCOMPARE(prompts.records()[0].text, question);
            QCOMPARE(control<ReportList>(&w, "ListView1")->count(), statuses.size());
        }
    }
};

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-run") == 0) return childRun(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "--child-ask") == 0) return childAsk(argc, argv);
    TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    ListKeepingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listkeeping.moc"
