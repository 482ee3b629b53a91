// The command line through the real program: --search finds a PDF's text with its page, --export
// csl-json is read by pandoc's citeproc, --add while the program runs adds rows to its list, and bad
// arguments, a missing file and a damaged .bib each say why and end with a status a script can use.

#include "app/CommandLine.h"
#include "platform/SingleInstance.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Lunovex;

namespace {

// Result of one run of the program. A status of -1 remains only when the run did not end within
// its time and was killed, with both outputs left empty.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Adds the program's settings to a copy of this process's environment. The lunovex.app logging is
// switched on because the add test reads the running copy's "imported references:" line from its
// standard error. The only publisher prefix is 10.5555, so 10.1000/other counts as not the
// platform's.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("lunovex.app=true;lunovex.harvest=true"));
    environment.insert(QStringLiteral("LUNOVEX_PUBLISHER_HOME"), QStringLiteral("https://mv.example/"));
    environment.insert(QStringLiteral("LUNOVEX_PUBLISHER_DOI_PREFIXES"), QStringLiteral("10.5555"));
    return environment;
}

// Runs the program once and waits up to 120 s. On a timeout it kills the process and returns
// status -1, so the status comparisons fail instead of the test hanging. Both outputs are decoded
// as UTF-8 because the messages are Chinese.
Run lunovex(const QStringList& arguments)
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(QStringLiteral(LUNOVEX_PROGRAM), arguments);
    Run run;
    if (!program.waitForFinished(120'000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// The program's single-instance socket path is derived from this data folder, so the test can tell
// when a running copy is listening.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

// Each slot starts the real program as a child process against the library built once in
// initTestCase. Each slot then checks the exit status, standard output and standard error.
class CommandLineTest : public QObject
{
    Q_OBJECT

    QString folder;

private slots:
    // Stores two articles with DOIs 10.5555/cli.1 and 10.5555/cli.2, each pointing at a minimal
    // PDF. It then writes their page text directly through the store, so searches do not depend on
    // reading the PDF.
    void initTestCase()
    {
        // Two articles in the library, the text of their pages indexed.
        folder = Test::freshFolder(QStringLiteral("命令行 cli"));
        LibraryStore store;
        QCOMPARE(store.open(ListKeeper::keptListPath(kLibraryFile)), LibraryStore::Opened::Ready);
        const QList<std::pair<QString, QStringList>> articles = {
            {QStringLiteral("Tidal flats and their erosion"),
             {QStringLiteral("Introduction to coasts."),
              QStringLiteral("The tidal flats erode by 3 cm a year.")}},
            {QStringLiteral("海岸带风险评估"), {QStringLiteral("风险评估的方法。")}},
        };
        for (int i = 0; i < articles.size(); ++i) {
            LibraryRecord r;
            // With i starting at 0, the English article gets cli.1 and "article 1.pdf", and the
            // Chinese one gets cli.2 and "article 2.pdf". The search and export checks rely on
            // this pairing.
            r.doi = QStringLiteral("10.5555/cli.%1").arg(i + 1);
            r.key = LibraryKey(r.doi, {});
            r.title = articles[i].first;
            r.articleAddress = QStringLiteral("https://mv.example/doi/full/") + r.doi;
            r.filePath =
                Test::writeFile(folder + QStringLiteral("/article %1.pdf").arg(i + 1), "%PDF-1.4\n%%EOF\n");
            r.fetchedAt = QDateTime::currentDateTimeUtc();
            store.add(r);
        }
        // Waits until the store has no writes pending before asking it which rows still lack text.
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(60'000)));
        int written = 0;
        connect(&store, &LibraryStore::textWritten, this, [&](const QString&, bool ok) { written += ok; });
        for (int i = 0; i < articles.size(); ++i) {
            const std::optional<TextToIndex> next = store.nextWithoutText();
            QVERIFY(next);
            const int n = next->filePath.endsWith(QLatin1String("1.pdf")) ? 0 : 1;
            QList<LibraryPage> pages;
            // Pages are numbered from 1. The sentence "The tidal flats erode..." is therefore page
            // 2, which is the page the search test expects.
            for (int page = 0; page < articles[n].second.size(); ++page)
                pages.append({page + 1, articles[n].second[page]});
            store.writeText(*next, pages, true);
            // Each write is awaited before the next one, so the second nextWithoutText call
            // returns the other row.
            QVERIFY(Test::serveUntil([&] { return written == i + 1; }, milliseconds(60'000)));
        }
        // Closes the store before any slot runs the program on the same library file.
        store.close(milliseconds(10'000));
    }

    // Plain output is one line per hit with the file, page and snippet separated by tabs. --json
    // gives an array of objects. A search with no hit ends with kExitNothing and prints nothing.
    void searchPrintsFilePageAndSnippet()
    {
        const Run found =
            lunovex({QStringLiteral("--search"), QStringLiteral("tidal"), QStringLiteral("erode")});
        QCOMPARE(found.status, int(kExitOk));
        // trimmed removes the final newline. Splitting on tabs alone means a second hit line would
        // add fields, so a count of exactly 3 also proves there is a single hit.
        const QStringList parts = found.out.trimmed().split(QLatin1Char('\t'));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], folder + QStringLiteral("/article 1.pdf"));
        QCOMPARE(parts[1], QStringLiteral("2"));
        QVERIFY2(parts[2].contains(QStringLiteral("tidal flats erode")), qPrintable(parts[2]));

        const Run json =
            lunovex({QStringLiteral("--json"), QStringLiteral("--search"), QStringLiteral("风险评估")});
        QCOMPARE(json.status, int(kExitOk));
        const QJsonArray hits = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0][QStringLiteral("file")].toString(), folder + QStringLiteral("/article 2.pdf"));
        QCOMPARE(hits[0][QStringLiteral("page")].toInt(), 1);

        const Run none = lunovex({QStringLiteral("--search"), QStringLiteral("nowhere")});
        QCOMPARE(none.status, int(kExitNothing));
        QCOMPARE(none.out, QString());
    }

    // Needs pandoc on the path. Pandoc must accept the exported CSL JSON as its bibliography and
    // render every entry from it.
    void exportIsReadByPandocsCiteproc()
    {
        const QString json = folder + QStringLiteral("/refs.json");
        const Run all =
            lunovex({QStringLiteral("--export"), QStringLiteral("csl-json"), QStringLiteral("-o"), json});
        QCOMPARE(all.status, int(kExitOk));
        // The front matter's nocite '@*' makes citeproc list every entry of the bibliography
        // without the text citing any of them.
        const QString document =
            Test::writeFile(folder + QStringLiteral("/doc.md"), "---\nnocite: '@*'\n---\n\n# References\n");
        QProcess pandoc;
        pandoc.start(QStringLiteral("pandoc"),
                     {QStringLiteral("--citeproc"), QStringLiteral("--bibliography"), json,
                      QStringLiteral("-t"), QStringLiteral("plain"), document});
        QVERIFY(pandoc.waitForFinished(120'000));
        const QString cited = QString::fromUtf8(pandoc.readAllStandardOutput());
        QCOMPARE(pandoc.exitCode(), 0);
        // The style writes titles in title case.
        QVERIFY2(cited.contains(QStringLiteral("Tidal flats and their erosion"), Qt::CaseInsensitive),
                 qPrintable(cited));
        // The exported DOI has to come out of the style as a doi.org address.
        QVERIFY2(cited.contains(QStringLiteral("https://doi.org/10.5555/cli.1")), qPrintable(cited));
        QVERIFY2(cited.contains(QStringLiteral("海岸带风险评估")), qPrintable(cited));

        // With a search, only what it finds; on standard output without -o.
        const Run found = lunovex({QStringLiteral("--export"), QStringLiteral("ris"),
                                   QStringLiteral("--search"), QStringLiteral("tidal")});
        QCOMPARE(found.status, int(kExitOk));
        // Each RIS record starts with "TY  - ", so the count is the number of records the search
        // let through: one, for "tidal".
        QCOMPARE(found.out.count(QStringLiteral("TY  - ")), 1);
        QVERIFY(found.out.contains(QStringLiteral("DO  - 10.5555/cli.1")));
    }

    // Words with the full-text syntax's own characters are words: each search ends with an answer
    // (found, nothing found, or why not), never with a failure of the library's query.
    void searchTakesHostileWords()
    {
        // For each word the run must end with found, nothing found or a usage error. A usage error
        // must explain itself on standard error. Any other ending must leave standard error empty.
        for (const char* words : {"\"", "*", "NEAR", "tidal NEAR erode", "\"tidal", "tidal\"", "AND OR NOT",
                                  "(", "^tidal", "tidal*", "col:tidal", "tidal -erode", "''", "{tidal}"}) {
            const Run run = lunovex({QStringLiteral("--search"), QString::fromUtf8(words)});
            QVERIFY2(run.status == int(kExitOk) || run.status == int(kExitNothing) ||
                         run.status == int(kExitUsage),
                     qPrintable(
                         QStringLiteral("%1: %2 %3").arg(QLatin1String(words)).arg(run.status).arg(run.err)));
            QVERIFY2(run.status != int(kExitUsage) || !run.err.isEmpty(), words);
            QVERIFY2(run.status == int(kExitUsage) || run.err.isEmpty(), qPrintable(run.err));
        }
    }

    // -o writes beside the file and then over it; where it cannot, the file is as it was and the
    // program says why.
    void exportToFilesItCannotWrite()
    {
        // Overwrites an existing file. The folder afterwards lists only kept.ris, so nothing
        // written beside the file is left behind.
        const QString there = Test::freshFolder(QStringLiteral("export-to"));
        const QString kept = Test::writeFile(there + QStringLiteral("/kept.ris"), "the user's own\n");
        const Run over =
            lunovex({QStringLiteral("--export"), QStringLiteral("ris"), QStringLiteral("-o"), kept});
        QCOMPARE(over.status, int(kExitOk));
        QVERIFY(Test::readFile(kept).contains("DO  - 10.5555/cli.1"));
        QCOMPARE(QDir(there).entryList(QDir::Files), QStringList{QStringLiteral("kept.ris")});

        // A folder that does not exist is a library-level failure (kExitLibrary), not a usage
        // error, and the message says the file cannot be written.
        const Run missing = lunovex({QStringLiteral("--export"), QStringLiteral("ris"), QStringLiteral("-o"),
                                     there + QStringLiteral("/no/such/folder/refs.ris")});
        QCOMPARE(missing.status, int(kExitLibrary));
        QVERIFY2(missing.err.contains(QStringLiteral("无法写入文件")), qPrintable(missing.err));

        const QString readOnly = Test::writeFile(there + QStringLiteral("/read-only.ris"), "keep me\n");
        // The refusal can only be checked when this user really cannot write the file, hence the
        // isWritable test. For a user who can, the check is skipped.
        QFile::setPermissions(readOnly, QFile::ReadOwner);
        // (The administrator may write any file: the refusal is only seen by others.)
        if (!QFileInfo(readOnly).isWritable()) {
            const Run refused =
                lunovex({QStringLiteral("--export"), QStringLiteral("ris"), QStringLiteral("-o"), readOnly});
            QCOMPARE(refused.status, int(kExitLibrary));
            QCOMPARE(Test::readFile(readOnly), QByteArray("keep me\n"));
        }
        // Gives the owner back write permission on the file once the check is done.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner);
    }

    // --json makes standard output one JSON document: the export itself when it goes there, else
    // what was written where.
    void jsonOutputIsOneDocument()
    {
        // Without -o and with --json, standard output is the CSL JSON array itself, holding both
        // library rows.
        const Run toOutput =
            lunovex({QStringLiteral("--json"), QStringLiteral("--export"), QStringLiteral("csl-json")});
        QCOMPARE(toOutput.status, int(kExitOk));
        QJsonParseError error;
        QCOMPARE(QJsonDocument::fromJson(toOutput.out.toUtf8(), &error).array().size(), 2);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + toOutput.out));

        const QString file = Test::freshFolder(QStringLiteral("json-export")) + QStringLiteral("/refs.bib");
        const Run toFile = lunovex({QStringLiteral("--json"), QStringLiteral("--export"),
                                    QStringLiteral("bibtex"), QStringLiteral("-o"), file});
        QCOMPARE(toFile.status, int(kExitOk));
        // With -o, standard output instead reports the count written and the path written to.
        const QJsonObject written = QJsonDocument::fromJson(toFile.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(toFile.out));
        QCOMPARE(written.value(QStringLiteral("written")).toInt(), 2);
        QCOMPARE(written.value(QStringLiteral("file")).toString(), file);
    }

    // Each row holds the arguments, the expected exit status and a piece of the expected standard
    // error. The damaged .bib leaves the DOI brace unclosed on its third line, which is why "第 3
    // 行" is expected.
    void mistakesSayWhy_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QString damaged =
            Test::writeFile(Test::freshFolder(QStringLiteral("bad")) + QStringLiteral("/damaged.bib"),
                            "@article{a,\n title = {x},\n doi = {10.5555/x\n");
        QTest::newRow("unknown option") << QStringList{"--frob"} << int(kExitUsage) << "不认识的选项：--frob";
        QTest::newRow("unknown format")
            << QStringList{"--export", "xml"} << int(kExitUsage) << "ris、bibtex 或 csl-json";
        QTest::newRow("add without files") << QStringList{"--add"} << int(kExitUsage) << "--add 后面";
        QTest::newRow("-o without --export")
            << QStringList{"--search", "x", "-o", "f"} << int(kExitUsage) << "-o 只能";
        QTest::newRow("missing file")
            << QStringList{"--add", "missing.bib"} << int(kExitFile) << "文件不存在：missing.bib";
        QTest::newRow("damaged .bib") << QStringList{"--add", damaged} << int(kExitFile) << "第 3 行";
        const QString pipe = Test::freshFolder(QStringLiteral("pipe")) + QStringLiteral("/refs.ris");
        // mkfifo creates a named pipe, which exists but is not a regular file. It must succeed
        // before the row that uses it is added.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QTest::newRow("a pipe") << QStringList{"--add", pipe} << int(kExitFile) << "不是普通文件";
        QTest::newRow("a device") << QStringList{"--add", "/dev/zero"} << int(kExitFile) << "不是普通文件";
        // section(…, 0, -2) drops the last path part, leaving the pipe's folder as the argument.
        QTest::newRow("a folder") << QStringList{"--add", pipe.section(QLatin1Char('/'), 0, -2)}
                                  << int(kExitFile) << "文件夹";
        QTest::newRow("missing folder")
            << QStringList{"--import", "/nonexistent/folder"} << int(kExitFile) << "文件夹不存在";
    }

    // Runs one data row and checks its status and that standard error contains the expected words.
    void mistakesSayWhy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, says);
        const Run run = lunovex(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
    }

    // Every option the tests use must appear in the help text on standard output, and --help
    // itself exits with kExitOk.
    void helpNamesEveryOption()
    {
        const Run help = lunovex({QStringLiteral("--help")});
        QCOMPARE(help.status, int(kExitOk));
        for (const char* option : {"--add", "--folder", "--import", "--search", "--export", "-o", "--json"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
    }

    // Starts a copy with no arguments and waits up to 60 s for its socket. A second run with --add
    // then hands its references over and ends. The count in the running copy's log covers the
    // three 10.5555 references and one outside the prefix.
    void addHandsReferencesToTheRunningCopy()
    {
        QProcess first;
        first.setProcessEnvironment(programEnvironment());
        first.start(QStringLiteral(LUNOVEX_PROGRAM), QStringList{});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::socketPathFor(dataFolder())), 60'000);

        const QString dois =
            Test::writeFile(folder + QStringLiteral("/dois.txt"),
                            "doi:10.5555/mv.101\nhttps://doi.org/10.5555/mv.102\n10.1000/other\n");
        const QString saveTo = Test::freshFolder(QStringLiteral("saved"));
        const Run add = lunovex({QStringLiteral("--add"), dois, QStringLiteral("10.5555/mv.103"),
                                 QStringLiteral("--folder"), saveTo});
        QCOMPARE(add.status, int(kExitOk));
        QVERIFY2(add.out.contains(QStringLiteral("已交给正在运行的程序：2 项")),
                 qPrintable(add.out + add.err));

        QByteArray told;
        // readAllStandardError returns only bytes not yet read, so they are appended until the
        // summary line has arrived.
        QTRY_VERIFY_WITH_TIMEOUT((told += first.readAllStandardError()).contains("imported references:"),
                                 60'000);
        QVERIFY2(
            told.contains("imported references: 3 added, 0 listed, 0 fetched before, 1 not the platform's"),
            told.constData());
        // The running copy is killed, since nothing in the test asks it to quit.
        first.kill();
        QVERIFY(first.waitForFinished(30'000));
    }
};

LUNOVEX_TEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
