#pragma once

#include "flow/Task.h"
#include "net/HttpGet.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

namespace Lunovex {

// The Internet Transfer control: one HTTP(S) request at a time, its header block, its body read in
// chunks, and a whole-body fetch. Requests run on the event loop; a read that must wait for the
// server is a Task its caller awaits.
//
// Both Execute and OpenURL follow redirects (at most Network::kMaxRedirects, never from https to
// http); the header block and the body are the final answer's. Requests carry the browser's user
// agent and the shared cookies; certificates are verified. The transfer is an HttpGet, so a body
// cut short (of its length, or of its last chunk) is a failure, never an end. A body the server
// compressed although nothing asked for it (Content-Encoding gzip, deflate or br) is read decoded;
// its stream broken fails the transfer as a body that does not decode.
class Inet : public QObject
{
    Q_OBJECT

public:
    enum AccessTypes { icUseDefault = 0, icNamedProxy = 2 };
    enum Protocols { icHTTP = 4, icHTTPS = 5 };

    explicit Inet(QObject* parent = nullptr);
    ~Inet() override;

    // Taken at the next request. With icNamedProxy, Proxy is "host:port"; with icUseDefault the
    // request goes through the proxy the system names, if any. RemotePort and Protocol are kept for
    // the caller; the address itself decides where the request goes.
    int AccessType = icUseDefault;
    QString Proxy;
    int RemotePort = 80;
    int Protocol = icHTTP;
    // Taken at the next request: the body (decoded, when it is) may not be longer than this (-1: no
    // bound), whether it is read, saved or fetched whole by OpenURL.
    qint64 BodyCeiling = -1;

    // Starts a request and returns at once. requestHeaders: "Name: value" lines joined by CR LF.
    void Execute(const QString& url, const QString& operation, const QByteArray& inputData = {},
                 const QString& requestHeaders = {});
    // True until the response headers have arrived or the request has ended.
    bool StillExecuting() const;

    // The header block: status line first ("HTTP/1.1 200 OK"), then "Name: value" lines, joined by
    // CR LF. Empty while there is no answer.
    QString GetHeader() const;
    // One header's value, empty when absent.
    QString GetHeader(const QString& name) const;

    // Up to size bytes of the body, once data has come, the body has ended, or Timing::chunkWait has
    // passed; an empty result therefore means "nothing yet" unless TransferEnded().
    Task<QByteArray> GetChunk(int size);

    // Fetches a whole body, following redirects; empty when nothing came.
    Task<QByteArray> OpenURL(QString url);

    // Ends whatever runs; harmless when nothing does.
    void Cancel();

    int ResponseCode() const { return responseCode_; }
    QString ResponseInfo() const { return responseInfo_; }

    // No more body will come: it arrived whole, failed, or was cancelled.
    bool TransferEnded() const;
    // The transfer ended by a transport error (reset, cut short, TLS failure, time-out).
    bool TransferFailed() const;
    // The whole body arrived without error and has been read to its end.
    bool BodyComplete() const;

    // From now on the body goes into file, written off the window's thread as it comes; what has come
    // and was not read goes first, and GetChunk reads nothing more. False when that first write
    // failed. The file must stay open until the transfer has ended or was cancelled.
    bool SaveBodyTo(QIODevice& file);
    // Body bytes written into the file so far (decoded, when the body is).
    qint64 BodyBytesSaved() const;
    // A write into the file failed, which ended the transfer.
    bool BodySaveFailed() const;
    // The body is decoded as it comes, so its length is not the announced one.
    bool BodyDecoded() const;
    // It was longer than BodyCeiling, which ended the transfer.
    bool BodyTooLarge() const;
    // Why the last request failed (kind None while it has not, or when it was cancelled); it stays
    // after Cancel.
    TransferFailure Failure() const;

signals:
    // 0 to 12, as the classic control reports them.
    void StateChanged(int state);
    // More of the body came (readable, or written into the file).
    void BodyProgress();

private:
    QNetworkProxy proxy() const;
    HttpGet* start(const QString& url, const QString& operation, const QByteArray& data,
                   const QString& requestHeaders, std::chrono::milliseconds stallTimeout);
    void release();

    QPointer<HttpGet> get_;
    bool finished_ = false;
    bool failed_ = false;
    int responseCode_ = 0;
    QString responseInfo_;
    TransferFailure failure_;
};

} // namespace Lunovex
