#pragma once

#include "net/TransferFailure.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QFile;
class QTimer;

namespace Lunovex {

class HttpGet;

// The asynchronous read of a control: fetches an address from the network (never from a cache),
// following redirects, and streams the final answer's body into the file its owner gives it (open for
// writing), so memory stays flat; the body is written off the window's thread. What becomes of the
// file is the owner's to decide: the reader neither names, renames nor removes it. Cancelling or
// destroying the reader ends its transfer (nothing more is written) and raises nothing more.
//
// A body the server compressed although nothing asked for it (Content-Encoding gzip, deflate or br)
// is decoded as it is written; a broken stream is a failed transfer. While it comes, progress counts
// its bytes as they came (the announced total counts those); at completion both counts are the
// decoded size. A body without a length reports its bytes as they come too, with a maximum of 0.
class AsyncRead : public QObject
{
    Q_OBJECT

public:
    explicit AsyncRead(QObject* parent = nullptr);
    ~AsyncRead() override;

    // Taken at the next start: the body (decoded, when it is) may not be longer than this many bytes
    // (-1: no bound). One that is reports both counts as one byte over it, then completes without a body.
    void setBodyCeiling(qint64 bytes) { bodyCeiling_ = bytes; }

    // propertyName comes back with every report, as the control's host expects. Without a file the
    // read ends at once, as one that brought nothing.
    void start(const QString& url, QFile* body, const QString& propertyName);
    void cancel();

    qint64 bytesRead() const { return bytesRead_; }
    // The announced total, 0 while it is unknown; at the end of a whole body, its size.
    qint64 bytesMax() const { return bytesMax_; }
    QString propertyName() const { return propertyName_; }
    // The final answer's HTTP status, 0 before it (or without one).
    int status() const { return status_; }
    QString retryAfter() const { return retryAfter_; } // the final answer's Retry-After
    // Why the read brought nothing usable (kind None when it did, or was cancelled).
    TransferFailure failure() const { return failure_; }

signals:
    // A few times a second at most while the body comes (bytesMax 0 while the total is unknown), and
    // at once when the headers announce a total. A count held back is reported at the end of its
    // interval: a body that stops coming has shown every byte that came.
    void progress(qint64 bytesRead, qint64 bytesMax, const QString& propertyName);
    // Once, when the read has ended; bytesRead is 0 when nothing usable came.
    void completed(qint64 bytesRead, qint64 bytesMax, const QString& propertyName);

private:
    void report();
    void emitProgress();
    void finish();

    QPointer<HttpGet> get_;
    QTimer* heldReport_ = nullptr;
    QString propertyName_;
    qint64 bytesRead_ = 0;
    qint64 bytesShown_ = 0; // the count the last progress report made
    qint64 bytesMax_ = 0;
    qint64 bodyCeiling_ = -1;
    double lastReport_ = 0;
    int status_ = 0;
    QString retryAfter_;
    TransferFailure failure_;
    quint64 run_ = 0; // a start or a cancel begins another: reports of an earlier one are not made
};

} // namespace Lunovex
