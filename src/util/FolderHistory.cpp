/*
 * Loads and saves a combo box's entries as a text file with one entry per line, in the locale's
 * 8-bit encoding. Loading replaces the box's items with up to 100 usable lines. Saving writes
 * through QSaveFile, so the old file stays until commit succeeds.
 */
#include "util/FolderHistory.h"

#include "util/HeaderText.h"

#include <QComboBox>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace Lunovex {

void LoadComboFromFile(QComboBox* combo, const QString& path)
{
    QFile file(path);
    // A missing or unopenable file returns before clear(), so the box keeps its current items.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    combo->clear();
    int taken = 0;
    while (taken < 100 && !file.atEnd()) {
        QByteArray bytes = file.readLine(64 * 1024);
        // A chunk with no '\n' at its end, while bytes remain, means the read stopped at its size
        // bound.
        if (!bytes.endsWith('\n') && !file.atEnd()) {
            // A line too long to be a folder: skip the rest of it.
            while (!file.atEnd() && !file.readLine(64 * 1024).endsWith('\n')) {
            }
            continue;
        }
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.contains('\0')) continue;
        // A fresh decoder for each line keeps one line's decoding error from carrying into the
        // next.
        QStringDecoder decode(QStringDecoder::System);
        const QString line = TrimSpaces(decode(bytes));
        if (decode.hasError() || line.isEmpty()) continue;
        // Repeats count toward the 100 as well, so 100 copies of one folder fill the quota with
        // one item.
        ++taken;
        if (combo->findText(line, Qt::MatchFixedString) < 0) // MatchFixedString ignores case
            combo->addItem(line);
    }
}

bool SaveComboToFile(const QComboBox* combo, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray text;
    for (int i = 0; i < combo->count(); ++i)
        text += combo->itemText(i).toLocal8Bit() + "\r\n";
    if (combo->count() == 0) text = "\r\n";
    file.write(text);
    return file.commit();
}

} // namespace Lunovex
