// The text of the library's PDFs, read page by page in the PDF helper process and put into the
// library's index in the background: found again by what is on its pages, in Latin and in Chinese;
// a PDF the helper cannot read, or that kills it, costs that PDF alone; an indexing ended halfway
// is taken up where it stopped; transfers come first.

#include "pdf/PdfReader.h"
#include "pdf/TextIndexer.h"
#include "store/LibraryStore.h"
#include "support/PdfFiles.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace Lunovex;

namespace {

LibraryRecord recordOf(const QString& key, const QString& file, int age)
{
    LibraryRecord r;
    r.key = key;
    r.title = key;
    r.filePath = file;
    r.fetchedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 30), Qt::UTC).addSecs(-age);
    return r;
}

} // namespace

class TextIndexTest : public QObject
{
    Q_OBJECT

    QString dir;
    QString path;

    QString write(const QString& name, const QByteArray& content)
    {
        return Test::writeFile(dir + QLatin1Char('/') + name, content);
    }

    // Records the files under their names, written before the test goes on.
    void record(LibraryStore& store, const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i)
            store.add(recordOf(names[i], dir + QLatin1Char('/') + names[i], i));
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(20'000)));
    }

    QStringList foundIn(const QString& typed)
    {
        QStringList found;
        for (const TextHit& hit : LibraryStore::searchText(path, TextQueryOf(typed), 100))
            found.append(QStringLiteral("%1:%2").arg(hit.key).arg(hit.page));
        found.sort();
        return found;
    }

private slots:
    void initTestCase() { qputenv("LUNOVEX_PDF_HELPER_CRASH_ON", "crash-here"); }

    void cleanup() { Timing::reset(); }

    void init()
    {
        dir = Test::freshFolder(QStringLiteral("pdfs"));
        path = dir + QStringLiteral("/library.sqlite");
    }

    // Every PDF the helper reads is found by its pages' words; a locked one, one that crashes the
    // helper and one whose file has gone are marked and not tried again, and cost nothing else.
    void everyReadablePdfIsIndexed()
    {
        write(QStringLiteral("latin.pdf"),
              Test::MakePdf({.pages = 3,
                             .pageTexts = {QStringLiteral("Membrane transport in CAFÉ cells"), QString(),
                                           QStringLiteral("Graphene oxide membranes\nwere dried at 80 C")}}));
        write(QStringLiteral("chinese.pdf"),
              Test::MakePdf({.pages = 2,
                             .pageTexts = {QStringLiteral("本文研究供应链协同优化问题"),
                                           QStringLiteral("产业链条的长度")}}));
        write(QStringLiteral("locked.pdf"), Test::MakePdf({.pages = 1, .locked = true}));
        write(QStringLiteral("crash-here.pdf"),
              Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("zeolite")}}));
        write(QStringLiteral("after.pdf"),
              Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("perovskite")}}));
        write(QStringLiteral("gone.pdf"),
              Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("perovskite")}}));
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        record(store,
               {QStringLiteral("latin.pdf"), QStringLiteral("chinese.pdf"), QStringLiteral("locked.pdf"),
                QStringLiteral("crash-here.pdf"), QStringLiteral("after.pdf"), QStringLiteral("gone.pdf")});
        QVERIFY(QFile::remove(dir + QStringLiteral("/gone.pdf")));

        const int started = PdfReader::shared().helpersStarted();
        TextIndexer indexer(&store, {});
        QSignalSpy finished(&indexer, &TextIndexer::finished);
        indexer.start();
        QVERIFY(finished.wait(60'000));
        QCOMPARE(indexer.indexed(), 3);
        QCOMPARE(indexer.failed(), 2);
        // A file not there is no unreadable PDF: left to come, and indexed once it is back.
        QCOMPARE(store.nextWithoutText()->filePath, dir + QStringLiteral("/gone.pdf"));
        Timing::current().indexAwayLook = milliseconds(20);
        write(QStringLiteral("gone.pdf"),
              Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("perovskite")}}));
        QVERIFY(Test::serveUntil([&] { return indexer.indexed() == 4; }, milliseconds(60'000)));
        QVERIFY(!store.nextWithoutText());
        QVERIFY(PdfReader::shared().helpersStarted() >= started + 2); // one died on its file

        QCOMPARE(foundIn(QStringLiteral("graphene membranes")), QStringList{"latin.pdf:3"});
        QCOMPARE(foundIn(QStringLiteral("\"graphene oxide membranes\" dried")), QStringList{"latin.pdf:3"});
        QCOMPARE(foundIn(QStringLiteral("membrane cafe")), QStringList{"latin.pdf:1"});
        QCOMPARE(foundIn(QStringLiteral("membranes transport")), QStringList{});
        QCOMPARE(foundIn(QStringLiteral("供应链")), QStringList{"chinese.pdf:1"});
        QCOMPARE(foundIn(QStringLiteral("协同优化")), QStringList{"chinese.pdf:1"});
        QCOMPARE(foundIn(QStringLiteral("链条")), QStringList{"chinese.pdf:2"});
        QCOMPARE(foundIn(QStringLiteral("perovskite")), (QStringList{"after.pdf:1", "gone.pdf:1"}));
        QCOMPARE(foundIn(QStringLiteral("zeolite")), QStringList{});
    }

    // Indexing ended after its first PDF (the program quit) leaves that one marked with its pages and
    // the others to come; the next run indexes those, and no page twice.
    void indexingEndedHalfwayIsTakenUp()
    {
        const QStringList names = {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")};
        for (const QString& name : names)
            write(name, Test::MakePdf({.pages = 2,
                                       .pageTexts = {QStringLiteral("common ") + name.left(1),
                                                     QStringLiteral("second page")}}));
        {
            LibraryStore store;
            QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
            record(store, names);
            auto indexer = std::make_unique<TextIndexer>(&store, std::function<bool()>{});
            QSignalSpy one(indexer.get(), &TextIndexer::recordIndexed);
            indexer->start();
            QVERIFY(one.wait(30'000));
            indexer.reset();
            store.close(milliseconds(10'000));
        }
        QCOMPARE(foundIn(QStringLiteral("common")), QStringList{"a.pdf:1"});
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        QCOMPARE(store.nextWithoutText()->key, QStringLiteral("b.pdf"));
        TextIndexer indexer(&store, {});
        QSignalSpy finished(&indexer, &TextIndexer::finished);
        indexer.start();
        QVERIFY(finished.wait(30'000));
        QCOMPARE(indexer.indexed(), 2);
        QCOMPARE(foundIn(QStringLiteral("common")), (QStringList{"a.pdf:1", "b.pdf:1", "c.pdf:1"}));
        QCOMPARE(foundIn(QStringLiteral("\"second page\"")), (QStringList{"a.pdf:2", "b.pdf:2", "c.pdf:2"}));
        QCOMPARE(LibraryStore::searchText(path, TextQueryOf(QStringLiteral("second")), 100).size(), 3);
    }

    // While transfers run (the owner says so) nothing is read; once they end, the text is indexed.
    void transfersComeFirst()
    {
        write(QStringLiteral("a.pdf"), Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("waited")}}));
        LibraryStore store;
        QCOMPARE(store.open(path), LibraryStore::Opened::Ready);
        record(store, {QStringLiteral("a.pdf")});
        Timing::current().indexYield = milliseconds(20);
        bool transferring = true;
        int asked = 0;
        TextIndexer indexer(&store, [&] {
            ++asked;
            return transferring;
        });
        QSignalSpy finished(&indexer, &TextIndexer::finished);
        indexer.start();
        QVERIFY(Test::serveUntil([&] { return asked >= 3; }, milliseconds(10'000)));
        QVERIFY(foundIn(QStringLiteral("waited")).isEmpty());
        QVERIFY(indexer.running());
        transferring = false;
        QVERIFY(finished.wait(30'000));
        QCOMPARE(foundIn(QStringLiteral("waited")), QStringList{"a.pdf:1"});
    }
};

LUNOVEX_TEST_MAIN(TextIndexTest)
#include "tst_textindex.moc"
