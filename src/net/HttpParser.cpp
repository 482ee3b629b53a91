/*
 * Parses one HTTP/1.x response incrementally as a state machine: take() moves phase_ from
 * StatusLine through Headers and Body to Done, and any error moves it to Failed, which stops all
 * further input. takeLine() gathers lines across feeds in line_, and statusLine(), headerLine()
 * and headersDone() act on each head line. headersDone() chooses the body framing that bodyBytes()
 * and the chunk branches of take() then follow. The feed entry points differ only in where body
 * bytes go; endOfStream() decides whether the connection's end completes the answer or fails it.
 */
#include "net/HttpParser.h"

#include <algorithm>
#include <cstring>

namespace Lunovex {

namespace {

// True only for a non-empty run of ASCII digits, so a sign, a blank or an empty value is rejected.
bool isDigits(const QByteArray& text)
{
    if (text.isEmpty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "1a2b; name=value" → 0x1a2b; -1 when the line does not start with a size.
qint64 chunkSize(const QByteArray& line)
{
    qint64 size = 0;
    int digits = 0;
    qsizetype i = 0;
    // Accumulates hex digits left to right: "1a2b" gives ((1*16+10)*16+2)*16+11 = 6699.
    for (; i < line.size() && hexValue(line[i]) >= 0; ++i) {
        if (++digits > 15) return -1; // more than any body, and more than a qint64 holds
        size = size * 16 + hexValue(line[i]);
    }
    if (digits == 0) return -1;
    // After the digits only blanks may come before an extension's ';', so "1a2b x" gives -1 while
    // "1a2b ;x" gives 6699.
    for (; i < line.size(); ++i) {
        if (line[i] == ';') break;
        if (line[i] != ' ' && line[i] != '\t') return -1;
    }
    return size;
}

// "HTTP/1." so far, as far as the line has come.
bool startsLikeStatusLine(const QByteArray& line)
{
    static constexpr char kStart[] = "HTTP/1.";
    // Compares only as many bytes as the line has so far, so "HT" passes while "HX" already fails,
    // before any line end has arrived.
    const qsizetype n = std::min<qsizetype>(line.size(), qsizetype(sizeof kStart) - 1);
    return std::memcmp(line.constData(), kStart, size_t(n)) == 0;
}

} // namespace

QByteArray HttpParser::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers_)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

void HttpParser::fail(const QString& why)
{
    // Keeps the first error and never turns a finished answer into a failure, so endOfStream()
    // after Done changes nothing.
    if (phase_ == Phase::Failed || phase_ == Phase::Done) return;
    phase_ = Phase::Failed;
    error_ = why;
}

bool HttpParser::takeLine(const char*& data, const char* end, qsizetype limit, bool head, QByteArray* line)
{
    // Searches only the new bytes; bytes already buffered in line_ were known to hold no LF.
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', size_t(end - data)));
    const char* stop = newline ? newline : end;
    // The limit is the line's own bytes: a CR before its LF does not count (nor one that may be).
    const qsizetype length = line_.size() + (stop - data);
    // The CR may end the new bytes or, when this feed starts with the LF, end line_: with "abc\r"
    // buffered and "\n" fed, length is 4 and own is 3.
    const bool lastIsCr = length > 0 && (stop > data ? stop[-1] == '\r' : line_.endsWith('\r'));
    const qsizetype own = length - (lastIsCr ? 1 : 0);
    if (own > limit) {
        // A line over the per-line cap sets both flags; one that only overruns what is left of the
        // head sets just headTooLarge_.
        headTooLarge_ = head;
        headerLineTooLong_ = head && own > kMaxHeaderLineBytes;
        fail(head ? QStringLiteral("the answer's head is too large")
                  : QStringLiteral("a chunk line is too long"));
        return false;
    }
    line_.append(data, stop - data);
    data = newline ? newline + 1 : end;
    // Another protocol (a server that speaks only HTTP/2 sends binary frames, never a line) shows in
    // its first bytes: no use waiting for a line end that may never come.
    if (phase_ == Phase::StatusLine && !startsLikeStatusLine(line_)) {
        notHttp_ = true;
        fail(QStringLiteral("the answer is not HTTP"));
        return false;
    }
    if (!newline) return false;
    if (line_.endsWith('\r')) line_.chop(1);
    *line = std::move(line_);
    line_.clear();
    return true;
}

qsizetype HttpParser::feed(const char* data, qsizetype size, const BodySink& body)
{
    return take(data, size, &body);
}

qsizetype HttpParser::feed(const char* data, qsizetype size, QByteArray* body)
{
    const BodySink append = [body](const char* bytes, qsizetype n) { body->append(bytes, n); };
    return take(data, size, &append);
}

qsizetype HttpParser::feedHead(const char* data, qsizetype size)
{
    return take(data, size, nullptr);
}

// Without a body sink it stops where the body begins.
qsizetype HttpParser::take(const char* data, qsizetype size, const BodySink* body)
{
    const char* const start = data;
    const char* end = data + size;
    while (data < end && phase_ != Phase::Done && phase_ != Phase::Failed) {
        // Without a sink the loop stops at the first body byte, which the returned count leaves
        // for the caller.
        if (phase_ == Phase::Body && !body) break;
        if (phase_ == Phase::Body && body_ != BodyPhase::ChunkSize && body_ != BodyPhase::ChunkDataEnd &&
            body_ != BodyPhase::Trailer) {
            bodyBytes(data, end, *body);
            continue;
        }
        const bool inHead = phase_ != Phase::Body;
        const bool headLine = inHead || body_ == BodyPhase::Trailer;
        const qsizetype limit =
            headLine ? std::min(kMaxHeaderLineBytes, kMaxHeaderBytes - headerBytes_) : kMaxChunkLineBytes;
        QByteArray line;
        // False means the line is incomplete (all input taken) or parsing failed; either way the
        // loop condition ends the loop.
        if (!takeLine(data, end, limit, headLine, &line)) continue;
        // The line plus its LF counts against the head budget; the removed CR does not.
        if (headLine) headerBytes_ += line.size() + 1;

        if (phase_ == Phase::StatusLine) {
            statusLine(line);
        } else if (phase_ == Phase::Headers) {
            if (line.isEmpty())
                headersDone();
            else
                headerLine(line);
        } else if (body_ == BodyPhase::ChunkSize) {
            const qint64 n = chunkSize(line);
            if (n < 0) {
                fail(QStringLiteral("a chunk has no size"));
            } else if (n == 0) {
                body_ = BodyPhase::Trailer;
            } else {
                remaining_ = n;
                body_ = BodyPhase::ChunkData;
            }
        } else if (body_ == BodyPhase::ChunkDataEnd) {
            // After a chunk's data the next line must be empty, the CR LF closing that chunk.
            if (!line.isEmpty())
                fail(QStringLiteral("a chunk is longer than its size"));
            else
                body_ = BodyPhase::ChunkSize;
        } else if (line.isEmpty()) { // the end of the trailer, and of the body
            // Non-empty trailer lines reach no branch and are dropped; they only count toward
            // headerBytes_.
            phase_ = Phase::Done;
        }
    }
    return data - start;
}

void HttpParser::statusLine(const QByteArray& line)
{
    // "HTTP/1.1 200 OK"; the reason may be missing or empty.
    const qsizetype space = line.indexOf(' ');
    // For "HTTP/1.1 200 OK" space is 8 and byte 12 is a space, so codeEnds holds and the reason is
    // mid(13), "OK"; "HTTP/1.1 2000" fails because byte 12 is '0'.
    const QByteArray version = line.left(space);
    const QByteArray code = space < 0 ? QByteArray() : line.mid(space + 1, 3);
    const bool codeEnds =
        space >= 0 && line.size() >= space + 4 && (line.size() == space + 4 || line.at(space + 4) == ' ');
    if (!version.startsWith("HTTP/1.") || version.size() != 8 || !isDigits(code) || !codeEnds) {
        notHttp_ = true;
        fail(QStringLiteral("the answer is not HTTP"));
        return;
    }
    version_ = version;
    status_ = code.toInt();
    reason_ = line.mid(space + 5).trimmed();
    // Drops the headers of any earlier 1xx answer, so only the final answer's remain.
    headers_.clear();
    phase_ = Phase::Headers;
}

void HttpParser::headerLine(const QByteArray& line)
{
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded line continues the previous value.
        if (headers_.isEmpty()) {
            fail(QStringLiteral("a header line continues nothing"));
            return;
        }
        headers_.last().second += ' ' + line.trimmed();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        fail(QStringLiteral("a header line has no name"));
        return;
    }
    headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
}

void HttpParser::headersDone()
{
    // An interim 1xx answer has no body, so the next status line is awaited; 101 hands the
    // connection to another protocol.
    if (status_ >= 100 && status_ < 200) {
        if (status_ == 101) {
            fail(QStringLiteral("the server switched protocols"));
            return;
        }
        phase_ = Phase::StatusLine; // an interim answer; the real one follows
        return;
    }
    phase_ = Phase::Body;
    if (headRequest_ || status_ == 204 || status_ == 304) {
        phase_ = Phase::Done;
        return;
    }
    // "gzip, chunked" ends in chunked; "chunked, gzip" is read until the connection ends, and
    // Content-Length is then not read at all.
    const QList<QByteArray> codings = header("Transfer-Encoding").toLower().split(',');
    if (!header("Transfer-Encoding").isEmpty()) {
        // Chunked when it is the last coding; any other coding is framed by the end of the connection.
        chunked_ = codings.last().trimmed() == "chunked";
        body_ = chunked_ ? BodyPhase::ChunkSize : BodyPhase::UntilClose;
        endsWithConnection_ = !chunked_;
        return;
    }
    for (const auto& [key, value] : headers_) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        const QByteArray text = value.trimmed();
        // Every Content-Length header must be at most 18 digits, which keeps toLongLong() below
        // overflow, and repeats must agree: "5" twice passes, "5" and "6" fail.
        if (!isDigits(text) || text.size() > 18 ||
            (contentLength_ >= 0 && contentLength_ != text.toLongLong())) {
            fail(QStringLiteral("the answer's length is not a number"));
            return;
        }
        contentLength_ = text.toLongLong();
    }
    if (contentLength_ == 0) {
        phase_ = Phase::Done;
    } else if (contentLength_ > 0) {
        remaining_ = contentLength_;
        body_ = BodyPhase::Length;
    } else {
        body_ = BodyPhase::UntilClose;
        endsWithConnection_ = true;
    }
}

void HttpParser::bodyBytes(const char*& data, const char* end, const BodySink& body)
{
    qint64 n = end - data;
    // A counted body stops at remaining_: with 10 bytes left and 50 fed, 10 go to the sink and 40
    // stay for the next line or the caller.
    if (body_ != BodyPhase::UntilClose) n = std::min(n, remaining_);
    body(data, n);
    data += n;
    bodyBytes_ += n;
    if (body_ == BodyPhase::UntilClose) return;
    remaining_ -= n;
    if (remaining_ > 0) return;
    // A finished length ends the answer; a finished chunk still awaits its closing CR LF.
    if (body_ == BodyPhase::Length)
        phase_ = Phase::Done;
    else
        body_ = BodyPhase::ChunkDataEnd;
}

void HttpParser::endOfStream()
{
    if (phase_ == Phase::Body && body_ == BodyPhase::UntilClose) {
        phase_ = Phase::Done;
        return;
    }
    // Nothing received at all (no head line counted, nothing buffered) is told apart from an
    // answer cut off midway.
    if (phase_ == Phase::StatusLine && headerBytes_ == 0 && line_.isEmpty())
        fail(QStringLiteral("the server closed the connection without an answer"));
    else
        fail(QStringLiteral("the connection ended before the answer did"));
}

} // namespace Lunovex
