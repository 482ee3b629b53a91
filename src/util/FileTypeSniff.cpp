#include "util/FileTypeSniff.h"

#include "util/PathNames.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace Lunovex {

namespace {

constexpr qint64 kHeadBytes = 10'240;
constexpr qsizetype kPdfHeaderSearch = 1024;

// The head of the file with one zero byte after it. A test that reads past it ends the sniffing.
class Head
{
public:
    explicit Head(QByteArray bytes) : bytes_(std::move(bytes)) { bytes_.append('\0'); }

    // Whether every (position, value) pair matches; nullopt when a position lies outside the head.
    std::optional<bool> matches(std::initializer_list<std::pair<int, unsigned char>> expected) const
    {
        for (const auto& [position, value] : expected)
            if (position >= bytes_.size()) return std::nullopt;
        for (const auto& [position, value] : expected)
            if (static_cast<unsigned char>(bytes_[position]) != value) return false;
        return true;
    }

private:
    QByteArray bytes_;
};

using Pattern = std::initializer_list<std::pair<int, unsigned char>>;

struct Signature
{
    Pattern pattern;
    const char* type; // nullptr: the OLE2 compound file, told apart below
};

// Runs the signatures in order. nullopt: a test ran past the head, nothing is decided.
std::optional<QString> signatureType(const Head& head)
{
    static const Signature signatures[] = {
        {{{0, 0x25}, {1, 0x50}, {2, 0x44}, {3, 0x46}}, "pdf"},
        {{{0, 0xC8}, {1, 0x00}, {2, 0x00}, {3, 0x00}}, "caj"},
        {{{0, 0x43}, {1, 0x41}, {2, 0x4A}, {3, 0x00}}, "kdh"},
        {{{0, 0x4B}, {1, 0x44}, {2, 0x48}, {3, 0x20}}, "kdh"},
        {{{0, 0x48}, {1, 0x4E}, {2, 0x00}, {3, 0x00}}, "nh"},
        {{{0, 0x49}, {1, 0x49}, {2, 0x2A}, {3, 0x00}}, "tif"},
        {{{0, 0x7B}, {1, 0x5C}, {2, 0x72}, {3, 0x74}, {4, 0x66}}, "rtf"},
        {{{0, 0x4D}, {1, 0x5A}}, "exe"},
        {{{0, 0x52}, {1, 0x61}, {2, 0x72}, {3, 0x21}}, "rar"},
        {{{0, 0x50}, {1, 0x4B}, {2, 0x03}, {3, 0x04}, {4, 0x14}, {5, 0x00}, {6, 0x00}, {7, 0x00}, {8, 0x08}},
         "zip"},
        {{{0, 0x50},
          {1, 0x4B},
          {2, 0x03},
          {3, 0x04},
          {4, 0x14},
          {5, 0x00},
          {6, 0x06},
          {7, 0x00},
          {8, 0x08},
          {9, 0x00}},
         "docx"},
        {{{0, 0x43}, {1, 0x57}, {2, 0x53}, {3, 0x06}}, "swf"},
        {{{0, 0x2E}, {1, 0x52}, {2, 0x4D}, {3, 0x46}}, "rm"},
        {{{0, 0x30}, {1, 0x26}, {2, 0xB2}, {3, 0x75}, {4, 0x8E}}, "wma"},
        {{{0, 0x49}, {1, 0x44}, {2, 0x33}, {3, 0x03}}, "mp3"},
        {{{0, 0x89}, {1, 0x50}, {2, 0x4E}, {3, 0x47}, {4, 0x0D}, {5, 0x0A}, {6, 0x1A}, {7, 0x0A}}, "png"},
        {{{0, 0x47}, {1, 0x49}, {2, 0x46}, {3, 0x38}, {4, 0x39}, {5, 0x61}}, "gif"},
        {{{0, 0xFF},
          {1, 0xD8},
          {2, 0xFF},
          {3, 0xE1},
          {6, 0x45},
          {7, 0x78},
          {8, 0x69},
          {9, 0x66},
          {12, 0x4D},
          {13, 0x4D},
          {14, 0x00},
          {15, 0x2A}},
         "jpg"},
        {{{0, 0xFF},
          {1, 0xD8},
          {2, 0xFF},
          {3, 0xE0},
          {4, 0x00},
          {5, 0x10},
          {6, 0x4A},
          {7, 0x46},
          {8, 0x49},
          {9, 0x46}},
         "jpg"},
        {{{0, 0xD0}, {1, 0xCF}, {2, 0x11}, {3, 0xE0}, {4, 0xA1}, {5, 0xB1}, {6, 0x1A}, {7, 0xE1}}, nullptr},
    };

    for (const Signature& signature : signatures) {
        const std::optional<bool> hit = head.matches(signature.pattern);
        if (!hit) return std::nullopt;
        if (!*hit) continue;
        if (signature.type) return QString::fromLatin1(signature.type);

        // OLE2: Word, Excel or PowerPoint by the first record after the header; nothing else is tried.
        static const Signature office[] = {
            {{{512, 0xEC}, {513, 0xA5}, {514, 0xC1}, {515, 0x00}}, "doc"},
            {{{512, 0x09}, {513, 0x08}, {514, 0x10}, {515, 0x00}}, "xls"},
            {{{515, 0xF0}}, "ppt"},
        };
        for (const Signature& sub : office) {
            const std::optional<bool> subHit = head.matches(sub.pattern);
            if (!subHit) return std::nullopt;
            if (*subHit) return QString::fromLatin1(sub.type);
        }
        return QString();
    }
    return QString();
}

bool containsAll(const QString& text, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (!text.contains(QLatin1String(key), Qt::CaseInsensitive)) return false;
    return true;
}

bool containsAny(const QString& text, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (text.contains(QLatin1String(key), Qt::CaseInsensitive)) return true;
    return false;
}

// Whether the end of a PDF is missing: no end-of-file marker in its tail, or the body of a PDF going
// on after the last one (objects, streams, a trailer: a file cut inside a later revision or after
// the first page of a linearized one). What follows the last marker and is no PDF (NULs, line ends,
// a server's HTML footer) does not make it cut.
bool pdfEndMissing(QByteArrayView tail)
{
    const qsizetype marker = tail.lastIndexOf(QByteArrayView("%%EOF"));
    if (marker < 0) return true;
    const QByteArrayView after = tail.sliced(marker + 5);
    for (const char* word : {"endobj", "endstream", "startxref"})
        if (after.contains(QByteArrayView(word))) return true;
    return false;
}

// The first bytes of a file and its last ones, as much as the look at its content reads.
struct Ends
{
    QByteArray head;
    QByteArray tail;
    qint64 size = -1; // -1: the file could not be read
};

Ends readEnds(const QString& path, qint64 tailBytes)
{
    Ends ends;
    if (!IsFilePresent(path)) return ends;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ends;
    const qint64 size = file.size();
    ends.head = file.read(std::min(size, kHeadBytes));
    if (ends.head.size() != std::min(size, kHeadBytes)) return ends;
    const qint64 from = std::max<qint64>(0, size - tailBytes);
    if (!file.seek(from)) return ends;
    ends.tail = file.read(size - from);
    if (ends.tail.size() != size - from) return ends;
    ends.size = size;
    return ends;
}

} // namespace

QString ContentTypeOf(QByteArrayView head, QByteArrayView tail, qint64 size)
{
    head = head.first(std::min<qsizetype>(head.size(), kHeadBytes));
    const std::optional<QString> signature = signatureType(Head(head.toByteArray()));
    if (!signature) return {};
    if (!signature->isEmpty()) return *signature;

    // A PDF with something before its header (a line end, a byte-order mark): PDF readers look for
    // the header in the first 1,024 bytes.
    if (head.first(std::min<qsizetype>(head.size(), kPdfHeaderSearch)).contains(QByteArrayView("%PDF-")))
        return QStringLiteral("pdf");

    if (size > 128 && tail.size() >= 128 && tail.sliced(tail.size() - 128).startsWith(QByteArrayView("TAG")))
        return QStringLiteral("mp3");

    if (size / 1024 < 200) {
        const QString text = QString::fromLocal8Bit(head);
        if (containsAny(text, {"<html ", "html>"}) && containsAny(text, {"<title>", "<head>", "<body>"}))
            return QStringLiteral("htm");
    }

    // Under 3 KB the head is the whole file.
    if (size / 1024 < 3 && head.size() == size) {
        const QString whole = QString::fromLocal8Bit(head);
        if (containsAll(whole,
                        {"A1=", "[TARGET]", "A2=", "B1=", "B2=", "C1=", "C2=", "D1=", "D2=", "DOCTYPE="}))
            return QStringLiteral("caa");
    }
    return {};
}

BodyLook LookAtBody(QByteArrayView head, QByteArrayView tail, qint64 size)
{
    BodyLook look;
    look.kind = ContentTypeOf(head, tail, size);
    if (look.kind != QLatin1String("pdf")) return look;
    look.pdfStart =
        head.first(std::min<qsizetype>(head.size(), kPdfHeaderSearch)).indexOf(QByteArrayView("%PDF-"));
    look.cutShort = pdfEndMissing(tail);
    return look;
}

QString 打开文件判断文件类型(const QString& path)
{
    const Ends ends = readEnds(path, 128);
    return ends.size < 0 ? QString() : ContentTypeOf(ends.head, ends.tail, ends.size);
}

BodyLook LookAtFile(const QString& path)
{
    const Ends ends = readEnds(path, kBodyTailBytes);
    if (ends.size < 0) {
        BodyLook unread;
        unread.read = false;
        return unread;
    }
    return LookAtBody(ends.head, ends.tail, ends.size);
}

bool PdfLooksWhole(const QString& path)
{
    const BodyLook look = LookAtFile(path);
    return look.kind == QLatin1String("pdf") && !look.cutShort;
}

QByteArray ShownMarkup(const QByteArray& page)
{
    const QByteArray lower = page.toLower();
    struct Hidden
    {
        QByteArray open, close;
        qsizetype next = -2; // where it next opens, from the scan's place; -2 until looked for
    };
    Hidden hidden[] = {{"<!--", "-->"}, {"<script", "</script"}, {"<style", "</style"}};
    QByteArray shown;
    qsizetype at = 0;
    while (at < lower.size()) {
        Hidden* first = nullptr;
        for (Hidden& h : hidden) {
            if (h.next != -1 && h.next < at) h.next = lower.indexOf(h.open, at);
            if (h.next >= 0 && (!first || h.next < first->next)) first = &h;
        }
        if (!first) break;
        shown += page.mid(at, first->next - at);
        const qsizetype end = lower.indexOf(first->close, first->next + first->open.size());
        at = end < 0 ? lower.size() : end + first->close.size();
    }
    if (at < page.size()) shown += page.mid(at);
    return shown;
}

bool IsSignInMarkup(const QByteArray& page)
{
    constexpr qint64 kPageHead = 64 * 1024;
    static const QRegularExpression passwordField(
        QStringLiteral(R"(<input\b[^>]*\btype\s*=\s*["']?password\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return passwordField.match(QString::fromLatin1(ShownMarkup(page.left(kPageHead)))).hasMatch();
}

bool IsSignInPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return IsSignInMarkup(file.read(64 * 1024));
}

} // namespace Lunovex
