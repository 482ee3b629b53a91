/*
 * Serves the library's records to a table view, with sorting, a word filter and full-text hits.
 * rowsOf turns records into rows that carry their display texts and a lowered search text. rows_
 * holds every row, order_ holds the indexes of rows_ in the sort's order, and shown_ is the part
 * of order_ that the filter keeps; view rows are places in shown_. setRows and removeKeys reset
 * the view. sort and setTextHits go through keepingPlaces, so that a selection stays on its
 * records. setFilter resets the view and, when the text only grows, re-filters only the rows
 * shown.
 */
#include "library/LibraryModel.h"

#include "library/LibraryReferences.h"

#include <QColor>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace Lunovex {

namespace {

// What a cell shows for a value no source gave (the PDF, the article's page).
QString unknown()
{
    return LibraryModel::tr("未知");
}

// A tooltip that shows its text as it is written: a tooltip of text alone is taken for markup when it
// looks like some (a title "<b>…", a page's "&lt;"), and what a PDF says is no markup of ours.
QVariant plainTip(const QString& text)
{
    // No text gives no tooltip at all; the paragraph makes Qt read the tip as rich text, so the
    // escaped text shows literally, and pre-wrap keeps its spaces and line breaks.
    if (text.isEmpty()) return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

LibraryModel::LibraryModel(QObject* parent) : QAbstractTableModel(parent) {}

LibraryModel::Rows LibraryModel::rowsOf(const QList<LibraryRecord>& records)
{
    Rows rows;
    rows.reserve(size_t(records.size()));
    for (const LibraryRecord& record : records) {
        Row row;
        row.record = record;
        const ArticleMetadata& a = record.article;
        row.title = ArticleTitleOf(record.title, a, {});
        // A title that comes out empty falls back to the file's name up to its last dot:
        // "/d/paper.v2.pdf" gives "paper.v2".
        if (row.title.isEmpty()) row.title = QFileInfo(record.filePath).completeBaseName();
        row.authors = a.authors.join(QLatin1String("; "));
        // Title, authors, journal, the record's DOI and the article's DOI, each lowered, joined by
        // newlines. The filter splits its words on whitespace, so no word can match across two of
        // them.
        const QString lines[] = {row.title.toLower(), row.authors.toLower(), a.journal.toLower(),
                                 record.doi.toLower(), a.doi.toLower()};
        for (size_t n = 0; n < std::size(lines); ++n) {
            if (n > 0) row.lowered += QLatin1Char('\n');
            row.lowered += lines[n];
            // The end of each line within lowered: "Ab", "C" and three empty texts give
            // "ab\nc\n\n\n" with ends 2, 4, 5, 6, 7.
            row.lineEnds[n] = int(row.lowered.size());
        }
        // A time that is not valid counts as 0, so in an ascending sort those rows come first.
        row.fetchedMs = record.fetchedAt.isValid() ? record.fetchedAt.toMSecsSinceEpoch() : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

void LibraryModel::setRows(Rows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // makeOrder must come first: allRows hands matching the order_ it builds.
    makeOrder();
    shown_ = matching(allRows());
    endResetModel();
}

void LibraryModel::sort(int column, Qt::SortOrder order)
{
    // A negative column, as a view sends to mean no sort, passes on and leaves the records in
    // their own order.
    if (column >= ColumnCount) return;
    keepingPlaces([&] {
        sortColumn_ = column;
        sortOrder_ = order;
        makeOrder();
        shown_ = matching(allRows());
    });
}

// The rows shown keep their place in the model's persistent indexes (a selection follows them, and
// a row no longer shown leaves it) while change() shows others, or the same in another order.
void LibraryModel::keepingPlaces(const std::function<void()>& change)
{
    emit layoutAboutToBeChanged();
    // Each persistent index is noted as its row in rows_, which the change does not move; only
    // order_ and shown_ change.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        rowsBefore.push_back(shown_[size_t(index.row())]);
    change();
    // A row the change no longer shows keeps -1, and index(-1, column) is an invalid index, so it
    // drops out of any selection.
    std::vector<int> placeOf(rows_.size(), -1);
    for (size_t i = 0; i < shown_.size(); ++i)
        placeOf[size_t(shown_[i])] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(placeOf[size_t(rowsBefore[size_t(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void LibraryModel::makeOrder()
{
    order_.resize(rows_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = int(i);
    // Unsorted, order_ stays 0, 1, 2, …, the order of the records given.
    if (sortColumn_ < 0) return;
    // Each row's key is taken once, beside the indexes: a comparison then reads two keys, not two
    // records (a text's key is its line of the lowered texts the filter reads, so that letter case
    // does not count; a path is compared as it is).
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // stable_sort keeps equal keys in record order. Descending swaps the operands rather than
    // reversing the result, so equal keys stay in record order there too.
    const auto sortBy = [this, descending](const auto& keys) {
        std::stable_sort(order_.begin(), order_.end(), [&keys, descending](int a, int b) {
            return descending ? keys[size_t(b)] < keys[size_t(a)] : keys[size_t(a)] < keys[size_t(b)];
        });
    };
    const auto numbers = [this](const auto& of) {
        std::vector<qint64> keys(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i)
            keys[i] = of(rows_[i]);
        return keys;
    };
    const auto texts = [this](const auto& of) {
        // The views point into the rows' strings, which stay put while the sort runs.
        std::vector<QStringView> keys(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i)
            keys[i] = of(rows_[i]);
        return keys;
    };
    switch (sortColumn_) {
    case ColumnTitle:
        sortBy(texts([](const Row& r) { return r.line(0); }));
        break;
    case ColumnAuthors:
        sortBy(texts([](const Row& r) { return r.line(1); }));
        break;
    case ColumnJournal:
        sortBy(texts([](const Row& r) { return r.line(2); }));
        break;
    case ColumnYear:
        // An unknown year (0 or less) sorts before every real one when ascending.
        sortBy(numbers([](const Row& r) { return qint64(r.record.article.year); }));
        break;
    case ColumnDoi:
        // The same choice as the DOI cell shows: the record's own DOI, else the article's.
        sortBy(texts([](const Row& r) { return r.record.doi.isEmpty() ? r.line(4) : r.line(3); }));
        break;
    case ColumnPages:
        sortBy(numbers([](const Row& r) { return qint64(r.record.article.pageCount); }));
        break;
    case ColumnFile:
        // Unlike the other texts, paths are compared as written, so letter case counts.
        sortBy(texts([](const Row& r) { return QStringView(r.record.filePath); }));
        break;
    case ColumnDownloaded:
        sortBy(numbers([](const Row& r) { return r.fetchedMs; }));
        break;
    default:
        break;
    }
}

void LibraryModel::setFilter(const QString& text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    filter_ = text;
    const QString lowered = text.toLower();
    const QStringList words = lowered.split(spaces, Qt::SkipEmptyParts);
    // Typing on narrows what is shown: every row a longer text matches, the shorter one matched too,
    // so only the rows shown are looked at again.
    const bool narrower = lowered.startsWith(lowered_);
    // Set before the early return, so that "ab" then "ab " (the same words) still leaves lowered_
    // ready for "ab c".
    lowered_ = lowered;
    if (words == words_) return;
    beginResetModel();
    words_ = words;
    shown_ = matching(narrower ? shown_ : allRows());
    endResetModel();
}

void LibraryModel::setTextHits(const QList<TextHit>& hits)
{
    QHash<QString, TextHit> found;
    for (const TextHit& hit : hits)
        found.insert(hit.key, hit);
    // The same hits again (a search asked anew as more text came in) leave the list, its selection
    // and its scrolling as they are.
    const auto same = [](const TextHit& a, const TextHit& b) {
        return a.page == b.page && a.snippet == b.snippet;
    };
    // Same size, and every key with the same page and snippet: nothing to do.
    if (found.size() == hits_.size() && std::all_of(found.cbegin(), found.cend(), [&](const TextHit& hit) {
            const auto there = hits_.constFind(hit.key);
            return there != hits_.cend() && same(*there, hit);
        }))
        return;
    keepingPlaces([&] {
        hits_ = std::move(found);
        shown_ = matching(allRows());
    });
}

std::vector<int> LibraryModel::allRows() const
{
    return order_;
}

std::vector<int> LibraryModel::matching(const std::vector<int>& from) const
{
    // With no words every row shows, so hits alone never narrow the list.
    if (words_.isEmpty()) return from;
    std::vector<int> kept;
    kept.reserve(from.size());
    for (int i : from) {
        const QString& lowered = rows_[size_t(i)].lowered;
        // A row with a text hit stays even when its own texts miss some word.
        if (hits_.contains(rows_[size_t(i)].record.key) ||
            std::all_of(words_.cbegin(), words_.cend(),
                        [&lowered](const QString& word) { return lowered.contains(word); }))
            kept.push_back(i);
    }
    return kept;
}

void LibraryModel::removeKeys(const QStringList& keys)
{
    const QSet<QString> gone(keys.cbegin(), keys.cend());
    // A reset, not keepingPlaces: erasing shifts the indexes of rows_, which order_, shown_ and
    // keepingPlaces all hold.
    beginResetModel();
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&gone](const Row& row) { return gone.contains(row.record.key); }),
                rows_.end());
    makeOrder();
    shown_ = matching(allRows());
    endResetModel();
}

bool LibraryModel::fileIsThere(int shownRow) const
{
    const Row& row = rows_[size_t(shown_[size_t(shownRow)])];
    // A negative value means the disk was not asked yet; the answer then holds for as long as this
    // row lives.
    if (row.fileThere < 0) row.fileThere = QFileInfo(row.record.filePath).isFile() ? 1 : 0;
    return row.fileThere == 1;
}

int LibraryModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(shown_.size());
}

int LibraryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const
{
    // A row past shown_, which an index kept from before a change can name, yields nothing.
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    const Row& row = rows_[size_t(shown_[size_t(index.row())])];
    const ArticleMetadata& a = row.record.article;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColumnTitle:
            return row.title;
        case ColumnAuthors:
            return row.authors.isEmpty() ? unknown() : row.authors;
        case ColumnJournal:
            return a.journal.isEmpty() ? unknown() : a.journal;
        case ColumnYear:
            return a.year > 0 ? QString::number(a.year) : unknown();
        case ColumnDoi:
            return row.record.doi.isEmpty() ? a.doi : row.record.doi;
        case ColumnPages:
            // Unknown pages leave the cell empty rather than showing the unknown text.
            return a.pageCount > 0 ? QString::number(a.pageCount) : QString();
        case ColumnFile:
            // Only the rows in sight ask the disk, once each.
            return fileIsThere(index.row()) ? row.record.filePath
                                            : tr("文件已不存在：%1").arg(row.record.filePath);
        case ColumnDownloaded:
            // An invalid time gives an empty text.
            return row.record.fetchedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        case ColumnFound:
            if (const auto hit = hits_.constFind(row.record.key); hit != hits_.cend())
                return tr("第%1页：%2")
                    .arg(hit->page)
                    .arg(QString(hit->snippet).remove(kFoundStart).remove(kFoundEnd));
            return {};
        default:
            return {};
        }
    case MarkedSnippetRole:
        if (const auto hit = hits_.constFind(row.record.key);
            index.column() == ColumnFound && hit != hits_.cend())
            return hit->snippet;
        return {};
    case FoundPageRole:
        if (const auto hit = hits_.constFind(row.record.key);
            index.column() == ColumnFound && hit != hits_.cend())
            return tr("第%1页：%2").arg(hit->page).arg(QString());
        return {};
    case Qt::ToolTipRole:
        if (index.column() == ColumnFile) return plainTip(row.record.filePath);
        if (index.column() == ColumnTitle) return plainTip(row.title);
        if (index.column() == ColumnAuthors) return plainTip(row.authors);
        if (index.column() == ColumnJournal) return plainTip(a.journal);
        if (index.column() == ColumnDoi) return plainTip(row.record.doi.isEmpty() ? a.doi : row.record.doi);
        // The same text as the cell, markers removed.
        if (index.column() == ColumnFound) return plainTip(data(index, Qt::DisplayRole).toString());
        return {};
    case Qt::ForegroundRole:
        // A missing file greys every column of its row, before the checks for unknown values.
        if (!fileIsThere(index.row())) return QColor(Qt::gray);
        if ((index.column() == ColumnAuthors && row.authors.isEmpty()) ||
            (index.column() == ColumnJournal && a.journal.isEmpty()) ||
            (index.column() == ColumnYear && a.year <= 0))
            return QColor(Qt::gray);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColumnYear || index.column() == ColumnPages)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal titles; the view numbers the rows itself.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ColumnTitle:
        return tr("标题");
    case ColumnAuthors:
        return tr("作者");
    case ColumnJournal:
        return tr("期刊");
    case ColumnYear:
        return tr("年份");
    case ColumnDoi:
        // A term that reads the same in every language, so it is not put through tr.
        return QStringLiteral("DOI");
    case ColumnPages:
        return tr("页数");
    case ColumnFile:
        return tr("文件");
    case ColumnDownloaded:
        return tr("下载日期");
    case ColumnFound:
        return tr("文中位置");
    default:
        return {};
    }
}

} // namespace Lunovex
