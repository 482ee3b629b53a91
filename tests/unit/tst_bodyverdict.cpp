// The verdict on a body a row fetched, by its content alone: PDFs with odd but readable ends are
// whole, a PDF cut short or one a reader cannot open is not, and what is no PDF says what it is.

#include "download/BodyVerdict.h"
#include "support/FixtureServer.h"
#include "support/PdfFiles.h"
#include "support/RunFlow.h"
#include "support/TestEnvironment.h"

#include <QTest>

using namespace Lunovex;
using Lunovex::Test::MakePdf;
using Lunovex::Test::Route;

class BodyVerdictTest : public QObject
{
    Q_OBJECT

    QString dir;

private slots:
    // One folder for the whole class, and every row writes to the same body.part path inside it.
    void initTestCase() { dir = Test::freshFolder(QStringLiteral("verdict")); }

    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("kind");
        const QByteArray pdf = MakePdf({2, {}, {}, true});
        // Over 3000 bytes of HTML, appended after the PDF's end to check that trailing matter does
        // not spoil a whole file.
        const QByteArray footer = QByteArray("<html><head><title>Served by</title></head><body>") +
                                  QByteArray(3000, 'f') + "</body></html>";
        QTest::newRow("a whole PDF") << pdf << int(BodyVerdict::WholePdf) << "pdf";
        // Leading bytes before the header, CR LF here and a byte-order mark next, are tolerated.
        QTest::newRow("CR LF before the header") << "\r\n" + pdf << int(BodyVerdict::WholePdf) << "pdf";
        QTest::newRow("a byte-order mark before the header")
            << "\xEF\xBB\xBF" + pdf << int(BodyVerdict::WholePdf) << "pdf";
        QTest::newRow("4 KiB of NULs after the end")
            << pdf + QByteArray(4096, '\0') << int(BodyVerdict::WholePdf) << "pdf";
        QTest::newRow("an HTML footer after the end") << pdf + footer << int(BodyVerdict::WholePdf) << "pdf";
        QTest::newRow("the server's generated PDF")
            << Route::pdfBody(200'000) << int(BodyVerdict::WholePdf) << "pdf";
        QTest::newRow("cut in half") << pdf.left(pdf.size() / 2) << int(BodyVerdict::BadPdf) << "pdf";
        QTest::newRow("a large one cut in half")
            << Route::pdfBody(200'000).left(100'000) << int(BodyVerdict::BadPdf) << "pdf";
        // Keeps everything before "2 0 obj" and puts an end marker back, so the tail looks right
        // while the page tree is gone. The verdict must therefore come from opening the file, not
        // from its last bytes.
        QTest::newRow("cut before its page tree, its end put back")
            << pdf.left(pdf.indexOf("2 0 obj")) + "\n%%EOF\n"
            << int(BodyVerdict::BadPdf) << "pdf";
        QTest::newRow("no page") << MakePdf({0, {}, {}, true}) << int(BodyVerdict::BadPdf) << "pdf";
        // kind names the type that was recognised: "htm" for a web page, "png" for PNG, and empty
        // when nothing was recognised.
        QTest::newRow("a sign-in page") << QByteArray("<html><head><title>Sign in</title></head></html>")
                                        << int(BodyVerdict::WebPage) << "htm";
        QTest::newRow("a PNG") << QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(2000, '\x01')
                               << int(BodyVerdict::NotPdf) << "png";
        // XML is not treated as a web page: it is NotPdf, with no kind.
        QTest::newRow("an XML error document")
            << QByteArray("<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>")
            << int(BodyVerdict::NotPdf) << "";
        QTest::newRow("text") << QByteArray("Access denied.\n") << int(BodyVerdict::NotPdf) << "";
    }
    void verdicts()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, verdict);
        QFETCH(QString, kind);
        const QString path = Test::writeFile(dir + QStringLiteral("/body.part"), content);
        // awaited waits on what JudgeFetchedBody returns and yields its result.
        const JudgedBody judged = Test::awaited(JudgeFetchedBody(path));
        QCOMPARE(int(judged.verdict), verdict);
        QCOMPARE(judged.kind, kind);
        QCOMPARE(Test::readFile(path), content); // judged, never changed
    }

    void aFileGoneIsGone()
    {
        // A path with no file gets Gone, a verdict of its own rather than NotPdf.
        QCOMPARE(int(Test::awaited(JudgeFetchedBody(dir + QStringLiteral("/none.part"))).verdict),
                 int(BodyVerdict::Gone));
    }
};

LUNOVEX_TEST_MAIN(BodyVerdictTest)
#include "tst_bodyverdict.moc"
