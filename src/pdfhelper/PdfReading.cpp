#include "pdfhelper/PdfReading.h"

#include "pdf/PdfMetadata.h"

#include <poppler-qt6.h>

// Poppler's core, for a file examined in one opening (its bindings cannot bound the read of the XMP
// packet's stream).
#include <poppler/DateInfo.h>
#include <poppler/ErrorCodes.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/UTF.h>
#include <poppler/goo/GooString.h>
#include <poppler/goo/gfile.h>
#include <poppler/goo/gmem.h>

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace Lunovex {

namespace {

// Poppler speaks of every fault it meets in a damaged file; the helper keeps quiet.
void quietPoppler()
{
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;
}

// The handed file as Qt's Poppler reads it, from its start; the descriptor stays the caller's.
struct HandedFile
{
    explicit HandedFile(int fd)
    {
        lseek(fd, 0, SEEK_SET);
        device.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    }
    QFile device;
};

// The path forms open the file, read it as handed, and close it.
struct OpenedFile
{
    explicit OpenedFile(const QString& path) : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenedFile()
    {
        if (fd >= 0) ::close(fd);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    int fd;
};

// The handed file opened once in Poppler's core: what the PDF is, its information dictionary and its
// XMP packet all come from the one document. The descriptor stays the caller's (Poppler's file closes
// what it holds: it holds a copy).
struct CoreDocument
{
    explicit CoreDocument(int fd)
    {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        globalParams->setErrQuiet(true);
        const int own = dup(fd);
        if (own < 0) return;
        file = GooFile::open(own);
        if (!file) {
            ::close(own);
            return;
        }
        document = std::make_unique<PDFDoc>(new FileStream(file.get(), 0, false, file->size(), Object(objNull)));
    }
    std::unique_ptr<GooFile> file; // outlives the document that reads it
    std::unique_ptr<PDFDoc> document;
};

// The packet's bytes, read from its stream a block at a time.
QByteArray boundedXmpPacket(PDFDoc& document)
{
    if (!document.isOk()) return {};
    XRef* xref = document.getXRef();
    if (!xref) return {};
    const Object catalog = xref->getCatalog();
    if (!catalog.isDict()) return {};
    Object metadata = catalog.dictLookup("Metadata");
    if (!metadata.isStream()) return {};
    Stream* stream = metadata.getStream();
    stream->reset();
    const qsizetype ceiling = LongestXmp();
    QByteArray packet;
    unsigned char block[16 * 1024];
    for (;;) {
        const int read = stream->doGetChars(int(sizeof block), block);
        if (read <= 0) break;
        if (packet.size() + read > ceiling) {
            packet.clear(); // past the ceiling: no packet, and no more of it inflated
            break;
        }
        packet.append(reinterpret_cast<const char*>(block), read);
    }
    stream->close();
    return packet;
}

// A text string of the information dictionary (UTF-16 with its mark, or PDFDocEncoding).
QString infoText(PDFDoc& document, const char* key)
{
    const std::unique_ptr<GooString> raw = document.getDocInfoStringEntry(key);
    if (!raw || raw->getLength() == 0) return {};
    Unicode* ucs4 = nullptr;
    const int length = TextStringToUCS4(raw->toStr(), &ucs4);
    QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4), length);
    gfree(ucs4);
    return text;
}

// A date of the information dictionary ("D:YYYYMMDDHHmmSSOHH'mm'"), in UTC; invalid when it is none.
QDateTime infoDate(PDFDoc& document, const char* key)
{
    const std::unique_ptr<GooString> raw = document.getDocInfoStringEntry(key);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, tzHour = 0, tzMinute = 0;
    char tz = 0;
    if (!raw || !parseDateString(raw.get(), &year, &month, &day, &hour, &minute, &second, &tz, &tzHour, &tzMinute))
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return {};
    QDateTime at(date, time, Qt::UTC);
    const int offset = (tzHour * 60 + tzMinute) * 60;
    if (tz == '+') at = at.addSecs(-offset);
    if (tz == '-') at = at.addSecs(offset);
    return at;
}

} // namespace

QByteArray BoundedXmpPacket(int fd)
{
    CoreDocument opened(fd);
    return opened.document ? boundedXmpPacket(*opened.document) : QByteArray();
}

// A PDF locked by a user password opens as a document that must not be asked for anything: it is
// whole as far as can be told without the password the reader will ask for, and says nothing of its
// article.
PdfReport ExaminePdf(const QString& path)
{
    const OpenedFile file(path);
    if (file.fd < 0) return PdfReport{PdfVerdict::Unreadable, {}, {}};
    return ExaminePdf(file.fd);
}

PdfReport ExaminePdf(int fd)
{
    PdfReport report;
    CoreDocument opened(fd);
    if (!opened.document) {
        report.verdict = PdfVerdict::Unreadable;
        return report;
    }
    PDFDoc& document = *opened.document;
    if (!document.isOk()) {
        report.verdict = document.getErrorCode() == errEncrypted ? PdfVerdict::Locked : PdfVerdict::Unreadable;
        return report;
    }
    const int pages = document.getNumPages();
    if (pages <= 0) {
        report.verdict = PdfVerdict::Unreadable;
        return report;
    }
    report.verdict = PdfVerdict::Readable;
    PdfInfo info;
    info.title = infoText(document, "Title");
    info.author = infoText(document, "Author");
    info.subject = infoText(document, "Subject");
    info.keywords = infoText(document, "Keywords");
    info.created = infoDate(document, "CreationDate");
    report.article = MergedMetadata(MetadataFromXmp(XmpText(boundedXmpPacket(document))), MetadataFromInfo(info));
    report.article.pageCount = pages;
    report.article = BoundedMetadata(report.article);
    return report;
}

bool ReadPdfPages(int fd, const std::function<void(int, const QString&)>& page, QString* why, int firstPages)
{
    quietPoppler();
    HandedFile handed(fd);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&handed.device);
    if (!document || document->isLocked()) {
        *why = document ? QStringLiteral("locked") : QStringLiteral("unreadable");
        return false;
    }
    int pages = document->numPages();
    if (pages <= 0) {
        *why = QStringLiteral("unreadable");
        return false;
    }
    if (firstPages > 0) pages = std::min(pages, firstPages);
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<Poppler::Page> p(document->page(i));
        page(i + 1, p ? p->text(QRectF()) : QString());
    }
    return true;
}

} // namespace Lunovex
