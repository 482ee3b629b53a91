#pragma once

#include <QString>
#include <QStringList>

namespace Lunovex {

class ReportList;

// Columns of the harvest list: the title, then its sub-items, then two columns that are not shown:
// the address the title links to (the download list carries it on for the library and the reference
// exports) and what the hand-off made of the entry, as a number.
enum HarvestColumn {
    HarvestTitle = 0,
    HarvestType,
    HarvestStatus,
    HarvestSaveFolder,
    HarvestMarker,
    HarvestArticleAddress,
    HarvestHandOff
};

// What the hand-off made of an entry. The status column says it in the interface's language; the
// commands read the number beside it, so that what they decide (which entries are unanalysed, failed,
// handed over) never hangs on the language a text was written in, nor does a kept list.
enum class HandOffState { None = 0, Analysing = 1, Done = 2, Failed = 3 };

// "", "正在分析", "分析完成", "分析失败", in the interface's language.
QString HandOffStatusText(HandOffState state);
HandOffState HandOffStateAt(const ReportList* list, int row);
// Writes the state and its text.
void SetHandOffState(ReportList* list, int row, HandOffState state);
// The state of a row as a kept list holds it. An entry without the number (kept before it was) is
// read from its status text, which was then always Chinese; so is such an entry in the list.
HandOffState KeptHandOffState(const QStringList& cells);

} // namespace Lunovex
