// Whatever lies in the browser's cache folder under an entry's name: reading it never crashes, and a
// resource copied out of it stays inside the cache's own folder for copies.

#include "FuzzCheck.h"

#include "web/UrlCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static const QString folder = QDir::temp().filePath(
        QStringLiteral("lunovex-fuzz-cache-%1").arg(QCoreApplication::applicationPid()));
    static Lunovex::UrlCache cache(folder);
    QDir().mkpath(cache.entriesFolder());
    const QString path = cache.entriesFolder() + QStringLiteral("/0000000000000000_0");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    Lunovex::UrlCacheEntry entry;
    if (Lunovex::UrlCache::readEntry(path, &entry)) {
        FUZZ_CHECK(!entry.sourceUrl.isEmpty());
        FUZZ_CHECK(entry.storedBodySize >= 0 && entry.storedBodySize <= qint64(size));
        Lunovex::UrlCacheEntry found;
        if (cache.lookup(entry.sourceUrl, &found)) {
            FUZZ_CHECK(found.localFile.startsWith(cache.filesFolder() + QLatin1Char('/')));
            FUZZ_CHECK(!found.localFile.mid(cache.filesFolder().size()).contains(QLatin1String("/../")));
        }
        cache.remove(entry.sourceUrl);
    }
    QDir(folder).removeRecursively();
    return 0;
}
