#pragma once

#include "flow/Flow.h"
#include "store/LibraryStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

namespace Lunovex {

// Puts the text of each page of the library's PDFs into its index, one record at a time, the newest
// first: each PDF's pages come from the PDF helper process, and are written with the record's mark
// on the library's writer thread, so that the window's thread only asks and hands over. A quit or a
// crash leaves the records not marked yet, which the next run begins with. A PDF the helper cannot
// read whole (broken, a helper that dies on it or runs out of time) is marked with what came of it and
// not tried again until its file changes; one that is not there or cannot be opened now is left
// unmarked and tried again once it can be opened. While yieldTo() says so (transfers run) it waits.
// Whether the file is there and can be opened for reading now.
bool FileCanBeRead(const QString& path);

class TextIndexer : public QObject
{
    Q_OBJECT

public:
    TextIndexer(Library* store, std::function<bool()> yieldTo, QObject* parent = nullptr);
    ~TextIndexer() override;

    // Indexes what is still to be indexed; a record added meanwhile is found before it ends.
    void start();
    bool running() const { return flow_ && flow_->running(); }
    int indexed() const { return indexed_; }
    int failed() const { return failed_; }

signals:
    // One record's text was written: whole, or what the helper could read of it.
    void recordIndexed(const QString& key, bool whole);
    // Nothing is left to index.
    void finished();

private:
    Task<> run();
    // A file not there now: looked for again a while later, its record indexed once it is back.
    void waitForFile(const TextToIndex& file);
    void lookForFiles();

    QPointer<Library> store_; // the program's, which may end before a window that is closing
    std::function<bool()> yieldTo_;
    QSet<QString> tried_;          // the records the library would not take the text of, this time
    QHash<QString, QString> away_; // records whose file is not there now, by key: their file
    QTimer lookForFiles_;
    bool again_ = false; // records were added while it ran
    int indexed_ = 0;
    int failed_ = 0;
    QPointer<Flow> flow_;
    Flows flows_; // last: its flow ends before anything it uses goes
};

// What every indexer of the program writes, heard wherever the index is shown: a window whose own
// indexer let a record be (another window's was reading it) still hears when its text comes in.
class TextIndexNews : public QObject
{
    Q_OBJECT

public:
    // The one of the program, made on first use; it goes with the application object.
    static TextIndexNews& shared();

signals:
    // Some indexer wrote one record's text (TextIndexer::recordIndexed).
    void recordIndexed(const QString& key, bool whole);

private:
    using QObject::QObject;
};

} // namespace Lunovex
