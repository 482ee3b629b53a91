// The library's store: records written on its own thread and found again (also before they are
// written, and after the database is opened anew), one record per key, and a database that cannot be
// used moved aside for a new one.

#include "store/LibraryStore.h"
#include "support/RawDatabase.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include <unistd.h>

using namespace Lunovex;
using namespace std::literals;

namespace {

LibraryRecord recordOf(const QString& key, const QString& file)
{
    LibraryRecord r;
    r.key = key;
    r.doi = QStringLiteral("10.5555/mv.001");
    r.title = QStringLiteral("基于深度学习的蛋白质结构预测: a \"quoted\" {title}");
    r.pdfAddress = QStringLiteral("https://h/doi/pdf/10.5555/mv.001?needAccess=true");
    r.articleAddress = QStringLiteral("https://h/doi/full/10.5555/mv.001");
    r.resultPage = QStringLiteral("https://h/action/doSearch?page=1");
    r.filePath = file;
    r.fetchedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 30), Qt::UTC);
    return r;
}

// The record's file as the indexer is given it, named by path.
TextToIndex fileOf(const LibraryStore& store, const QString& key, const QString& path)
{
    const std::optional<LibraryRecord> record = store.find(key);
    return {key, path, record ? record->sha256 : QString()};
}

// How many rows a table of the library holds, read through a connection of the test's own.
int countRows(const QString& path, const QString& table)
{
    Test::RawDatabase db(path);
    int count = -1;
    {
        QSqlQuery q(db.db());
        if (q.exec(QStringLiteral("SELECT count(*) FROM ") + table) && q.next()) count = q.value(0).toInt();
    }
    return count;
}

// A database of another program's, made through a connection of the test's own.
void makeForeignDatabase(const QString& path)
{
    Test::RawDatabase db(path);
    QVERIFY(db.isOpen());
    db.run({QStringLiteral("CREATE TABLE notes (x TEXT)")});
}

} // namespace

// The child of aKilledWriterLeavesNothingHalf: records added, each given a long text, every third
// forgotten after it, one after the other until it is killed; a line on its output for each the
// library acknowledged ("added k", "text k", "removed k").
int childWrites(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    Timing::current().librarySlice = milliseconds(5);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString file = Test::writeFile(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/a.pdf"),
                                         "%PDF-1.4\nbody\n%%EOF\n");
    QList<LibraryPage> pages;
    for (int i = 1; i <= 300; ++i)
        pages.append({i, QStringLiteral("page %1 of a long thesis on zirconia").arg(i)});
    auto* store = new LibraryStore;
    if (store->open(path) != LibraryStore::Opened::Ready) return 1;
    const auto say = [](const char* what, const QString& key) {
        std::printf("%s %s\n", what, qPrintable(key));
        std::fflush(stdout);
    };
    int next = 0;
    const auto addOne = [&] {
        const QString key = QStringLiteral("r%1").arg(next++);
        store->add(recordOf(key, file));
    };
    QObject::connect(store, &LibraryStore::written, [&](const QString& key, bool ok) {
        if (!ok) return;
        say("added", key);
        store->writeText(TextToIndex{key, file, store->find(key)->sha256}, pages, true);
        addOne(); // the next one meets this one's slices
    });
    QObject::connect(store, &LibraryStore::textWritten, [&](const QString& key, bool ok) {
        if (!ok) return;
        say("text", key);
        if (key.mid(1).toInt() % 3 == 0) store->remove({key});
    });
    QObject::connect(store, &LibraryStore::removed, [&](const QStringList& keys, bool ok) {
        if (ok) say("removed", keys.first());
    });
    addOne();
    return app.exec();
}

class LibraryStoreTest : public QObject
{
    Q_OBJECT

    QString dir;
    QString path;

private slots:
    void init()
    {
        dir = Test::freshFolder(QStringLiteral("library"));
        path = dir + QStringLiteral("/library.sqlite");
    }

    void recordsAreWrittenAsideAndFoundAgain()
    {
        const QByteArray body = "%PDF-1.4\nbody\n%%EOF\n";
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), body);
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            QVERIFY(!store.find(QStringLiteral("doi:10.5555/mv.001")));
            store.add(recordOf(QStringLiteral("doi:10.5555/mv.001"), file));
            // Found at once, before the writer has got to it.
            QCOMPARE(store.find(QStringLiteral("doi:10.5555/mv.001"))->filePath, file);
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
            store.close(milliseconds(10'000));
        }
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        const std::optional<LibraryRecord> found = store.find(QStringLiteral("doi:10.5555/mv.001"));
        QVERIFY(found);
        const LibraryRecord expected = recordOf(QStringLiteral("doi:10.5555/mv.001"), file);
        QCOMPARE(found->title, expected.title);
        QCOMPARE(found->doi, expected.doi);
        QCOMPARE(found->pdfAddress, expected.pdfAddress);
        QCOMPARE(found->articleAddress, expected.articleAddress);
        QCOMPARE(found->resultPage, expected.resultPage);
        QCOMPARE(found->fetchedAt, expected.fetchedAt);
        QCOMPARE(found->fileSize, qint64(body.size()));
        QCOMPARE(found->sha256,
                 QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));

        // In WAL mode, as another connection sees it.
        Test::RawDatabase look(path);
        QVERIFY(look.isOpen());
        QSqlQuery q(look.db());
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    }

    void oneRecordPerKey()
    {
        const QString first = Test::writeFile(dir + QStringLiteral("/first.pdf"), "12345");
        const QString second = Test::writeFile(dir + QStringLiteral("/second.pdf"), "123");
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        store.add(recordOf(QStringLiteral("k"), first));
        store.add(recordOf(QStringLiteral("k"), second));
        QCOMPARE(store.find(QStringLiteral("k"))->filePath, second);
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QCOMPARE(store.find(QStringLiteral("k"))->filePath, second);
        QCOMPARE(store.find(QStringLiteral("k"))->fileSize, 3);

        // A record of nothing but its key and file (no DOI, no addresses) is kept all the same.
        LibraryRecord bare;
        bare.key = QStringLiteral("bare");
        bare.filePath = first;
        store.add(bare);
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        store.close(milliseconds(10'000));
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QCOMPARE(store.find(QStringLiteral("bare"))->fileSize, 5);

        // A file gone before the writer reads it leaves no record.
        const QString gone = dir + QStringLiteral("/gone.pdf");
        store.add(recordOf(QStringLiteral("gone"), gone));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QVERIFY(!store.find(QStringLiteral("gone")));
    }

    void damagedDatabaseIsSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("another program's") << "foreign";
        QTest::newRow("a folder in its place") << "folder";
    }
    void damagedDatabaseIsSetAside()
    {
        QFETCH(QString, damage);
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\n%%EOF\n");
        if (damage == QLatin1String("garbage")) {
            Test::writeFile(path, QByteArray(8192, 'x'));
        } else if (damage == QLatin1String("cut")) {
            {
                LibraryStore store;
                store.open(path);
                for (int i = 0; i < 200; ++i)
                    store.add(recordOf(QStringLiteral("k%1").arg(i), file));
                store.close(milliseconds(10'000));
            }
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadWrite));
            QVERIFY(whole.size() > 8192);
            QVERIFY(whole.resize(whole.size() / 2));
        } else if (damage == QLatin1String("foreign")) {
            makeForeignDatabase(path);
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        const QByteArray before = Test::readFile(path);

        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Replaced);
        QVERIFY(store.setAsidePath().startsWith(path + QStringLiteral(".damaged-")));
        QVERIFY(QFileInfo::exists(store.setAsidePath()));
        QCOMPARE(Test::readFile(store.setAsidePath()), before);
        // A new library in its place works.
        store.add(recordOf(QStringLiteral("new"), file));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        store.close(milliseconds(10'000));
        LibraryStore again;
        QCOMPARE(again.open(path), LibraryStore::Opened::Ready);
        QVERIFY(again.find(QStringLiteral("new")));
        QVERIFY(!again.find(QStringLiteral("k0")));
    }

    // A library another connection holds is in use, not damaged: left as it is, and this store goes
    // without it.
    void libraryInUseIsLeftAlone()
    {
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\n%%EOF\n");
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            store.add(recordOf(QStringLiteral("kept"), file));
            store.close(milliseconds(10'000));
        }
        {
            Test::RawDatabase holder(path);
            QVERIFY(holder.isOpen());
            QSqlQuery q(holder.db());
            QVERIFY(q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM articles WHERE lookup_key = 'none'")));
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Unavailable);
            QVERIFY(!store.find(QStringLiteral("kept")));
            QVERIFY(QDir(dir).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
            q.exec(QStringLiteral("ROLLBACK"));
            q.finish();
        }
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QVERIFY(store.find(QStringLiteral("kept")));
    }

    // A library of an older version is kept, its records with it, and gains what the later versions
    // record: the files' times of writing (second), what the PDFs say (third).
    void olderLibrariesAreUpgraded_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("first version") << 1;
        QTest::newRow("second version") << 2;
    }
    void olderLibrariesAreUpgraded()
    {
        QFETCH(int, version);
        QVERIFY(Test::alterDatabase(
            path,
            {QStringLiteral("PRAGMA application_id = %1").arg(0x4C4E5658),
             QStringLiteral("PRAGMA user_version = %1").arg(version),
             QStringLiteral("CREATE TABLE articles (lookup_key TEXT PRIMARY KEY NOT NULL, doi "
                            "TEXT NOT NULL, title TEXT "
                            "NOT NULL, pdf_address TEXT NOT NULL, article_address TEXT NOT "
                            "NULL, result_page TEXT NOT NULL, "
                            "file_path TEXT NOT NULL, file_size INTEGER NOT NULL, sha256 TEXT "
                            "NOT NULL, fetched_at TEXT "
                            "NOT NULL%1)")
                 .arg(version >= 2 ? QStringLiteral(", file_modified TEXT NOT NULL DEFAULT ''") : QString()),
             QStringLiteral("INSERT INTO articles (lookup_key, doi, title, pdf_address, article_address, "
                            "result_page, file_path, file_size, sha256, fetched_at) VALUES ('old', '', "
                            "'t', 'p', 'a', 'r', '/f.pdf', 9, '', '2026-01-01T00:00:00Z')")}));
        LibraryStore store;
        store.setFileReader([](const QString&) {
            ArticleMetadata m;
            m.authors = {QStringLiteral("Ann Author"), QStringLiteral("王小明")};
            m.journal = QStringLiteral("Journal");
            m.year = 2019;
            m.date = QDate(2019, 3, 4);
            m.pageCount = 12;
            return m;
        });
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        const std::optional<LibraryRecord> old = store.find(QStringLiteral("old"));
        QVERIFY(old);
        QCOMPARE(old->fileSize, 9);
        QVERIFY(!old->fileModified.isValid());
        QCOMPARE(old->article, ArticleMetadata());
        // Its text is to be indexed.
        QCOMPARE(store.nextWithoutText().value_or(TextToIndex{}).key, QStringLiteral("old"));
        // A file written over between its end and its record (another row of the same name) is
        // not recorded as the article's.
        const QString file = Test::writeFile(dir + QStringLiteral("/b.pdf"), "%PDF-1.4\n%%EOF\n");
        LibraryRecord changing = recordOf(QStringLiteral("changing"), file);
        changing.fileSize = 3;
        store.add(changing);
        store.add(recordOf(QStringLiteral("whole"), file));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        store.close(milliseconds(10'000));
        LibraryStore again;
        QCOMPARE(again.open(path), LibraryStore::Opened::Ready);
        QVERIFY(!again.find(QStringLiteral("changing")));
        const std::optional<LibraryRecord> whole = again.find(QStringLiteral("whole"));
        QCOMPARE(whole->fileModified, QFileInfo(file).lastModified());
        QCOMPARE(whole->article.authors, (QStringList{"Ann Author", "王小明"}));
        QCOMPARE(whole->article.date, QDate(2019, 3, 4));
        QCOMPARE(whole->article.pageCount, 12);
    }

    // What a file says of its article is read on the writer's thread; the DOI it names fills a record
    // whose address named none and stays beside one that differs. Every record is listed, the newest
    // first, those not yet written too; a record forgotten goes, its file stays.
    void metadataListingAndForgetting()
    {
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\n%%EOF\n");
        QThread* readerThread = nullptr;
        LibraryStore store;
        store.setFileReader([&readerThread](const QString&) {
            readerThread = QThread::currentThread();
            ArticleMetadata m;
            m.doi = QStringLiteral("10.5555/in.the.pdf");
            m.title = QStringLiteral("The PDF's title");
            return m;
        });
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        LibraryRecord withoutDoi = recordOf(QStringLiteral("url:https://h/x.pdf"), file);
        withoutDoi.doi.clear();
        withoutDoi.fetchedAt = withoutDoi.fetchedAt.addDays(1);
        QSignalSpy listed(&store, &LibraryStore::listed);
        const auto listing = [&] {
            listed.clear();
            store.list();
            return listed.wait(10'000) ? listed[0][0].value<QList<LibraryRecord>>() : QList<LibraryRecord>();
        };
        store.add(recordOf(QStringLiteral("doi:10.5555/mv.001"), file));
        store.add(withoutDoi);
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QVERIFY(readerThread && readerThread != QThread::currentThread());

        const QList<LibraryRecord> all = listing();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].key, withoutDoi.key); // the newest first
        QCOMPARE(all[0].doi, QStringLiteral("10.5555/in.the.pdf"));
        QCOMPARE(all[1].doi, QStringLiteral("10.5555/mv.001"));
        QCOMPARE(all[1].article.doi, QStringLiteral("10.5555/in.the.pdf"));
        QCOMPARE(all[1].article.title, QStringLiteral("The PDF's title"));

        QSignalSpy removed(&store, &LibraryStore::removed);
        store.remove({withoutDoi.key});
        QVERIFY(removed.wait(10'000));
        QCOMPARE(removed[0][0].toStringList(), QStringList{withoutDoi.key});
        QVERIFY(removed[0][1].toBool());
        QVERIFY(!store.find(withoutDoi.key));
        QCOMPARE(listing().size(), 1);
        QVERIFY(QFileInfo::exists(file));
        // A record added and not written yet is listed as it will be.
        LibraryRecord newest = withoutDoi;
        newest.fetchedAt = newest.fetchedAt.addDays(1);
        store.add(newest);
        const QList<LibraryRecord> withNewest = listing();
        QCOMPARE(withNewest.size(), 2);
        QCOMPARE(withNewest[0].key, newest.key);
    }

    // Pages written for two records, found by what is on them: Latin words whatever their letter case
    // and accents (and ligatures), Chinese words written without spaces (also of two characters, also
    // across a line break), all the words on one page, a phrase in quotes as a phrase; the first page
    // that has them, with the words marked; words typed without quotes first where they stand
    // together.
    void pageTextIsFound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key"); // empty: nothing found
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("marked");
        QTest::newRow("a word") << "graphene"
                                << "latin" << 3 << "graphene";
        QTest::newRow("letter case, two words") << "GRAPHENE Membranes"
                                                << "latin" << 3 << "membranes";
        QTest::newRow("accents aside") << "cafe resume"
                                       << "latin" << 1 << "CAFÉ";
        QTest::newRow("a phrase") << "\"oxide membranes\""
                                  << "latin" << 3 << "oxide membranes";
        QTest::newRow("a phrase turned round") << "\"membranes oxide\""
                                               << "" << 0 << "";
        QTest::newRow("words on two pages") << "graphene café"
                                            << "" << 0 << "";
        QTest::newRow("words apart, then together") << "network design"
                                                    << "latin" << 5 << "network design";
        QTest::newRow("together across a line and a comma") << "water filtration, network"
                                                            << "latin" << 5 << "water filtration, network";
        QTest::newRow("a ligature") << "FILTRATION"
                                    << "latin" << 5 << "filtration";
        QTest::newRow("full-width letters typed") << "ＣＡＦＥ"
                                                  << "latin" << 1 << "CAFÉ";
        QTest::newRow("Chinese, three characters") << "供应链"
                                                   << "chinese" << 1 << "供应链";
        QTest::newRow("Chinese, four") << "协同优化"
                                       << "chinese" << 1 << "协同优化";
        QTest::newRow("Chinese, two") << "链条"
                                      << "chinese" << 2 << "链条";
        QTest::newRow("Chinese across a line break") << "长度测量"
                                                     << "chinese" << 2 << "长度测量";
        QTest::newRow("Chinese letter-spaced") << "全文检索"
                                               << "chinese" << 2 << "全文检索";
        QTest::newRow("Chinese punctuation as written") << "优化问题（SCM"
                                                        << "chinese" << 1 << "优化问题（SCM";
        // Half-width forms are made the full-width ones the page holds, and a full-width double
        // quote typed quotes a phrase as the ordinary one does.
        QTest::newRow("half-width Chinese punctuation typed") << "测量｡全文"
                                                              << "chinese" << 2 << "测量。全文";
        QTest::newRow("a phrase in full-width quotes, turned round") << "＂membranes oxide＂"
                                                                     << "" << 0 << "";
        QTest::newRow("Chinese words typed apart") << "链条 测量"
                                                   << "chinese" << 2 << "链条";
        // Inside quotes a space typed between Chinese characters is no part of the phrase.
        QTest::newRow("a quoted Chinese phrase typed with a space") << "\"供 应链\""
                                                                    << "chinese" << 1 << "供应链";
        QTest::newRow("a short one") << "\"链 条\""
                                     << "chinese" << 2 << "链条";
        QTest::newRow("Chinese and Latin") << "供应链 SCM"
                                           << "chinese" << 1 << "SCM";
        QTest::newRow("not there") << "zeolite"
                                   << "" << 0 << "";
        QTest::newRow("not there, Chinese") << "量子计算"
                                            << "" << 0 << "";
        QTest::newRow("the index's own syntax") << "graphene AND NEAR( body: * \""
                                                << "" << 0 << "";
        QTest::newRow("a quote inside") << "graph\"ene"
                                        << "" << 0 << "";
        // What cannot be seen in the box is no part of a word, nor the index's business.
        QTest::newRow("a NUL typed") << QString::fromUtf16(u"graphene\0", 9) << "latin" << 3 << "graphene";
        QTest::newRow("control characters typed")
            << QString::fromUtf16(u"\u0007graphene\u0001 membranes\u0002") << "latin" << 3 << "graphene";
    }
    void pageTextIsFound()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(int, page);
        QFETCH(QString, marked);
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\n%%EOF\n");
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        store.add(recordOf(QStringLiteral("latin"), file));
        store.add(recordOf(QStringLiteral("chinese"), file));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QSignalSpy written(&store, &LibraryStore::textWritten);
        store.writeText(fileOf(store, QStringLiteral("latin"), file),
                        {{1, QStringLiteral("Supply-chain design of CAFÉ networks; a résumé.")},
                         {2, QString()},
                         {3, QStringLiteral("We made graphene oxide membranes.\nThe graphene was dry.")},
                         {4, QStringLiteral("The design held; the network was dry.")},
                         {5, QStringLiteral("A network design for water ﬁltration,\nnetwork by network.")}},
                        true);
        store.writeText(fileOf(store, QStringLiteral("chinese"), file),
                        {{1, QStringLiteral("本文研究供应链协同优化问题（SCM）。")},
                         {2, QStringLiteral("产业链条的长度\n测量。全 文 检 索")}},
                        true);
        QVERIFY(Test::serveUntil([&] { return written.size() == 2; }, milliseconds(10'000)));
        QVERIFY(written[0][1].toBool() && written[1][1].toBool());

        const QList<TextHit> hits = LibraryStore::searchText(path, TextQueryOf(typed), 100);
        if (key.isEmpty()) {
            QVERIFY2(hits.isEmpty(), qPrintable(hits.value(0).snippet));
            return;
        }
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].key, key);
        QCOMPARE(hits[0].page, page);
        QVERIFY2(hits[0].snippet.contains(kFoundStart + marked + kFoundEnd), qPrintable(hits[0].snippet));
    }

    // A snippet is cut and marked at whole words and whole characters: the words typed together are
    // marked where they stand as words (not inside longer ones earlier on the page), and a cut never
    // parts a character written in two UTF-16 units, nor a letter from its accent.
    void snippetsKeepWordsAndCharactersWhole_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<bool>("together");
        QTest::addColumn<QString>("marked");
        const QString emoji = QStringLiteral("😀").repeated(31);
        // An accent that no single character holds with its letter: it stays apart in the index's text.
        const QString accents = QStringLiteral("q\u0308").repeated(31);
        QTest::newRow("together, after longer words")
            << QStringLiteral("The subnetwork designers met. Later the network design was drawn.")
            << QStringList{QStringLiteral("network"), QStringLiteral("design")} << true
            << QStringLiteral("network design");
        QTest::newRow("a character of two units on each side")
            << emoji + QStringLiteral(" target ") + emoji << QStringList{QStringLiteral("target")} << false
            << QStringLiteral("target");
        QTest::newRow("together, between characters of two units")
            << QStringLiteral("😀") + emoji + QStringLiteral(" water filtration ") + emoji
            << QStringList{QStringLiteral("water"), QStringLiteral("filtration")} << true
            << QStringLiteral("water filtration");
        QTest::newRow("accents on each side")
            << QStringLiteral("x") + accents + QStringLiteral(" target ") + accents
            << QStringList{QStringLiteral("target")} << false << QStringLiteral("target");
    }
    void snippetsKeepWordsAndCharactersWhole()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, terms);
        QFETCH(bool, together);
        QFETCH(QString, marked);
        const QString snippet =
            SnippetAround(body, terms, together ? TogetherPattern(terms) : QRegularExpression());
        QVERIFY2(snippet.contains(kFoundStart + marked + kFoundEnd), qPrintable(snippet));
        QCOMPARE(snippet.count(kFoundStart), 1);
        for (qsizetype i = 0; i < snippet.size(); ++i) {
            const QChar c = snippet.at(i);
            if (c.isHighSurrogate())
                QVERIFY2(i + 1 < snippet.size() && snippet.at(i + 1).isLowSurrogate(), qPrintable(snippet));
            if (c.isLowSurrogate())
                QVERIFY2(i > 0 && snippet.at(i - 1).isHighSurrogate(), qPrintable(snippet));
            if (c.isMark()) QVERIFY2(i > 0 && snippet.at(i - 1).isLetter(), qPrintable(snippet));
        }
    }

    // A PDF's text is outside text: its control characters cannot pose as the marks of the words found,
    // and a NUL does not end the page for the index.
    void pageTextCannotMarkItself()
    {
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\n%%EOF\n");
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        store.add(recordOf(QStringLiteral("k"), file));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QSignalSpy written(&store, &LibraryStore::textWritten);
        const std::u16string_view text = u"Pay \u0001here\u0002 \u0001now, oxide\u0000 membranes\ttoday."sv;
        store.writeText(fileOf(store, QStringLiteral("k"), file),
                        {{1, QString::fromUtf16(text.data(), qsizetype(text.size()))}}, true);
        QVERIFY(written.wait(10'000));
        QVERIFY(written[0][1].toBool());
        for (const QString& typed : {QStringLiteral("today"), QStringLiteral("membranes")}) {
            const QList<TextHit> hits = LibraryStore::searchText(path, TextQueryOf(typed), 100);
            QVERIFY2(hits.size() == 1, qPrintable(typed));
            const QString& snippet = hits[0].snippet;
            QVERIFY2(snippet.count(kFoundStart) == 1 && snippet.count(kFoundEnd) == 1, qPrintable(snippet));
            QVERIFY2(snippet.contains(kFoundStart + typed + kFoundEnd), qPrintable(snippet));
            QVERIFY2(!snippet.contains(QChar(0)), qPrintable(snippet));
        }
    }

    // Each record's text is written with its mark in one transaction: what a quit left undone is
    // asked for again, the newest first, what was done is not; a record replaced by a new file, or
    // forgotten, loses its pages; pages for a file the record no longer names are not written.
    void textIsIndexedOnceAndAgainWhenReplaced()
    {
        const QString a = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\n%%EOF\n");
        const QString b = Test::writeFile(dir + QStringLiteral("/b.pdf"), "%PDF-1.4\nb\n%%EOF\n");
        const auto found = [this](const QString& typed) {
            QStringList keys;
            for (const TextHit& hit : LibraryStore::searchText(path, TextQueryOf(typed), 100))
                keys.append(hit.key);
            return keys;
        };
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            LibraryRecord older = recordOf(QStringLiteral("older"), a);
            older.fetchedAt = older.fetchedAt.addDays(-1);
            store.add(older);
            store.add(recordOf(QStringLiteral("newer"), a));
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
            QCOMPARE(store.nextWithoutText()->key, QStringLiteral("newer"));
            QCOMPARE(store.nextWithoutText({QStringLiteral("newer")})->key, QStringLiteral("older"));
            QSignalSpy written(&store, &LibraryStore::textWritten);
            store.writeText(fileOf(store, QStringLiteral("newer"), a), {{1, QStringLiteral("perovskite")}},
                            true);
            store.writeText(fileOf(store, QStringLiteral("older"), b), {{1, QStringLiteral("perovskite")}},
                            true);
            QVERIFY(Test::serveUntil([&] { return written.size() == 2; }, milliseconds(10'000)));
            // Texts of two records may end in either order: each is told by its key.
            QHash<QString, bool> ok;
            for (const QList<QVariant>& said : std::as_const(written))
                ok.insert(said[0].toString(), said[1].toBool());
            QVERIFY(ok.value(QStringLiteral("newer")));
            QVERIFY(!ok.value(QStringLiteral("older"), true)); // the record names another file
            store.close(milliseconds(10'000));
        }
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QCOMPARE(store.nextWithoutText()->key, QStringLiteral("older"));
        QCOMPARE(found(QStringLiteral("perovskite")), QStringList{QStringLiteral("newer")});
        QSignalSpy written(&store, &LibraryStore::textWritten);
        store.writeText(fileOf(store, QStringLiteral("older"), a), {{1, QStringLiteral("perovskite")}},
                        false);
        QVERIFY(written.wait(10'000));
        QVERIFY(!store.nextWithoutText()); // one not read whole is not tried again
        QCOMPARE(found(QStringLiteral("perovskite")).size(), 2);

        store.add(recordOf(QStringLiteral("newer"), b));
        QSignalSpy removed(&store, &LibraryStore::removed);
        store.remove({QStringLiteral("older")});
        QVERIFY(removed.wait(10'000));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QVERIFY(found(QStringLiteral("perovskite")).isEmpty());
        QCOMPARE(store.nextWithoutText()->key, QStringLiteral("newer"));
    }

    // A record fetched again under the same name while its text was read: the text read is of the
    // file that was replaced, so it is not kept, and the new file is asked for in turn. Fetched again
    // with the same body, the text read is the new file's too and is kept.
    void textOfAFileReplacedUnderItsNameIsNotKept()
    {
        QFETCH(QByteArray, newBody);
        QFETCH(bool, kept);
        const QString a = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\nfirst\n%%EOF\n");
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        store.add(recordOf(QStringLiteral("k"), a));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        const std::optional<TextToIndex> read = store.nextWithoutText();
        QVERIFY(read);

        Test::writeFile(a + QStringLiteral(".part"), newBody);
        QVERIFY(QFile::remove(a) && QFile::rename(a + QStringLiteral(".part"), a));
        LibraryRecord again = recordOf(QStringLiteral("k"), a);
        again.fetchedAt = again.fetchedAt.addDays(1);
        store.add(again);
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QCOMPARE(store.find(QStringLiteral("k"))->fetchedAt, again.fetchedAt); // recorded anew

        QSignalSpy written(&store, &LibraryStore::textWritten);
        store.writeText(*read, {{1, QStringLiteral("perovskite")}}, true);
        QVERIFY(written.wait(10'000));
        QCOMPARE(written[0][1].toBool(), kept);
        QCOMPARE(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("perovskite")), 100).size(),
                 kept ? 1 : 0);
        QCOMPARE(store.nextWithoutText().has_value(), !kept);
    }
    void textOfAFileReplacedUnderItsNameIsNotKept_data()
    {
        QTest::addColumn<QByteArray>("newBody");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another body") << QByteArray("%PDF-1.4\nsecond, longer\n%%EOF\n") << false;
        QTest::newRow("the same body") << QByteArray("%PDF-1.4\nfirst\n%%EOF\n") << true;
    }

    // A library whose text an earlier version indexed keeps it, found as before, and has every
    // record read again so that its text is kept as the index now takes it: a read that is whole
    // replaces the older pages, one that is not (the file gone since, on a disk not there now, a
    // helper that gave up) leaves them, and the record is not asked for again.
    void indexedTextOfTheFourthVersionIsReadAgain()
    {
        const QString a = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\n%%EOF\n");
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            store.add(recordOf(QStringLiteral("k"), a));
            store.add(recordOf(QStringLiteral("m"), a));
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
            QSignalSpy written(&store, &LibraryStore::textWritten);
            store.writeText(fileOf(store, QStringLiteral("k"), a), {{2, QStringLiteral("perovskite cells")}},
                            true);
            store.writeText(fileOf(store, QStringLiteral("m"), a), {{2, QStringLiteral("zeolite cages")}},
                            true);
            QVERIFY(Test::serveUntil([&] { return written.size() == 2; }, milliseconds(10'000)));
            QVERIFY(!store.nextWithoutText());
            store.close(milliseconds(10'000));
        }
        QVERIFY(Test::alterDatabase(path, {QStringLiteral("DROP INDEX page_texts_place"),
                                           QStringLiteral("PRAGMA user_version = 4")}));
        const auto pagesOf = [this](const QString& typed) {
            QList<int> pages;
            for (const TextHit& hit : LibraryStore::searchText(path, TextQueryOf(typed), 100))
                pages.append(hit.page);
            return pages;
        };
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QVERIFY(store.nextWithoutText().has_value());
        QCOMPARE(store.countWithoutText(), 2);
        QCOMPARE(pagesOf(QStringLiteral("cells perovskite")), QList<int>{2});

        QSignalSpy written(&store, &LibraryStore::textWritten);
        store.writeText(fileOf(store, QStringLiteral("k"), a), {}, false);
        store.writeText(fileOf(store, QStringLiteral("m"), a),
                        {{1, QStringLiteral("zeolite cages, read again")}}, true);
        QVERIFY(Test::serveUntil([&] { return written.size() == 2; }, milliseconds(10'000)));
        QVERIFY(written[0][1].toBool() && written[1][1].toBool());
        QVERIFY(!store.nextWithoutText());
        QCOMPARE(pagesOf(QStringLiteral("cells perovskite")), QList<int>{2});
        QCOMPARE(pagesOf(QStringLiteral("zeolite")), QList<int>{1});
    }

    void noPlaceForALibrary()
    {
        // The data folder is a file: nothing can be made there, and nothing else is touched.
        const QString blocked = Test::writeFile(dir + QStringLiteral("/blocked"), "keep");
        LibraryStore store;
        QCOMPARE(store.open(blocked + QStringLiteral("/library.sqlite")), LibraryStore::Opened::Unavailable);
        store.add(recordOf(QStringLiteral("k"), blocked));
        QVERIFY(!store.find(QStringLiteral("k")));
        QCOMPARE(Test::readFile(blocked), QByteArray("keep"));
    }

    // A write the library refuses for now is never let go: another program holding the file past the
    // busy wait, a read-only file system, a full disk. The state says why while it lasts; the record
    // is found meanwhile, and written, in order, once the library takes it again.
    void aWriteRefusedForNowIsKeptAndWrittenLater_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("said");
        QTest::newRow("held by another program") << "busy" << QStringLiteral("文献库正被其他程序使用");
        QTest::newRow("a read-only file system")
            << "read-only" << QStringLiteral("文献库文件只读，或没有写入的权限");
        QTest::newRow("a full disk") << "full" << QStringLiteral("磁盘已满");
    }
    void aWriteRefusedForNowIsKeptAndWrittenLater()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, said);
        Timing::current().libraryRetry = milliseconds(50);
        const auto restore = qScopeGuard([] { Timing::reset(); });
        if (refusal == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("run as root, every file can be written: an ordinary user's run shows a read-only library");
        // A small file system of the test's own for a full disk, where the machine lets the test mount one.
        const QString mount = dir + QStringLiteral("/small");
        QDir().mkpath(mount);
        const bool mounted =
            refusal == QLatin1String("full") &&
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=2m"), QStringLiteral("tmpfs"), mount}) == 0;
        if (refusal == QLatin1String("full") && !mounted)
            QSKIP("this machine does not let the test mount a small file system to fill");
        const auto unmount = qScopeGuard([&] {
            if (mounted) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mount});
        });
        const QString at = mounted ? mount + QStringLiteral("/library.sqlite") : path;
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\nbody\n%%EOF\n");
        {
            LibraryStore first;
            QCOMPARE(first.open(at), LibraryStore::Opened::Ready);
        }
        if (refusal == QLatin1String("read-only")) QVERIFY(QFile::setPermissions(at, QFile::ReadOwner));
        LibraryStore store;
        QCOMPARE(store.open(at), LibraryStore::Opened::Ready);
        std::optional<Test::RawDatabase> other;
        std::optional<QSqlQuery> holding;
        const QString filler = mount + QStringLiteral("/filler");
        if (refusal == QLatin1String("busy")) {
            other.emplace(at);
            holding.emplace(other->db());
            QVERIFY(holding->exec(QStringLiteral("BEGIN IMMEDIATE")));
        } else if (refusal == QLatin1String("full")) {
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(16 * 1024, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        }
        QSignalSpy written(&store, &LibraryStore::written);
        store.add(recordOf(QStringLiteral("first"), file));
        store.add(recordOf(QStringLiteral("second"), file));
        QVERIFY(Test::serveUntil([&] { return store.state() == LibraryState::CannotWrite; },
                                 milliseconds(20'000)));
        QCOMPARE(store.cannotWrite(), said);
        QCOMPARE(LibraryStateText(store), QStringLiteral("文献库无法写入：") + said +
                                              QStringLiteral("。新的记录已保留，能写入时自动写入。"));
        Test::serveFor(milliseconds(300)); // tried again meanwhile, and refused again
        QVERIFY(written.isEmpty());
        QCOMPARE(store.pendingWrites(), 2);
        QVERIFY(store.find(QStringLiteral("first")));

        if (refusal == QLatin1String("busy")) {
            QVERIFY(holding->exec(QStringLiteral("ROLLBACK")));
            holding.reset();
        } else if (refusal == QLatin1String("read-only")) {
            QVERIFY(QFile::setPermissions(at, QFile::ReadOwner | QFile::WriteOwner));
        } else {
            QVERIFY(QFile::remove(filler));
        }
        QVERIFY(Test::serveUntil([&] { return written.size() == 2; }, milliseconds(20'000)));
        QCOMPARE(written[0][0].toString(), QStringLiteral("first"));
        QVERIFY(written[0][1].toBool() && written[1][1].toBool());
        QVERIFY(Test::serveUntil([&] { return store.state() == LibraryState::Ready; }, milliseconds(10'000)));
        store.close(milliseconds(10'000));
        LibraryStore again;
        QCOMPARE(again.open(at), LibraryStore::Opened::Ready);
        QVERIFY(again.find(QStringLiteral("first")) && again.find(QStringLiteral("second")));
    }

    // The program ends while the library cannot be written: what is still queued (a record, an
    // article's fields, a removal) is kept beside the library and written into it, in order, at the
    // next open, and the kept file then goes.
    void writesQueuedAtTheEndAreKeptForTheNextOpen()
    {
        Timing::current().libraryFlush = milliseconds(300);
        Timing::current().libraryRetry = milliseconds(50);
        const auto restore = qScopeGuard([] { Timing::reset(); });
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\nbody\n%%EOF\n");
        const QString kept = path + QStringLiteral(".waiting");
        {
            auto* store = new LibraryStore;
            QCOMPARE(store->open(path), LibraryStore::Opened::Ready);
            store->add(recordOf(QStringLiteral("old"), file));
            store->add(recordOf(QStringLiteral("gone"), file));
            QVERIFY(Test::serveUntil([&] { return store->pendingWrites() == 0; }, milliseconds(10'000)));
            Test::RawDatabase other(path);
            QSqlQuery holding(other.db());
            QVERIFY(holding.exec(QStringLiteral("BEGIN IMMEDIATE")));
            store->add(recordOf(QStringLiteral("new"), file));
            ArticleMetadata article;
            article.title = QStringLiteral("Kept while the library was held");
            article.authors = {QStringLiteral("Lin, Wei")};
            article.year = 2025;
            store->updateArticle(QStringLiteral("old"), article);
            store->remove({QStringLiteral("gone")});
            QVERIFY(Test::serveUntil([&] { return store->state() == LibraryState::CannotWrite; },
                                     milliseconds(20'000)));
            // The store ends with its writes refused to the last.
            delete store;
            QVERIFY(holding.exec(QStringLiteral("ROLLBACK")));
        }
        QVERIFY(QFileInfo::exists(kept));

        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QSignalSpy removed(&store, &LibraryStore::removed);
        QVERIFY(Test::serveUntil([&] { return !QFileInfo::exists(kept); }, milliseconds(20'000)));
        QVERIFY(store.find(QStringLiteral("new")));
        QCOMPARE(store.find(QStringLiteral("old"))->article.title,
                 QStringLiteral("Kept while the library was held"));
        QCOMPARE(store.find(QStringLiteral("old"))->article.year, 2025);
        QVERIFY(!store.find(QStringLiteral("gone")));
    }

    // A kept file that is damaged or hostile costs at most its own entries: the library opens, the
    // sound entries go in, the file is moved out of the way.
    void aHostileKeptFileIsBounded_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("soundOneTaken");
        const QByteArray sound = R"({"do":"remove","keys":["x"]})";
        QTest::newRow("not JSON") << QByteArray("\x00\xff{[") << false;
        QTest::newRow("not a list") << QByteArray(R"({"do":"add"})") << false;
        QTest::newRow("over the ceiling") << QByteArray(17 * 1024 * 1024, ' ') << false;
        QTest::newRow("entries of the wrong kinds")
            << (QByteArray(R"([1, "add", {"do":"add","record":{"key":"~text:1","filePath":"/x","fileSize":1,)"
                           R"("fileModified":"2026-01-01T00:00:00.000Z","article":{}}},)"
                           R"({"do":"add","record":{"key":"k","filePath":"/x","fileSize":-5,"article":{}}},)"
                           R"({"do":"article","key":"k","article":{"year":"nineteen","authors":[1]}},)"
                           R"({"do":"remove","keys":[]}, {"do":"rm -rf"}, )") +
                sound + "]")
            << true;
    }
    void aHostileKeptFileIsBounded()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, soundOneTaken);
        {
            LibraryStore first;
            QCOMPARE(first.open(path), LibraryStore::Opened::Ready);
        }
        Test::writeFile(path + QStringLiteral(".waiting"), content);
        LibraryStore store;
        QSignalSpy removed(&store, &LibraryStore::removed);
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QVERIFY(Test::serveUntil([&] { return !QFileInfo::exists(path + QStringLiteral(".waiting")); },
                                 milliseconds(20'000)));
        if (soundOneTaken)
            QVERIFY(Test::serveUntil([&] { return removed.size() == 1; }, milliseconds(10'000)));
        else
            QVERIFY(removed.isEmpty());
        QCOMPARE(store.state(), LibraryState::Ready);
    }

    // A long text is written in slices: records given after it are written between two of them, not
    // after the whole text; the text is the record's only once it is all in. Cut off midway (the
    // library closed without time left), none of it is the record's, and what was put in goes at the
    // next open; the record's text is asked for again.
    void aLongTextGoesInSlicesAndNeverHalf()
    {
        Timing::current().librarySlice = milliseconds(0); // one page a slice
        const auto restore = qScopeGuard([] { Timing::reset(); });
        const QString file = Test::writeFile(dir + QStringLiteral("/long.pdf"), "%PDF-1.4\nlong\n%%EOF\n");
        QList<LibraryPage> pages;
        for (int i = 1; i <= 400; ++i)
            pages.append({i, QStringLiteral("page %1 of a long thesis on zirconia").arg(i)});
        {
            // On the heap: a store closed deletes itself once its writer has stopped.
            QPointer<LibraryStore> closing = new LibraryStore;
            LibraryStore& store = *closing;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            store.add(recordOf(QStringLiteral("long"), file));
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
            QSignalSpy order(&store, &LibraryStore::written);
            QSignalSpy text(&store, &LibraryStore::textWritten);
            store.writeText(fileOf(store, QStringLiteral("long"), file), pages, true);
            for (int i = 0; i < 20; ++i)
                store.add(recordOf(QStringLiteral("short %1").arg(i), file));
            QVERIFY(Test::serveUntil([&] { return order.size() == 20; }, milliseconds(60'000)));
            QVERIFY(text.isEmpty()); // the twenty went between the text's slices
            QVERIFY(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("zirconia")), 10).isEmpty());
            QVERIFY(Test::serveUntil([&] { return text.size() == 1; }, milliseconds(60'000)));
            QVERIFY(text[0][1].toBool());
            QCOMPARE(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("zirconia")), 10).size(), 1);

            // Another file for the record, and its text cut off midway.
            const QString other =
                Test::writeFile(dir + QStringLiteral("/other.pdf"), "%PDF-1.4\nother\n%%EOF\n");
            LibraryRecord replaced = recordOf(QStringLiteral("long"), other);
            store.add(replaced);
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
            store.writeText(fileOf(store, QStringLiteral("long"), other), pages, true);
            QVERIFY(Test::serveUntil([&] { return countRows(path, QStringLiteral("page_texts")) > 50; },
                                     milliseconds(60'000)));
            store.close(milliseconds(0));
            QVERIFY(Test::serveUntil([&] { return closing.isNull(); }, milliseconds(10'000)));
        }
        QVERIFY(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("zirconia")), 10).isEmpty());
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QCOMPARE(store.nextWithoutText()->key, QStringLiteral("long"));
        QVERIFY(Test::serveUntil([&] { return countRows(path, QStringLiteral("page_texts")) == 0; },
                                 milliseconds(60'000)));
    }

    // Fields filled from the article's page change those fields only: the record's file, its hash and
    // its text stay, and the text is still found.
    void articleFieldsLeaveTheRestAsItIs()
    {
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\nbody\n%%EOF\n");
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        store.add(recordOf(QStringLiteral("k"), file));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        QSignalSpy text(&store, &LibraryStore::textWritten);
        store.writeText(fileOf(store, QStringLiteral("k"), file), {{1, QStringLiteral("perovskite")}}, true);
        QVERIFY(text.wait(10'000));
        const LibraryRecord before = *store.find(QStringLiteral("k"));
        ArticleMetadata article;
        article.authors = {QStringLiteral("Ann Author")};
        article.journal = QStringLiteral("Journal of Tests");
        article.year = 2021;
        store.updateArticle(QStringLiteral("k"), article);
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        const LibraryRecord after = *store.find(QStringLiteral("k"));
        QCOMPARE(after.article.authors, article.authors);
        QCOMPARE(after.article.year, 2021);
        QCOMPARE(after.sha256, before.sha256);
        QCOMPARE(after.filePath, before.filePath);
        QVERIFY(!store.nextWithoutText());
        QCOMPARE(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("perovskite")), 10).size(), 1);
    }

    // A full-text index damaged inside (a shadow table overwritten) passes the quick look at the open.
    // After a session that did not end cleanly (its mark left beside the library) the writer's look
    // aside finds it; after a clean end the open leaves the index alone (its check holds the file
    // for seconds in a large library) and the first search that meets it corrupt has it found. Either
    // way it is made again from the kept page texts, the records untouched, and searches find again.
    void aDamagedTextIndexIsMadeAgain_data()
    {
        // How the index's pages are overwritten: emptied (a search quietly finds nothing), or with
        // bytes SQLite calls corrupt as it reads them.
        QTest::addColumn<bool>("uncleanEnd");
        QTest::addColumn<QString>("overwrite");
        QTest::newRow("after a session that ended otherwise")
            << true << QStringLiteral("zeroblob(length(block))");
        QTest::newRow("found by a search") << false << QStringLiteral("x'ffffffffffffffffffffffffffffffff'");
    }
    void aDamagedTextIndexIsMadeAgain()
    {
        QFETCH(bool, uncleanEnd);
        QFETCH(QString, overwrite);
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\nbody\n%%EOF\n");
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            QVERIFY(QFileInfo::exists(path + QStringLiteral(".in-use")));
            store.add(recordOf(QStringLiteral("k"), file));
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
            QSignalSpy text(&store, &LibraryStore::textWritten);
            store.writeText(
                fileOf(store, QStringLiteral("k"), file),
                {{1, QStringLiteral("perovskite solar cells")}, {2, QStringLiteral("钙钛矿太阳能电池")}},
                true);
            QVERIFY(text.wait(10'000));
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".in-use")));
        if (uncleanEnd) Test::writeFile(path + QStringLiteral(".in-use"), "");
        Test::RawDatabase raw(path);
        // The index's leaves (its structure, at 10, and its settings, at 1, stay).
        QVERIFY(
            raw.run({QStringLiteral("UPDATE page_words_data SET block = %1 WHERE id > 10").arg(overwrite),
                     QStringLiteral("UPDATE page_pieces_data SET block = %1 WHERE id > 10").arg(overwrite)}));
        QVERIFY(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("perovskite")), 10).isEmpty());

        LibraryStore store;
        QSignalSpy states(&store, &LibraryStore::stateChanged);
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        if (!uncleanEnd) {
            // The open's look is done once a listing, queued behind it, comes back.
            QSignalSpy listed(&store, &LibraryStore::listed);
            store.list();
            QVERIFY(listed.wait(10'000));
            QVERIFY(states.isEmpty());
            QVERIFY(store.textSearch(TextQueryOf(QStringLiteral("perovskite")), 10)().isEmpty());
        }
        QVERIFY(Test::serveUntil([&] { return !states.isEmpty() && store.state() == LibraryState::Ready; },
                                 milliseconds(30'000)));
        QVERIFY(store.find(QStringLiteral("k")));
        QCOMPARE(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("perovskite")), 10).size(), 1);
        QCOMPARE(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("钙钛矿")), 10).size(), 1);
    }

    // Damage inside the record table passes the quick look at the open; the writer's look through
    // the whole file finds it, the library says it is damaged, and as it closes the file is moved
    // aside as it was, for a look: never an empty one put in its place in silence.
    void damageInsideIsFoundAsideAndSetAsideAsItCloses()
    {
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\nbody\n%%EOF\n");
        int root = 0;
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            store.add(recordOf(QStringLiteral("k"), file));
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        }
        {
            Test::RawDatabase raw(path);
            QSqlQuery q(raw.db());
            QVERIFY(q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'articles'")) &&
                    q.next());
            root = q.value(0).toInt();
        }
        {
            QFile bytes(path);
            QVERIFY(bytes.open(QIODevice::ReadWrite));
            QVERIFY(bytes.seek(qint64(root - 1) * 4096));
            bytes.write(QByteArray(64, '\xff'));
        }
        const QByteArray damaged = Test::readFile(path);
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            QVERIFY(Test::serveUntil([&] { return store.state() == LibraryState::Damaged; },
                                     milliseconds(20'000)));
            QCOMPARE(
                LibraryStateText(store),
                QStringLiteral("文献库已损坏，不再写入：关闭程序后移到一边保留，下次启动时建立新的文献库。"));
        }
        const QStringList aside = QDir(dir).entryList({QStringLiteral("library.sqlite.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(Test::readFile(dir + QLatin1Char('/') + aside[0]), damaged);
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QCOMPARE(store.state(), LibraryState::Ready);
    }

    // Damage the open does not read (an index's page) is found by the writer's look: nothing more is
    // written into that file, and what is given meanwhile is found, then written into the new library
    // made once the damaged one is moved aside for a look, whether the library is closed by its
    // window or at the program's end. No record is said to be written into a file that is then moved.
    void writesGivenToADamagedLibraryGoIntoTheNewOne_data()
    {
        QTest::addColumn<bool>("closedByWindow");
        QTest::newRow("closed by its window") << true;
        QTest::newRow("at the program's end") << false;
    }
    void writesGivenToADamagedLibraryGoIntoTheNewOne()
    {
        QFETCH(bool, closedByWindow);
        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"), "%PDF-1.4\nbody\n%%EOF\n");
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            store.add(recordOf(QStringLiteral("old"), file));
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(10'000)));
        }
        // The first byte of an index's root page, which no record's write touches, made no page type.
        int root = 0;
        {
            Test::RawDatabase raw(path);
            QSqlQuery q(raw.db());
            QVERIFY(
                q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'page_texts_place'")));
            QVERIFY(q.next());
            root = q.value(0).toInt();
        }
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(qint64(root - 1) * 4096));
        QCOMPARE(damaged.write(QByteArray(1, '\0')), 1);
        damaged.close();

        QPointer<LibraryStore> store = new LibraryStore;
        QCOMPARE(store->open(path), LibraryStore::Opened::Ready);
        QVERIFY(
            Test::serveUntil([&] { return store->state() == LibraryState::Damaged; }, milliseconds(10'000)));
        QSignalSpy written(store.data(), &LibraryStore::written);
        store->add(recordOf(QStringLiteral("new"), file));
        Test::serveFor(milliseconds(300));
        QVERIFY(written.isEmpty());
        QCOMPARE(store->pendingWrites(), 1);
        QVERIFY(store->find(QStringLiteral("new")));
        if (closedByWindow) {
            store->close(milliseconds(10'000));
            QVERIFY(Test::serveUntil([&] { return store.isNull(); }, milliseconds(20'000)));
            QCOMPARE(written.size(), 1);
            QVERIFY(written[0][1].toBool());
        } else {
            delete store.data();
        }
        const QStringList aside = QDir(dir).entryList({QStringLiteral("library.sqlite.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(countRows(dir + QLatin1Char('/') + aside[0], QStringLiteral("articles")), 1);
        LibraryStore again;
        QCOMPARE(again.open(path), LibraryStore::Opened::Ready);
        QVERIFY(again.find(QStringLiteral("new")));
        QVERIFY(!again.find(QStringLiteral("old")));
    }

    // The process killed while records, long texts and removals are being written: every record the
    // library acknowledged is there and every removal it acknowledged is done; a record has all of its
    // text's pages or none; no page belongs to a record that is not there; the pages a write left
    // under a key of its own go at the next open, and the index finds exactly the texts that are in.
    void aKilledWriterLeavesNothingHalf()
    {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child-writes"), path, dir});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QSet<QString> added;
        QSet<QString> texts;
        QSet<QString> removed;
        const auto readLines = [&] {
            while (child.canReadLine()) {
                const QList<QByteArray> said = child.readLine().trimmed().split(' ');
                if (said.size() != 2) continue;
                const QString key = QString::fromLatin1(said[1]);
                (said[0] == "added" ? added : said[0] == "text" ? texts : removed).insert(key);
            }
        };
        // Killed once it has written a few texts and removals, in the middle of what comes next.
        QVERIFY(Test::serveUntil(
            [&] {
                readLines();
                return (texts.size() >= 6 && removed.size() >= 2) || child.state() == QProcess::NotRunning;
            },
            milliseconds(120'000), &child, &QProcess::readyReadStandardOutput));
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished(10'000));
        readLines();

        {
            Test::RawDatabase raw(path);
            QSqlQuery q(raw.db());
            QHash<QString, int> state;
            QVERIFY(q.exec(QStringLiteral("SELECT lookup_key, text_state FROM articles")));
            while (q.next())
                state.insert(q.value(0).toString(), q.value(1).toInt());
            for (const QString& key : std::as_const(added))
                QVERIFY2(state.contains(key) || removed.contains(key), qPrintable(key));
            for (const QString& key : std::as_const(removed))
                QVERIFY2(!state.contains(key), qPrintable(key));
            for (const QString& key : std::as_const(texts))
                QVERIFY2(removed.contains(key) || state.value(key) == 1, qPrintable(key));
            QHash<QString, int> pages;
            QVERIFY(
                q.exec(QStringLiteral("SELECT lookup_key, count(*) FROM page_texts GROUP BY lookup_key")));
            while (q.next())
                pages.insert(q.value(0).toString(), q.value(1).toInt());
            for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
                if (it.key().startsWith(QLatin1Char('~'))) continue; // a write's own, cleared at the open
                QVERIFY2(state.value(it.key()) == 1, qPrintable(it.key()));
                QCOMPARE(it.value(), 300);
            }
            for (auto it = state.cbegin(); it != state.cend(); ++it)
                QCOMPARE(pages.value(it.key()), it.value() == 1 ? 300 : 0);
        }
        int whole = 0;
        {
            Test::RawDatabase raw(path);
            QSqlQuery q(raw.db());
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM articles WHERE text_state = 1")) && q.next());
            whole = q.value(0).toInt();
        }
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QVERIFY(Test::serveUntil(
            [&] {
                Test::RawDatabase raw(path);
                QSqlQuery q(raw.db());
                return q.exec(QStringLiteral("SELECT count(*) FROM page_texts WHERE lookup_key >= '~'")) &&
                       q.next() && q.value(0).toInt() == 0;
            },
            milliseconds(60'000)));
        QCOMPARE(store.state(), LibraryState::Ready);
        QCOMPARE(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("zirconia")), 1000).size(), whole);
        Test::RawDatabase raw(path);
        QVERIFY(raw.run(
            {QStringLiteral("INSERT INTO page_words (page_words, rank) VALUES ('integrity-check', 1)"),
             QStringLiteral("INSERT INTO page_pieces (page_pieces, rank) VALUES ('integrity-check', 1)")}));
    }
};

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-writes") == 0) return childWrites(argc, argv);
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    LibraryStoreTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_librarystore.moc"
