#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace Lunovex {

// Undoes the content coding a server put on a body: gzip, deflate with or without its zlib wrapper,
// br; "identity" and no coding pass the bytes through. It works a block at a time, in whatever pieces
// the body comes, so that a small body that decodes to a great deal is never held whole. A stream that
// is broken, or that has bytes after its end, does not decode; a gzip body may be several members,
// one after another, as gzip allows.
class BodyDecoder
{
public:
    // The coding as the Content-Encoding header names it (case and spaces do not matter).
    explicit BodyDecoder(const QString& encoding);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // False for a coding it does not know: such a body cannot be decoded.
    bool supported() const;
    // True when the coding changes the bytes (it is not identity).
    bool transforms() const;

    // Where decoded bytes go, a block at a time; false stops the decoding.
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    // The next piece of the body; false when the stream is broken or the sink said stop.
    bool feed(const char* data, qsizetype size, const Sink& out);
    bool feed(const QByteArray& in, const Sink& out) { return feed(in.constData(), in.size(), out); }

    // As feed, but stops once pause() holds after a block of output: used says how much of the input
    // it took (the rest is to be fed again), paused that it stopped early, also when output is still
    // waiting inside with all the input taken (then feed it nothing to go on).
    struct Fed
    {
        bool ok = true;
        qsizetype used = 0;
        bool paused = false;
    };
    Fed feedUntil(const char* data, qsizetype size, const Sink& out, const std::function<bool()>& pause);

    // The stream has come to its end (at once, for bytes passed through).
    bool finished() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace Lunovex
