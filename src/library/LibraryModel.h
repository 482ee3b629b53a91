#pragma once

#include "store/LibraryStore.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace Lunovex {

// The library's records as the library window lists them: plain data, each row's shown texts made
// once, and a filter that is one pass over pre-lowered texts, so that tens of thousands of records
// narrow as fast as one types.
class LibraryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColumnTitle,
        ColumnAuthors,
        ColumnJournal,
        ColumnYear,
        ColumnDoi,
        ColumnPages,
        ColumnFile,
        ColumnDownloaded,
        ColumnFound, // where the filter's words are in the PDF's text: the page and a snippet
        ColumnCount
    };

    explicit LibraryModel(QObject* parent = nullptr);

    // A record as the list holds it: plain data, its shown texts made once.
    struct Row
    {
        LibraryRecord record;
        QString title;
        QString authors;
        QString lowered;               // title, authors, journal and DOIs, lower-cased, a line each
        std::array<int, 5> lineEnds{}; // where each of those lines ends in lowered
        qint64 fetchedMs = 0;          // when it was fetched, for the sort
        // A line of lowered: the key a text column is sorted by (0 title, 1 authors, 2 journal, 3 the
        // address's DOI, 4 the PDF's).
        QStringView line(int n) const
        {
            const int begin = n == 0 ? 0 : lineEnds[size_t(n - 1)] + 1;
            return QStringView(lowered).mid(begin, lineEnds[size_t(n)] - begin);
        }
        mutable signed char fileThere = -1; // not asked yet
    };
    using Rows = std::vector<Row>;
    // The rows of the records, made wherever the caller likes (plain data, no model touched): tens
    // of thousands are made off the window's thread.
    static Rows rowsOf(const QList<LibraryRecord>& records);
    void setRows(Rows rows);
    void setRecords(const QList<LibraryRecord>& records) { setRows(rowsOf(records)); }
    // Shows only the records whose title, authors, journal or DOI hold every word of text (letter
    // case aside); an empty text shows them all.
    void setFilter(const QString& text);
    QString filter() const { return filter_; }
    // The records whose text holds the filter's words (a search of the library's page index), shown
    // as well as those whose title, authors, journal or DOI do, with the page and a snippet.
    void setTextHits(const QList<TextHit>& hits);
    // Where a record's text holds the words; none (page 0) when it does not.
    TextHit textHit(const QString& key) const { return hits_.value(key); }
    bool hasTextHits() const { return !hits_.isEmpty(); }
    // A snippet's words as the list shows them: marked, in the role below, for SnippetDelegate; and
    // the page they are on ("第N页："), shown before them.
    static constexpr int MarkedSnippetRole = Qt::UserRole + 1;
    static constexpr int FoundPageRole = Qt::UserRole + 2;
    // Drops the records of these keys.
    void removeKeys(const QStringList& keys);
    // Orders the records by a column (the year and the pages as numbers, the download date as a
    // time, texts letter case aside; a record without the value first in ascending order), records
    // that tie in the order they came (the newest first). The order stays through filtering, new
    // records and forgotten ones; column -1 is the order they came in.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int recordCount() const { return int(rows_.size()); }
    const LibraryRecord& record(int shownRow) const { return rows_[size_t(shown_[size_t(shownRow)])].record; }
    // Whether a shown record's file is still where it was recorded (asked once, then remembered).
    bool fileIsThere(int shownRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Keeps of the rows in from (indexes into rows_) those that hold every word.
    std::vector<int> matching(const std::vector<int>& from) const;
    // Every row, in the order of the sort.
    std::vector<int> allRows() const;
    void makeOrder();
    void keepingPlaces(const std::function<void()>& change);

    std::vector<Row> rows_;
    std::vector<int> order_; // indexes into rows_, in the order of the sort
    std::vector<int> shown_; // those of order_ the filter keeps, in that order
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filter_;
    QString lowered_; // the filter as it was applied
    QStringList words_;
    QHash<QString, TextHit> hits_; // by key
};

} // namespace Lunovex
