#include "net/BodyDecoder.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace Lunovex {

namespace {

constexpr qsizetype kOutputBlock = 64 * 1024;

// "deflate" is sent with its zlib wrapper or without it, and now and then as gzip: the first two
// bytes tell which.
bool hasWrapper(unsigned char first, unsigned char second)
{
    const bool gzip = first == 0x1f && second == 0x8b;
    const bool zlib = (first & 0x0f) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
    return gzip || zlib;
}

} // namespace

struct BodyDecoder::State
{
    using Fed = BodyDecoder::Fed;
    enum class Kind { Plain, Zlib, DeflateUndecided, Brotli, Unknown };
    Kind kind = Kind::Unknown;
    bool done = false;
    z_stream zlib{};
    bool zlibOpen = false;
    QByteArray head; // a "deflate" stream's first bytes, while its wrapper is not known
    BrotliDecoderState* brotli = nullptr;
    bool firstSeen = false;
    bool gzip = false; // the stream began as gzip, which may hold several members one after another

    // After a gzip member's end, what follows may only be another member.
    bool nextMember()
    {
        if (!gzip || inflateReset2(&zlib, 16 + 15) != Z_OK) return false;
        done = false;
        return true;
    }

    ~State()
    {
        if (zlibOpen) inflateEnd(&zlib);
        if (brotli) BrotliDecoderDestroyInstance(brotli);
    }

    // 15 + 32: gzip or zlib, told apart by their headers; -15: deflate without a wrapper.
    bool openZlib(int windowBits)
    {
        zlibOpen = inflateInit2(&zlib, windowBits) == Z_OK;
        kind = zlibOpen ? Kind::Zlib : Kind::Unknown;
        return zlibOpen;
    }

    Fed feedZlib(const char* data, qsizetype size, const Sink& out, const std::function<bool()>& pause)
    {
        if (size > 0 && !firstSeen) {
            firstSeen = true;
            gzip = static_cast<unsigned char>(data[0]) == 0x1f;
        }
        if (done && size > 0 && !nextMember()) return {false, 0, false};
        if (done) return {true, size, false};
        zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zlib.avail_in = uInt(size);
        const auto used = [&] { return size - qsizetype(zlib.avail_in); };
        char buffer[kOutputBlock];
        for (;;) {
            zlib.next_out = reinterpret_cast<Bytef*>(buffer);
            zlib.avail_out = uInt(sizeof buffer);
            const int rc = inflate(&zlib, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return {false, used(), false};
            const qsizetype produced = qsizetype(sizeof buffer - zlib.avail_out);
            if (produced > 0 && !out(buffer, produced)) return {false, used(), false};
            if (rc == Z_STREAM_END) {
                done = true;
                if (zlib.avail_in == 0) return {true, used(), false};
                // Bytes after the end: gzip's next member, or no part of the body.
                if (!nextMember()) return {false, used(), false};
                continue;
            }
            // A full buffer may leave output inside zlib even when the input is used up.
            if (zlib.avail_in == 0 && zlib.avail_out != 0) return {true, used(), false};
            if (rc == Z_BUF_ERROR) return {true, used(), false};
            if (pause && pause()) return {true, used(), true};
        }
    }

    Fed feedBrotli(const char* data, qsizetype size, const Sink& out, const std::function<bool()>& pause)
    {
        if (done) return {size == 0, size, false};
        size_t availableIn = size_t(size);
        auto* nextIn = reinterpret_cast<const uint8_t*>(data);
        const auto used = [&] { return size - qsizetype(availableIn); };
        uint8_t buffer[kOutputBlock];
        for (;;) {
            size_t availableOut = sizeof buffer;
            uint8_t* nextOut = buffer;
            const BrotliDecoderResult rc = BrotliDecoderDecompressStream(brotli, &availableIn, &nextIn,
                                                                         &availableOut, &nextOut, nullptr);
            const qsizetype produced = qsizetype(sizeof buffer - availableOut);
            if (produced > 0 && !out(reinterpret_cast<const char*>(buffer), produced))
                return {false, used(), false};
            if (rc == BROTLI_DECODER_RESULT_ERROR) return {false, used(), false};
            if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
                done = true;
                return {availableIn == 0, used(), false};
            }
            if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return {true, used(), false};
            if (pause && pause()) return {true, used(), true};
        }
    }
};

BodyDecoder::BodyDecoder(const QString& encoding) : d_(std::make_unique<State>())
{
    const QString coding = encoding.trimmed().toLower();
    if (coding.isEmpty() || coding == QLatin1String("identity")) {
        d_->kind = State::Kind::Plain;
    } else if (coding == QLatin1String("gzip") || coding == QLatin1String("x-gzip")) {
        d_->openZlib(15 + 32);
    } else if (coding == QLatin1String("deflate")) {
        d_->kind = State::Kind::DeflateUndecided;
    } else if (coding == QLatin1String("br")) {
        d_->brotli = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        d_->kind = d_->brotli ? State::Kind::Brotli : State::Kind::Unknown;
    }
}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::supported() const
{
    return d_->kind != State::Kind::Unknown;
}

bool BodyDecoder::transforms() const
{
    return d_->kind != State::Kind::Plain && d_->kind != State::Kind::Unknown;
}

bool BodyDecoder::feed(const char* data, qsizetype size, const Sink& out)
{
    return feedUntil(data, size, out, {}).ok;
}

BodyDecoder::Fed BodyDecoder::feedUntil(const char* data, qsizetype size, const Sink& out,
                                        const std::function<bool()>& pause)
{
    switch (d_->kind) {
    case State::Kind::Plain:
        return {size == 0 || out(data, size), size, false};
    case State::Kind::Zlib:
        return d_->feedZlib(data, size, out, pause);
    case State::Kind::Brotli:
        return d_->feedBrotli(data, size, out, pause);
    case State::Kind::Unknown:
        return {false, 0, false};
    case State::Kind::DeflateUndecided:
        break;
    }
    // The wrapper is decided by the first two bytes, which may come in pieces of their own (two bytes
    // make little output: they are decoded without a pause).
    const qsizetype take = std::min<qsizetype>(2 - d_->head.size(), size);
    d_->head.append(data, take);
    if (d_->head.size() < 2) return {true, take, false};
    const auto* head = reinterpret_cast<const unsigned char*>(d_->head.constData());
    if (!d_->openZlib(hasWrapper(head[0], head[1]) ? 15 + 32 : -15)) return {false, take, false};
    const QByteArray first = std::exchange(d_->head, QByteArray());
    if (!d_->feedZlib(first.constData(), first.size(), out, {}).ok) return {false, take, false};
    Fed rest = d_->feedZlib(data + take, size - take, out, pause);
    rest.used += take;
    return rest;
}

bool BodyDecoder::finished() const
{
    return d_->kind == State::Kind::Plain || d_->done;
}

} // namespace Lunovex
