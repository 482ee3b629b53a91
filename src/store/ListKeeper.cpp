/*
 * Keeps a list's rows in a checksummed file and writes such files on one background thread. encode
 * and decode turn a KeptList into bytes and back: a marker, then a stream of version, kind,
 * columns and rows, then a CRC-32 of everything before it. read first waits for any write queued
 * for the same path, and write goes through QSaveFile. ListKeeper bundles changes with a
 * single-shot timer and hands a snapshot, plus any carried rows the list does not hold, to the
 * writer's queue, which keeps one job per path. TakeKeptList reads the file as a window opens,
 * sets a damaged one aside, and turns the user's answer into an offer.
 */
#include "store/ListKeeper.h"

#include "platform/Clock.h"
#include "platform/Prompts.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Lunovex {

namespace {

// Checked byte for byte before anything else, so another program's file is rejected before any
// decoding.
const QByteArray kMarker = QByteArrayLiteral("LUNOVEX-LIST\n");
constexpr quint32 kVersion = 1;
// Pinned so that encode and decode lay out strings and integers the same way whatever Qt runs;
// changing it changes the bytes on disk.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
// The trailer is one quint32 written by QDataStream, so four bytes.
constexpr qsizetype kChecksumSize = 4;
// A row holds at least its key, tag, icon and cell count.
constexpr qsizetype kSmallestRow = 4 + 4 + 4 + 4;

// One switch for every keeper; changed() does nothing and saveNow() writes nothing while it is
// false.
bool g_enabled = true;

quint32 checksumOf(const char* data, qsizetype size)
{
    // crc32(0, nullptr, 0) yields zlib's initial CRC value, which seeds the sum over the data.
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), uInt(size)));
}

} // namespace

QByteArray ListFile::encode(const KeptList& list)
{
    // The marker goes in raw; the stream below is opened with Append so it writes after the marker
    // instead of over it.
    QByteArray bytes = kMarker;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(kStreamVersion);
        // The column count goes out as qint32 and the row count as quint32, the widths decode
        // reads back.
        out << kVersion << list.kind << qint32(list.columns) << quint32(list.rows.size());
        for (const KeptRow& row : list.rows) {
            out << row.key << row.tag << qint32(row.icon) << quint32(row.cells.size());
            for (const QString& cell : row.cells)
                out << cell;
        }
    }
    // The stream above ended with its block, so the sum covers the marker and the body exactly,
    // never the trailer itself.
    const quint32 sum = checksumOf(bytes.constData(), bytes.size());
    QDataStream tail(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    tail << sum;
    return bytes;
}

bool ListFile::decode(const QByteArray& bytes, const QString& kind, KeptList* list)
{
    // Too short to hold the marker and a checksum, or not starting with the marker: damaged,
    // without decoding further.
    if (bytes.size() < kMarker.size() + kChecksumSize || !bytes.startsWith(kMarker)) return false;
    const qsizetype body = bytes.size() - kChecksumSize;
    // The last four bytes hold the stored sum; body counts every byte before them.
    QDataStream sumStream(bytes.mid(body));
    sumStream.setVersion(kStreamVersion);
    quint32 sum = 0;
    sumStream >> sum;
    if (sum != checksumOf(bytes.constData(), body)) return false;

    // fromRawData borrows the bytes instead of copying them; bytes outlives payload here.
    const QByteArray payload =
        QByteArray::fromRawData(bytes.constData() + kMarker.size(), body - kMarker.size());
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    quint32 version = 0, rowCount = 0;
    qint32 columns = 0;
    KeptList read;
    in >> version >> read.kind >> columns >> rowCount;
    // A different version, a different kind, or a column count outside 0..64 makes the file
    // damaged.
    if (in.status() != QDataStream::Ok || version != kVersion || read.kind != kind || columns < 0 ||
        columns > 64)
        return false;
    // Each row takes at least kSmallestRow bytes, so a count that could not fit is refused before
    // reserve allocates for it. For example, a 160-byte payload allows at most 10 rows.
    if (qsizetype(rowCount) > payload.size() / kSmallestRow) return false;
    read.columns = columns;
    read.rows.reserve(rowCount);
    for (quint32 i = 0; i < rowCount; ++i) {
        KeptRow row;
        qint32 icon = -1;
        quint32 cells = 0;
        in >> row.key >> row.tag >> icon >> cells;
        // A row never has more cells than the list has columns; this is checked before the cell
        // loop runs.
        if (in.status() != QDataStream::Ok || cells > quint32(columns)) return false;
        row.icon = icon;
        for (quint32 c = 0; c < cells; ++c) {
            QString cell;
            in >> cell;
            row.cells.append(cell);
        }
        // A cell cut short sets the stream's status, and that is caught once per row.
        if (in.status() != QDataStream::Ok) return false;
        read.rows.push_back(std::move(row));
    }
    // Bytes left after the last row also count as damage. The file is taken whole or not at all,
    // and list is written only on success.
    if (!in.atEnd()) return false;
    *list = std::move(read);
    return true;
}

ListFile::ReadResult ListFile::read(const QString& path, const QString& kind, KeptList* list)
{
    // Waits, for at most listFlush, until a write handed over for this path is done; if that time
    // runs out, the file read may be the older one.
    ListWriter::waitFor(path, Timing::current().listFlush);
    QFile file(path);
    if (!file.exists()) return ReadResult::Missing;
    // A file that exists but cannot be opened counts as damaged, not missing.
    if (!file.open(QIODevice::ReadOnly)) return ReadResult::Damaged;
    return decode(file.readAll(), kind, list) ? ReadResult::Read : ReadResult::Damaged;
}

bool ListFile::write(const QString& path, const KeptList& list)
{
    // Makes the folder first, since QSaveFile writes a temporary file beside the target.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = encode(list);
    // commit runs only after a full write; on a short write it is skipped, and QSaveFile discards
    // the temporary file instead of replacing the old one.
    return file.write(bytes) == bytes.size() && file.commit();
}

QString ListFile::setAside(const QString& path)
{
    // The name carries the time to the second. QFile::rename fails when the target already exists,
    // and an empty string is then returned.
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QFile::rename(path, aside) ? aside : QString();
}

namespace {

// The one thread that writes kept lists, started with the first list handed over. It is made once
// and never deleted: a write the program's end did not wait for may still use it while the
// process ends.
class Writer
{
public:
    static Writer& instance()
    {
        static Writer* writer = new Writer;
        return *writer;
    }

    void write(const QString& path, KeptList list)
    {
        std::unique_lock lock(mutex_);
        // Once finish() has run, the list is written on the caller's thread, outside the lock.
        if (finished_) {
            lock.unlock();
            ListFile::write(path, list);
            return;
        }
        // At most one job per path is queued: a newer list takes the queued one's place and keeps
        // its position in the queue.
        const auto same =
            std::find_if(queue_.begin(), queue_.end(), [&](const auto& job) { return job.first == path; });
        if (same != queue_.end())
            std::swap(same->second, list); // the older rows go when this returns, outside the lock
        else
            queue_.emplace_back(path, std::move(list));
        // The thread starts with the first list handed over.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        lock.unlock();
        wake_.notify_one();
    }

    bool waitFor(const QString& path, milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        // Done once the path is neither queued nor being written; run() notifies idle_ after each
        // write, and the condition is checked again then.
        return idle_.wait_for(lock, limit, [&] {
            return writing_ != path && std::none_of(queue_.begin(), queue_.end(),
                                                    [&](const auto& job) { return job.first == path; });
        });
    }

    bool finish(milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        // Waits for the whole queue to empty and for the write in progress to end.
        const bool done = idle_.wait_for(lock, limit, [&] { return queue_.empty() && writing_.isEmpty(); });
        // Set even when the wait timed out: run() still drains the queue and returns once it is
        // empty, and later calls to write() write on the spot.
        finished_ = true;
        lock.unlock();
        wake_.notify_one();
        // Joined only when everything was written; otherwise the thread is detached so the
        // program's end does not wait, and it keeps using this Writer.
        if (thread_.joinable()) {
            if (done)
                thread_.join();
            else
                thread_.detach();
        }
        return done;
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Returns only when finished_ is set and the queue is empty, so lists queued before
            // finish() are still written.
            wake_.wait(lock, [&] { return finished_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::pair<QString, KeptList> job = std::move(queue_.front());
            queue_.pop_front();
            // writing_ lets waitFor() see a path that has left the queue but is not on disk yet.
            writing_ = job.first;
            lock.unlock();
            ListFile::write(job.first, job.second);
            // The written list is freed before the lock is taken again, so its destruction never
            // holds the mutex.
            job = {};
            lock.lock();
            writing_.clear();
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_; // a list to write, or the end
    std::condition_variable idle_; // a write ended
    std::deque<std::pair<QString, KeptList>> queue_;
    // The path being written now; empty while no write is running.
    QString writing_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace

void ListWriter::write(const QString& path, KeptList list)
{
    Writer::instance().write(path, std::move(list));
}

bool ListWriter::waitFor(const QString& path, milliseconds limit)
{
    return Writer::instance().waitFor(path, limit);
}

bool ListWriter::finish(milliseconds limit)
{
    return Writer::instance().finish(limit);
}

KeptListOffer TakeKeptList(QWidget* owner, const QString& path, const QString& kind,
                           const QString& damagedMessage,
                           const std::function<QString(const KeptList&)>& question)
{
    KeptListOffer offer;
    // Fills offer.rows on success; on the other two results the offer is discarded.
    switch (ListFile::read(path, kind, &offer.rows)) {
    case ListFile::ReadResult::Missing:
        // No file: the default offer, whose answer is Nothing.
        return {};
    case ListFile::ReadResult::Damaged: {
        const QString aside = ListFile::setAside(path);
        // Names where the file went, or its own path when the rename failed.
        MsgBox(owner, damagedMessage + (aside.isEmpty() ? path : aside), PromptIcon::Exclamation);
        return {};
    }
    case ListFile::ReadResult::Read:
        break;
    }
    const QString asked = question(offer.rows);
    // An empty question skips the prompt and counts as No, so the file is removed below.
    const PromptAnswer answer = asked.isEmpty() ? PromptAnswer::No : AskQuestion(owner, asked);
    if (answer == PromptAnswer::Yes) {
        offer.answer = KeptListOffer::Answer::Restore;
    } else if (answer == PromptAnswer::Dismissed) {
        offer.answer = KeptListOffer::Answer::Later;
    } else {
        // Any answer other than Yes or Dismissed deletes the file, yet the rows still go back in
        // the offer.
        QFile::remove(path);
        offer.answer = KeptListOffer::Answer::Declined;
    }
    return offer;
}

ListKeeper::ListKeeper(QObject* parent, KeptRowSource source, QString path, QString kind)
    : QObject(parent), source_(std::move(source)), path_(std::move(path)), kind_(std::move(kind))
{
    // Single-shot, and changed() does not restart it while it runs, so rows are handed over at
    // most once per listSave interval.
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &ListKeeper::saveNow);
}

void ListKeeper::carry(KeptList rows)
{
    // Only the rows are kept; the carried list's kind and columns are dropped in favour of this
    // list's.
    carried_ = std::move(rows.rows);
}

void ListKeeper::changed()
{
    if (!g_enabled) return;
    dirty_ = true;
    // A change during a running wait does not push the save back, so a steady stream of changes
    // still saves when the first wait ends.
    if (!wait_.isActive()) wait_.start(Timing::current().listSave);
}

void ListKeeper::saveNow()
{
    // Rows written since the control last told of a change count too.
    if (source_.flush) source_.flush();
    // Stopped so that a wait still running does not fire and hand over the same rows again.
    wait_.stop();
    // Nothing is handed over when no change was reported since the last time, including one
    // reported through flush above.
    if (!dirty_ || !g_enabled) return;
    dirty_ = false;
    KeptList kept = source_.rows();
    kept.kind = kind_;
    for (const KeptRow& row : carried_) {
        // A carried row whose key the list now holds is dropped, so the list's own row wins for
        // that key.
        if (source_.holds(row.key)) continue;
        kept.rows.push_back(row);
        // Written with this list's columns, a row may have no more cells than it has.
        if (kept.rows.back().cells.size() > kept.columns) kept.rows.back().cells.resize(kept.columns);
    }
    // Handed to the writer's queue, where it replaces any list still waiting for the same path.
    ListWriter::write(path_, std::move(kept));
    // Counts handovers, not writes to disk; a replaced queued list is counted but never written.
    ++saves_;
}

bool ListKeeper::enabled()
{
    return g_enabled;
}

void ListKeeper::setEnabled(bool enabled)
{
    g_enabled = enabled;
}

QString ListKeeper::keptListPath(const QString& fileName)
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + fileName;
}

} // namespace Lunovex
