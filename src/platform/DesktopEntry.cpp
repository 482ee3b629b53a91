#include "platform/DesktopEntry.h"

#include <QRegularExpression>

namespace Lunovex {

namespace {

// The escapes of a string value: \s, \n, \t, \r and \\; any other backslash stays as it is.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

// One argument of Exec, split as the desktop-entry format quotes it, and whether any of it was quoted.
struct Word
{
    QString text;
    bool quoted = false;
};

std::optional<QList<Word>> splitExec(const QString& exec)
{
    QList<Word> words;
    Word word;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord) words.append(std::exchange(word, Word{}));
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"')) {
            word.quoted = true;
            bool closed = false;
            for (++i; i < exec.size(); ++i) {
                const QChar q = exec[i];
                if (q == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (q == QLatin1Char('\\') && i + 1 < exec.size() &&
                    QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                    word.text += exec[++i];
                    continue;
                }
                word.text += q;
            }
            if (!closed) return std::nullopt;
        } else if (c == QLatin1Char('\'')) {
            // Not the desktop-entry format's own, but common: a single-quoted part is taken as it stands.
            word.quoted = true;
            const qsizetype end = exec.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) return std::nullopt;
            word.text += exec.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            word.text += exec[++i];
        } else {
            word.text += c;
        }
    }
    if (inWord) words.append(word);
    return words;
}

} // namespace

std::optional<DesktopEntry> ReadDesktopEntry(const QByteArray& text)
{
    DesktopEntry entry;
    bool inGroup = false;
    bool seenGroup = false;
    bool hasExec = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first group may be [Desktop Entry]; the actions' groups follow it.
            inGroup = !seenGroup && line == QLatin1String("[Desktop Entry]");
            seenGroup = true;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Exec")) {
            entry.exec = value;
            hasExec = true;
        } else if (key == QLatin1String("Name")) {
            entry.name = value;
        } else if (key == QLatin1String("Icon")) {
            entry.icon = value;
        } else if (key == QLatin1String("Terminal")) {
            entry.terminal = value == QLatin1String("true");
        }
    }
    if (!hasExec || entry.exec.trimmed().isEmpty()) return std::nullopt;
    return entry;
}

std::optional<QStringList> CommandToOpen(const DesktopEntry& entry, const QString& file,
                                         const QString& entryPath)
{
    const std::optional<QList<Word>> words = splitExec(entry.exec);
    if (!words || words->isEmpty()) return std::nullopt;
    QStringList command;
    bool fileGiven = false;
    for (const Word& word : *words) {
        const QString& w = word.text;
        if (!word.quoted && (w == QLatin1String("%F") || w == QLatin1String("%U"))) {
            command.append(file);
            fileGiven = true;
            continue;
        }
        if (!word.quoted && w == QLatin1String("%i")) {
            if (!entry.icon.isEmpty()) command << QStringLiteral("--icon") << entry.icon;
            continue;
        }
        QString expanded;
        bool dropped = false; // a deprecated code on its own leaves no argument behind
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w[i] != QLatin1Char('%')) {
                expanded += w[i];
                continue;
            }
            // What the program receives may not be widened by a file's name: a code inside a
            // quoted argument (left undefined by the desktop-entry format, and a shell's command line where
            // it is used) is refused, as is a code that must stand alone.
            if (i + 1 == w.size()) return std::nullopt;
            const QChar code = w[++i];
            if (code == QLatin1Char('%')) {
                expanded += QLatin1Char('%');
                continue;
            }
            if (word.quoted) return std::nullopt;
            switch (code.unicode()) {
            case 'f':
            case 'u':
                expanded += file;
                fileGiven = true;
                break;
            case 'c':
                expanded += entry.name;
                break;
            case 'k':
                expanded += entryPath;
                break;
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm':
                dropped = w.size() == 2;
                break;
            default:
                return std::nullopt; // %F, %U and %i inside a longer argument, or unknown
            }
        }
        if (!dropped) command.append(expanded);
    }
    if (command.isEmpty() || command.first().isEmpty()) return std::nullopt;
    if (!fileGiven) command.append(file);
    return command;
}

QStringList DesktopEntryPlaces(const QString& id)
{
    QStringList places{id};
    QString place = id;
    for (qsizetype dash = place.indexOf(QLatin1Char('-')); dash >= 0;
         dash = place.indexOf(QLatin1Char('-'), dash + 1)) {
        place[dash] = QLatin1Char('/');
        places.append(place);
    }
    return places;
}

bool IsDesktopFileId(const QString& id)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._+-]{0,250}\\.desktop$"));
    return valid.match(id).hasMatch() && !id.contains(QLatin1String(".."));
}

} // namespace Lunovex
