#include "util/ReferenceReading.h"

#include "util/Doi.h"
#include "util/ReferenceFormats.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

namespace Lunovex {

namespace {

// A title longer than this is cut: no article's title comes near it.
constexpr qsizetype kLongestTitle = 2000;

// The readers' words to the user.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ReferenceReading)
};

QString lineWord(int line)
{
    return Texts::tr("第 %1 行").arg(line);
}

QString cleanTitle(const QString& title)
{
    return OneLineTitle(title.left(kLongestTitle)).simplified();
}

// A DOI as a field states it: bare, as an address, after "doi:", with TeX's escaped underscore.
QString fieldDoi(QString value)
{
    value.replace(QLatin1String("\\_"), QLatin1String("_"));
    const QString plain = PlainDoi(value);
    return plain.isEmpty() ? DoiInText(value) : plain;
}

// Takes a reference that names anything; true while more may be taken.
bool take(ReferenceReading& reading, ReadReference reference)
{
    if (reference.title.isEmpty() && reference.doi.isEmpty() && reference.address.isEmpty()) return true;
    if (reading.references.size() >= kMostReferences) {
        reading.cut = true;
        return false;
    }
    reading.references.append(std::move(reference));
    return true;
}

ReferenceReading damaged(const QString& why)
{
    ReferenceReading reading;
    reading.error = why;
    return reading;
}

// ---- BibTeX -------------------------------------------------------------------------------------

// TeX's markup out of a title: the commands that stand for one character, braces, "~" as a space.
QString untex(const QString& value)
{
    static const QList<std::pair<QLatin1String, QLatin1String>> commands = {
        {QLatin1String("\\textbackslash"), QLatin1String("\\")},
        {QLatin1String("\\textbraceleft"), QLatin1String("{")},
        {QLatin1String("\\textbraceright"), QLatin1String("}")},
        {QLatin1String("\\textasciitilde"), QLatin1String("~")},
        {QLatin1String("\\textasciicircum"), QLatin1String("^")},
        {QLatin1String("\\textendash"), QLatin1String("–")},
        {QLatin1String("\\textemdash"), QLatin1String("—")},
    };
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\')) {
            bool named = false;
            for (const auto& [command, stands] : commands)
                if (QStringView(value).mid(i).startsWith(command)) {
                    text += stands;
                    i += command.size() - 1;
                    // The command's own "{}" or the space that ends it.
                    if (i + 2 < value.size() && value.at(i + 1) == QLatin1Char('{') &&
                        value.at(i + 2) == QLatin1Char('}'))
                        i += 2;
                    else if (i + 1 < value.size() && value.at(i + 1) == QLatin1Char(' '))
                        ++i;
                    named = true;
                    break;
                }
            if (named) continue;
            // "\&", "\%", "\_", "\{", ... stand for the character; another command is dropped, its
            // argument kept.
            if (i + 1 < value.size() && !value.at(i + 1).isLetter()) {
                text += value.at(++i);
                continue;
            }
            while (i + 1 < value.size() && value.at(i + 1).isLetter())
                ++i;
            continue;
        }
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) continue;
        text += c == QLatin1Char('~') ? QLatin1Char(' ') : c;
    }
    return text;
}

class BibTeXReader
{
public:
    explicit BibTeXReader(const QString& text) : text_(text) {}

    ReferenceReading read()
    {
        ReferenceReading reading;
        bool entries = false;
        while (true) {
            const qsizetype at = text_.indexOf(QLatin1Char('@'), pos_);
            if (at < 0) break;
            pos_ = at + 1;
            const QString type = word().toLower();
            if (type.isEmpty()) continue; // an "@" in the text between entries
            skipSpace();
            if (pos_ >= text_.size() ||
                (text_.at(pos_) != QLatin1Char('{') && text_.at(pos_) != QLatin1Char('(')))
                continue;
            const QChar close = text_.at(pos_) == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(')');
            const qsizetype opened = pos_;
            ++pos_;
            if (type == QLatin1String("comment") || type == QLatin1String("preamble") ||
                type == QLatin1String("string")) {
                pos_ = opened;
                if (!skipBalanced()) return damaged(error_);
                continue;
            }
            entries = true;
            ReadReference reference;
            if (!readEntry(close, reference)) return damaged(error_);
            if (!take(reading, reference)) break;
        }
        if (!entries && !text_.trimmed().isEmpty() && reading.references.isEmpty())
            reading.error = Texts::tr("文件里没有 BibTeX 条目（应以“@article{”这样的行开始）。");
        return reading;
    }

private:
    int lineAt(qsizetype at) const { return int(QStringView(text_).left(at).count(QLatin1Char('\n'))) + 1; }

    void skipSpace()
    {
        while (pos_ < text_.size() && text_.at(pos_).isSpace())
            ++pos_;
    }

    QString word()
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size() &&
               (text_.at(pos_).isLetterOrNumber() || QStringLiteral("_-:.+/'").contains(text_.at(pos_))))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    // From an opening brace or parenthesis at pos_ past the one that closes it.
    bool skipBalanced()
    {
        const qsizetype start = pos_;
        const QChar open = text_.at(pos_);
        const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(')');
        int depth = 0;
        for (; pos_ < text_.size(); ++pos_) {
            const QChar c = text_.at(pos_);
            if (c == QLatin1Char('\\')) {
                ++pos_;
                continue;
            }
            if (c == open) {
                if (++depth > kDeepestNesting) return fail(start, Texts::tr("括号嵌套过深"));
            } else if (c == close && --depth == 0) {
                ++pos_;
                return true;
            }
        }
        return fail(start, Texts::tr("条目没有结束（缺少右括号）"));
    }

    bool fail(qsizetype at, const QString& what)
    {
        error_ = Texts::tr("BibTeX 文件已损坏：%1：%2。").arg(lineWord(lineAt(at)), what);
        return false;
    }

    // The rest of an entry after its opening brace: its key, then its fields, up to close.
    bool readEntry(QChar close, ReadReference& reference)
    {
        const qsizetype start = pos_ - 1;
        entryStart_ = start;
        skipSpace();
        // The key runs to the first comma (an entry may have none and no fields).
        while (pos_ < text_.size() && text_.at(pos_) != QLatin1Char(',') && text_.at(pos_) != close) {
            if (text_.at(pos_) == QLatin1Char('@') || text_.at(pos_) == QLatin1Char('='))
                return fail(start, Texts::tr("条目没有结束（缺少右括号）"));
            ++pos_;
        }
        while (true) {
            skipSpace();
            if (pos_ >= text_.size()) return fail(start, Texts::tr("条目没有结束（缺少右括号）"));
            if (text_.at(pos_) == close) {
                ++pos_;
                return true;
            }
            if (text_.at(pos_) == QLatin1Char(',')) {
                ++pos_;
                continue;
            }
            const qsizetype fieldAt = pos_;
            const QString name = word().toLower();
            skipSpace();
            if (name.isEmpty() || pos_ >= text_.size() || text_.at(pos_) != QLatin1Char('='))
                return fail(fieldAt, Texts::tr("这里应是“字段 = 值”"));
            ++pos_;
            QString value;
            if (!readValue(close, value)) return false;
            if (name == QLatin1String("title") && reference.title.isEmpty())
                reference.title = cleanTitle(untex(value));
            else if (name == QLatin1String("doi") && reference.doi.isEmpty())
                reference.doi = fieldDoi(value.trimmed());
            else if (name == QLatin1String("url") && reference.address.isEmpty())
                reference.address = value.trimmed();
        }
    }

    // A value: parts in braces, in quotes, numbers or names, joined by "#".
    bool readValue(QChar close, QString& value)
    {
        while (true) {
            skipSpace();
            if (pos_ >= text_.size()) return fail(pos_, Texts::tr("值没有结束"));
            const QChar c = text_.at(pos_);
            if (c == QLatin1Char('{') || c == QLatin1Char('"')) {
                if (!readDelimited(value)) return false;
            } else {
                const QString part = word();
                if (part.isEmpty()) return fail(pos_, Texts::tr("这里应是一个值"));
                // A number stands for itself; a name (a month, an @string) for a text not kept here.
                if (part.front().isDigit()) value += part;
            }
            skipSpace();
            if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('#')) {
                ++pos_;
                continue;
            }
            if (pos_ >= text_.size()) return fail(entryStart_, Texts::tr("条目没有结束（缺少右括号）"));
            if (text_.at(pos_) == QLatin1Char(',') || text_.at(pos_) == close) return true;
            return fail(pos_, Texts::tr("值后面应是逗号或右括号"));
        }
    }

    // "{...}" with nested braces, or "..." with braces inside; the outer delimiters are dropped.
    bool readDelimited(QString& value)
    {
        const qsizetype start = pos_;
        const bool quoted = text_.at(pos_) == QLatin1Char('"');
        int depth = quoted ? 0 : 1;
        ++pos_;
        const qsizetype from = pos_;
        for (; pos_ < text_.size(); ++pos_) {
            const QChar c = text_.at(pos_);
            if (c == QLatin1Char('\\')) {
                ++pos_;
                continue;
            }
            if (c == QLatin1Char('{')) {
                if (++depth > kDeepestNesting) return fail(start, Texts::tr("括号嵌套过深"));
            } else if (c == QLatin1Char('}')) {
                if (--depth < 0) return fail(start, Texts::tr("右括号多余"));
                if (!quoted && depth == 0) break;
            } else if (quoted && c == QLatin1Char('"') && depth == 0) {
                break;
            }
        }
        if (pos_ >= text_.size()) return fail(start, Texts::tr("值没有结束"));
        value += text_.mid(from, pos_ - from);
        ++pos_;
        return true;
    }

    const QString& text_;
    qsizetype pos_ = 0;
    qsizetype entryStart_ = 0;
    QString error_;
};

// ---- RIS ----------------------------------------------------------------------------------------

// "TY  - JOUR": two letters or a letter and a digit, spaces, a hyphen, the value. EndNote and
// others are loose about the spaces.
const QRegularExpression& risLine()
{
    static const QRegularExpression line(QStringLiteral("^([A-Z][A-Z0-9])\\s*-(?:\\s(.*))?$"));
    return line;
}

// ---- CSL-JSON -----------------------------------------------------------------------------------

// Qt's JSON parser bounds its nesting itself; the depth of what it gives is bounded here too, for
// items that are not objects.
ReadReference cslItem(const QJsonObject& item)
{
    ReadReference reference;
    reference.title = cleanTitle(item.value(QLatin1String("title")).toString());
    reference.doi = fieldDoi(item.value(QLatin1String("DOI")).toString().trimmed());
    if (reference.doi.isEmpty())
        reference.doi = fieldDoi(item.value(QLatin1String("doi")).toString().trimmed());
    reference.address = item.value(QLatin1String("URL")).toString().trimmed();
    return reference;
}

} // namespace

QString ReferenceFileText(const QByteArray& data)
{
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(data);
        marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        return decoder.decode(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    QStringDecoder chinese("GB18030");
    if (chinese.isValid()) {
        text = chinese.decode(data);
        if (!chinese.hasError()) return text;
    }
    return QString::fromLatin1(data);
}

ReferenceSource ReferenceSourceOf(const QString& fileName, const QString& text)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("bib") || suffix == QLatin1String("bibtex")) return ReferenceSource::BibTeX;
    if (suffix == QLatin1String("ris")) return ReferenceSource::Ris;
    if (suffix == QLatin1String("json") || suffix == QLatin1String("csljson"))
        return ReferenceSource::CslJson;
    const QString start = text.left(4096).trimmed();
    if (start.startsWith(QLatin1Char('[')) || start.startsWith(QLatin1Char('{')))
        return ReferenceSource::CslJson;
    if (risLine().match(start.section(QLatin1Char('\n'), 0, 0).trimmed()).captured(1) == QLatin1String("TY"))
        return ReferenceSource::Ris;
    static const QRegularExpression bibEntry(QStringLiteral("^\\s*@[A-Za-z]+\\s*[{(]"),
                                             QRegularExpression::MultilineOption);
    if (bibEntry.match(start).hasMatch()) return ReferenceSource::BibTeX;
    return ReferenceSource::PlainText;
}

ReferenceReading ReadBibTeX(const QString& text)
{
    return BibTeXReader(text).read();
}

ReferenceReading ReadRis(const QString& text)
{
    ReferenceReading reading;
    const QStringList lines = (text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text)
                                  .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    bool records = false;
    bool open = false;
    ReadReference reference;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = risLine().match(lines.at(i).trimmed());
        if (!match.hasMatch()) continue; // a wrapped value's next line, a blank line
        const QString tag = match.captured(1);
        const QString value = match.captured(2).trimmed();
        if (tag == QLatin1String("TY")) {
            if (open && !take(reading, reference)) return reading;
            reference = {};
            records = open = true;
        } else if (!open) {
            continue;
        } else if (tag == QLatin1String("ER")) {
            open = false;
            if (!take(reading, reference)) return reading;
        } else if ((tag == QLatin1String("TI") || tag == QLatin1String("T1")) && reference.title.isEmpty()) {
            reference.title = cleanTitle(value);
        } else if (tag == QLatin1String("DO") && reference.doi.isEmpty()) {
            reference.doi = fieldDoi(value);
        } else if (tag == QLatin1String("UR") && reference.address.isEmpty()) {
            reference.address = value;
        }
    }
    // A last record without its "ER" is taken as it stands: EndNote sometimes leaves it out.
    if (open) take(reading, reference);
    if (!records) reading.error = Texts::tr("文件里没有 RIS 记录（每条记录应以“TY  - ”开始）。");
    return reading;
}

ReferenceReading ReadCslJson(const QString& text)
{
    QJsonParseError parsed;
    const QByteArray bytes = text.toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        // The parser counts in bytes of UTF-8.
        const int line = int(bytes.left(parsed.offset).count('\n')) + 1;
        return damaged(Texts::tr("CSL-JSON 文件已损坏：%1：%2。").arg(lineWord(line), parsed.errorString()));
    }
    ReferenceReading reading;
    if (document.isObject()) {
        take(reading, cslItem(document.object()));
    } else {
        for (const QJsonValue& value : document.array())
            if (value.isObject() && !take(reading, cslItem(value.toObject()))) break;
    }
    if (reading.references.isEmpty() && !document.array().isEmpty())
        reading.error = Texts::tr("文件不是 CSL-JSON：其中没有文献条目。");
    return reading;
}

ReferenceReading ReadReferenceText(const QString& text)
{
    ReferenceReading reading;
    QSet<QString> seen;
    const auto takeDoi = [&](const QString& doi, const QString& address) {
        if (!doi.isEmpty() && seen.contains(doi.toLower())) return true;
        if (!doi.isEmpty()) seen.insert(doi.toLower());
        return take(reading, {{}, doi, address});
    };
    static const QRegularExpression address(QStringLiteral("https?://[!#-;=?-~]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doiResolver(QStringLiteral("^https?://(dx\\.)?doi\\.org/"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines) {
        // Addresses first, whole: a DOI inside one is that address's, percent-encoded or not.
        QString rest = line;
        for (QRegularExpressionMatchIterator found = address.globalMatch(line); found.hasNext();) {
            QString written = found.next().captured(0);
            while (!written.isEmpty() && QStringLiteral(".,;:)]}'").contains(written.back()))
                written.chop(1);
            rest.replace(written, QStringLiteral(" "));
            if (doiResolver.match(written).hasMatch()) {
                const QStringList dois = DoisInText(QUrl::fromPercentEncoding(written.toUtf8()), 1);
                if (!dois.isEmpty() && !takeDoi(dois.first(), {})) return reading;
                continue;
            }
            if (!takeDoi(DoiFromAddress(written), written)) return reading;
        }
        for (const QString& doi : DoisInText(rest, kMostReferences))
            if (!takeDoi(doi, {})) return reading;
    }
    if (reading.references.isEmpty() && !text.trimmed().isEmpty())
        reading.error = Texts::tr("文件里没有找到 DOI 或网址。");
    return reading;
}

ReferenceReading TooLargeReferenceFile()
{
    return damaged(
        Texts::tr("文件太大（超过 %1 MB），不像是参考文献文件。").arg(kLargestReferenceFile / (1024 * 1024)));
}

ReferenceReading ReadReferenceFile(const QString& fileName, const QByteArray& data)
{
    if (data.size() > kLargestReferenceFile) return TooLargeReferenceFile();
    // A PDF, an image, an archive: bytes no text holds (a NUL outside UTF-16) say it is none, before a
    // DOI that happens to stand in its bytes is taken for a reference.
    const QByteArray start = data.left(8192);
    const bool utf16 = start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF");
    if (start.startsWith("%PDF-") || (!utf16 && start.contains('\0')))
        return damaged(Texts::tr("这不是文本文件，不像是参考文献文件。"));
    const QString text = ReferenceFileText(data);
    switch (ReferenceSourceOf(fileName, text)) {
    case ReferenceSource::BibTeX:
        return ReadBibTeX(text);
    case ReferenceSource::Ris:
        return ReadRis(text);
    case ReferenceSource::CslJson:
        return ReadCslJson(text);
    case ReferenceSource::PlainText:
        break;
    }
    return ReadReferenceText(text);
}

QString TitleMatchKey(const QString& title)
{
    QString key;
    key.reserve(title.size());
    for (const QChar c : title.toCaseFolded())
        if (!c.isSpace() && !c.isPunct()) key.append(c);
    return key;
}

bool SameTitle(const QString& a, const QString& b)
{
    const QString key = TitleMatchKey(a);
    return !key.isEmpty() && key == TitleMatchKey(b);
}

} // namespace Lunovex
