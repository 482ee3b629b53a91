#pragma once

#include <QString>

#include <functional>

class QFileInfo;

namespace Lunovex {

// What the copy dialog does with a file whose name the destination already has.
enum class SameNameRule {
    Skip = 1,
    Overwrite = 2,
    Rename = 3,
    OverwriteIfSameSizeAndTime = 4, // else rename
    OverwriteIfSameSize = 5,        // else rename
};
enum class SameNameAction { Skip, Overwrite, Rename };

// The rule's option number (1..5) read back; nullopt-free: anything else is the default rule 4.
SameNameRule SameNameRuleFromIndex(int index);

SameNameAction DecideSameName(SameNameRule rule, const QFileInfo& source, const QFileInfo& target);

// Copies source to target whole or not at all, through the gate to the user's folders (a copy
// beside the target that takes its name in one step): a failed copy leaves what was at target and no
// part. replace: a file at target may be replaced; otherwise the copy takes the name only while it is
// free (false when another file took it meanwhile). The copy keeps the source's time of writing, as
// a copy on the desktop does. A callback may be called between blocks.
bool CopyFileWhole(const QString& source, const QString& target, bool replace,
                   const std::function<void()>& betweenBlocks = {});

// The free name "<base>[nnn].<ext>" in destinationFolder for a copy of source, its own bracket
// number dropped ("a[003].pdf" counts as "a.pdf"); *chosenName is the file name only. The plain name
// comes first when it is free.
QString NumberedCopyPath(const QString& source, const QString& destinationFolder,
                         QString* chosenName = nullptr);

// Copies source into destinationFolder under NumberedCopyPath's name; false when the source is
// missing or the copy failed.
bool 复制相同文件自动重命名(const QString& source, const QString& destinationFolder,
                            QString* chosenName = nullptr);

// How one file of a copy pass ended, and the pass's counts.
enum class CopyOutcome { Copied, Skipped, Failed };
struct CopyTally
{
    int copied = 0;
    int skipped = 0;
    int failed = 0;
    void add(CopyOutcome outcome)
    {
        switch (outcome) {
        case CopyOutcome::Copied:
            ++copied;
            break;
        case CopyOutcome::Skipped:
            ++skipped;
            break;
        case CopyOutcome::Failed:
            ++failed;
            break;
        }
    }
    int total() const { return copied + skipped + failed; }
};

// What a pass that was stopped, or in which copies failed, tells the user: the counts, and never
// that it is complete.
QString CopySummary(const CopyTally& tally, bool stopped);

} // namespace Lunovex
