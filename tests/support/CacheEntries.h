#pragma once

// Entries of the browser's disk cache written by hand, in the layout the browser writes, so that a
// test can put any entry (whole, cut, foreign, compressed) where the cache reader looks.

#include "support/Compressed.h"
#include "web/UrlCache.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QtEndian>

namespace Lunovex::Test {

inline void appendLittle32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void appendLittle64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

inline QByteArray cacheEndRecord(quint32 flags, qint64 streamSize)
{
    QByteArray out;
    appendLittle64(out, 0xf4fa6f45970d41d8ULL);
    appendLittle32(out, flags);
    appendLittle32(out, 0); // crc
    appendLittle32(out, quint32(streamSize));
    appendLittle32(out, 0);
    return out;
}

inline QByteArray cacheEntryHead(const QByteArray& key, quint32 version = 5)
{
    QByteArray out;
    appendLittle64(out, 0xfcfb6d1ba7725c30ULL);
    appendLittle32(out, version);
    appendLittle32(out, quint32(key.size()));
    appendLittle32(out, 0x12345678); // key hash: not checked
    appendLittle32(out, 0);
    return out + key;
}

// The stored response: a pickle whose first string is the header block, lines ending in zero bytes.
inline QByteArray cacheStoredHeaders(const QList<QByteArray>& lines)
{
    QByteArray block = "HTTP/1.1 200 OK";
    block.append('\0');
    for (const QByteArray& line : lines)
        block += line + '\0';
    block.append('\0');
    QByteArray payload;
    appendLittle32(payload, 0); // flags
    appendLittle64(payload, 1); // request time
    appendLittle64(payload, 2); // response time
    appendLittle32(payload, quint32(block.size()));
    payload += block;
    while (payload.size() % 4)
        payload.append('\0');
    QByteArray out;
    appendLittle32(out, quint32(payload.size()));
    return out + payload;
}

// A whole entry: header, key, body, its end record, the stored headers, the key's SHA-256, the end.
inline QByteArray cacheEntry(const QByteArray& key, const QByteArray& body,
                             const QList<QByteArray>& headers = {})
{
    const QByteArray stored = cacheStoredHeaders(headers);
    return cacheEntryHead(key) + body + cacheEndRecord(1, body.size()) + stored + QByteArray(32, 's') +
           cacheEndRecord(3, stored.size());
}

// Writes an entry file under the cache's entries folder, named as the browser names it unless a
// name is given; returns its path.
inline QString putCacheEntry(const UrlCache& cache, const QByteArray& key, const QByteArray& content,
                             const QString& name = {})
{
    QDir().mkpath(cache.entriesFolder());
    const QString path =
        cache.entriesFolder() + QLatin1Char('/') + (name.isEmpty() ? UrlCache::entryFileName(key) : name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace Lunovex::Test
