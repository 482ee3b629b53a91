// The gate to the user's folders: a body takes a name only once placed, and replaces a file only
// when told it may; only what the gate made is ever deleted, and what it made is said.

#include "support/TestEnvironment.h"
#include "userfiles/FileGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Lunovex;

namespace {

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

class FileGateTest : public QObject
{
    Q_OBJECT

    QString dir;

private slots:
    void init() { dir = Test::freshFolder(QStringLiteral("gate")) + QLatin1Char('/'); }

    // What stands under the name decides whether the body takes it: a free name always, another file
    // or a name another transfer is fetching only when it may be replaced, and nothing else ever.
    void aBodyTakesItsName_data()
    {
        QTest::addColumn<QString>("before"); // what stands under the name
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("placed");
        QTest::addColumn<QByteArray>("after"); // what the name holds then ("folder": a folder)
        QTest::newRow("free") << "" << false << int(Placed::Done) << QByteArray("new");
        QTest::newRow("free, may replace") << "" << true << int(Placed::Done) << QByteArray("new");
        QTest::newRow("fetched by another") << "fetched" << false << int(Placed::Taken) << QByteArray();
        QTest::newRow("fetched by another, may replace")
            << "fetched" << true << int(Placed::Done) << QByteArray("new");
        QTest::newRow("a file") << "file" << false << int(Placed::Taken) << QByteArray("the user's");
        QTest::newRow("a file that may be replaced")
            << "file" << true << int(Placed::Done) << QByteArray("new");
        QTest::newRow("a read-only file, may replace")
            << "read-only" << true << int(Placed::Failed) << QByteArray("the user's");
        QTest::newRow("a link that leads nowhere") << "link" << false << int(Placed::Taken) << QByteArray();
        QTest::newRow("a folder") << "folder" << false << int(Placed::Taken) << QByteArray("folder");
        QTest::newRow("a folder, may replace")
            << "folder" << true << int(Placed::Failed) << QByteArray("folder");
    }
    void aBodyTakesItsName()
    {
        QFETCH(QString, before);
        QFETCH(bool, replace);
        QFETCH(int, placed);
        QFETCH(QByteArray, after);
        const QString target = dir + QStringLiteral("paper.pdf");
        if (before == QLatin1String("file")) {
            Test::writeFile(target, "the user's");
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        if (before == QLatin1String("read-only")) {
            Test::writeFile(target, "the user's");
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        }
        if (before == QLatin1String("folder")) QDir().mkpath(target);
        if (before == QLatin1String("link")) QFile::link(dir + QStringLiteral("nowhere"), target);
        PendingFile other(target);
        if (before == QLatin1String("fetched")) QVERIFY(other.reserveTarget());
        {
            PendingFile pending(target);
            QCOMPARE(pending.reserveTarget(), before.isEmpty());
            QFile* body = pending.openBody();
            QVERIFY(body);
            QVERIFY(pending.bodyPath().startsWith(target + QLatin1Char('.')));
            QVERIFY(pending.bodyPath().endsWith(QLatin1String(".part")));
            body->write("new");
            // Until it is placed, the name holds what it held.
            if (before.endsWith(QLatin1String("file")))
                QCOMPARE(Test::readFile(target), QByteArray("the user's"));
            QCOMPARE(int(pending.putInPlace(target, replace)), placed);
            if (placed == int(Placed::Done)) QVERIFY(pending.made().isEmpty());
        }
        // Whatever was not placed went with the pending file.
        QCOMPARE(filesIn(dir).size(), before == QLatin1String("link") ? 1 : (after.isEmpty() ? 0 : 1));
        if (after == "folder")
            QVERIFY(QFileInfo(target).isDir());
        else if (!after.isEmpty())
            QCOMPARE(Test::readFile(target), after);
        if (before == QLatin1String("file") && replace)
            QCOMPARE(QFileInfo(target).permissions() & 0x7777,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                         QFileDevice::WriteUser);
    }

    // What a pending file made is said as it changes, and goes with it. The name it keeps taken is
    // taken inside the program only: nothing stands under it, and it is free again once let go.
    void whatItMadeGoesWithIt()
    {
        const QString target = dir + QStringLiteral("a.pdf");
        QStringList told;
        {
            PendingFile pending(target);
            pending.setNote([&](const QStringList& made) { told = made; });
            QVERIFY(pending.reserveTarget());
            QVERIFY(IsNameTaken(target));
            QVERIFY(IsNameTaken(dir + QStringLiteral("./a.pdf")));
            QVERIFY(!PendingFile(target).reserveTarget());
            QVERIFY(pending.openBody());
            QCOMPARE(told, QStringList{MadeFileEntry(pending.bodyPath())});
            QCOMPARE(MadeFilePath(told.first()), pending.bodyPath());
            QCOMPARE(filesIn(dir), QStringList{QFileInfo(pending.bodyPath()).fileName()});
            // Fetched once more, the body starts from nothing.
            pending.body()->write("first");
            QVERIFY(pending.openBody());
            pending.body()->write("2");
            QVERIFY(pending.closeBody());
            QCOMPARE(Test::readFile(pending.bodyPath()), QByteArray("2"));
        }
        QVERIFY(told.isEmpty());
        QVERIFY(filesIn(dir).isEmpty());
        QVERIFY(!IsNameTaken(target));

        {
            PendingFile pending(target);
            QVERIFY(pending.reserveTarget());
            QFile::remove(target);
            Test::writeFile(target, "the user's own");
        }
        QCOMPARE(Test::readFile(target), QByteArray("the user's own"));
    }

    // A file the program put in place is deleted only while it is that very file.
    void onlyAMarkedFileIsDeleted()
    {
        const QString path = Test::writeFile(dir + QStringLiteral("mine.pdf"), "mine");
        const QString mark = FileMark(path);
        QVERIFY(IsMarkedFile(path, mark));
        QVERIFY(!DeleteMarkedFile(dir + QStringLiteral("other.pdf"), mark));
        QVERIFY(!DeleteMarkedFile(path, QString()));
        // Another file put in its place, of the same size and time: not the file the mark was taken of.
        const QString other = Test::writeFile(dir + QStringLiteral("other.pdf"), "mine");
        {
            QFile same(other);
            QVERIFY(same.open(QIODevice::ReadWrite));
            QVERIFY(same.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime));
        }
        QFile::remove(path);
        QVERIFY(QFile::rename(other, path));
        QCOMPARE(QFileInfo(path).size(), 4);
        QVERIFY(!IsMarkedFile(path, mark));
        QVERIFY(!DeleteMarkedFile(path, mark));
        // An earlier version's mark (path, size and time) proves too little.
        QVERIFY(!IsMarkedFile(path, FileMark(path).section(QLatin1Char('\n'), 0, 2)));
        Test::writeFile(path, "changed by the user");
        QVERIFY(!DeleteMarkedFile(path, mark));
        QVERIFY(QFile::exists(path));
        QVERIFY(DeleteMarkedFile(path, FileMark(path)));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(FileMark(path), QString());
    }

    // A restore removes exactly what the transfers said they made and that is still so: a body beside
    // its name, the very file made. A list edited since names nothing else into deletion.
    void leftoversAreWhatWasMade()
    {
        const QString body = Test::writeFile(dir + QStringLiteral("a.pdf.0123abcd.part"), "%PDF-1.4 part");
        const QString bodyEntry = MadeFileEntry(body);
        QVERIFY(bodyEntry.startsWith(body + QLatin1Char('\t')));
        // A part of the same name made anew since (another file, the user's now).
        const QString since = Test::writeFile(dir + QStringLiteral("b.pdf.89abcdef.part"), "first");
        const QString sinceEntry = MadeFileEntry(since);
        QFile::remove(since);
        Test::writeFile(since, "the user's since");
        // Files a list edited by hand names: a two-byte file, a file of the user's with what it was
        // made as, a part named without it.
        const QString twoBytes = Test::writeFile(dir + QStringLiteral("c.pdf"), QByteArray("\x01\x00", 2));
        const QString users = Test::writeFile(dir + QStringLiteral("d.pdf"), "the user's");
        const QString unsaid = Test::writeFile(dir + QStringLiteral("e.pdf.00000000.part"), "not said");
        QCOMPARE(RemoveLeftovers({bodyEntry, sinceEntry, twoBytes, MadeFileEntry(users), unsaid,
                                  MadeFileEntry(dir + QStringLiteral("gone.pdf.00000000.part"))}),
                 1);
        QCOMPARE(filesIn(dir), (QStringList{QStringLiteral("b.pdf.89abcdef.part"), QStringLiteral("c.pdf"),
                                            QStringLiteral("d.pdf"), QStringLiteral("e.pdf.00000000.part")}));
        QCOMPARE(Test::readFile(since), QByteArray("the user's since"));
    }

    void renameOnlyToAFreeName()
    {
        const QString from = Test::writeFile(dir + QStringLiteral("from.htm"), "from");
        const QString to = Test::writeFile(dir + QStringLiteral("to.htm"), "to");
        QCOMPARE(int(RenameToFreeName(from, to)), int(Placed::Taken));
        QCOMPARE(Test::readFile(to), QByteArray("to"));
        QCOMPARE(int(RenameToFreeName(from, dir + QStringLiteral("free.htm"))), int(Placed::Done));
        QCOMPARE(filesIn(dir), (QStringList{QStringLiteral("free.htm"), QStringLiteral("to.htm")}));

        // A name a transfer is fetching is no free name either, nor is the number after it that is
        // on disk.
        PendingFile fetching(dir + QStringLiteral("paper.pdf"));
        QVERIFY(fetching.reserveTarget());
        Test::writeFile(dir + QStringLiteral("paper[0001].pdf"), "the user's");
        const QString free = FreeFilePath(dir + QStringLiteral("paper.pdf"));
        QCOMPARE(free, dir + QStringLiteral("paper[0002].pdf"));
        QCOMPARE(int(RenameToFreeName(dir + QStringLiteral("free.htm"), free)), int(Placed::Done));
        QCOMPARE(FreeFilePath(dir + QStringLiteral("other.pdf")), dir + QStringLiteral("other.pdf"));
    }
};

LUNOVEX_TEST_MAIN(FileGateTest)
#include "tst_filegate.moc"
