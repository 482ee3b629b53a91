#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Lunovex {

// A local file's real type from its content, as a lower-case extension without dot ("pdf", "htm",
// "doc", ...), or empty text when it cannot be told. The file is only read: at most 10,240 bytes
// from the start and 128 from the end.
QString 打开文件判断文件类型(const QString& path);

// The same rule over bytes already read: head, the file's first min(size, 10,240) bytes; tail, at
// least its last 128 (fewer when the file is shorter); size, its length. The signatures first; then
// a PDF whose header "%PDF-" stands later within its first 1,024 bytes (PDF readers look that far);
// then an ID3 tag at the end, HTML markup, and the "caa" keys.
QString ContentTypeOf(QByteArrayView head, QByteArrayView tail, qint64 size);

// What the ends of a fetched body say, before a PDF reader is asked: its kind, and for a PDF where
// its header starts and whether its end is missing. A PDF may have bytes before its header (up to
// 1,024) and after its last "%%EOF" (NULs, line ends, a server's HTML); a PDF is cut when its tail
// holds no "%%EOF", or PDF objects, streams or a trailer after the last one. Whether it opens is
// the reader's question, not this one's.
struct BodyLook
{
    QString kind;            // as ContentTypeOf says; empty when nothing is told
    qsizetype pdfStart = -1; // where "%PDF-" starts in a PDF's first 1,024 bytes, -1 when nowhere
    bool cutShort = false;   // a PDF whose end is missing
    bool read = true;        // false: the file could not be read (not there, no permission, an error)
};
// head: the first min(size, 10,240) bytes; tail: the last min(size, kBodyTailBytes).
BodyLook LookAtBody(QByteArrayView head, QByteArrayView tail, qint64 size);
// How much of a body's end the look reads: room for a server's footer after "%%EOF".
inline constexpr qint64 kBodyTailBytes = 64 * 1024;
// The look at a file's two ends (nothing told of one that cannot be read).
BodyLook LookAtFile(const QString& path);

// A PDF whose ends look whole (LookAtFile): a cheap check for a file recorded before, not the verdict
// on a fetched body, which a PDF reader gives.
bool PdfLooksWhole(const QString& path);

// Whether a web page is a sign-in page: it shows a password field within its first 64 KB (one in a
// comment, a script or a style is not shown).
bool IsSignInPage(const QString& path);
// The markup a page shows: its comments and what its scripts and styles hold left out (a form
// there is not on the page). An unclosed one runs to the end. One pass, however the page is made.
QByteArray ShownMarkup(const QByteArray& page);
// Whether a page's markup in hand is a sign-in page, as IsSignInPage tells it.
bool IsSignInMarkup(const QByteArray& page);

} // namespace Lunovex
