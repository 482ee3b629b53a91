// What the hand-off made of a harvest entry: a number the commands read, and its text for the eye.

#include "harvest/HarvestColumns.h"

#include "widgets/ReportList.h"

#include <QCoreApplication>

#include <optional>

namespace Lunovex {

namespace {

// The number when there is one; else, for an entry written before the number was kept, its status
// text as this window wrote it then: in Chinese, whatever the interface spoke.
HandOffState stateOf(const QString& number, const QString& text)
{
    bool ok = false;
    const int value = number.toInt(&ok);
    if (ok && value >= int(HandOffState::None) && value <= int(HandOffState::Failed))
        return HandOffState(value);
    if (text == QStringLiteral("正在分析")) return HandOffState::Analysing;
    if (text == QStringLiteral("分析完成") || text.contains(QStringLiteral("成功")))
        return HandOffState::Done;
    if (text.contains(QStringLiteral("失败"))) return HandOffState::Failed;
    return HandOffState::None;
}

} // namespace

QString HandOffStatusText(HandOffState state)
{
    switch (state) {
    case HandOffState::None:
        break;
    case HandOffState::Analysing:
        return QCoreApplication::translate("Lunovex::fWebSearch", "正在分析");
    case HandOffState::Done:
        return QCoreApplication::translate("Lunovex::fWebSearch", "分析完成");
    case HandOffState::Failed:
        return QCoreApplication::translate("Lunovex::fWebSearch", "分析失败");
    }
    return {};
}

HandOffState HandOffStateAt(const ReportList* list, int row)
{
    return stateOf(list->cell(row, HarvestHandOff), list->cell(row, HarvestStatus));
}

void SetHandOffState(ReportList* list, int row, HandOffState state)
{
    list->setCell(row, HarvestHandOff, QString::number(int(state)));
    list->setCell(row, HarvestStatus, HandOffStatusText(state));
}

HandOffState KeptHandOffState(const QStringList& cells)
{
    return stateOf(cells.value(HarvestHandOff), cells.value(HarvestStatus));
}

} // namespace Lunovex
