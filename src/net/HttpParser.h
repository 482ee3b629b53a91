#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace Lunovex {

// Reads one HTTP/1.x response as it comes off the connection: the status line, the header lines,
// then the body framed by its Content-Length, by chunks, or by the end of the connection.
//
// It knows exactly where a body ends, which is the point of it: a body shorter than its length, or
// a chunked body whose last chunk never came, is cut short however the connection ended. A body
// framed by the connection's end has no such mark; a close and a reset end it alike.
//
// Every byte is looked at once (a line is searched from where the last search stopped), and what a
// server may make long is bounded: the status line and headers together (and each line of them), a
// chunk-size line, the trailer. Nothing recurses.
class HttpParser
{
public:
    enum class Phase { StatusLine, Headers, Body, Done, Failed };

    // A response to HEAD has no body, whatever its headers say.
    explicit HttpParser(bool headRequest = false) : headRequest_(headRequest) {}

    // Where body bytes go, as ranges of what was fed (the framing of chunks taken out).
    using BodySink = std::function<void(const char* data, qsizetype size)>;

    // Takes the next bytes of the connection; the body's bytes go to body. Bytes after the end of the
    // response are not taken: it returns how many it took.
    qsizetype feed(const char* data, qsizetype size, const BodySink& body);
    // The same, body bytes appended to *body.
    qsizetype feed(const char* data, qsizetype size, QByteArray* body);
    // Takes the next bytes up to the end of the head and no further, so that the head can be looked
    // at before any of the body goes anywhere; returns how many bytes it took.
    qsizetype feedHead(const char* data, qsizetype size);
    // The connection has ended: a body framed by the end is done; anything else unfinished failed.
    void endOfStream();

    Phase phase() const { return phase_; }
    bool headersComplete() const { return phase_ == Phase::Body || phase_ == Phase::Done; }
    bool done() const { return phase_ == Phase::Done; }
    bool failed() const { return phase_ == Phase::Failed; }
    QString error() const { return error_; }
    // It failed because the head (or the trailer) was longer than is read: as a whole, or one line of
    // it (headerLineTooLong).
    bool headTooLarge() const { return headTooLarge_; }
    bool headerLineTooLong() const { return headerLineTooLong_; }
    // It failed because what came is no HTTP/1.x answer (another protocol, or no status line).
    bool notHttp() const { return notHttp_; }

    QByteArray version() const { return version_; } // "HTTP/1.1"
    int status() const { return status_; }
    QByteArray reason() const { return reason_; }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
    // The first header of that name (case-insensitive), empty when there is none.
    QByteArray header(const QByteArray& name) const;
    // The announced length, -1 when the body is chunked or framed by the connection's end.
    qint64 contentLength() const { return contentLength_; }
    bool chunked() const { return chunked_; }
    // Body bytes taken so far (after chunk framing is removed).
    qint64 bodyBytes() const { return bodyBytes_; }
    // The body has neither a length nor chunks: only the end of the connection ends it.
    bool bodyEndsWithConnection() const { return endsWithConnection_; }
    // The answer has no body by its framing: an answer to HEAD, a 204, a 304, a length of 0. A server
    // may send one all the same, later than the head; no framing says where such bytes end.
    bool framedWithoutBody() const
    {
        return headersComplete() && (headRequest_ || status_ == 204 || status_ == 304 || contentLength_ == 0);
    }

    // What browsers and curl read: a head of up to 256 KiB, each line of it up to 100 KiB.
    static constexpr qsizetype kMaxHeaderBytes = 256 * 1024;
    static constexpr qsizetype kMaxHeaderLineBytes = 100 * 1024;
    static constexpr qsizetype kMaxChunkLineBytes = 1024;

private:
    enum class BodyPhase { Length, UntilClose, ChunkSize, ChunkData, ChunkDataEnd, Trailer };

    // The next line (without CR LF) when one is complete, consuming the bytes it used.
    bool takeLine(const char*& data, const char* end, qsizetype limit, bool head, QByteArray* line);
    void statusLine(const QByteArray& line);
    void headerLine(const QByteArray& line);
    void headersDone();
    qsizetype take(const char* data, qsizetype size, const BodySink* body);
    void bodyBytes(const char*& data, const char* end, const BodySink& body);
    void fail(const QString& why);

    bool headRequest_;
    Phase phase_ = Phase::StatusLine;
    BodyPhase body_ = BodyPhase::UntilClose;
    QByteArray line_; // a line not yet complete
    qsizetype headerBytes_ = 0;
    QString error_;
    bool headTooLarge_ = false;
    bool headerLineTooLong_ = false;
    bool notHttp_ = false;
    bool endsWithConnection_ = false;

    QByteArray version_;
    int status_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    qint64 contentLength_ = -1;
    bool chunked_ = false;
    qint64 remaining_ = 0; // of the length or of the current chunk
    qint64 bodyBytes_ = 0;
};

} // namespace Lunovex
