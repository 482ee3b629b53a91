#include "download/SaveNaming.h"

#include "download/DownloadItem.h"
#include "userfiles/FileGate.h"
#include "util/FileTypeSniff.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace Lunovex {

namespace {

// A file there, or a name another row is fetching (nothing on disk yet).
bool nameTaken(const QString& path)
{
    return IsFilePresent(path) || IsNameBeingFetched(path);
}

QString numbered(const QString& name, qint64 n)
{
    return name + QStringLiteral("[%1]").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

QString InitialBaseName(const QString& title, const QString& address, bool useOriginalFileName)
{
    const QString chosen =
        useOriginalFileName ? FileNameFromPath(address, true) : TrimSpaces(RemoveLineBreaks(title));
    // A name that cleans to nothing (a title of dots) would give a hidden ".pdf": the server's name
    // stands in, else a word the user can see.
    for (const QString& name : {chosen, FileNameFromPath(address, true)}) {
        // Spaces and dots around the name go together: " . x . " is "x", never a hidden ". x".
        const QString safe = SafeFileName(name);
        qsizetype from = 0, to = safe.size();
        const auto edge = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
        while (from < to && edge(safe.at(from)))
            ++from;
        while (to > from && edge(safe.at(to - 1)))
            --to;
        if (from < to) return safe.mid(from, to - from);
    }
    return QCoreApplication::translate("SaveNaming", "未命名");
}

// Paths of names without an extension get no trailing dot (this file system would keep it, and the
// file would then not be found under the item's path).
QString NamePolicyText(NamePolicy policy)
{
    switch (policy) {
    case NamePolicy::Skip:
        return QStringLiteral("跳过");
    case NamePolicy::Overwrite:
        return QStringLiteral("覆盖");
    case NamePolicy::Rename:
        break;
    }
    return QStringLiteral("重命名");
}

NamePolicy NamePolicyFromText(const QString& text)
{
    for (NamePolicy policy : {NamePolicy::Skip, NamePolicy::Overwrite})
        if (text.trimmed() == NamePolicyText(policy)) return policy;
    return NamePolicy::Rename;
}

bool 重命名保存路径(const DownloadItem& item, NamePolicy policy)
{
    const QString path =
        ItemFilePath(WithTrailingSeparator(item.TargetFolder()), item.BaseName(), item.Extension());
    // A name another row is fetching counts as there: that row's file is on its way.
    if (nameTaken(path) && policy == NamePolicy::Skip &&
        !ReplacesEarlierFile(item, path)) {
        const QString length = QString::number(QFileInfo(path).size());
        item.setState(Finished);
        item.setSizeText(length);
        item.setReceivedText(length);
        item.setProgressWord(RowWord::ExistsSkipped);
        return false;
    }
    return true;
}

QString MakeNumberedSavePath(const QString& folder, QString* name, const QString& extension,
                             NamePolicy policy)
{
    const QString dir = WithTrailingSeparator(folder);
    QString base = *name;
    const QString path = ItemFilePath(dir, base, extension);
    if (policy == NamePolicy::Overwrite || !nameTaken(path)) return path;

    // Number on from a numeric suffix rather than nesting brackets.
    qint64 n = 0;
    const qsizetype open = base.lastIndexOf(QLatin1Char('['));
    const qsizetype close = base.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close > open) {
        const QString inside = base.mid(open + 1, close - open - 1).trimmed();
        const double value = inside.toDouble();
        if (IsNumericText(inside) && std::abs(value) < 1e15) {
            n = std::llround(value);
            base = base.left(open);
        }
    }
    base.replace(QLatin1Char('['), QStringLiteral("『"));
    base.replace(QLatin1Char(']'), QStringLiteral("』"));

    QString candidate = n != 0 ? numbered(base, n) : base;
    while (nameTaken(ItemFilePath(dir, candidate, extension)))
        candidate = numbered(base, ++n);
    *name = candidate;
    return ItemFilePath(dir, candidate, extension);
}

QString ResponseExtension(const QString& contentType, const QString& headerBlock)
{
    const QStringList parts = TrimSpaces(contentType).split(QLatin1Char(';'));
    const QString media = TrimSpaces(parts.value(0));
    QString charset;
    if (parts.size() > 1) {
        const QString second = TrimSpaces(parts[1]);
        if (second.left(8).toLower() == QLatin1String("charset=")) charset = second.mid(8);
    }

    QString extension = MimeTypeToExtension(media);
    if (extension.isEmpty()) {
        QString announced;
        从下载头信息ContentDisposition获取文件名(从网络文件Header获取ContentDisposition(headerBlock),
                                                 &announced);
        extension = announced;
    }
    if (extension.isEmpty() && !charset.isEmpty()) extension = QStringLiteral("htm");
    return extension;
}

bool CorrectItemFileType(const DownloadItem& item)
{
    const QString current = ItemFilePath(item);
    if (!IsFilePresent(current)) return false;
    const QString real = 打开文件判断文件类型(current);
    if (real.isEmpty() || real.toUpper() == item.Extension().toUpper()) return false;

    const bool own = IsMarkedFile(current, item.OwnFileMark());
    // A free name, taken only while it is free: never over another file.
    QString target;
    Placed renamed = Placed::Taken;
    for (int tries = 0; renamed == Placed::Taken && tries < 8; ++tries) {
        target = FreeFilePath(item.TargetFolder() + item.BaseName() + QLatin1Char('.') + real);
        renamed = RenameToFreeName(current, target);
    }
    if (renamed != Placed::Done) return false;
    // The program's own file is so still under its new name.
    if (own) item.setOwnFileMark(FileMark(target));
    QString base;
    SplitFileName(target, &base);
    item.setExtension(real);
    item.setBaseName(base);
    return true;
}

bool ReplacesEarlierFile(const DownloadItem& item, const QString& path)
{
    const QString earlier = item.EarlierFile();
    if (earlier.isEmpty() || !IsFilePresent(earlier) || !IsSamePath(earlier, path)) return false;
    // Changed since the program put it in place (while it was fetched again, too): the user's now.
    const QString mark = item.OwnFileMark();
    return mark.isEmpty() || IsMarkedFile(earlier, mark);
}

} // namespace Lunovex
