#include "util/PathNames.h"

#include "util/HeaderText.h"
#include "util/OutsideText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace Lunovex {

QChar PathSeparator()
{
    return QDir::separator();
}

QString ExpandHomeFolder(const QString& path)
{
    if (path == QLatin1String("~")) return QDir::toNativeSeparators(QDir::homePath());
    if (path.startsWith(QLatin1String("~/")) || path.startsWith(QStringLiteral("~") + PathSeparator()))
        return QDir::toNativeSeparators(QDir::homePath()) + path.mid(1);
    return path;
}

QString WithTrailingSeparator(const QString& folder)
{
    return folder.endsWith(PathSeparator()) ? folder : folder + PathSeparator();
}

QString LocalPathOf(const QString& path)
{
    QString p = TrimSpaces(path);
    if (p.left(8).toLower() == QLatin1String("file:///")) {
        // Keep the root: file:///home/a.pdf is /home/a.pdf here, file:///C:/a.pdf is C:/a.pdf on Windows.
        p = p.mid(PathSeparator() == QLatin1Char('/') ? 7 : 8);
    }
    return QDir::toNativeSeparators(p);
}

bool IsSamePath(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

bool IsFilePresent(const QString& path)
{
    const QString p = LocalPathOf(path);
    if (p.isEmpty()) return false;
    return QFileInfo(p).isFile();
}

bool IsFolderPresent(const QString& path)
{
#ifdef Q_OS_WIN
    // The floppy drive answers without being touched.
    if (path.toUpper() == QLatin1String("A:\\")) return true;
#endif
    const QString p = TrimSpaces(path);
    if (p.isEmpty()) return false;
    return QFileInfo(p).isDir();
}

QString SplitFileName(const QString& path, QString* baseName)
{
    QString name = TrimSpaces(path);
    const qsizetype sep = name.lastIndexOf(PathSeparator());
    if (sep >= 0) name = name.mid(sep + 1);
    QString base = name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        base = name.left(dot);
        extension = name.mid(dot + 1);
        if (extension.size() >= 7) {
            base = name;
            extension.clear();
        }
    }
    if (baseName) *baseName = TrimSpaces(base);
    return TrimSpaces(extension);
}

QString FileNameFromPath(const QString& path, bool withoutExtension)
{
    // Used on addresses as well as paths, so both slashes separate.
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype sep = text.lastIndexOf(QLatin1Char('/'));
    if (sep >= 0) text = TrimSpaces(text.mid(sep + 1));
    if (withoutExtension) {
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) return TrimSpaces(text.left(dot));
    }
    return text;
}

QString SafeFileName(const QString& text)
{
    // What reorders or hides a name's characters goes first.
    QString name = WithoutFormatControls(text);
    for (const QChar c : {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.remove(c);
    // No control character reaches a file's name: line breaks (the Unicode ones too) go, a tab
    // keeps the words it stood between apart, and the rest (they break the lists and reference files
    // the name is written into, and some are not even shown) go as well.
    name.replace(QLatin1Char('\t'), QLatin1Char(' '));
    name.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029;
    });
    qsizetype first = 0;
    while (first < name.size() && name[first] == QLatin1Char('.'))
        ++first;
    qsizetype last = name.size();
    while (last > first && name[last - 1] == QLatin1Char('.'))
        --last;
    name = LimitAnsiBytes(name.mid(first, last - first), 200);
    // The cut may end on a dot.
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

QString LimitAnsiBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0) return {};
    if (text.toLocal8Bit().size() <= maxBytes) return text;
    // Count whole characters (a surrogate pair is one) until the next would not fit.
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype width =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
        const qsizetype charBytes = text.mid(end, width).toLocal8Bit().size();
        if (bytes + charBytes > maxBytes) break;
        bytes += charBytes;
        end += width;
    }
    return text.left(end);
}

FoldersMade MakeFolderPath(const QString& folderPath)
{
    const QChar sep = PathSeparator();
    const QStringList segments = folderPath.split(sep);
    FoldersMade made;

    QString current;
    qsizetype next = 0;
    if (folderPath.startsWith(QString(2, sep))) {
        // A network path: the server name comes first.
        const QString server = segments.value(2);
        if (server.isEmpty()) {
            made.badName = true;
            return made;
        }
        current = QString(2, sep) + server;
        next = 3;
    } else {
        // The first segment is the drive on Windows, empty (the root) for an absolute path here.
        current = segments.value(0);
#ifndef Q_OS_WIN
        if (!current.isEmpty()) {
            current = SafeFileName(current);
            if (current.isEmpty()) {
                made.badName = true;
                return made;
            }
        }
#endif
        next = 1;
    }

    for (; next < segments.size(); ++next) {
        if (segments[next].isEmpty()) break;
        // Spaces around a name go, as Windows drops them: the folder made is the folder returned.
        const QString safe = TrimSpaces(SafeFileName(segments[next]));
        if (safe.isEmpty()) {
            made.badName = true;
            break;
        }
        current += sep + safe;
        if (!QFileInfo(current).isDir()) QDir().mkdir(current);
    }
    const bool there = !current.isEmpty() && QFileInfo(current).isDir();
    // A trailing separator leaves one empty segment at the end; any other stop is part of the way.
    made.whole = there && !made.badName && (next >= segments.size() - (segments.last().isEmpty() ? 1 : 0));
    if (there) made.folder = current;
    return made;
}

bool IsWholeFolderMade(const QString& made, const QString& requested)
{
    const QString asked = WithTrailingSeparator(requested);
    return !made.isEmpty() && made.count(PathSeparator()) == asked.chopped(1).count(PathSeparator());
}

QString CreateWholeFolderPath(const QString& folderPath)
{
    const FoldersMade made = MakeFolderPath(folderPath);
    return made.whole ? made.folder : QString();
}

namespace {

bool anythingAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString UniqueFilePath(const QString& requested, const std::function<bool(const QString&)>& alsoTaken)
{
    // The path tested is the path numbered and returned.
    const QString path = LocalPathOf(requested);
    // A folder or a link under the name takes it as much as a file does.
    const auto taken = [&](const QString& candidate) {
        return anythingAt(candidate) || (alsoTaken && alsoTaken(candidate));
    };
    if (!taken(path)) return path;
    const qsizetype sep = path.lastIndexOf(PathSeparator());
    if (sep < 0) return path;

    const QString folder = path.left(sep + 1);
    const QString name = path.mid(sep + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot >= 0 ? name.left(dot) : name;
    const QString extension = dot >= 0 ? name.mid(dot + 1) : QString();
    const QString dotExtension = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;

    // At most 100 UTF-16 units, never half a character.
    if (base.size() > 100) base.truncate(base.at(99).isHighSurrogate() ? 99 : 100);
    // Number from the bare name rather than nesting brackets.
    const qsizetype open = base.lastIndexOf(QLatin1Char('['));
    if (base.endsWith(QLatin1Char(']')) && open >= 0 &&
        IsNumericText(base.mid(open + 1, base.size() - open - 2)))
        base = base.left(open);

    QString candidate = folder + base + dotExtension;
    for (int n = 1; taken(candidate); ++n)
        candidate = folder + base + QStringLiteral("[%1]").arg(n, 4, 10, QLatin1Char('0')) + dotExtension;
    return candidate;
}

std::optional<double> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (!std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt; // also keeps out "inf" and "nan"

    bool ok = false;
    double value = QLocale::c().toDouble(t, &ok);
    if (!ok) value = QLocale::system().toDouble(t, &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<quint16> PortNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 5 ||
        !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int port = t.toInt();
    return port >= 1 && port <= 65535 ? std::optional<quint16>(quint16(port)) : std::nullopt;
}

QString NumberText(double value)
{
    const double size = std::abs(value);
    const bool plain = size == 0 || (size >= 1e-6 && size < 1e21);
    return QLocale::c().toString(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
}

bool IsNumericText(const QString& text)
{
    return ParseNumber(text).has_value();
}

} // namespace Lunovex
