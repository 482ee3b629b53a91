// The browser's disk cache read from outside the browser: which files are entries, what an entry's
// resource is (decoded as the server compressed it), and what removing one takes away.

#include "support/CacheEntries.h"
#include "support/TestEnvironment.h"
#include "web/UrlCache.h"

#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Lunovex;
using namespace Lunovex::Test;

namespace {

QByteArray sampleText()
{
    return numberedLines(4000, "of a page kept in the cache");
}

} // namespace

class UrlCacheTest : public QObject
{
    Q_OBJECT

    QString folder;

private slots:
    void init() { folder = freshFolder(QStringLiteral("profile-cache")); }

    void keysNameAddresses_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << QByteArray("1/0/https://journal.example/doi/pdf/10.1/x")
                               << "https://journal.example/doi/pdf/10.1/x";
        QTest::newRow("no credentials")
            << QByteArray("0/0/http://a.example/p.pdf") << "http://a.example/p.pdf";
        QTest::newRow("isolation prefix")
            << QByteArray("1/0/_dk_https://example.org https://example.org https://cdn.example/f.pdf")
            << "https://cdn.example/f.pdf";
        QTest::newRow("upload id") << QByteArray("1/1234/https://a.example/form") << "https://a.example/form";
        QTest::newRow("not web") << QByteArray("1/0/chrome://settings") << "";
        QTest::newRow("file") << QByteArray("1/0/file:///etc/passwd") << "";
        QTest::newRow("no prefix") << QByteArray("https://a.example/x") << "";
        QTest::newRow("no host") << QByteArray("1/0/https://") << "";
        QTest::newRow("garbage") << QByteArray("1/0/\x01\x02 not an address") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void keysNameAddresses()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, address);
        QCOMPARE(UrlCache::addressOfKey(key), address);
    }

    // The browser names an entry's file after its key's SHA-1 (seen on a cache the browser wrote).
    void entryFileNamesFollowTheBrowser()
    {
        QCOMPARE(UrlCache::entryFileName("1/0/http://127.0.0.1:8799/paper.pdf"),
                 QStringLiteral("f5be66601cf97773_0"));
    }

    // Whole entries are listed; whatever else lies in the folder is passed over without reading bodies.
    void listsWholeEntriesOnly()
    {
        UrlCache cache(folder);
        const QByteArray good =
            cacheEntry("1/0/https://a.example/one.pdf", "%PDF-1.4 body", {"Content-Type: application/pdf"});
        putCacheEntry(cache, "1/0/https://a.example/one.pdf", good);
        putCacheEntry(
            cache, "1/0/_dk_https://a.example https://a.example https://b.example/two.html",
            cacheEntry("1/0/_dk_https://a.example https://a.example https://b.example/two.html", "<html>"));
        // Not entries: cut short, still being written (no end record), another version, a foreign
        // file under an entry's name, the browser's index, a key that is no address.
        putCacheEntry(cache, "1/0/https://a.example/cut.pdf",
                      cacheEntry("1/0/https://a.example/cut.pdf", "body").chopped(10));
        putCacheEntry(cache, "1/0/https://a.example/open.pdf",
                      cacheEntryHead("1/0/https://a.example/open.pdf") + "partial");
        putCacheEntry(cache, "1/0/https://a.example/v99",
                      cacheEntryHead("1/0/https://a.example/v99", 99) + "x" + cacheEndRecord(1, 1) +
                          cacheStoredHeaders({}) + cacheEndRecord(1, cacheStoredHeaders({}).size()));
        putCacheEntry(cache, {}, "hello, I am a text file, not an entry",
                      QStringLiteral("0123456789abcdef_0"));
        putCacheEntry(cache, {}, QByteArray(24, '\0'), QStringLiteral("index"));
        putCacheEntry(cache, "1/0/chrome://version", cacheEntry("1/0/chrome://version", "x"));
        // An end record that claims more than the file holds.
        QByteArray lying = good;
        lying.replace(lying.size() - 8, 4, QByteArray("\xff\xff\xff\x7f", 4));
        putCacheEntry(cache, "1/0/https://a.example/lying", lying);

        QStringList found;
        UrlCache::Enumeration entries(cache);
        UrlCacheEntry entry;
        while (entries.next(entry)) {
            found << entry.sourceUrl;
            QCOMPARE(entry.type, quint32(UrlCacheEntry::NormalEntry));
            QVERIFY(entry.localFile.isEmpty());
        }
        QVERIFY(!entries.failed());
        found.sort();
        QCOMPARE(found, QStringList({"https://a.example/one.pdf", "https://b.example/two.html"}));
    }

    void noCacheFolderIsAnEmptyCache()
    {
        UrlCache cache(folder + QStringLiteral("/nowhere"));
        UrlCache::Enumeration entries(cache);
        UrlCacheEntry entry;
        QVERIFY(!entries.next(entry));
        QVERIFY(!entries.failed());
        QVERIFY(!cache.lookup(QStringLiteral("https://a.example/x"), &entry));
        QVERIFY(!cache.remove(QStringLiteral("https://a.example/x")));
    }

    void unreadableCacheFolderIsAnError()
    {
        if (geteuid() == 0) QSKIP("root reads every folder");
        UrlCache cache(folder);
        putCacheEntry(cache, "1/0/https://a.example/x", cacheEntry("1/0/https://a.example/x", "x"));
        QFile::setPermissions(cache.entriesFolder(), QFileDevice::WriteOwner);
        UrlCache::Enumeration entries(cache);
        UrlCacheEntry entry;
        QVERIFY(!entries.next(entry));
        QVERIFY(entries.failed());
        QFile::setPermissions(cache.entriesFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A lookup gives the resource itself: the body decoded as the server encoded it, in a file named
    // after the address.
    void lookupGivesTheResource_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QList<QByteArray>>("headers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("resource"); // empty: no lookup

        const QByteArray text = sampleText();
        const QByteArray pdf = "%PDF-1.7\n" + QByteArray(5000, '\x9c') + "\n%%EOF\n";
        QTest::newRow("identity pdf")
            << QByteArray("1/0/https://a.example/doi/pdf/paper.pdf") << pdf
            << QList<QByteArray>{"Content-Type: application/pdf"} << "paper.pdf" << pdf;
        QTest::newRow("gzip") << QByteArray("1/0/https://a.example/page.html") << deflated(text, 31)
                              << QList<QByteArray>{"Content-Type: text/html", "Content-Encoding: gzip"}
                              << "page.html" << text;
        QTest::newRow("deflate zlib") << QByteArray("1/0/https://a.example/z.txt") << deflated(text, 15)
                                      << QList<QByteArray>{"content-encoding:  Deflate "} << "z.txt" << text;
        QTest::newRow("deflate bare") << QByteArray("1/0/https://a.example/raw.txt") << deflated(text, -15)
                                      << QList<QByteArray>{"Content-Encoding: deflate"} << "raw.txt" << text;
        QTest::newRow("brotli") << QByteArray("1/0/https://a.example/b.css") << brotli(text)
                                << QList<QByteArray>{"Content-Encoding: br"} << "b.css" << text;
        QTest::newRow("pdf without extension")
            << QByteArray("1/0/https://a.example/action/showPdf?doi=10.1/x") << pdf
            << QList<QByteArray>{"Content-Type: application/pdf"} << "showPdf.pdf" << pdf;
        QTest::newRow("site root") << QByteArray("1/0/https://a.example/") << QByteArray("<html>")
                                   << QList<QByteArray>{"Content-Type: text/html; charset=utf-8"}
                                   << "index.html" << QByteArray("<html>");
        QTest::newRow("dots only") << QByteArray("1/0/https://a.example/x/%2E%2E") << QByteArray("dots")
                                   << QList<QByteArray>{} << "index" << QByteArray("dots");
        QTest::newRow("isolation key")
            << QByteArray("1/0/_dk_https://a.example https://a.example https://cdn.example/f.pdf") << pdf
            << QList<QByteArray>{} << "f.pdf" << pdf;
        QTest::newRow("empty body") << QByteArray("1/0/https://a.example/empty.txt") << QByteArray()
                                    << QList<QByteArray>{} << "empty.txt" << QByteArray();
        // A name is cut by the bytes a file name may have, between two characters.
        const QByteArray chinese = QString(100, QChar(0x6587)).toUtf8().toPercentEncoding();
        QTest::newRow("100 Chinese characters")
            << QByteArray("1/0/https://a.example/doi/pdf/" + chinese + ".pdf") << pdf
            << QList<QByteArray>{"Content-Type: application/pdf"} << QString(65, QChar(0x6587)) + ".pdf"
            << pdf;
        QTest::newRow("100 Chinese characters and an extension no type names")
            << QByteArray("1/0/https://a.example/img/" + chinese + ".png") << QByteArray("png")
            << QList<QByteArray>{} << QString(65, QChar(0x6587)) + ".png" << QByteArray("png");
        QTest::newRow("a character outside the basic plane at the cut")
            << QByteArray("1/0/https://a.example/" + (QByteArray(198, 'a') + "\xf0\x9f\x93\x84"
                                                                             "b")
                                                         .toPercentEncoding())
            << pdf << QList<QByteArray>{"Content-Type: application/pdf"}
            << QString(198, QLatin1Char('a')) + ".pdf" << pdf;
    }
    void lookupGivesTheResource()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, stored);
        QFETCH(QList<QByteArray>, headers);
        QFETCH(QString, name);
        QFETCH(QByteArray, resource);

        UrlCache cache(folder);
        putCacheEntry(cache, key, cacheEntry(key, stored, headers));
        const QString address = UrlCache::addressOfKey(key);
        UrlCacheEntry entry;
        QVERIFY(cache.lookup(address, &entry));
        QCOMPARE(entry.sourceUrl, address);
        QCOMPARE(QFileInfo(entry.localFile).fileName(), name);
        QVERIFY(entry.localFile.startsWith(cache.filesFolder() + QLatin1Char('/')));
        QCOMPARE(readFile(entry.localFile), resource);
        // Looked up again, the same file serves.
        UrlCacheEntry again;
        QVERIFY(cache.lookup(address, &again));
        QCOMPARE(again.localFile, entry.localFile);
    }

    // A body that does not decode gives no file at all, rather than part of one.
    void undecodableBodyGivesNoFile_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("gzip garbage") << QByteArray(300, 'g') << QByteArray("gzip");
        QTest::newRow("gzip cut") << deflated(sampleText(), 31).left(200) << QByteArray("gzip");
        QTest::newRow("brotli cut") << brotli(sampleText()).left(50) << QByteArray("br");
        QTest::newRow("unknown encoding") << QByteArray("x") << QByteArray("compress");
    }
    void undecodableBodyGivesNoFile()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, encoding);
        UrlCache cache(folder);
        const QByteArray key = "1/0/https://a.example/bad.html";
        putCacheEntry(cache, key, cacheEntry(key, stored, {"Content-Encoding: " + encoding}));
        UrlCacheEntry entry;
        QVERIFY(!cache.lookup(QStringLiteral("https://a.example/bad.html"), &entry));
        QVERIFY(QDir(cache.filesFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        const QStringList leftovers =
            QDir(cache.filesFolder() + QLatin1Char('/') + UrlCache::entryFileName(key).chopped(2))
                .entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(',')));
    }

    // An entry stored anew is copied out anew.
    void lookupFollowsAStoredAgainEntry()
    {
        UrlCache cache(folder);
        const QByteArray key = "1/0/https://a.example/v.txt";
        const QString path = putCacheEntry(cache, key, cacheEntry(key, "first"));
        UrlCacheEntry entry;
        QVERIFY(cache.lookup(QStringLiteral("https://a.example/v.txt"), &entry));
        QCOMPARE(readFile(entry.localFile), QByteArray("first"));
        putCacheEntry(cache, key, cacheEntry(key, "second, longer"));
        QFile touched(path);
        QVERIFY(touched.open(QIODevice::Append));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(cache.lookup(QStringLiteral("https://a.example/v.txt"), &entry));
        QCOMPARE(readFile(entry.localFile), QByteArray("second, longer"));
        // Nothing else lies beside the copy, a temporary file of the save included.
        QCOMPARE(QDir(QFileInfo(entry.localFile).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("v.txt")});
    }

    // Removing an entry takes its files and its copy; nothing else in the cache.
    void removeTakesTheEntryAndItsCopy()
    {
        UrlCache cache(folder);
        const QByteArray key = "1/0/https://a.example/gone.pdf";
        const QString entryFile = putCacheEntry(cache, key, cacheEntry(key, "%PDF-1.4 x %%EOF"));
        const QString stem = entryFile.chopped(2);
        writeFile(stem + QStringLiteral("_1"), "stream two");
        writeFile(stem + QStringLiteral("_s"), "sparse");
        const QString kept = putCacheEntry(cache, "1/0/https://a.example/kept.pdf",
                                           cacheEntry("1/0/https://a.example/kept.pdf", "k"));
        UrlCacheEntry entry;
        QVERIFY(cache.lookup(QStringLiteral("https://a.example/gone.pdf"), &entry));
        QVERIFY(QFileInfo::exists(entry.localFile));

        QVERIFY(cache.remove(QStringLiteral("https://a.example/gone.pdf")));
        for (const QString& path :
             {entryFile, stem + QStringLiteral("_1"), stem + QStringLiteral("_s"), entry.localFile})
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QVERIFY(!QFileInfo::exists(QFileInfo(entry.localFile).path()));
        QVERIFY(QFileInfo::exists(kept));
        QVERIFY(!cache.lookup(QStringLiteral("https://a.example/gone.pdf"), &entry));
        QVERIFY(!cache.remove(QStringLiteral("https://a.example/gone.pdf")));
        // A copy whose entry the browser let go of is pruned; a copy of a present entry stays.
        UrlCacheEntry keptEntry;
        QVERIFY(cache.lookup(QStringLiteral("https://a.example/kept.pdf"), &keptEntry));
        QDir().mkpath(cache.filesFolder() + QStringLiteral("/00000000deadbeef"));
        writeFile(cache.filesFolder() + QStringLiteral("/00000000deadbeef/evicted.pdf"));
        cache.pruneCopies();
        QVERIFY(!QFileInfo::exists(cache.filesFolder() + QStringLiteral("/00000000deadbeef")));
        QVERIFY(QFileInfo::exists(keptEntry.localFile));
        // An entry stored under an isolation key is found and removed too.
        const QByteArray isolated = "1/0/_dk_https://s.example https://s.example https://cdn.example/i.js";
        const QString isolatedFile = putCacheEntry(cache, isolated, cacheEntry(isolated, "js"));
        QVERIFY(cache.remove(QStringLiteral("https://cdn.example/i.js")));
        QVERIFY(!QFileInfo::exists(isolatedFile));
    }

    // A link under the copies' folder is never followed: pruning, removing and copying out take the
    // link away as itself, and what it points to stays as it was.
    void linksUnderTheCopiesFolderAreNeverFollowed()
    {
        const QString outside = freshFolder(QStringLiteral("someone-elses"));
        const QString victim = writeFile(outside + QStringLiteral("/thesis.pdf"), "years of work");
        UrlCache cache(folder);
        const QByteArray key = "1/0/https://a.example/kept.pdf";
        putCacheEntry(cache, key, cacheEntry(key, "kept"));
        const QString entryCopies =
            cache.filesFolder() + QLatin1Char('/') + UrlCache::entryFileName(key).chopped(2);
        QDir().mkpath(cache.filesFolder());

        // A link where a let-go entry's copies were, and one where a present entry's will be.
        QVERIFY(QFile::link(outside, cache.filesFolder() + QStringLiteral("/00000000deadbeef")));
        QVERIFY(QFile::link(outside, entryCopies));
        cache.pruneCopies();
        QVERIFY(!QFileInfo(cache.filesFolder() + QStringLiteral("/00000000deadbeef")).isSymLink());
        QCOMPARE(readFile(victim), QByteArray("years of work"));

        UrlCacheEntry entry;
        QVERIFY(cache.lookup(QStringLiteral("https://a.example/kept.pdf"), &entry));
        QVERIFY(!QFileInfo(entryCopies).isSymLink());
        QCOMPARE(QFileInfo(entry.localFile).canonicalPath(), QFileInfo(entryCopies).canonicalFilePath());
        QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList{"thesis.pdf"});

        // The copy's own name as a link to someone's file: copied out anew, the file untouched.
        QVERIFY(QFile::remove(entry.localFile));
        QVERIFY(QFile::link(victim, entry.localFile));
        QVERIFY(cache.lookup(QStringLiteral("https://a.example/kept.pdf"), &entry));
        QVERIFY(!QFileInfo(entry.localFile).isSymLink());
        QCOMPARE(readFile(entry.localFile), QByteArray("kept"));

        QVERIFY(QDir(entryCopies).removeRecursively());
        QVERIFY(QFile::link(outside, entryCopies));
        QVERIFY(cache.remove(QStringLiteral("https://a.example/kept.pdf")));
        QVERIFY(!QFileInfo(entryCopies).isSymLink() && !QFileInfo::exists(entryCopies));
        QCOMPARE(readFile(victim), QByteArray("years of work"));

        // The copies' folder itself a link.
        QVERIFY(QDir(cache.filesFolder()).removeRecursively());
        QVERIFY(QFile::link(outside, cache.filesFolder()));
        cache.pruneCopies();
        QVERIFY(!QFileInfo(cache.filesFolder()).isSymLink());
        QCOMPARE(readFile(victim), QByteArray("years of work"));
        QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList{"thesis.pdf"});
    }

    // Where the file system cannot make unnamed temporary files (NFS, CIFS, sshfs homes), the copy
    // is written under a temporary name beside its place: the run under a shim that refuses them
    // (a second registration of this test) shows every copy still made.
    void withoutUnnamedTemporaryFiles()
    {
        if (qEnvironmentVariableIsEmpty("LUNOVEX_NO_TMPFILE"))
            QSKIP("runs under the shim that refuses O_TMPFILE");
        const int fd = ::open(qPrintable(folder), O_TMPFILE | O_WRONLY, 0600);
        QCOMPARE(fd, -1); // the shim is in place for the lookups that run after this
    }

    // A 2 GB entry is listed from its header and end records alone.
    void hugeEntryIsListedWithoutReadingIt()
    {
        UrlCache cache(folder);
        const QByteArray key = "1/0/https://a.example/huge.pdf";
        const qint64 body = qint64(2) * 1024 * 1024 * 1024 - 1; // the most an entry's record can say
        const QString path = putCacheEntry(cache, key, cacheEntryHead(key));
        const QByteArray stored = cacheStoredHeaders({"Content-Type: application/pdf"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 bodyEnd = file.size() + body;
        QVERIFY(file.resize(bodyEnd)); // sparse: nothing is written
        QVERIFY(file.seek(bodyEnd));
        file.write(cacheEndRecord(1, body) + stored + QByteArray(32, 's') + cacheEndRecord(3, stored.size()));
        file.close();

        UrlCache::Enumeration entries(cache);
        UrlCacheEntry entry;
        QVERIFY(entries.next(entry));
        QCOMPARE(entry.sourceUrl, QStringLiteral("https://a.example/huge.pdf"));
        QCOMPARE(entry.storedBodySize, body);
    }
};

LUNOVEX_TEST_MAIN(UrlCacheTest)
#include "tst_urlcache.moc"
