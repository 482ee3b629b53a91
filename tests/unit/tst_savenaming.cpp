/*
 * Tests the save-naming helpers: picking from and rotating "|"-separated address lists, building a
 * first base name from a title or address, choosing a free numbered path under a name policy,
 * taking an extension from response headers, correcting a saved file's extension from its
 * contents, and judging a fetched PDF against the file as it was when the check began. OneRow
 * builds a one-row ReportList that DownloadItem reads as a download, so the row-level functions
 * run with no network. init gives each test function a fresh folder ending in '/', which the path
 * comparisons rely on.
 */
#include "download/DownloadItem.h"
#include "download/BodyVerdict.h"
#include "download/SaveNaming.h"
#include "support/PdfFiles.h"
#include "support/RunFlow.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QFile>

using namespace Lunovex;

namespace {

// A download list with one row: folder, name, extension as given.
struct OneRow
{
    ReportList list;
    // Each call makes a new DownloadItem over row 0 of the same list, so a state set through one
    // wrapper is read by the next, as skipPolicy checks.
    DownloadItem item() { return DownloadItem(&list, 0); }

    OneRow(const QString& folder, const QString& name, const QString& extension)
    {
        // Six columns with number captions give room for the ColumnType and ColumnFolder cells
        // written below.
        for (int i = 0; i < 6; ++i)
            list.addColumn(QString::number(i), 50);
        list.addRow(QStringLiteral("https://h/doi/pdf/1?needAccess=true"), name, Waiting - 1);
        list.setCell(0, ColumnType, extension);
        list.setCell(0, ColumnFolder, folder);
    }
};

} // namespace

class SaveNamingTest : public QObject
{
    Q_OBJECT

    QString dir;

private slots:
    // Runs before each test function and each data row, so files written for one row never meet
    // the next.
    void init() { dir = Test::freshFolder(QStringLiteral("naming")) + QLatin1Char('/'); }

    void addressLists()
    {
        // 选择url is expected to give the first entry; 对调url moves the last of two or three entries
        // to the front and returns one or four entries unchanged.
        QCOMPARE(选择url(QStringLiteral("x|y|z")), QStringLiteral("x"));
        QCOMPARE(选择url(QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(对调url(QStringLiteral("x|y")), QStringLiteral("y|x"));
        QCOMPARE(对调url(QStringLiteral("x|y|z")), QStringLiteral("z|x|y"));
        QCOMPARE(对调url(QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(对调url(QStringLiteral("a|b|c|d")), QStringLiteral("a|b|c|d"));
        // ItemFilePath joins folder, name and extension, adding the dot only when the extension is
        // not empty.
        QCOMPARE(ItemFilePath(QStringLiteral("/d/"), QStringLiteral("p"), QStringLiteral("pdf")),
                 QStringLiteral("/d/p.pdf"));
        QCOMPARE(ItemFilePath(QStringLiteral("/d/"), QStringLiteral("p"), QString()), QStringLiteral("/d/p"));
    }

    void initialBaseName()
    {
        // With the flag true the base name is taken from the address, here "00207543.2017" from a
        // last segment of "00207543.2017.1234567"; with a title, outer spaces, line breaks, ':'
        // and '?' are dropped.
        QCOMPARE(InitialBaseName(
                     QStringLiteral("x"),
                     QStringLiteral("https://h/doi/pdf/10.1080/00207543.2017.1234567?needAccess=true"), true),
                 QStringLiteral("00207543.2017"));
        QCOMPARE(InitialBaseName(QStringLiteral("  A study\r\nof: things?  "), QString(), false),
                 QStringLiteral("A studyof things"));
        // A title that cleans to nothing gives no hidden ".pdf": the server's name, else a word.
        QCOMPARE(
            InitialBaseName(QStringLiteral("..."), QStringLiteral("https://h/doi/pdf/10.1/abc.x?y"), false),
            QStringLiteral("abc"));
        // When the address gives nothing either, the fallback word is used, so a name is never
        // empty.
        QCOMPARE(InitialBaseName(QStringLiteral(" ?.. "), QStringLiteral("https://h/"), false),
                 QStringLiteral("未命名"));
        // Dots and spaces are trimmed from both ends, leaving "x".
        QCOMPARE(InitialBaseName(QStringLiteral(". . x . ."), QString(), false), QStringLiteral("x"));
    }

    void numberedSavePath_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("chosen");
        // Under the rename policy the next free number is written in three digits; a trailing
        // numeric bracket is rewritten that way, a non-numeric one turns into corner marks, and a
        // four-digit number keeps its width.
        QTest::newRow("next free number") << QStringList{"paper.pdf", "paper[001].pdf"} << "paper"
                                          << "重命名"
                                          << "paper[002]";
        QTest::newRow("numeric suffix numbers on") << QStringList{"paper[7].pdf"} << "paper[7]"
                                                   << "重命名"
                                                   << "paper[007]";
        QTest::newRow("non-numeric brackets become corner marks") << QStringList{"paper[x].pdf"} << "paper[x]"
                                                                  << "重命名"
                                                                  << "paper『x』";
        QTest::newRow("corner-mark name taken too")
            << QStringList{"paper[x].pdf", "paper『x』.pdf"} << "paper[x]"
            << "重命名"
            << "paper『x』[001]";
        QTest::newRow("nothing present: name unchanged") << QStringList{} << "paper[3]"
                                                         << "重命名"
                                                         << "paper[3]";
        QTest::newRow("overwrite never numbers") << QStringList{"paper.pdf"} << "paper"
                                                 << "覆盖"
                                                 << "paper";
        QTest::newRow("four digits stay") << QStringList{"p[1233].pdf", "p[1234].pdf"} << "p[1233]"
                                          << "重命名"
                                          << "p[1235]";
    }
    void numberedSavePath()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, policy);
        QFETCH(QString, chosen);
        // The files named by the row are created, then the folder is passed without its trailing
        // '/'; the chosen base name is written back through the pointer and the returned path has
        // the separator and ".pdf".
        for (const QString& file : present)
            Test::writeFile(dir + file);
        QString got = name;
        QCOMPARE(
            MakeNumberedSavePath(dir.chopped(1), &got, QStringLiteral("pdf"), NamePolicyFromText(policy)),
            dir + chosen + QStringLiteral(".pdf"));
        QCOMPARE(got, chosen);
    }

    void numberedSavePathWithoutExtension()
    {
        // With no extension no dot is added, and a folder that already ends in '/' gets no second
        // separator.
        Test::writeFile(dir + QStringLiteral("notes"));
        QString name = QStringLiteral("notes");
        QCOMPARE(MakeNumberedSavePath(dir, &name, QString(), NamePolicy::Rename),
                 dir + QStringLiteral("notes[001]"));
    }

    void skipPolicy()
    {
        OneRow row(dir, QStringLiteral("paper"), QStringLiteral("pdf"));
        // Skip succeeds while no file exists; with "paper.pdf" present, Rename and Overwrite still
        // succeed and leave the item Waiting, while Skip fails and marks it Finished with size and
        // received set to the file's 1234 bytes.
        QVERIFY(重命名保存路径(row.item(), NamePolicy::Skip)); // nothing there yet
        Test::writeFile(dir + QStringLiteral("paper.pdf"), QByteArray(1234, 'x'));
        QVERIFY(重命名保存路径(row.item(), NamePolicy::Rename));
        QVERIFY(重命名保存路径(row.item(), NamePolicy::Overwrite));
        QCOMPARE(row.item().state(), Waiting);
        QVERIFY(!重命名保存路径(row.item(), NamePolicy::Skip));
        QCOMPARE(row.item().state(), Finished);
        QCOMPARE(row.item().SizeText(), QStringLiteral("1234"));
        QCOMPARE(row.item().ReceivedText(), QStringLiteral("1234"));
        QCOMPARE(row.item().ProgressText(), QStringLiteral("已存在，跳过"));
    }

    void responseExtension_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("headerBlock");
        QTest::addColumn<QString>("extension");
        // Only the charset variant of octet-stream maps to "htm"; plain octet-stream or no type
        // gives none, and a Content-Disposition filename in the header block supplies the
        // extension.
        QTest::newRow("html with charset") << "text/html; charset=utf-8"
                                           << ""
                                           << "html";
        QTest::newRow("octet-stream with charset") << "application/octet-stream; charset=utf-8"
                                                   << ""
                                                   << "htm";
        QTest::newRow("octet-stream plain") << "application/octet-stream"
                                            << ""
                                            << "";
        QTest::newRow("disposition fills in")
            << "application/octet-stream"
            << "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"a.caj\""
            << "caj";
        QTest::newRow("pdf") << "application/pdf"
                             << ""
                             << "pdf";
        QTest::newRow("no content type") << ""
                                         << ""
                                         << "";
    }
    void responseExtension()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, headerBlock);
        QFETCH(QString, extension);
        QCOMPARE(ResponseExtension(contentType, headerBlock), extension);
    }

    void typeCorrection()
    {
        const QByteArray login = "<html><head><title>Sign in</title></head><body>x</body></html>";
        OneRow row(dir, QStringLiteral("paper"), QStringLiteral("pdf"));
        Test::writeFile(dir + QStringLiteral("paper.pdf"), login);
        // HTML saved as ".pdf" is renamed to ".htm" with the same base name and the old file
        // removed; a second call finds the type right and returns false.
        QVERIFY(CorrectItemFileType(row.item()));
        QCOMPARE(row.item().Extension(), QStringLiteral("htm"));
        QCOMPARE(row.item().BaseName(), QStringLiteral("paper"));
        QVERIFY(QFile::exists(dir + QStringLiteral("paper.htm")));
        QVERIFY(!QFile::exists(dir + QStringLiteral("paper.pdf")));
        QVERIFY(!CorrectItemFileType(row.item())); // right type now

        OneRow second(dir, QStringLiteral("paper2"), QStringLiteral("pdf"));
        Test::writeFile(dir + QStringLiteral("paper2.pdf"), login);
        Test::writeFile(dir + QStringLiteral("paper2.htm"), "older");
        // When "paper2.htm" is taken, the base gets a four-digit "[0001]" and the existing file
        // keeps its 5 bytes.
        QVERIFY(CorrectItemFileType(second.item()));
        QCOMPARE(second.item().BaseName(), QStringLiteral("paper2[0001]"));
        QCOMPARE(QFile(dir + QStringLiteral("paper2.htm")).size(), 5); // untouched

        OneRow unknown(dir, QStringLiteral("data"), QStringLiteral("pdf"));
        Test::writeFile(dir + QStringLiteral("data.pdf"), "hello");
        // Contents of no known type, a missing file, and an extension equal to the found type in
        // another case all leave the file and give false.
        QVERIFY(!CorrectItemFileType(unknown.item())); // no type found: kept
        QVERIFY(QFile::exists(dir + QStringLiteral("data.pdf")));

        OneRow missing(dir, QStringLiteral("gone"), QStringLiteral("pdf"));
        QVERIFY(!CorrectItemFileType(missing.item()));

        OneRow capitals(dir, QStringLiteral("caps"), QStringLiteral("PDF"));
        Test::writeFile(dir + QStringLiteral("caps.PDF"), "%PDF-1.4 body");
        QVERIFY(!CorrectItemFileType(capitals.item())); // same type, other case
    }

    // A PDF counts as whole only as the file it was when its check began: one written to or removed
    // while the helper reads it is not taken for the file the helper read.
    void aPdfIsWholeOnlyAsItWasRead_data()
    {
        QTest::addColumn<QByteArray>("appended");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("checked");
        // Each row gives what is done to the file while its check runs and the verdict expected.
        QTest::newRow("left alone") << QByteArray() << false << int(BodyVerdict::WholePdf);
        QTest::newRow("written to meanwhile") << QByteArray("\n% one line more\n") << false
                                              << int(BodyVerdict::BadPdf);
        QTest::newRow("removed meanwhile") << QByteArray() << true << int(BodyVerdict::Gone);
    }
    void aPdfIsWholeOnlyAsItWasRead()
    {
        QFETCH(QByteArray, appended);
        QFETCH(bool, removed);
        QFETCH(int, checked);
        const QString path = dir + QStringLiteral("paper.pdf");
        Test::writeFile(path, Test::MakePdf({.pages = 1}));
        std::optional<JudgedBody> result;
        Flows flows;
        // The verdict takes the file's measure as it starts, then waits for the PDF helper.
        flows.start(Test::detail::keepValue(JudgeFetchedBody(path), &result));
        // Still empty right after start, so the append or removal below lands while the check is
        // pending.
        QVERIFY(!result);
        if (!appended.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(appended);
        }
        if (removed) QVERIFY(QFile::remove(path));
        // Serves the event loop for up to 60 s until the verdict arrives.
        Test::serveUntil([&] { return result.has_value(); }, milliseconds(60'000));
        QVERIFY(result);
        QCOMPARE(int(result->verdict), checked);
    }
};

LUNOVEX_TEST_MAIN(SaveNamingTest)
#include "tst_savenaming.moc"
