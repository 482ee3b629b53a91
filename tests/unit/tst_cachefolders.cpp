// Where every user's browser cache of the program lies, and the checks that keep a delete inside one.

#include "support/TestEnvironment.h"
#include "tools/CacheFolders.h"

#include <QDir>
#include <QFile>

using namespace Lunovex;
using namespace Lunovex::Test;

class CacheFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsLayout_data()
    {
        QTest::addColumn<QString>("cacheFolder");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("profiles");
        QTest::addColumn<QStringList>("subPaths");
        // Windows 7 and later list both cache folder names under the profile. The older layout has
        // only the one under Local Settings.
        const QStringList newer = {"\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files",
                                   "\\AppData\\Local\\Microsoft\\Windows\\Inetcache"};
        const QStringList older = {"\\Local Settings\\Temporary Internet Files"};
        const QString win7Cache =
            "C:\\Users\\ann\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files";
        // The profiles folder is cut from the cache path before the user name: C:\Users\ann\...
        // gives C:\Users\.
        QTest::newRow("windows 7") << win7Cache << "Microsoft Windows 7 Ultimate"
                                   << "C:\\Users\\" << newer;
        QTest::newRow("windows 8 any case") << win7Cache << "MICROSOFT WINDOWS 8.1 PRO"
                                            << "C:\\Users\\" << newer;
        QTest::newRow("windows 10") << win7Cache << "Microsoft Windows 10 Home"
                                    << "C:\\Users\\" << newer;
        // The profiles folder keeps the cache path's own lower-case spelling of documents and
        // settings.
        QTest::newRow("xp") << "C:\\documents and settings\\ann\\Local Settings\\Temporary Internet Files"
                            << "Microsoft Windows XP"
                            << "C:\\documents and settings\\" << older;
        // When the os string names no Windows version, the result is the older sub-paths and no
        // profiles folder, even though this cache path has the newer shape.
        QTest::newRow("none named, no marker") << win7Cache << "Debian GNU/Linux 12"
                                               << "" << older;
    }
    void windowsLayout()
    {
        QFETCH(QString, cacheFolder);
        QFETCH(QString, os);
        QFETCH(QString, profiles);
        QFETCH(QStringList, subPaths);
        const UserCacheLayout layout = UserCacheLayoutOnWindows(cacheFolder, os);
        QCOMPARE(layout.profilesFolder, profiles);
        QCOMPARE(layout.cacheSubPaths, subPaths);
    }

    void homesLayout_data()
    {
        QTest::addColumn<QString>("cacheFolder");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("profiles");
        QTest::addColumn<QStringList>("subPaths");
        // The trailing slash is dropped from the sub-path. The profiles folder is home's parent
        // with its separator: /home/ann gives /home/.
        QTest::newRow("inside home") << "/home/ann/.cache/Lunovex/QtWebEngine/Lunovex/"
                                     << "/home/ann"
                                     << "/home/" << QStringList{"/.cache/Lunovex/QtWebEngine/Lunovex"};
        QTest::newRow("outside home") << "/var/cache/lunovex"
                                      << "/home/ann"
                                      << "" << QStringList{};
        // /home/ann2 begins with the text /home/ann but is not inside it, so the match must go by
        // whole path parts.
        QTest::newRow("a sibling named alike") << "/home/ann2/.cache/x"
                                               << "/home/ann"
                                               << "" << QStringList{};
        // With home at the root every folder would be a profile, so the layout comes out empty.
        QTest::newRow("home is root") << "/.cache/x"
                                      << "/"
                                      << "" << QStringList{};
        // The cache must lie strictly below home and leave a sub-path that is not empty.
        QTest::newRow("cache is home") << "/home/ann"
                                       << "/home/ann"
                                       << "" << QStringList{};
    }
    void homesLayout()
    {
        QFETCH(QString, cacheFolder);
        QFETCH(QString, home);
        QFETCH(QString, profiles);
        QFETCH(QStringList, subPaths);
        const UserCacheLayout layout = UserCacheLayoutOfHomes(cacheFolder, home);
        QCOMPARE(layout.profilesFolder, profiles);
        QCOMPARE(layout.cacheSubPaths, subPaths);
    }

    void usableCacheFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("subPath");
        QTest::addColumn<bool>("usable");
        // The rows expect the folder to end in the sub-path, and the sub-path to have more than
        // one part and no "..".
        QTest::newRow("ours") << "/home/bob/.cache/Lunovex/QtWebEngine/Lunovex"
                              << "/.cache/Lunovex/QtWebEngine/Lunovex" << true;
        QTest::newRow("windows") << "C:\\Users\\bob\\AppData\\Local\\Microsoft\\Windows\\Inetcache"
                                 << "\\AppData\\Local\\Microsoft\\Windows\\Inetcache" << true;
        // A single part such as /.cache is refused even though the folder ends in it.
        QTest::newRow("one part") << "/home/bob/.cache"
                                  << "/.cache" << false;
        QTest::newRow("empty") << "/home/bob"
                               << "" << false;
        QTest::newRow("separator only") << "/home/bob/"
                                        << "/" << false;
        // A sub-path that climbs with ".." is refused even though the folder ends in it.
        QTest::newRow("climbs") << "/home/bob/../x"
                                << "/../x" << false;
        QTest::newRow("another folder") << "/home/bob/Documents"
                                        << "/.cache/Lunovex/QtWebEngine/Lunovex" << false;
    }
    void usableCacheFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, subPath);
        QFETCH(bool, usable);
        QCOMPARE(IsUsableCacheFolder(folder, subPath), usable);
    }

    // What lies inside a cache folder, links resolved: a link inside is the link, a folder link
    // that leads out is out, a sibling with a longer name is not inside.
    void insideFolders()
    {
        const QString root = freshFolder(QStringLiteral("inside"));
        const QString cache = root + QStringLiteral("/cache");
        QDir().mkpath(cache + QStringLiteral("/sub"));
        // cache2 sits beside cache with a name that begins the same way, to check that matching
        // goes by whole parts.
        QDir().mkpath(root + QStringLiteral("/cache2"));
        writeFile(root + QStringLiteral("/own.txt"));
        writeFile(cache + QStringLiteral("/sub/entry"));
        // file-link points outside to own.txt yet counts as inside, because the link itself lies
        // in the cache. folder-link points at root, so a path through it resolves outside.
        QFile::link(root + QStringLiteral("/own.txt"), cache + QStringLiteral("/file-link"));
        QFile::link(root, cache + QStringLiteral("/folder-link"));
        const QStringList folders{cache};

        QVERIFY(LiesInsideFolders(cache + QStringLiteral("/sub/entry"), folders));
        QVERIFY(LiesInsideFolders(cache + QStringLiteral("/sub"), folders));
        QVERIFY(LiesInsideFolders(cache + QStringLiteral("/file-link"), folders));
        QVERIFY(!LiesInsideFolders(cache + QStringLiteral("/folder-link/own.txt"), folders));
        // Neither the folder itself nor its path with a trailing slash is inside: only what lies
        // below it counts.
        QVERIFY(!LiesInsideFolders(cache, folders));
        QVERIFY(!LiesInsideFolders(cache + QLatin1Char('/'), folders));
        // A ".." that climbs out is resolved before the check.
        QVERIFY(!LiesInsideFolders(cache + QStringLiteral("/../own.txt"), folders));
        QVERIFY(!LiesInsideFolders(root + QStringLiteral("/cache2/x"), folders));
        // Empty and root entries in the folder list never make a path lie inside.
        QVERIFY(!LiesInsideFolders(root + QStringLiteral("/own.txt"), {QString(), QStringLiteral("/")}));

        // IsHomeOrAbove(a, b) holds when a is b or an ancestor of b. The root and an empty path
        // both count as above.
        QVERIFY(IsHomeOrAbove(root, cache));
        QVERIFY(IsHomeOrAbove(cache, cache));
        QVERIFY(!IsHomeOrAbove(cache + QStringLiteral("/sub"), cache));
        QVERIFY(IsHomeOrAbove(QStringLiteral("/"), cache));
        QVERIFY(IsHomeOrAbove(QString(), cache));
    }
};

LUNOVEX_TEST_MAIN(CacheFoldersTest)
#include "tst_cachefolders.moc"
