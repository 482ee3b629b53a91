// A body as a server compresses it, in whatever pieces the connection delivers it: decoded whole,
// or not at all.

#include "net/BodyDecoder.h"
#include "support/Compressed.h"

#include <QTest>

using namespace Lunovex;
using Lunovex::Test::brotli;
using Lunovex::Test::deflated;

namespace {

// Larger than the decoder's output block, so that a piece decodes to several blocks.
QByteArray sampleText()
{
    // Called again in the test method to compare against, so it must give the same bytes on every
    // call.
    return Lunovex::Test::numberedLines(12000, "of an article sent compressed");
}

// stored fed in pieces of the given size (0: whole); empty optional when it does not decode.
std::optional<QByteArray> decode(const QString& encoding, const QByteArray& stored, qsizetype piece)
{
    // A new decoder on each call, so every piece size starts from the same state.
    BodyDecoder decoder(encoding);
    QByteArray out;
    // This sink always accepts, so any failure in this helper comes from the decoder.
    const auto sink = [&](const char* data, qsizetype size) {
        out.append(data, size);
        return true;
    };
    // Piece 0 means one piece of the whole body, and the max with 1 keeps the step positive when
    // stored is empty. Example: 10 bytes in pieces of 7 are fed as 7, then min(7, 3) = 3.
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(stored.size(), 1);
    for (qsizetype at = 0; at < stored.size(); at += step)
        if (!decoder.feed(stored.constData() + at, std::min(step, stored.size() - at), sink)) return {};
    // Having every piece accepted is not enough. The body counts only once the decoder reports its
    // end, so input that just stops early cannot pass on feed alone.
    if (!decoder.finished()) return {};
    return out;
}

} // namespace

class BodyDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesInAnyPieces_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("decodes");

        const QByteArray text = sampleText();
        // The second argument follows zlib's window-bits convention: 31 for the gzip wrapper, 15
        // for the zlib wrapper, -15 for bare deflate.
        QTest::newRow("gzip") << "gzip" << deflated(text, 31) << true;
        // The name has a leading space and capitals, so the decoder is expected to trim it and
        // ignore case.
        QTest::newRow("x-gzip, as named in capitals") << " X-GZIP" << deflated(text, 31) << true;
        QTest::newRow("deflate with its zlib wrapper") << "deflate" << deflated(text, 15) << true;
        QTest::newRow("deflate without a wrapper") << "deflate" << deflated(text, -15) << true;
        // A stream labelled deflate that is really gzip must still decode.
        QTest::newRow("deflate that is gzip") << "deflate" << deflated(text, 31) << true;
        QTest::newRow("br") << "br" << brotli(text) << true;
        QTest::newRow("identity") << "identity" << text << true;
        // identity and an empty coding pass the bytes through, so the result must equal text
        // itself.
        QTest::newRow("no coding") << "" << text << true;

        QByteArray broken = deflated(text, 31);
        // Flips 40 bytes well inside the compressed data. The row expects a refusal, not garbled
        // output.
        for (qsizetype i = 100; i < 140; ++i)
            broken[i] = char(broken[i] ^ 0x5a);
        QTest::newRow("gzip broken inside") << "gzip" << broken << false;
        QTest::newRow("gzip cut short") << "gzip" << deflated(text, 31).chopped(10) << false;
        // Bytes after a finished stream are an error, unlike the second gzip member below.
        QTest::newRow("gzip with bytes after its end") << "gzip" << deflated(text, 31) + "xyz" << false;
        // gzip allows members one after another (what `cat a.gz b.gz` makes): the body is all of them.
        const qsizetype half = text.size() / 2;
        const QByteArray members = deflated(text.left(half), 31) + deflated(text.mid(half), 31);
        QTest::newRow("gzip in two members") << "gzip" << members << true;
        QTest::newRow("gzip cut in its second member") << "gzip" << members.chopped(10) << false;
        // Zeros after a member are not taken as padding, and they fail like any other trailing
        // bytes.
        QTest::newRow("gzip, a member and then zeros")
            << "gzip" << deflated(text, 31) + QByteArray(16, '\0') << false;
        QByteArray badTrailer = deflated(text, 31);
        // The gzip trailer is the CRC-32 followed by the length, four bytes each, so size - 6
        // falls inside the CRC.
        badTrailer[badTrailer.size() - 6] = char(badTrailer[badTrailer.size() - 6] ^ 0x01);
        QTest::newRow("gzip whose check sum is wrong") << "gzip" << badTrailer << false;
        QTest::newRow("bare deflate cut short") << "deflate" << deflated(text, -15).chopped(10) << false;
        QTest::newRow("br cut short") << "br" << brotli(text).chopped(10) << false;
        QTest::newRow("br with bytes after its end") << "br" << brotli(text) + "xyz" << false;
        // compress is not decoded here, so even plain text under that name must fail.
        QTest::newRow("a coding it does not know") << "compress" << text << false;
    }
    void decodesInAnyPieces()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, stored);
        QFETCH(bool, decodes);
        // Sizes 1 and 7 split headers, blocks and trailers at every offset or at odd ones, 4096
        // cuts in larger blocks, and 0 feeds the body whole.
        for (const qsizetype piece : {0, 1, 7, 4096}) {
            const std::optional<QByteArray> body = decode(encoding, stored, piece);
            QVERIFY2(body.has_value() == decodes, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
            if (decodes) QCOMPARE(*body, sampleText());
        }
    }

    // A sink that has had enough ends the decoding, as a ceiling on the decoded size does.
    void sinkEndsTheDecoding()
    {
        BodyDecoder decoder(QStringLiteral("gzip"));
        qsizetype taken = 0;
        // The sink declines once 100000 bytes have been taken, which ends the feed with false.
        const bool went = decoder.feed(deflated(sampleText(), 31), [&](const char*, qsizetype size) {
            taken += size;
            return taken < 100'000;
        });
        QVERIFY(!went);
        // Less than the whole text arrived, which shows the decoder stopped at the refusal instead
        // of running on.
        QVERIFY(taken < sampleText().size());
        // A decoding ended by its sink never counts as finished.
        QVERIFY(!decoder.finished());
    }

    void whatItDecodes()
    {
        // transforms() tells whether the bytes get changed, and supported() whether the coding is
        // handled. identity is handled without transforming, a list of two codings is not handled,
        // and an unknown coding does not transform.
        QVERIFY(BodyDecoder(QStringLiteral("gzip")).transforms());
        QVERIFY(BodyDecoder(QStringLiteral("br")).transforms());
        QVERIFY(!BodyDecoder(QStringLiteral("identity")).transforms());
        QVERIFY(BodyDecoder(QStringLiteral("identity")).supported());
        QVERIFY(!BodyDecoder(QStringLiteral("gzip, br")).supported());
        QVERIFY(!BodyDecoder(QStringLiteral("zstd")).transforms());
    }
};

QTEST_GUILESS_MAIN(BodyDecoderTest)
#include "tst_bodydecoder.moc"
