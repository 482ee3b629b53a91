// The files an import's choice names: a folder's files with its subfolders', in order, links to
// folders not followed, and every folder that cannot be read counted (its files cannot be).

#include "library/ImportWalk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace Lunovex;

class ImportWalkTest : public QObject
{
    Q_OBJECT

    QString root;

    QString under(const QString& relative) const { return root + QLatin1Char('/') + relative; }

private slots:
    // root/a.pdf, root/sub/b.pdf, root/sub/deeper/c.pdf, root/shut/d.pdf, root/.hidden.pdf,
    // root/up -> root (a link back up), root/link.pdf -> root/a.pdf
    void initTestCase()
    {
        root = Test::freshFolder(QStringLiteral("import walk"));
        QVERIFY(QDir().mkpath(under(QStringLiteral("sub/deeper"))));
        QVERIFY(QDir().mkpath(under(QStringLiteral("shut"))));
        for (const char* file : {"a.pdf", "sub/b.pdf", "sub/deeper/c.pdf", "shut/d.pdf", ".hidden.pdf"})
            Test::writeFile(under(QString::fromLatin1(file)), "%PDF-1.4");
        QVERIFY(QFile::link(root, under(QStringLiteral("up"))));
        QVERIFY(QFile::link(under(QStringLiteral("a.pdf")), under(QStringLiteral("link.pdf"))));
    }

    // The folders listed in refused cannot be read (as a folder without permission for the account).
    void foldersThatCannotBeReadAreCounted_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("unreadable");
        const QStringList all{"a.pdf", "link.pdf", "shut/d.pdf", "sub/b.pdf", "sub/deeper/c.pdf"};
        QTest::newRow("every folder read") << QStringList() << all << 0;
        QTest::newRow("a subfolder shut") << QStringList{"shut"}
                                          << QStringList{"a.pdf", "link.pdf", "sub/b.pdf", "sub/deeper/c.pdf"} << 1;
        QTest::newRow("two, one inside another read")
            << QStringList{"shut", "sub/deeper"} << QStringList{"a.pdf", "link.pdf", "sub/b.pdf"} << 2;
        QTest::newRow("the chosen folder itself") << QStringList{""} << QStringList() << 1;
    }
    void foldersThatCannotBeReadAreCounted()
    {
        QFETCH(QStringList, refused);
        QFETCH(QStringList, files);
        QFETCH(int, unreadable);
        QStringList refusedPaths;
        for (const QString& folder : refused)
            refusedPaths << QDir::cleanPath(under(folder));
        const FolderLister list = [&](const QString& folder) -> std::optional<QFileInfoList> {
            if (refusedPaths.contains(QDir::cleanPath(folder))) return std::nullopt;
            return ListFolder(folder);
        };
        const FilesFound found = FilesToImport({root}, list);
        QStringList expected;
        for (const QString& file : files)
            expected << under(file);
        QCOMPARE(found.files, expected);
        QCOMPARE(found.unreadableFolders, unreadable);
    }

    // Files named as they are, a folder and a file in it named both: each once.
    void filesAndFoldersChosenTogether()
    {
        const FilesFound found =
            FilesToImport({under(QStringLiteral("sub/b.pdf")), under(QStringLiteral("sub")), under(QStringLiteral("none"))});
        QCOMPARE(found.files, (QStringList{under(QStringLiteral("sub/b.pdf")), under(QStringLiteral("sub/deeper/c.pdf"))}));
        QCOMPARE(found.unreadableFolders, 0);
    }

    // A folder the account may not read is told from an empty one (not as root, which reads them all).
    void aFolderWithoutPermissionIsNone()
    {
        const QString empty = Test::freshFolder(QStringLiteral("import walk empty"));
        QCOMPARE(ListFolder(empty).value_or(QFileInfoList{QFileInfo()}), QFileInfoList());
        QVERIFY(!ListFolder(under(QStringLiteral("no such folder"))));
        if (::geteuid() == 0) QSKIP("running as root, which reads a folder whatever its permissions say");
        const QString shut = Test::freshFolder(QStringLiteral("import walk shut"));
        QVERIFY(QFile::setPermissions(shut, QFileDevice::Permissions()));
        QVERIFY(!ListFolder(shut));
        QVERIFY(QFile::setPermissions(shut, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
};

LUNOVEX_TEST_MAIN(ImportWalkTest)
#include "tst_importwalk.moc"
