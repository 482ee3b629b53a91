#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace Lunovex {

// One entry of the browser's HTTP cache.
struct UrlCacheEntry
{
    // The address the resource was stored for.
    QString sourceUrl;
    // The resource itself as a file of its own (its body, decoded when the server compressed it),
    // named after the address's last segment; empty until a lookup has made it.
    QString localFile;
    // The cache's own file of the entry (header, address, stored body, stored headers).
    QString entryFile;
    // Where the body starts in the entry file, and its bytes as stored (compressed when the server
    // compressed it).
    qint64 bodyOffset = 0;
    qint64 storedBodySize = 0;
    // The server's Content-Encoding and Content-Type, lower-cased; empty for none.
    QString contentEncoding;
    QString contentType;
    enum Type : quint32 { NormalEntry = 1 };
    quint32 type = NormalEntry;
};

// The embedded browser's disk cache, read and pruned from outside the browser.
//
// The cache is Chromium's "simple cache": Cache/Cache_Data/ under the profile's cache folder holds
// one file "<16 hex>_0" per entry: a 24-byte header (magic, version, key length, key hash), the key
// ("1/0/" and the address), the body, an end record for the body, the response's stored headers,
// an optional SHA-256 of the key and an end record for the headers. The 16 hex digits are the
// first eight bytes of the key's SHA-1, little-endian. Files that are not such entries (the index,
// entries still being written, foreign files, damaged files) are skipped.
//
// Listing reads each entry's header, key and two end records, never its body. A lookup makes the
// resource's own file the first time (and again when the entry is newer): Files/<16 hex>/<name>
// beside the browser's Cache folder, written whole or not at all. Removing an entry removes the
// cache's files of the entry and that copy, so the browser fetches the address anew. No link in
// the copies' folder is ever followed: a link found there is removed as itself.
class UrlCache
{
public:
    // A cache under the given profile cache folder.
    explicit UrlCache(QString cacheFolder);
    // The cache of the product's embedded browser (one object, so that what it learnt of the
    // entries serves every lookup).
    static UrlCache& browser();
    // Tells the running browser to drop its cache as well, so that it and the files agree.
    static void clearBrowserCache();
    // The browser's cache folder (no trailing separator): the profile's cache path, unless a test
    // pointed it elsewhere.
    static QString browserCacheFolder();
    static void setBrowserCacheFolderOverride(const QString& folder);

    QString folder() const { return folder_; }
    QString entriesFolder() const;
    QString filesFolder() const;

    // Enumeration in the manner of the platform's find-first/find-next: an entry at a time, without
    // reading bodies. failed() tells that the cache folder exists but could not be read.
    class Enumeration
    {
    public:
        explicit Enumeration(UrlCache& cache);
        bool next(UrlCacheEntry& entry);
        bool failed() const { return failed_; }

    private:
        UrlCache& cache_;
        QStringList names_;
        qsizetype at_ = 0;
        bool failed_ = false;
    };

    // The entry stored for an address, with its resource's own file made; false when the cache has
    // none or its body cannot be read whole. The body may be large (up to 2 GiB decoded): the windows
    // look up aside, on a thread of the lookup's own with an UrlCache of that thread's.
    bool lookup(const QString& url, UrlCacheEntry* entry);
    // Removes the entry stored for an address; false when there was none.
    bool remove(const QString& url);
    // Removes the copies of entries that are no longer in the cache (the browser let them go).
    void pruneCopies();

    // Reads one entry file's header, key and end records; false for anything that is not a whole
    // entry. The body is not read.
    static bool readEntry(const QString& entryFile, UrlCacheEntry* entry);
    // The address a cache key stands for ("1/0/http://…", also with a network isolation prefix),
    // empty when the key names no address.
    static QString addressOfKey(const QByteArray& key);
    // The entry file's name for a key.
    static QString entryFileName(const QByteArray& key);

private:
    bool findEntryFile(const QString& url, UrlCacheEntry* entry);
    bool materialise(const UrlCacheEntry& entry, QString* localFile) const;
    QString localFolderOf(const QString& entryFile) const;
    bool filesFolderIsReal() const;
    bool makeLocalFolder(const QString& folder) const;
    void removeCopyFolder(const QString& folder) const;

    QString folder_;
    // Addresses whose key does not follow the plain form, learnt as entries are listed.
    QHash<QString, QString> otherKeys_;
};

} // namespace Lunovex
