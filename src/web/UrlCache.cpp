#include "web/UrlCache.h"

#include "net/BodyDecoder.h"
#include "web/Browser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QUrl>
#include <QWebEngineProfile>
#include <QtEndian>

namespace Lunovex {

namespace {

constexpr quint64 kHeaderMagic = 0xfcfb6d1ba7725c30ULL;
constexpr quint64 kEndMagic = 0xf4fa6f45970d41d8ULL;
constexpr qint64 kRecordSize = 24;   // the header, and each end record
constexpr quint32 kHasKeySha256 = 2; // end-record flag: the key's SHA-256 precedes the record
constexpr qint64 kKeySha256Size = 32;
constexpr quint32 kOldestVersion = 5; // the layout read here, as Qt 6.4's Chromium writes it
constexpr quint32 kNewestVersion = 9;
// An address longer than Chromium accepts is no key of its.
constexpr quint32 kLongestKey = 2 * 1024 * 1024 + 64;
// Stored response headers past this are not read for their encoding.
constexpr qint64 kLongestStoredHeaders = 256 * 1024;
constexpr qint64 kCopyBlock = 64 * 1024;
// A compressed body may decode to a thousand times its size; a resource larger than this is not
// copied out (nothing the cache of a browser keeps is meant to be).
constexpr qint64 kLargestResource = qint64(1) << 31;
// A file name may have 255 bytes; the copy's name keeps room for an added extension and for the
// temporary name it is written under.
constexpr qsizetype kLongestLocalName = 200;

QString g_folderOverride;

template <typename T> T readLittle(const char* at)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar*>(at));
}

struct EndRecord
{
    quint32 flags = 0;
    qint64 streamSize = 0;
};

bool readEndRecord(QFile& file, qint64 at, EndRecord* record)
{
    if (at < 0 || !file.seek(at)) return false;
    const QByteArray bytes = file.read(kRecordSize);
    if (bytes.size() != kRecordSize || readLittle<quint64>(bytes.constData()) != kEndMagic) return false;
    record->flags = readLittle<quint32>(bytes.constData() + 8);
    record->streamSize = readLittle<qint32>(bytes.constData() + 16);
    return record->streamSize >= 0;
}

// The stored response: a pickle (payload size, flags, two times) whose first string is the raw
// header block, lines separated by zero bytes.
QList<QByteArray> storedHeaderLines(const QByteArray& stored)
{
    constexpr qsizetype kHeadersAt = 4 + 4 + 8 + 8;
    if (stored.size() < kHeadersAt + 4) return {};
    const qint32 length = readLittle<qint32>(stored.constData() + kHeadersAt);
    if (length < 0 || length > stored.size() - kHeadersAt - 4) return {};
    return stored.mid(kHeadersAt + 4, length).split('\0');
}

QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toLower();
    }
    return {};
}

// As much of a text as fits in that many bytes of the file system's encoding, cut between two
// characters (never inside a surrogate pair).
QString leadingBytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        used += QFile::encodeName(text.mid(at, length)).size();
        if (used > bytes) break;
        at += length;
    }
    return text.left(at);
}

// The name the resource's own file gets: the address's last segment, or "index".
QString localNameFor(const QString& url, const QByteArray& contentType)
{
    QString name = QUrl(url).fileName(QUrl::FullyDecoded);
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    // Cut to the bytes a name may have, keeping its extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    name = leadingBytes(name.left(name.size() - suffix.size()),
                        kLongestLocalName - QFile::encodeName(suffix).size())
               .trimmed() +
           suffix;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("index");
    if (!name.contains(QLatin1Char('.'))) {
        if (contentType.startsWith("application/pdf"))
            name += QStringLiteral(".pdf");
        else if (contentType.startsWith("text/html"))
            name += QStringLiteral(".html");
    }
    return name;
}

// Whether parent/name is that very folder or file, not reached through a link.
bool isRealChild(const QString& parent, const QString& name)
{
    const QString real = QFileInfo(parent).canonicalFilePath();
    return !real.isEmpty() &&
           QFileInfo(parent + QLatin1Char('/') + name).canonicalFilePath() == real + QLatin1Char('/') + name;
}

// The copy folders being written by this process, with how many writers each has. Copies are made
// aside, on threads of their own.
class WritingFolder
{
public:
    explicit WritingFolder(QString folder) : folder_(std::move(folder))
    {
        const QMutexLocker locked(&lock());
        ++writers()[folder_];
    }
    ~WritingFolder()
    {
        const QMutexLocker locked(&lock());
        if (--writers()[folder_] == 0) writers().remove(folder_);
    }
    WritingFolder(const WritingFolder&) = delete;
    WritingFolder& operator=(const WritingFolder&) = delete;
    bool alone() const
    {
        const QMutexLocker locked(&lock());
        return writers().value(folder_) == 1;
    }

private:
    static QHash<QString, int>& writers()
    {
        static QHash<QString, int> folders;
        return folders;
    }
    static QMutex& lock()
    {
        static QMutex mutex;
        return mutex;
    }
    QString folder_;
};

} // namespace

UrlCache::UrlCache(QString cacheFolder) : folder_(std::move(cacheFolder)) {}

UrlCache& UrlCache::browser()
{
    static UrlCache cache{QString()};
    const QString folder = browserCacheFolder();
    if (cache.folder_ != folder) cache = UrlCache(folder);
    return cache;
}

void UrlCache::clearBrowserCache()
{
    Browser::sharedProfile()->clearHttpCache();
}

QString UrlCache::browserCacheFolder()
{
    if (!g_folderOverride.isEmpty()) return g_folderOverride;
    return QDir::cleanPath(Browser::sharedProfile()->cachePath());
}

void UrlCache::setBrowserCacheFolderOverride(const QString& folder)
{
    g_folderOverride = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString UrlCache::entriesFolder() const
{
    return folder_ + QStringLiteral("/Cache/Cache_Data");
}

QString UrlCache::filesFolder() const
{
    return folder_ + QStringLiteral("/Files");
}

QString UrlCache::entryFileName(const QByteArray& key)
{
    const QByteArray sha1 = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    const quint64 hash = readLittle<quint64>(sha1.constData());
    return QStringLiteral("%1_0").arg(hash, 16, 16, QLatin1Char('0'));
}

QString UrlCache::addressOfKey(const QByteArray& key)
{
    // "<credentials>/<upload id>/", then perhaps "_dk_<isolation sites> ", then the address.
    qsizetype at = 0;
    for (int number = 0; number < 2; ++number) {
        const qsizetype start = at;
        while (at < key.size() && (key[at] >= '0' && key[at] <= '9'))
            ++at;
        if (at == start || at >= key.size() || key[at] != '/') return {};
        ++at;
    }
    QByteArray rest = key.mid(at);
    if (rest.startsWith("_dk_")) rest = rest.mid(rest.lastIndexOf(' ') + 1);
    const QUrl url(QString::fromUtf8(rest), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return QString::fromUtf8(rest);
}

bool UrlCache::readEntry(const QString& entryFile, UrlCacheEntry* entry)
{
    QFile file(entryFile);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size < 3 * kRecordSize) return false;

    const QByteArray header = file.read(kRecordSize);
    if (header.size() != kRecordSize || readLittle<quint64>(header.constData()) != kHeaderMagic) return false;
    const quint32 version = readLittle<quint32>(header.constData() + 8);
    const quint32 keyLength = readLittle<quint32>(header.constData() + 12);
    if (version < kOldestVersion || version > kNewestVersion) return false;
    if (keyLength == 0 || keyLength > kLongestKey || qint64(keyLength) > size - 3 * kRecordSize) return false;
    const QByteArray key = file.read(keyLength);
    if (key.size() != qsizetype(keyLength)) return false;

    // The headers' end record closes the file; the body's end record stands before the headers.
    EndRecord headersEnd;
    if (!readEndRecord(file, size - kRecordSize, &headersEnd)) return false;
    const qint64 shaSize = (headersEnd.flags & kHasKeySha256) ? kKeySha256Size : 0;
    const qint64 headersAt = size - kRecordSize - shaSize - headersEnd.streamSize;
    const qint64 bodyAt = kRecordSize + keyLength;
    if (headersAt < bodyAt + kRecordSize) return false;
    EndRecord bodyEnd;
    if (!readEndRecord(file, headersAt - kRecordSize, &bodyEnd)) return false;
    if (bodyAt + bodyEnd.streamSize != headersAt - kRecordSize) return false;

    const QString address = addressOfKey(key);
    if (address.isEmpty()) return false;

    QList<QByteArray> headerLines;
    if (headersEnd.streamSize <= kLongestStoredHeaders && file.seek(headersAt))
        headerLines = storedHeaderLines(file.read(headersEnd.streamSize));

    entry->sourceUrl = address;
    entry->entryFile = entryFile;
    entry->localFile.clear();
    entry->bodyOffset = bodyAt;
    entry->storedBodySize = bodyEnd.streamSize;
    entry->contentEncoding = QString::fromLatin1(headerValue(headerLines, "content-encoding"));
    entry->contentType = QString::fromLatin1(headerValue(headerLines, "content-type"));
    entry->type = UrlCacheEntry::NormalEntry;
    return true;
}

UrlCache::Enumeration::Enumeration(UrlCache& cache) : cache_(cache)
{
    const QDir dir(cache.entriesFolder());
    if (!dir.exists()) return;
    if (!QFileInfo(dir.path()).isReadable()) {
        failed_ = true;
        return;
    }
    names_ = dir.entryList({QStringLiteral("*_0")}, QDir::Files | QDir::Hidden, QDir::Name);
}

bool UrlCache::Enumeration::next(UrlCacheEntry& entry)
{
    while (at_ < names_.size()) {
        const QString& name = names_[at_++];
        const QString path = cache_.entriesFolder() + QLatin1Char('/') + name;
        if (!readEntry(path, &entry)) continue;
        // An entry whose file is not named after its plain key is found again through this.
        if (name != entryFileName("1/0/" + entry.sourceUrl.toUtf8()) &&
            name != entryFileName("0/0/" + entry.sourceUrl.toUtf8()))
            cache_.otherKeys_.insert(entry.sourceUrl, path);
        return true;
    }
    return false;
}

bool UrlCache::findEntryFile(const QString& url, UrlCacheEntry* entry)
{
    // The plain keys are found by their file names at once.
    for (const char* prefix : {"1/0/", "0/0/"}) {
        const QByteArray key = prefix + url.toUtf8();
        const QString path = entriesFolder() + QLatin1Char('/') + entryFileName(key);
        if (readEntry(path, entry) && entry->sourceUrl == url) return true;
    }
    // Keys of another form are learnt as the entries are listed, else by one pass now.
    if (!otherKeys_.contains(url)) {
        Enumeration all(*this);
        UrlCacheEntry each;
        while (all.next(each)) {
        }
    }
    const QString path = otherKeys_.value(url);
    return !path.isEmpty() && readEntry(path, entry) && entry->sourceUrl == url;
}

QString UrlCache::localFolderOf(const QString& entryFile) const
{
    QString name = QFileInfo(entryFile).fileName();
    name.chop(2); // "_0"
    return filesFolder() + QLatin1Char('/') + name;
}

bool UrlCache::lookup(const QString& url, UrlCacheEntry* entry)
{
    UrlCacheEntry found;
    if (!findEntryFile(url, &found)) return false;
    QString localFile;
    if (!materialise(found, &localFile)) return false;
    found.localFile = localFile;
    *entry = found;
    return true;
}

// The copies live in a folder of the cache's own. Whatever a link in it points to is never
// written, read for a copy or deleted: a link there is taken away as itself.
bool UrlCache::filesFolderIsReal() const
{
    return isRealChild(folder_, QStringLiteral("Files"));
}

bool UrlCache::makeLocalFolder(const QString& folder) const
{
    const QFileInfo files(filesFolder());
    if (files.isSymLink() || (files.exists() && !files.isDir())) QFile::remove(filesFolder());
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        if (!filesFolderIsReal()) return false;
        QFile::remove(folder);
    }
    return QDir().mkpath(folder) && filesFolderIsReal() && isRealChild(filesFolder(), info.fileName());
}

void UrlCache::removeCopyFolder(const QString& folder) const
{
    if (!filesFolderIsReal()) return;
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        QFile::remove(folder); // a link goes as itself, its target stays
    else if (isRealChild(filesFolder(), info.fileName()))
        QDir(folder).removeRecursively(); // follows no link inside
}

bool UrlCache::materialise(const UrlCacheEntry& entry, QString* localFile) const
{
    QFile source(entry.entryFile);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QString folder = localFolderOf(entry.entryFile);
    BodyDecoder decoder(entry.contentEncoding);
    if (!decoder.supported() || !makeLocalFolder(folder)) return false;
    const QString target =
        folder + QLatin1Char('/') + localNameFor(entry.sourceUrl, entry.contentType.toLatin1());
    const QFileInfo made(target);
    if (made.isSymLink() || (made.exists() && !made.isFile())) {
        QFile::remove(target);
    } else if (made.exists() && made.lastModified() >= QFileInfo(entry.entryFile).lastModified()) {
        *localFile = target;
        return true;
    }

    // Two copy-outs of one entry may run at once (a window clears the cache while another lists
    // it): neither takes away what the other is writing.
    const WritingFolder writing(folder);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (!source.seek(entry.bodyOffset)) return false;
    qint64 left = entry.storedBodySize;
    qint64 written = 0;
    const auto write = [&](const char* data, qsizetype size) {
        written += size;
        return written <= kLargestResource && out.write(data, size) == size;
    };
    while (left > 0) {
        const QByteArray block = source.read(qMin(left, kCopyBlock));
        if (block.isEmpty()) return false;
        left -= block.size();
        if (!decoder.feed(block, write)) return false;
    }
    if (!decoder.finished() || !out.commit()) return false;
    // An older copy under another name (the entry was stored anew) goes once the new one is in
    // place: before, the save's own temporary file lies there too.
    if (!writing.alone()) {
        *localFile = target;
        return true;
    }
    for (const QString& other :
         QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (folder + QLatin1Char('/') + other != target) QFile::remove(folder + QLatin1Char('/') + other);
    *localFile = target;
    return true;
}

void UrlCache::pruneCopies()
{
    const QFileInfo files(filesFolder());
    if (files.isSymLink()) QFile::remove(filesFolder());
    if (!filesFolderIsReal()) return;
    // A copy whose entry the browser has let go of goes too.
    for (const QString& name :
         QDir(filesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (!QFileInfo::exists(entriesFolder() + QLatin1Char('/') + name + QStringLiteral("_0")))
            removeCopyFolder(filesFolder() + QLatin1Char('/') + name);
}

bool UrlCache::remove(const QString& url)
{
    UrlCacheEntry found;
    if (!findEntryFile(url, &found)) return false;
    const QString stem = found.entryFile.chopped(2);
    const bool removed = QFile::remove(found.entryFile);
    QFile::remove(stem + QStringLiteral("_1"));
    QFile::remove(stem + QStringLiteral("_s"));
    removeCopyFolder(localFolderOf(found.entryFile));
    otherKeys_.remove(url);
    return removed;
}

} // namespace Lunovex
