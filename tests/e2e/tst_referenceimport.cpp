// References brought to the download window against the sample publisher: a .bib JabRef wrote, an
// .ris with a BOM and CR LF, CSL-JSON pandoc wrote and a text of DOIs in every form become rows at
// the PDF addresses a harvest makes; the library's article ends as fetched before; the summary counts
// what became of each reference and copies what was left; a drop on the list does the same; a
// damaged file says why.

#include "app/Globals.h"
#include "download/SaveNaming.h"
#include "download/fFileDownload.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "support/FixtureServer.h"
#include "support/SampleSite.h"
#include "support/SaveFolderAnswer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "util/Doi.h"
#include "util/Product.h"
#include "widgets/ReportList.h"

#include <sys/stat.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

using Lunovex::Test::FixtureServer;
using Lunovex::Test::SampleSite;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

const QString kSite = QStringLiteral(LUNOVEX_FIXTURES "/sample-site");

void runTool(const QString& program, const QStringList& arguments, const QString& output = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    if (!output.isEmpty()) process.setStandardOutputFile(output);
    process.start(program, arguments);
    if (!process.waitForFinished(240'000) || process.exitCode() != 0)
        qWarning() << program << "failed:" << process.readAllStandardError();
}

} // namespace

class ReferenceImportTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString libraryPath;
    QStringList dois; // the sample site's full-text articles, in page order
    QStringList pdfs; // their PDF addresses as the harvest makes them
    QStringList titles;
    QString files;

    QStringList keys(const fFileDownload& w) const
    {
        QStringList all;
        for (int row = 0; row < w.list()->count(); ++row)
            all.append(w.item(row).AddressList());
        return all;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        QVERIFY(SampleSite::install(server, kSite));
        Product::setPublisherHomePage(server.url(SampleSite::homePath()));
        Product::setPublisherDoiPrefixes({QStringLiteral("10.5555")});
        for (const SampleSite::Article& article : SampleSite::fullTextArticles()) {
            pdfs.append(server.url(article.pdfPath));
            dois.append(DoiFromAddress(pdfs.last()));
            titles.append(article.title);
        }
        QVERIFY(dois.size() >= 6);
        LibraryStore::setEnabled(true);
        libraryPath = ListKeeper::keptListPath(kLibraryFile);

        // The library holds the first article, its file still there.
        files = Test::freshFolder(QStringLiteral("参考文献 refs"));
        LibraryStore store;
        QCOMPARE(store.open(libraryPath), LibraryStore::Opened::Ready);
        LibraryRecord r;
        r.doi = dois[0];
        r.key = LibraryKey(r.doi, pdfs[0]);
        r.pdfAddress = pdfs[0];
        r.filePath = Test::writeFile(files + QStringLiteral("/fetched.pdf"), SampleSite::pdfBody(kSite));
        r.fetchedAt = QDateTime::currentDateTimeUtc();
        store.add(r);
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(60'000)));
        store.close(milliseconds(10'000));

        // The user's references: article 0 (fetched before) and 1 and two others in a .bib JabRef
        // wrote; 1 again and 2 in an .ris as EndNote writes it; 3 in CSL-JSON pandoc wrote; 4 and 5 in
        // a text, in two forms each.
        const QString in = Test::writeFile(
            files + QStringLiteral("/in.bib"),
            QStringLiteral("@article{a, title = {%1}, doi = {%2}}\n@article{b, title = {%3}, doi = {%4}}\n"
                           "@article{other, title = {Another Publisher's}, doi = {10.1000/xyz.1}}\n"
                           "@book{nodoi, title = {A Book Without a {DOI}}}\n")
                .arg(titles[0], dois[0], titles[1], dois[1])
                .toUtf8());
        runTool(QStringLiteral("jabref"),
                {QStringLiteral("-n"), QStringLiteral("-i"), in + QStringLiteral(",bibtex"),
                 QStringLiteral("-o"), files + QStringLiteral("/jabref.bib")});
        Test::writeFile(
            files + QStringLiteral("/endnote.ris"),
            QByteArray("\xEF\xBB\xBF") +
                QStringLiteral("TY  - JOUR\r\nTI  - %1\r\nDO  - %2\r\nER  - \r\n\r\n"
                               "TY  - JOUR\r\nTI  - %3\r\nUR  - %4\r\nER  - \r\n")
                    .arg(titles[1], dois[1], titles[2], server.url(QStringLiteral("/doi/abs/")) + dois[2])
                    .toUtf8());
        const QString forPandoc = Test::writeFile(
            files + QStringLiteral("/p.bib"),
            QStringLiteral("@article{c, title = {{%1}}, doi = {%2}}\n").arg(titles[3], dois[3]).toUtf8());
        runTool(QStringLiteral("pandoc"),
                {forPandoc, QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("csljson")},
                files + QStringLiteral("/pandoc.json"));
        Test::writeFile(
            files + QStringLiteral("/dois.txt"),
            QStringLiteral("See doi:%1.\nHTTPS://DOI.ORG/%2\n(%3), %4;\n")
                .arg(dois[4], dois[4].toUpper(), dois[5], server.url(QStringLiteral("/doi/full/")) + dois[5])
                .toUtf8());
    }

    void init()
    {
        ResetGlobals();
        Globals().SkipFetchedBefore = 1;
    }

    void referencesBecomeTheHarvestsRows()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        const QString folder = Test::freshFolder(QStringLiteral("下载 pdfs"));
        Test::confirmSaveFolderWhenAsked(folder);
        prompts.answer(PromptAnswer::Yes); // copy what was left
        const QStringList read = {
            files + QStringLiteral("/jabref.bib"), files + QStringLiteral("/endnote.ris"),
            files + QStringLiteral("/pandoc.json"), files + QStringLiteral("/dois.txt")};
        const ReferenceImport result = w.importReferences(read);

        QCOMPARE(keys(w), pdfs.mid(0, 6));
        QCOMPARE(result.added, 5);
        QCOMPARE(result.alreadyFetched, 1);
        QCOMPARE(result.alreadyListed, 1); // article 1, in both the .bib and the .ris
        QCOMPARE(result.notPlatform, 1);
        QCOMPARE(result.withoutDoi, 1);
        QCOMPARE(result.unreadable, 0);

        const DownloadItem fetched = w.item(0);
        QCOMPARE(fetched.state(), Finished);
        QCOMPARE(fetched.ProgressText(), QStringLiteral("以前已下载，跳过"));
        for (int row = 1; row < 6; ++row) {
            const DownloadItem it = w.item(row);
            QCOMPARE(it.state(), Waiting);
            QCOMPARE(QDir::cleanPath(it.TargetFolder()), QDir::cleanPath(folder));
            QCOMPARE(it.Extension(), QStringLiteral("pdf"));
        }
        // Named after the title where the reference has one, else after the DOI.
        QCOMPARE(w.item(1).BaseName(), InitialBaseName(titles[1], pdfs[1], false));
        QCOMPARE(w.item(3).BaseName(), InitialBaseName(titles[3], pdfs[3], false));
        QCOMPARE(w.item(4).BaseName(), QString(dois[4]).replace(QLatin1Char('/'), QLatin1Char('_')));

        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.startsWith(
                     QStringLiteral("导入参考文献：加入下载列表 5 条；下载列表中已有 1 条；以前已下载 1 条；"
                                    "不是本平台的文献 1 条；没有 DOI 的文献 1 条。")),
                 qPrintable(summary));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("不是本平台的文献：10.1000/xyz.1  Another Publisher's\n"
                                "没有 DOI：A Book Without a DOI\n"));

        // Again: every article is listed, and no folder is asked.
        prompts.clear();
        const ReferenceImport again = w.importReferences(read);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.alreadyListed, 7);
        QCOMPARE(keys(w).size(), 6);
        QCOMPARE(prompts.records().size(), 1); // the summary alone
    }

    void aDroppedFileIsImported()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        w.show();
        const QString folder = Test::freshFolder(QStringLiteral("dropped"));
        Test::confirmSaveFolderWhenAsked(folder);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files + QStringLiteral("/pandoc.json"))});
        QWidget* viewport = w.list()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(Test::serveUntil([&] { return !prompts.records().isEmpty(); }, milliseconds(20'000)));
        QCOMPARE(keys(w), QStringList{pdfs[3]});
        QCOMPARE(QDir::cleanPath(w.item(0).TargetFolder()), QDir::cleanPath(folder));
    }

    void damagedOrMissingFilesSayWhy()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        const QString damaged = Test::writeFile(files + QStringLiteral("/damaged.bib"),
                                                "@article{a,\n title = {x},\n doi = {10.5555/mv.001\n");
        // What a drop may bring besides files: a folder, a pipe and a device (reading either would
        // never end), an empty file.
        const QString folder = Test::freshFolder(QStringLiteral("a folder.bib"));
        const QString pipe = files + QStringLiteral("/pipe.ris");
        QFile::remove(pipe);
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString device = files + QStringLiteral("/zero.bib");
        QFile::remove(device);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), device));
        const QString empty = Test::writeFile(files + QStringLiteral("/empty.json"), "");
        const ReferenceImport result = w.importReferences(
            {damaged, files + QStringLiteral("/missing.ris"), folder, pipe, device, empty});
        QCOMPARE(result.unreadable, 6);
        QCOMPARE(w.list()->count(), 0);
        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.contains(QStringLiteral("damaged.bib：BibTeX 文件已损坏：第 3 行")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("missing.ris：文件不存在。")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("a folder.bib：这是一个文件夹")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("pipe.ris：这不是普通文件")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("zero.bib：这不是普通文件")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("empty.json：文件是空的。")), qPrintable(summary));
        QCOMPARE(prompts.records().value(0).icon, PromptIcon::Exclamation);
    }

    // Many files dropped at once that cannot be read: the summary names a few and counts the rest.
    void manyUnreadableFilesAreCounted()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        QStringList missing;
        for (int i = 0; i < 500; ++i)
            missing.append(files + QStringLiteral("/missing-%1.bib").arg(i));
        QCOMPARE(w.importReferences(missing).unreadable, 500);
        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.contains(QStringLiteral("missing-0.bib")), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("missing-499.bib")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("……另有 492 个文件")), qPrintable(summary));

        // A title of 2,000 letters is cut in the box, whole in what is copied.
        prompts.clear();
        prompts.answer(PromptAnswer::Yes);
        const QString title = QString(2000, QLatin1Char('t'));
        const QString longTitle = Test::writeFile(files + QStringLiteral("/long.bib"),
                                                  "@article{a, title = {" + title.toUtf8() + "}}\n");
        QCOMPARE(w.importReferences({longTitle}).withoutDoi, 1);
        const QString box = prompts.messages().value(0);
        QVERIFY2(!box.contains(title.left(200)), qPrintable(box.left(400)));
        QVERIFY2(box.contains(QStringLiteral("tt…")), qPrintable(box.left(400)));
        QVERIFY(QGuiApplication::clipboard()->text().contains(title));
    }

    void theMenuEntryAsksForAFile()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        auto* entry = w.findChild<QAction*>(QStringLiteral("menu导入参考文献"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("导入参考文献..."));
        entry->trigger(); // the file dialog is cancelled: nothing happens
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(prompts.records()[0].kind, ScriptedPrompts::Kind::OpenFile);
        QCOMPARE(w.list()->count(), 0);
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::ReferenceImportTest)
#include "tst_referenceimport.moc"
