#include "tools/CopyRules.h"

#include "tools/FolderWalk.h"
#include "userfiles/FileGate.h"
#include "util/PathNames.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Lunovex {

namespace {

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

bool CopyFileWhole(const QString& source, const QString& target, bool replace,
                   const std::function<void()>& betweenBlocks)
{
    return CopyFileInto(source, target, replace, betweenBlocks) == Placed::Done;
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
    // A name numbered as free may be taken before the copy is whole: the next free one then.
    for (int tries = 0; tries < 8; ++tries) {
        const Placed placed =
            CopyFileInto(source, NumberedCopyPath(source, destinationFolder, chosenName), false);
        if (placed != Placed::Taken) return placed == Placed::Done;
    }
    return false;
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
