#include "pdfhelper/PdfReading.h"

#include "pdf/PdfMetadata.h"

#include <poppler-qt6.h>

// Poppler's core, for the one read its bindings cannot bound: the XMP packet's stream.
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/goo/GooString.h>
#include <poppler/goo/gfile.h>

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

} // namespace

QByteArray BoundedXmpPacket(int fd)
{
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    // Poppler's file closes what it holds: it holds a copy of the descriptor.
    const int own = dup(fd);
    if (own < 0) return {};
    const std::unique_ptr<GooFile> file = GooFile::open(own);
    if (!file) {
        ::close(own);
        return {};
    }
    PDFDoc document(new FileStream(file.get(), 0, false, file->size(), Object(objNull)));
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

// A PDF locked by a user password opens as a document that must not be asked for anything (Poppler
// 22 crashes counting its pages): it is whole as far as can be told without the password the reader
// will ask for, and says nothing of its article.
PdfReport ExaminePdf(const QString& path)
{
    const OpenedFile file(path);
    if (file.fd < 0) return PdfReport{PdfVerdict::Unreadable, {}, {}};
    return ExaminePdf(file.fd);
}

PdfReport ExaminePdf(int fd)
{
    quietPoppler();
    PdfReport report;
    HandedFile handed(fd);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&handed.device);
    if (!document) {
        report.verdict = PdfVerdict::Unreadable;
        return report;
    }
    if (document->isLocked()) {
        report.verdict = PdfVerdict::Locked;
        return report;
    }
    const int pages = document->numPages();
    if (pages <= 0) {
        report.verdict = PdfVerdict::Unreadable;
        return report;
    }
    report.verdict = PdfVerdict::Readable;
    PdfInfo info;
    info.title = document->info(QStringLiteral("Title"));
    info.author = document->info(QStringLiteral("Author"));
    info.subject = document->info(QStringLiteral("Subject"));
    info.keywords = document->info(QStringLiteral("Keywords"));
    info.created = document->date(QStringLiteral("CreationDate"));
    report.article = MergedMetadata(MetadataFromXmp(XmpText(BoundedXmpPacket(fd))), MetadataFromInfo(info));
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
