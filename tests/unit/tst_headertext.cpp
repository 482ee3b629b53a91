/*
 * Checks small text helpers for HTTP header values, URLs and text from outside sources. This
 * includes parsing Retry-After, working out how long to pause for a publisher, finding the
 * Content-Disposition line and its file extension, mapping MIME types to extensions, cutting a URL
 * to its site root and stripping line breaks, spaces and format controls. Each helper is a free
 * function checked by data rows. Time-dependent parsing is given a fixed current moment, so its
 * results are exact second counts.
 */
#include "support/TestEnvironment.h"
#include "util/HeaderText.h"
#include "util/OutsideText.h"

#include <QTimeZone>

using namespace Lunovex;

class HeaderTextTest : public QObject
{
    Q_OBJECT

private slots:
    void retryAfter_data()
    {
        QTest::addColumn<QString>("value");
        // Rows that expect no value use -1, because the test compares got.value_or(-1).
        QTest::addColumn<qint64>("seconds"); // -1: nothing
        QTest::newRow("seconds") << "120" << qint64(120);
        QTest::newRow("spaces") << " 5 " << qint64(5);
        // All three HTTP date forms are read. Each row's date lies a fixed number of seconds after
        // the fixed now in retryAfter, for example two minutes later gives 120.
        QTest::newRow("RFC 1123 date") << "Fri, 11 Dec 2026 12:02:00 GMT" << qint64(120);
        QTest::newRow("RFC 850 date") << "Friday, 11-Dec-26 12:01:00 GMT" << qint64(60);
        QTest::newRow("asctime date") << "Fri Dec 11 12:00:30 2026" << qint64(30);
        // A date already past gives 0 rather than a negative count or nothing.
        QTest::newRow("a date past") << "Thu, 10 Dec 2026 12:00:00 GMT" << qint64(0);
        // A negative number is rejected outright, giving no value, whereas a past date is clamped
        // to 0.
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("garbage") << "soon" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void retryAfter()
    {
        QFETCH(QString, value);
        QFETCH(qint64, seconds);
        // The fixed UTC moment makes every date row give an exact number of seconds.
        const QDateTime now(QDate(2026, 12, 11), QTime(12, 0), QTimeZone::utc());
        const std::optional<qint64> got = RetryAfterSeconds(value, now);
        QCOMPARE(got.value_or(-1), seconds);
    }

    void publisherPause_data()
    {
        // -1 here means no Retry-After was sent. publisherPause turns it into an empty optional.
        QTest::addColumn<qint64>("retryAfter"); // -1: no header
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<int>("inARow");
        QTest::addColumn<qint64>("pause");
        QTest::newRow("as asked") << qint64(30) << qint64(0) << 1 << qint64(30);
        // Without a header, the pause is the larger of 60 seconds and the interval: max(60, 5) =
        // 60.
        QTest::newRow("no header: at least a minute") << qint64(-1) << qint64(5) << 1 << qint64(60);
        QTest::newRow("no header: the longer interval") << qint64(-1) << qint64(90) << 1 << qint64(90);
        // Each further refusal in a row doubles the pause: 30 asked, second in a row, gives 60.
        QTest::newRow("second in a row doubles") << qint64(30) << qint64(0) << 2 << qint64(60);
        // No header, third in a row: 60 doubled twice is 240.
        QTest::newRow("third in a row") << qint64(-1) << qint64(0) << 3 << qint64(240);
        // 60 doubled eight times would be 15360, but the pause is capped at 600 seconds. An asked
        // pause of a day is capped the same way.
        QTest::newRow("capped") << qint64(-1) << qint64(0) << 9 << qint64(600);
        QTest::newRow("asked too long") << qint64(86400) << qint64(0) << 1 << qint64(600);
    }
    void publisherPause()
    {
        QFETCH(qint64, retryAfter);
        QFETCH(qint64, interval);
        QFETCH(int, inARow);
        QFETCH(qint64, pause);
        const std::optional<qint64> asked =
            retryAfter >= 0 ? std::optional<qint64>(retryAfter) : std::nullopt;
        QCOMPARE(PublisherPauseSeconds(asked, interval, inARow), pause);
        // These checks do not depend on the row. A 429 asks to slow down on its own, while a 503
        // only does so when a Retry-After value came with it.
        QVERIFY(AsksToSlowDown(429, QString()));
        QVERIFY(AsksToSlowDown(503, QStringLiteral("10")));
        QVERIFY(!AsksToSlowDown(503, QString()));
        QVERIFY(!AsksToSlowDown(200, QStringLiteral("10")));
    }

    void contentDispositionLine_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("expected");
        // The header name matches regardless of case. Only the value after the colon is returned,
        // and the following line is not included.
        QTest::newRow("capitals")
            << "HTTP/1.1 200 OK\r\nCONTENT-DISPOSITION: attachment; filename=a.pdf\r\nX: y"
            << "attachment; filename=a.pdf";
        QTest::newRow("no such line") << "HTTP/1.1 200 OK\r\nContent-Type: application/pdf"
                                      << "";
        // Leading spaces before the name and spaces around the value are trimmed. When the header
        // appears twice, the first line is used.
        QTest::newRow("indented, first line wins")
            << "HTTP/1.1 200 OK\r\n   content-disposition:   inline  \r\nContent-Disposition: attachment"
            << "inline";
        QTest::newRow("space before colon does not match") << "Content-Disposition : attachment"
                                                           << "";
        QTest::newRow("empty block") << ""
                                     << "";
    }
    void contentDispositionLine()
    {
        QFETCH(QString, block);
        QFETCH(QString, expected);
        // The function name is used exactly as declared. The argument is a whole header block with
        // CR LF line ends.
        QCOMPARE(从网络文件Header获取ContentDisposition(block), expected);
    }

    void dispositionExtension_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("extension");
        // The extension keeps its capitals, and the quotes around the file name are removed.
        QTest::newRow("quoted, case kept") << "attachment; filename=\"Report 2019.PDF\""
                                           << "PDF";
        // The value is cut at the first semicolon even inside quotes, which leaves "a" with no
        // dot.
        QTest::newRow("semicolon inside quotes cuts") << "attachment; filename=\"a;b.pdf\""
                                                      << "";
        QTest::newRow("seven letters") << "attachment; filename=archive.torrent"
                                       << "";
        QTest::newRow("no dot") << "attachment; filename=notes"
                                << "";
        QTest::newRow("only extension") << "attachment; filename=.pdf"
                                        << "pdf";
        // Only a plain filename parameter is read, so the starred form alone gives nothing. When
        // both are present, the plain one is used even though it comes second.
        QTest::newRow("starred form only") << "attachment; filename*=UTF-8''x.pdf"
                                           << "";
        QTest::newRow("both forms: plain wins") << "attachment; filename*=UTF-8''x.doc; filename=x.pdf"
                                                << "pdf";
        QTest::newRow("apostrophes removed") << "inline; FILENAME='paper.djvu'"
                                             << "djvu";
        // The extension is made of the letters after the dot, up to the first non-letter, so "mp4"
        // gives "mp".
        QTest::newRow("letters stop at digit") << "attachment; filename=movie.mp4"
                                               << "mp";
        QTest::newRow("no file name") << "inline"
                                      << "";
    }
    void dispositionExtension()
    {
        QFETCH(QString, value);
        QFETCH(QString, extension);
        // Starting from "stale" shows that the output is overwritten even when no extension is
        // found.
        QString got = QStringLiteral("stale");
        从下载头信息ContentDisposition获取文件名(value, &got);
        QCOMPARE(got, extension);
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("extension");
        // The rows show three outcomes: a known type maps to its usual extension, "octet-stream"
        // maps to nothing, and any other type falls back to letters taken from its text.
        QTest::newRow("pdf") << "application/pdf"
                             << "pdf";
        QTest::newRow("pdf in capitals") << "Application/PDF"
                                         << "pdf";
        QTest::newRow("plain text") << "text/plain"
                                    << "txt";
        QTest::newRow("tiff") << "image/tiff"
                              << "tif";
        QTest::newRow("octet-stream") << "application/octet-stream"
                                      << "";
        QTest::newRow("powerpoint") << "application/vnd.ms-powerpoint"
                                    << "ppt";
        QTest::newRow("realmedia") << "application/vnd.rn-realmedia"
                                   << "rm";
        QTest::newRow("html") << "text/html"
                              << "html";
        // Letters taken from a subtype stop at the first non-letter, as with file names: "mpeg4"
        // gives "mp" and "g3fax" gives "g".
        QTest::newRow("mpeg4 through the letter filter") << "video/mpeg4"
                                                         << "mp";
        QTest::newRow("g3fax through the letter filter") << "image/g3fax"
                                                         << "g";
        // The length limit applies to the derived letters too: "javascript" is too long and gives
        // nothing.
        QTest::newRow("javascript too long") << "text/javascript"
                                             << "";
        QTest::newRow("unlisted subtype") << "application/json"
                                          << "json";
        // An unlisted type falls back to its subtype's leading letters, and "x-pdb" stops at the
        // hyphen. Without a slash, the whole text is used.
        QTest::newRow("unlisted type") << "chemical/x-pdb"
                                       << "x";
        QTest::newRow("no slash") << "text"
                                  << "text";
        // With two slashes, the expected result is the type's own letters, not the subtype's.
        QTest::newRow("two slashes") << "a/b/c"
                                     << "a";
        QTest::newRow("star subtype") << "image/*"
                                      << "";
        QTest::newRow("empty subtype") << "application/"
                                       << "";
        // Spaces inside the subtype are dropped before the letters are read.
        QTest::newRow("spaces inside subtype") << "application / p d f"
                                               << "pdf";
        QTest::newRow("mail message") << "message/rfc822"
                                      << "mht";
        QTest::newRow("empty") << ""
                               << "";
    }
    void mimeTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, extension);
        QCOMPARE(MimeTypeToExtension(type), extension);
    }

    void siteRoot_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("root");
        // The root keeps the scheme and host and drops the path from its first slash.
        QTest::newRow("path cut") << "a://b/c/d.pdf"
                                  << "a://b";
        QTest::newRow("no path") << "a://b"
                                 << "a://b";
        // A slash right after "://" leaves the URL unchanged.
        QTest::newRow("slash right after scheme") << "a:///c"
                                                  << "a:///c";
        // Text without a scheme is cut at its first slash only when the first segment is long
        // enough. Four letters are, two are not.
        QTest::newRow("relative, long first segment") << "bcde/f"
                                                      << "bcde";
        QTest::newRow("relative, short first segment") << "ab/c"
                                                       << "ab/c";
        // A port stays part of the root.
        QTest::newRow("port kept") << "https://journals.example.org:8443/doi/pdf/1"
                                   << "https://journals.example.org:8443";
    }
    void siteRoot()
    {
        QFETCH(QString, url);
        QFETCH(QString, root);
        QCOMPARE(UrlSiteRoot(url), root);
    }

    // StripLineBreaks removes spaces, tabs, CR, LF and NUL everywhere, including inside the text.
    // RemoveLineBreaks removes only CR, LF and NUL, so spaces and tabs stay.
    void lineBreaks()
    {
        const QString text = QStringLiteral("  \t\r\nx");
        QCOMPARE(StripLineBreaks(text), QStringLiteral("x"));
        QCOMPARE(RemoveLineBreaks(text), QStringLiteral("  \tx"));
        QCOMPARE(RemoveLineBreaks(QStringLiteral("a\rb\nc") + QChar(0) + QStringLiteral("d")),
                 QStringLiteral("abcd"));
        QCOMPARE(StripLineBreaks(QStringLiteral(" a\tb ") + QChar(0)), QStringLiteral("ab"));
    }

    void trimSpacesLeavesTabs()
    {
        // Only spaces are trimmed, and only at the ends. Tabs stop the trim. Text that is all
        // spaces becomes empty.
        QCOMPARE(TrimSpaces(QStringLiteral("  \ta \t  ")), QStringLiteral("\ta \t"));
        QCOMPARE(TrimSpaces(QStringLiteral("    ")), QString());
    }

    // Text from outside loses what reorders or hides its characters, and keeps what its script needs.
    void formatControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        // Builds a QString from code points, so characters beyond the BMP, such as tag characters,
        // become surrogate pairs.
        const auto u = [](std::initializer_list<char32_t> codes) {
            QString text;
            for (char32_t c : codes)
                text += QString::fromUcs4(&c, 1);
            return text;
        };
        QTest::newRow("a right-to-left override in a name")
            << QStringLiteral("invoice") + u({0x202E}) + QStringLiteral("fdp.exe") << "invoicefdp.exe";
        QTest::newRow("every bidirectional control")
            << u({'a', 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069,
                  0x061C, 'b'})
            << "ab";
        QTest::newRow("invisible ones: zero-width space, word joiner, BOM, soft hyphen, operator")
            << u({'c', 0x200B, 'e', 0x2060, 'l', 0xFEFF, 'l', 0x00AD, 's', 0x2062}) << "cells";
        QTest::newRow("tag characters hiding text")
            << u({'o', 'k', 0xE0001, 0xE0068, 0xE0069, 0xE007F}) << "ok";
        // A joiner or non-joiner stays between letters that need it. The rows below show it
        // removed at the ends of the text and next to a space or another control.
        QTest::newRow("a non-joiner inside a Persian word")
            << u({0x0645, 0x06CC, 0x200C, 0x062E, 0x0648}) << u({0x0645, 0x06CC, 0x200C, 0x062E, 0x0648});
        QTest::newRow("a joiner after a virama")
            << u({0x0915, 0x094D, 0x200D, 0x0937}) << u({0x0915, 0x094D, 0x200D, 0x0937});
        QTest::newRow("an emoji sequence") << u({0x1F469, 0x200D, 0x1F52C}) << u({0x1F469, 0x200D, 0x1F52C});
        QTest::newRow("joiners at the ends, beside a space or a control")
            << u({0x200D, 'a', ' ', 0x200C, 'b', 0x200D, 0x202E, 0x200C}) << "a b";
        QTest::newRow("the Arabic number sign") << u({0x0600, 0x0661, 0x0662}) << u({0x0600, 0x0661, 0x0662});
        QTest::newRow("Chinese, line breaks and tabs are another rule's")
            << QStringLiteral("细胞\n迁移\t研究") << QStringLiteral("细胞\n迁移\t研究");
        // A lone surrogate is kept, because another rule handles broken pairs. Only the control
        // after it is removed.
        QTest::newRow("half of a pair stays for the place's rule")
            << QString(QChar(0xD800)) + u({0x200E}) + QStringLiteral("x") << QString(QChar(0xD800)) + "x";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formatControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(WithoutFormatControls(text), clean);
        // Cleaning the result again must change nothing, so the function is idempotent on its own
        // output.
        QCOMPARE(WithoutFormatControls(clean), clean);
    }
};

LUNOVEX_TEST_MAIN(HeaderTextTest)
#include "tst_headertext.moc"
