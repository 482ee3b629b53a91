#include "util/ReferenceReading.h"

#include "util/Doi.h"
#include "util/ReferenceFormats.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    // A reference without a DOI field often has its DOI's address as its address.
    if (reference.doi.isEmpty() && !reference.address.isEmpty())
        reference.doi = PlainDoi(QUrl::fromPercentEncoding(reference.address.toUtf8()));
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

// TeX's accents: "\'" and its kind before the letter they sit on, "\c", "\v" and their kind named.
char16_t accentMark(QChar symbol)
{
    switch (symbol.unicode()) {
    case u'\'':
        return 0x0301;
    case u'`':
        return 0x0300;
    case u'^':
        return 0x0302;
    case u'"':
        return 0x0308;
    case u'~':
        return 0x0303;
    case u'=':
        return 0x0304;
    case u'.':
        return 0x0307;
    default:
        return 0;
    }
}

char16_t namedAccentMark(QStringView name)
{
    static const QList<std::pair<QLatin1String, char16_t>> marks = {
        {QLatin1String("c"), 0x0327}, {QLatin1String("v"), 0x030C}, {QLatin1String("u"), 0x0306},
        {QLatin1String("H"), 0x030B}, {QLatin1String("r"), 0x030A}, {QLatin1String("k"), 0x0328},
        {QLatin1String("d"), 0x0323}, {QLatin1String("b"), 0x0331},
    };
    for (const auto& [command, mark] : marks)
        if (name == command) return mark;
    return 0;
}

// The letters TeX names: "\ss", "\o", "\ae", the dotless "\i" an accent sits on.
QString namedLetter(QStringView name)
{
    static const QList<std::pair<QLatin1String, QString>> letters = {
        {QLatin1String("ss"), QStringLiteral("ß")}, {QLatin1String("o"), QStringLiteral("ø")},
        {QLatin1String("O"), QStringLiteral("Ø")},  {QLatin1String("ae"), QStringLiteral("æ")},
        {QLatin1String("AE"), QStringLiteral("Æ")}, {QLatin1String("oe"), QStringLiteral("œ")},
        {QLatin1String("OE"), QStringLiteral("Œ")}, {QLatin1String("aa"), QStringLiteral("å")},
        {QLatin1String("AA"), QStringLiteral("Å")}, {QLatin1String("l"), QStringLiteral("ł")},
        {QLatin1String("L"), QStringLiteral("Ł")},  {QLatin1String("i"), QStringLiteral("ı")},
        {QLatin1String("j"), QStringLiteral("ȷ")},
    };
    for (const auto& [command, letter] : letters)
        if (name == command) return letter;
    return {};
}

// TeX's markup out of a title: the commands that stand for one character, accents on their letters,
// braces, "~" as a space.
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
    // An accent waits for the next letter; on a dotless i or j it sits on the plain letter.
    char16_t accent = 0;
    const auto append = [&text, &accent](const QString& letters) {
        if (accent && !letters.isEmpty()) {
            QString letter = letters;
            if (letter.front() == QChar(u'ı')) letter.front() = QLatin1Char('i');
            if (letter.front() == QChar(u'ȷ')) letter.front() = QLatin1Char('j');
            text += letter.front();
            text += QChar(accent);
            text += QStringView(letter).mid(1);
            accent = 0;
            return;
        }
        text += letters;
    };
    // After a command named by letters, the spaces that end it and an empty "{}".
    const auto skipCommandEnd = [&value](qsizetype& i) {
        while (i + 1 < value.size() && value.at(i + 1) == QLatin1Char(' '))
            ++i;
        if (i + 2 < value.size() && value.at(i + 1) == QLatin1Char('{') &&
            value.at(i + 2) == QLatin1Char('}'))
            i += 2;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\')) {
            bool named = false;
            for (const auto& [command, stands] : commands)
                if (QStringView(value).mid(i).startsWith(command)) {
                    append(stands);
                    i += command.size() - 1;
                    skipCommandEnd(i);
                    named = true;
                    break;
                }
            if (named) continue;
            if (i + 1 < value.size() && !value.at(i + 1).isLetter()) {
                // "\'" and its kind are accents; "\&", "\%", "\_", "\{", ... stand for the character.
                if (const char16_t mark = accentMark(value.at(i + 1))) {
                    accent = mark;
                    ++i;
                } else {
                    append(QString(value.at(++i)));
                }
                continue;
            }
            const qsizetype from = i + 1;
            while (i + 1 < value.size() && value.at(i + 1).isLetter())
                ++i;
            const QStringView name = QStringView(value).mid(from, i + 1 - from);
            if (const QString letter = namedLetter(name); !letter.isEmpty()) {
                skipCommandEnd(i);
                append(letter);
            } else if (const char16_t mark = namedAccentMark(name)) {
                while (i + 1 < value.size() && value.at(i + 1) == QLatin1Char(' '))
                    ++i;
                accent = mark;
            }
            // Another command is dropped, its argument kept.
            continue;
        }
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) continue;
        append(c == QLatin1Char('~') ? QStringLiteral(" ") : QString(c));
    }
    return text.normalized(QString::NormalizationForm_C);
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
            if (type == QLatin1String("string") && readString(close)) continue;
            if (type == QLatin1String("comment") || type == QLatin1String("preamble") ||
                type == QLatin1String("string")) {
                pos_ = opened;
                error_.clear();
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

    // "@string{name = value}" after its opening brace: the name stands for the value in the entries
    // after it. False when it is not of that form (it is then passed over).
    bool readString(QChar close)
    {
        skipSpace();
        const QString name = word().toLower();
        skipSpace();
        if (name.isEmpty() || pos_ >= text_.size() || text_.at(pos_) != QLatin1Char('=')) return false;
        ++pos_;
        QString value;
        if (!readValue(close, value)) return false;
        skipSpace();
        if (pos_ >= text_.size() || text_.at(pos_) != close) return false;
        ++pos_;
        // A file of macros naming each other is bounded as a value is.
        if (strings_.size() < kMostReferences) strings_.insert(name, value.left(kLongestTitle));
        return true;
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
                // A number stands for itself, an @string's name for its value; another name (a
                // month) for a text not kept here.
                if (part.front().isDigit())
                    value += part;
                else // (bounded: macros joined to each other would grow without end)
                    value += strings_.value(part.toLower())
                                 .left(std::max<qsizetype>(0, kLongestTitle - value.size()));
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
    QHash<QString, QString> strings_; // the @string macros, by their names in small letters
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
    // JabRef names the encoding it wrote in a first line of its own ("% Encoding: ISO8859_1", as
    // its older versions wrote by default): a text in Latin-1 would read as Chinese of GB18030.
    static const QRegularExpression named(QStringLiteral("^%\\s*Encoding:\\s*([A-Za-z0-9_.:-]{1,40})\\s*$"),
                                          QRegularExpression::MultilineOption |
                                              QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = named.match(QString::fromLatin1(data.left(1024)));
        match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(data);
            if (!decoder.hasError()) return text;
        }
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
            const QRegularExpressionMatch match = found.next();
            QString written = match.captured(0);
            // A bracket closes around the address only when the address did not open it (a DOI's
            // "(SICI)" or "(199806)").
            while (!written.isEmpty() &&
                   (QStringLiteral(".,;:]}'").contains(written.back()) ||
                    (written.back() == QLatin1Char(')') &&
                     written.count(QLatin1Char(')')) > written.count(QLatin1Char('(')))))
                written.chop(1);
            // Blanked where it stands: a line of many addresses is read once, not once an address.
            std::fill_n(rest.begin() + match.capturedStart(0), written.size(), QLatin1Char(' '));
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
    if (text.trimmed().isEmpty()) return damaged(Texts::tr("文件是空的。"));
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
    // One text written two ways (an "é" as one letter or as "e" and its accent) is one title.
    for (const QChar c : title.toCaseFolded().normalized(QString::NormalizationForm_C))
        if (!c.isSpace() && !c.isPunct()) key.append(c);
    return key;
}

bool SameTitle(const QString& a, const QString& b)
{
    const QString key = TitleMatchKey(a);
    return !key.isEmpty() && key == TitleMatchKey(b);
}

ReferenceReading ReadReferenceFileAt(const QString& path)
{
    QFile file;
#ifdef Q_OS_UNIX
    // Without waiting for a writer, should a pipe stand there; the checks are of what was opened.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int why = errno;
        if (why == ENOENT || why == ENOTDIR) return damaged(Texts::tr("文件不存在。"));
        return damaged(Texts::tr("无法打开文件：%1").arg(QString::fromLocal8Bit(std::strerror(why))));
    }
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(descriptor);
        return damaged(folder ? Texts::tr("这是一个文件夹，不是参考文献文件。")
                              : Texts::tr("这不是普通文件（是设备或管道），无法读取。"));
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return damaged(Texts::tr("无法打开文件：%1").arg(file.errorString()));
    }
#else
    const QFileInfo info(path);
    if (!info.exists()) return damaged(Texts::tr("文件不存在。"));
    if (info.isDir()) return damaged(Texts::tr("这是一个文件夹，不是参考文献文件。"));
    if (!info.isFile()) return damaged(Texts::tr("这不是普通文件（是设备或管道），无法读取。"));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return damaged(Texts::tr("无法打开文件：%1").arg(file.errorString()));
#endif
    if (file.size() > kLargestReferenceFile) return TooLargeReferenceFile();
    return ReadReferenceFile(path, file.read(kLargestReferenceFile + 1));
}

} // namespace Lunovex
