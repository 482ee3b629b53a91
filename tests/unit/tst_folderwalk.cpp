/*
 * Checks the folder walkers and the helpers that split URLs, paths and bracketed numbers, using a
 * small tree built fresh before each test and tables of strings. The walk tests pass each walker
 * through a helper that seeds the output list with one empty entry. Every expectation therefore
 * also shows that the walker keeps what the list already held, and leaves it last. Each _data
 * table is paired with a test function that fetches the same columns and compares both the return
 * value and the output parameters.
 */
#include "support/TestEnvironment.h"
#include "tools/FolderWalk.h"

#include <QDir>
#include <QFile>

using namespace Lunovex;

namespace {

// Takes the walker as a plain function pointer, so both ListFiles and ListSubfolders run through
// one path. Their common signature is folder, list to fill and recursive flag.
QStringList walked(void (*walker)(const QString&, QStringList&, bool), const QString& folder, bool recursive)
{
    // The empty seed entry is on purpose: expected lists end with QString(), which shows the
    // walker adds to the list rather than clearing it, and puts nothing after what was there.
    QStringList found{QString()};
    walker(folder, found, recursive);
    return found;
}

} // namespace

class FolderWalkTest : public QObject
{
    Q_OBJECT

    QString dir;

private slots:
    // Qt Test calls init before every test function, so each one starts from the same tree. The
    // tree has a hidden file, a file named like a system page file, a RECYCLER folder and two
    // nested levels.
    void init()
    {
        dir = Test::freshFolder(QStringLiteral("walk"));
        QDir(dir).mkpath(QStringLiteral("sub/deeper"));
        QDir(dir).mkpath(QStringLiteral("RECYCLER"));
        Test::writeFile(dir + QStringLiteral("/a.txt"), {});
        Test::writeFile(dir + QStringLiteral("/.hidden"), {});
        Test::writeFile(dir + QStringLiteral("/PageFile.SYS"), {});
        Test::writeFile(dir + QStringLiteral("/sub/b.txt"), {});
        Test::writeFile(dir + QStringLiteral("/sub/deeper/c.txt"), {});
    }

    // The results include .hidden but never PageFile.SYS, so dot files count as ordinary files
    // while that name is left out. The recursive call passes the folder with a trailing slash, and
    // the expected paths still have a single slash before each name.
    void listFiles()
    {
        QCOMPARE(walked(ListFiles, dir, false), (QStringList{dir + "/.hidden", dir + "/a.txt", QString()}));
        QCOMPARE(walked(ListFiles, dir + "/", true),
                 (QStringList{dir + "/.hidden", dir + "/a.txt", dir + "/sub/b.txt", dir + "/sub/deeper/c.txt",
                              QString()}));
    }

    void listSubfolders()
    {
        // RECYCLER is skipped only directly under the root, so here it is listed.
        QCOMPARE(walked(ListSubfolders, dir, false),
                 (QStringList{dir + "/RECYCLER", dir + "/sub", QString()}));
        // Recursion reaches sub/deeper but lists only folders, not the files inside them.
        QCOMPARE(walked(ListSubfolders, dir, true),
                 (QStringList{dir + "/RECYCLER", dir + "/sub", dir + "/sub/deeper", QString()}));
        // A relative folder name and a folder that does not exist both add nothing, leaving only
        // the seed.
        QCOMPARE(walked(ListSubfolders, QStringLiteral("Temp"), true), QStringList{QString()}); // relative
        QCOMPARE(walked(ListSubfolders, dir + "/missing", true), QStringList{QString()});
    }

    // Walks the real filesystem root, so it expects /tmp there. The comparison ignores case, so no
    // spelling of the recycler name may appear directly under the root.
    void rootListingNeverShowsRecycler()
    {
        const QStringList found = walked(ListSubfolders, QStringLiteral("/"), false);
        QCOMPARE(found.last(), QString());
        QVERIFY(found.contains(QStringLiteral("/tmp")));
        for (const QString& path : found)
            QVERIFY(path.compare(QStringLiteral("/recycler"), Qt::CaseInsensitive) != 0);
    }

    // The link points back at the test folder. If the walker followed it, sub/loop/sub would
    // appear and the walk would repeat. The link itself is still listed as a subfolder.
    void linkLoopIsNotEntered()
    {
        QVERIFY(QFile::link(dir, dir + QStringLiteral("/sub/loop")));
        const QStringList found = walked(ListSubfolders, dir, true);
        QVERIFY(found.contains(dir + QStringLiteral("/sub/loop")));
        QVERIFY(!found.contains(dir + QStringLiteral("/sub/loop/sub")));
    }

    void urlExtension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("filePart");
        // The extension comes from the file part with the query cut off, but the file part itself
        // keeps the query.
        QTest::newRow("query cut") << "https://h/files/paper.pdf?download=1"
                                   << "pdf"
                                   << "paper.pdf?download=1";
        QTest::newRow("script page") << "https://h/view.aspx?id=3"
                                     << "aspx"
                                     << "view.aspx?id=3";
        // With no dot in the last segment, the extension is empty, and the file part is just the
        // segment after the last slash.
        QTest::newRow("no dot") << "https://h/doi/10.1/abc"
                                << ""
                                << "abc";
        QTest::newRow("local path") << "/cache/x/image[1].jpeg"
                                    << "jpeg"
                                    << "image[1].jpeg";
        // Seven letters already count as too long, so "torrent" gives no extension.
        QTest::newRow("too long") << "https://h/a.torrent"
                                  << ""
                                  << "a.torrent";
        // A fragment is dropped from the file part too, unlike a query.
        QTest::newRow("fragment") << "https://h/a.png#top"
                                  << "png"
                                  << "a.png";
        // The file part ends at the last slash before the query, so the address inside the query
        // stays whole. Only "go" is searched for a dot, and it has none.
        QTest::newRow("nested address") << "https://h/go?to=http://x/y.gif"
                                        << ""
                                        << "go?to=http://x/y.gif";
    }
    void urlExtension()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        QFETCH(QString, filePart);
        QString part;
        QCOMPARE(UrlExtension(url, &part), extension);
        QCOMPARE(part, filePart);
    }

    void splitPathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        // The folder comes back with its trailing slash. The base name and extension are split at
        // the last dot.
        QTest::newRow("plain") << "/d/paper.pdf"
                               << "/d/"
                               << "paper"
                               << "pdf";
        // A name that starts with its only dot is all base, with no extension.
        QTest::newRow("dot file") << ".htaccess"
                                  << ""
                                  << ".htaccess"
                                  << "";
        // Same length rule as UrlExtension: a seven-letter extension stays in the base name.
        QTest::newRow("long extension") << "/d/x.torrent"
                                        << "/d/"
                                        << "x.torrent"
                                        << "";
        QTest::newRow("no extension") << "/d/README"
                                      << "/d/"
                                      << "README"
                                      << "";
    }
    void splitPathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, base);
        QFETCH(QString, extension);
        QString gotBase, gotExtension;
        QCOMPARE(SplitPathParts(path, &gotExtension, &gotBase), folder);
        QCOMPARE(gotBase, base);
        QCOMPARE(gotExtension, extension);
    }

    void splitBracketNumber_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("rest");
        // Only a bracket group made of digits at the very end is split off. Leading zeros are kept
        // as text.
        QTest::newRow("number") << "paper[003]"
                                << "003"
                                << "paper";
        QTest::newRow("not a number") << "paper[draft]"
                                      << ""
                                      << "paper[draft]";
        // The number is not split off when nothing would remain before it.
        QTest::newRow("only the number") << "[12]"
                                         << ""
                                         << "[12]";
        // Only the last group counts, so "a[1][2]" yields "2" and leaves "a[1]".
        QTest::newRow("last bracket counts") << "a[1][2]"
                                             << "2"
                                             << "a[1]";
        QTest::newRow("no bracket") << "paper"
                                    << ""
                                    << "paper";
    }
    void splitBracketNumber()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, rest);
        QString gotRest;
        QCOMPARE(SplitBracketNumber(name, &gotRest), number);
        QCOMPARE(gotRest, rest);
    }
};

LUNOVEX_TEST_MAIN(FolderWalkTest)
#include "tst_folderwalk.moc"
