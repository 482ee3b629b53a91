/*
 * Encodes and decodes the line protocol spoken with the PDF helper process. A request is one line
 * naming the task and the escaped path. An answer is a run of "word value" lines closed by "end".
 * Values travel as UTF-8 with backslash, newline, CR and tab escaped, so each value fits on one
 * line. PdfAnswerReader::take is fed the answer line by line and builds either a report (examine)
 * or numbered pages (text). Any line that breaks the rules discards what was gathered, keeps only
 * a failure text, and returns Broken; report() and text() are read afterwards.
 */
#include "pdf/PdfProtocol.h"

#include "pdf/PdfMetadata.h"
#include "util/OutsideText.h"

#include <QStringDecoder>

namespace Lunovex {

namespace {

constexpr qsizetype kLongestLine = 8 * 1024 * 1024; // a page of text, escaped
constexpr qsizetype kLongestField = 16 * 1024;       // a field line (bounded again by BoundedMetadata)
// Counted over all pages together, in UTF-16 characters after unescaping.
constexpr qint64 kMostText = 32LL * 1024 * 1024;     // the text of one PDF, in characters
constexpr int kMostAuthorLines = 500;
constexpr int kMostPages = 100'000;

QByteArray line(const char* word, const QString& value)
{
    return QByteArray(word) + ' ' + EscapedPdfValue(value);
}

// "word value" split at the first space; a line of a word alone has an empty value.
void split(const QByteArray& text, QByteArray* word, QByteArray* value)
{
    // Only the first space splits, so a value keeps its own spaces: "page 3 a b" gives word "page"
    // and value "3 a b".
    const qsizetype space = text.indexOf(' ');
    *word = space < 0 ? text : text.left(space);
    *value = space < 0 ? QByteArray() : text.mid(space + 1);
}

// A whole positive number of at most nine digits, or -1.
int smallNumber(const QByteArray& text)
{
    // Nine digits keep toInt within int range (999999999 is below 2^31). A sign, a space or a
    // tenth digit gives -1, and "0" passes as 0, so callers check the range themselves.
    if (text.isEmpty() || text.size() > 9) return -1;
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return text.toInt();
}

} // namespace

qsizetype LongestPdfAnswerLine()
{
    return kLongestLine;
}

QByteArray EscapedPdfValue(const QString& value)
{
    // Escaping works on UTF-8 bytes; a multi-byte sequence never holds these ASCII bytes, so it
    // passes through unchanged.
    const QByteArray utf8 = value.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString UnescapedPdfValue(const QByteArray& escaped, bool* ok)
{
    *ok = false;
    QByteArray raw;
    raw.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        // A raw line break or tab inside a value means the line was not written by
        // EscapedPdfValue, so the whole value is refused with ok false.
        if (c == '\n' || c == '\r' || c == '\t') return {};
        if (c != '\\') {
            raw += c;
            continue;
        }
        // A lone backslash at the end, or any escape other than \\, \n, \r or \t, also refuses the
        // value.
        if (++i == escaped.size()) return {};
        switch (escaped[i]) {
        case '\\':
            raw += '\\';
            break;
        case 'n':
            raw += '\n';
            break;
        case 'r':
            raw += '\r';
            break;
        case 't':
            raw += '\t';
            break;
        default:
            return {};
        }
    }
    // Decoding comes after unescaping, so an escape cannot hide a malformed UTF-8 sequence.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString value = utf8(raw);
    if (utf8.hasError()) return {};
    *ok = true;
    return value;
}

QByteArray PdfRequest(PdfTask task, const QString& path, int firstPages)
{
    // Only a text task with a positive count uses firstpages: Text, "/a b", 3 gives "firstpages 3
    // /a b\n". Any other count gives a plain "text" line.
    if (task == PdfTask::Text && firstPages > 0)
        return "firstpages " + QByteArray::number(firstPages) + ' ' + EscapedPdfValue(path) + '\n';
    return line(task == PdfTask::Examine ? "examine" : "text", path) + '\n';
}

bool ReadPdfRequest(const QByteArray& text, PdfTask* task, QString* path, int* firstPages)
{
    QByteArray word, value;
    split(text, &word, &value);
    *firstPages = 0;
    if (word == "examine") {
        *task = PdfTask::Examine;
    } else if (word == "text") {
        *task = PdfTask::Text;
    } else if (word == "firstpages") {
        *task = PdfTask::Text;
        QByteArray number, rest;
        split(value, &number, &rest);
        *firstPages = smallNumber(number);
        // The count must lie in 1..kMostPages; -1 from smallNumber falls outside as well.
        if (*firstPages < 1 || *firstPages > kMostPages) return false;
        value = rest;
    } else {
        return false;
    }
    bool ok = false;
    *path = UnescapedPdfValue(value, &ok);
    // A path that decodes to nothing is refused, even though the escape itself was fine.
    return ok && !path->isEmpty();
}

QList<QByteArray> ExamineAnswerLines(const PdfReport& report)
{
    QList<QByteArray> lines;
    switch (report.verdict) {
    case PdfVerdict::NotRead:
        // An unread PDF is answered with only its failure and the end, with no verdict or fields.
        return {FailedAnswerLine(report.failure), EndAnswerLine()};
    case PdfVerdict::Readable:
        lines << "verdict readable";
        break;
    case PdfVerdict::Locked:
        lines << "verdict locked";
        break;
    case PdfVerdict::Unreadable:
        lines << "verdict unreadable";
        break;
    }
    const ArticleMetadata& m = report.article;
    // Empty fields are not sent at all, and the reader leaves a field it never sees empty. Each
    // author goes on a line of its own.
    const std::pair<const char*, const QString*> texts[] = {
        {"title", &m.title},         {"journal", &m.journal},     {"volume", &m.volume},
        {"issue", &m.issue},         {"firstpage", &m.firstPage}, {"lastpage", &m.lastPage},
        {"doi", &m.doi},             {"issn", &m.issn},           {"publisher", &m.publisher},
    };
    for (const auto& [word, value] : texts)
        if (!value->isEmpty()) lines << line(word, *value);
    for (const QString& author : m.authors)
        lines << line("author", author);
    if (m.year != 0) lines << "year " + QByteArray::number(m.year);
    if (m.date.isValid()) lines << line("date", m.date.toString(Qt::ISODate));
    if (m.pageCount != 0) lines << "pages " + QByteArray::number(m.pageCount);
    lines << EndAnswerLine();
    return lines;
}

QByteArray PageAnswerLine(int page, const QString& text)
{
    return "page " + QByteArray::number(page) + ' ' + EscapedPdfValue(text);
}

QByteArray FailedAnswerLine(const QString& why)
{
    return line("failed", why);
}

QByteArray EndAnswerLine()
{
    return "end";
}

PdfAnswerReader::Step PdfAnswerReader::broken(const QString& why)
{
    report_ = {};
    report_.failure = why;
    text_.whole = false;
    text_.failure = why;
    return Step::Broken;
}

PdfAnswerReader::Step PdfAnswerReader::take(const QByteArray& text)
{
    QByteArray word, value;
    split(text, &word, &value);
    if (word == "end") {
        // An examine answer may end without a verdict only when a failure line came first.
        if (task_ == PdfTask::Examine && !hasVerdict_ && report_.failure.isEmpty())
            return broken(QStringLiteral("an answer without a verdict"));
        // Values from the helper are bounded again here, whatever the helper claims to have
        // checked.
        if (task_ == PdfTask::Examine) report_.article = BoundedMetadata(report_.article);
        // Pages are marked whole only when no failure line came; the pages before a failure are
        // still kept.
        if (task_ == PdfTask::Text) text_.whole = text_.failure.isEmpty();
        return Step::Done;
    }
    // After "failed" the answer can only end (or say why again): nothing said of a file the helper
    // failed on is used.
    if (failed_ && word != "failed") return broken(QStringLiteral("a line after a failure"));
    bool ok = false;
    if (word == "failed") {
        failed_ = true;
        // The value is cut to kLongestField before decoding and the reason to 200 characters. A
        // bad or empty reason becomes "failed", and report_ is reset so nothing said earlier
        // counts.
        const QString why = UnescapedPdfValue(value.left(kLongestField), &ok);
        report_ = {};
        report_.failure = ok && !why.isEmpty() ? why.left(200) : QStringLiteral("failed");
        text_.failure = report_.failure;
        return Step::More;
    }
    if (task_ == PdfTask::Text) {
        if (word != "page") return broken(QStringLiteral("an unknown line"));
        QByteArray number, pageText;
        split(value, &number, &pageText);
        const int page = smallNumber(number);
        // Pages must come as 1, 2, 3 and so on: after page 2 only page 3 is taken. A malformed
        // number (-1) never matches.
        const int expected = text_.pages.isEmpty() ? 1 : text_.pages.back().page + 1;
        if (page != expected || page > kMostPages) return broken(QStringLiteral("pages out of order"));
        // With firstpages 3, a page 4 line breaks the answer instead of being ignored.
        if (firstPages_ > 0 && page > firstPages_) return broken(QStringLiteral("a page not asked for"));
        const QString content = UnescapedPdfValue(pageText, &ok);
        if (!ok) return broken(QStringLiteral("a page that is not UTF-8"));
        textSize_ += content.size();
        if (textSize_ > kMostText) return broken(QStringLiteral("more text than a PDF may give"));
        // A page's text is outside text: its format controls go as it comes in (a soft hyphen or a
        // bidi override inside a word would split it for the index and turn its snippet round).
        text_.pages.append({page, WithoutFormatControls(content)});
        return Step::More;
    }

    // This length check is made before the verdict is read; page lines are bounded only by
    // kLongestLine and kMostText.
    if (value.size() > kLongestField) return broken(QStringLiteral("a field too long"));
    if (word == "verdict") {
        if (hasVerdict_) return broken(QStringLiteral("two verdicts"));
        hasVerdict_ = true;
        if (value == "readable")
            report_.verdict = PdfVerdict::Readable;
        else if (value == "locked")
            report_.verdict = PdfVerdict::Locked;
        else if (value == "unreadable")
            report_.verdict = PdfVerdict::Unreadable;
        else
            return broken(QStringLiteral("an unknown verdict"));
        return Step::More;
    }
    // Every field needs a verdict before it, so a verdict cannot come after data already gathered.
    if (!hasVerdict_) return broken(QStringLiteral("a field before the verdict"));
    ArticleMetadata& m = report_.article;
    if (word == "year" || word == "pages") {
        const int number = smallNumber(value);
        if (number < 0) return broken(QStringLiteral("a number that is none"));
        (word == "year" ? m.year : m.pageCount) = number;
        return Step::More;
    }
    const QString field = UnescapedPdfValue(value, &ok);
    if (!ok) return broken(QStringLiteral("a field that is not UTF-8"));
    if (word == "author") {
        if (m.authors.size() >= kMostAuthorLines) return broken(QStringLiteral("too many authors"));
        m.authors.append(field);
        return Step::More;
    }
    if (word == "date") {
        // A date that is not ISO comes out as an invalid QDate without breaking the answer, and
        // BoundedMetadata drops it later.
        m.date = QDate::fromString(field, Qt::ISODate);
        return Step::More;
    }
    // fields and names are parallel arrays and must stay in the same order. A field sent twice
    // keeps its last value.
    QString* const fields[] = {&m.title, &m.journal, &m.volume, &m.issue, &m.firstPage,
                               &m.lastPage, &m.doi, &m.issn, &m.publisher};
    const char* const names[] = {"title",    "journal", "volume", "issue",    "firstpage",
                                 "lastpage", "doi",     "issn",   "publisher"};
    for (size_t i = 0; i < std::size(names); ++i)
        if (word == names[i]) {
            *fields[i] = field;
            return Step::More;
        }
    return broken(QStringLiteral("an unknown line"));
}

// After Broken this holds only the failure text, because broken() cleared everything else.
PdfReport PdfAnswerReader::report() const
{
    return report_;
}

PdfPages PdfAnswerReader::text() const
{
    return text_;
}

} // namespace Lunovex
