#include "tools/CopyRules.h"

#include "util/FolderWalk.h"
#include "util/PathNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Lunovex {

namespace {

constexpr qint64 kCopyBlock = 1024 * 1024;

QString withExtension(const QString& base, const QString& extension)
{
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

} // namespace

SameNameRule SameNameRuleFromIndex(int index)
{
    return index >= 1 && index <= 5 ? SameNameRule(index) : SameNameRule::OverwriteIfSameSizeAndTime;
}

SameNameAction DecideSameName(SameNameRule rule, const QFileInfo& source, const QFileInfo& target)
{
    switch (rule) {
    case SameNameRule::Skip:
        return SameNameAction::Skip;
    case SameNameRule::Overwrite:
        return SameNameAction::Overwrite;
    case SameNameRule::Rename:
        return SameNameAction::Rename;
    case SameNameRule::OverwriteIfSameSizeAndTime:
        return source.size() == target.size() && source.lastModified() == target.lastModified()
                   ? SameNameAction::Overwrite
                   : SameNameAction::Rename;
    case SameNameRule::OverwriteIfSameSize:
        return source.size() == target.size() ? SameNameAction::Overwrite : SameNameAction::Rename;
    }
    return SameNameAction::Skip;
}

bool CopyFileWhole(const QString& source, const QString& target, const std::function<void()>& betweenBlocks)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    for (;;) {
        const QByteArray block = in.read(kCopyBlock);
        if (block.isEmpty()) break;
        if (out.write(block) != block.size()) return false;
        if (betweenBlocks) betweenBlocks();
    }
    if (in.error() != QFileDevice::NoError || !out.commit()) return false;
    // The copy bears the source's time, so that "same size and time" knows it again.
    QFile copied(target);
    if (copied.open(QIODevice::Append))
        copied.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

QString NumberedCopyPath(const QString& source, const QString& destinationFolder, QString* chosenName)
{
    QString extension, base;
    SplitPathParts(source, &extension, &base);
    SplitBracketNumber(base, &base);
    const QString folder = WithTrailingSeparator(destinationFolder);
    QString name = withExtension(base, extension);
    for (int n = 1; IsFilePresent(folder + name); ++n)
        name = withExtension(base + QStringLiteral("[%1]").arg(n, 3, 10, QLatin1Char('0')), extension);
    if (chosenName) *chosenName = name;
    return folder + name;
}

bool 复制相同文件自动重命名(const QString& source, const QString& destinationFolder, QString* chosenName)
{
    if (!QFileInfo::exists(source)) return false;
    return CopyFileWhole(source, NumberedCopyPath(source, destinationFolder, chosenName));
}

QString CopySummary(const CopyTally& tally, bool stopped)
{
    if (stopped)
        return QCoreApplication::translate("Lunovex::Form_Copy_Move",
                                           "复制已停止：已复制%n个文件，跳过%1个，失败%2个。", nullptr,
                                           tally.copied)
            .arg(tally.skipped)
            .arg(tally.failed);
    return QCoreApplication::translate("Lunovex::Form_Copy_Move",
                                       "有%n个文件复制失败！已复制%1个文件，跳过%2个。", nullptr,
                                       tally.failed)
        .arg(tally.copied)
        .arg(tally.skipped);
}

} // namespace Lunovex
