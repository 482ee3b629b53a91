/*
 * Exercises the harvest list of fWebSearch: entries keyed by address, the removal commands,
 * sorting from the header, and export of the titles to a text file. init gives every test a fresh
 * window and a fresh ScriptedPrompts, and cleanup closes the window and deletes the prompts, so
 * queued answers never carry over between tests. The helpers wrap 加入LV1 with a fixed page,
 * extension and type so that only the title and address vary, and read back the row titles and the
 * Label1 count.
 */
#include "publisher/ResultExtraction.h"
#include "harvest/fWebSearch.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "web/Dom.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

using namespace Lunovex;
using Lunovex::Test::ScriptedPrompts;

class HarvestListTest : public QObject
{
    Q_OBJECT

    fWebSearch* w = nullptr;
    ScriptedPrompts* prompts = nullptr;

    void add(const QString& title, const QString& address)
    {
        w->加入LV1(title, address, QStringLiteral("https://h/results"), QStringLiteral("pdf"), QString(),
                   QStringLiteral("ss"));
    }
    // Menu actions are looked up by object name, so a renamed action leaves findChild with null.
    void trigger(const char* name) { w->findChild<QAction*>(QString::fromUtf8(name))->trigger(); }
    QString count() { return w->findChild<QLabel*>(QStringLiteral("Label1"))->text(); }
    QStringList titles()
    {
        QStringList t;
        for (int i = 0; i < w->harvestList()->count(); ++i)
            t.append(w->harvestList()->text(i));
        return t;
    }

private slots:
    void init()
    {
        prompts = new ScriptedPrompts;
        w = new fWebSearch;
    }
    void cleanup()
    {
        w->close();
        delete prompts;
    }

    void firstEntryForAnAddressWins()
    {
        ReportList* list = w->harvestList();
        QStringList headers;
        for (int c = 0; c < list->columnCount(); ++c)
            if (!list->isColumnHidden(c)) headers.append(list->columnCaption(c));
        // Only visible columns are compared; hidden ones are left out.
        QCOMPARE(headers, (QStringList{"标题", "类型", "分析状态", "保存路径", "TYPE"}));
        add(QStringLiteral("First"), QStringLiteral("https://h/doi/pdf/1?needAccess=true"));
        list->setCell(0, 2, QStringLiteral("分析完成"));
        // Same address, other title: the add is ignored, so the first row's title, status, type
        // and page tag stay as they were.
        add(QStringLiteral("Second"), QStringLiteral("https://h/doi/pdf/1?needAccess=true"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->text(0), QStringLiteral("First"));
        QCOMPARE(list->cell(0, 2), QStringLiteral("分析完成"));
        QCOMPARE(list->cell(0, 1), QStringLiteral("pdf"));
        QCOMPARE(list->cell(0, 4), QStringLiteral("ss"));
        // The row tag holds the page passed as the third argument.
        QCOMPARE(list->tag(0).toString(), QStringLiteral("https://h/results"));
    }

    void extractedPageTwiceAddsNothingNew()
    {
        QFile page(QStringLiteral(LUNOVEX_FIXTURES "/result-page.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const auto dom =
            Dom::parse(QString::fromUtf8(page.readAll()), QStringLiteral("https://journals.example.org/r"));
        // Both passes add the same addresses, so the second pass adds no row.
        for (int pass = 0; pass < 2; ++pass)
            for (const ExtractedEntry& e : ExtractResultEntries(dom.get()))
                add(e.Title, e.PdfAddress);
        QCOMPARE(w->harvestList()->count(),
                 4); // five entries on the page, /abs/ and /full/ of one article once
    }

    void removalCommands()
    {
        for (const char* t : {"A PDF study", "Another pdf study", "Cells", "Tissue"})
            add(QString::fromUtf8(t), QStringLiteral("https://h/") + QString::fromUtf8(t));
        // The queued text answers the next input prompt; both titles with pdf in different cases
        // go, so the match ignores case.
        prompts->answerText(QStringLiteral("PDF"));
        trigger("menu清除标题含指定字符项");
        QCOMPARE(prompts->records().last().caption, Prompts::defaultCaption());
        QCOMPARE(titles(), (QStringList{"Cells", "Tissue"}));
        QCOMPARE(count(), QStringLiteral("2"));
        prompts->answerText(QStringLiteral("cell"));
        // Only titles containing cell in any case are kept, so Tissue goes.
        trigger("menu清除标题不含指定字符项");
        QCOMPARE(titles(), QStringList{"Cells"});
        // A cancelled input removes nothing.
        prompts->cancelNext();
        trigger("menu清除标题含指定字符项");
        QCOMPARE(titles(), QStringList{"Cells"});

        w->harvestList()->setCell(0, 2, QStringLiteral("分析完成"));
        add(QStringLiteral("Open"), QStringLiteral("https://h/open"));
        // Rows whose status reads 分析完成 are removed and the others kept.
        trigger("menu清除分析成功项");
        QCOMPARE(titles(), QStringList{"Open"});

        // While an analysis runs, removing the selected rows is refused with a message.
        w->AnalysisStopped = false;
        trigger("menu清除选中项");
        QCOMPARE(prompts->messages().last(), QStringLiteral("正在分析，不能清除！"));
        w->AnalysisStopped = true;

        // Clearing all asks first, and No keeps the list.
        prompts->answer(PromptAnswer::No);
        trigger("menu清空全部");
        QCOMPARE(titles(), QStringList{"Open"});
        prompts->answer(PromptAnswer::Yes);
        trigger("menu清空全部");
        QCOMPARE(w->harvestList()->count(), 0);
        QCOMPARE(count(), QStringLiteral("0"));
        const int before = prompts->records().size();
        trigger("menu清除选中项"); // empty list: nothing, no message
        QCOMPARE(prompts->records().size(), before);
    }

    void sortIsRefusedWhileBusy()
    {
        add(QStringLiteral("b"), QStringLiteral("1"));
        add(QStringLiteral("a"), QStringLiteral("2"));
        add(QStringLiteral("c"), QStringLiteral("3"));
        // HarvestStopped false counts as busy, so the header click is refused and the order stays
        // as added.
        w->HarvestStopped = false;
        emit w->harvestList()->header()->sectionClicked(0);
        QCOMPARE(prompts->messages().last(), QStringLiteral("正在工作，停止后方可排序！"));
        QCOMPARE(titles(), (QStringList{"b", "a", "c"}));
        w->HarvestStopped = true;
        emit w->harvestList()->header()->sectionClicked(0);
        QCOMPARE(titles(), (QStringList{"c", "b", "a"})); // first click: descending
    }

    void exportWritesTheTitles()
    {
        const QString dir = Test::freshFolder(QStringLiteral("harvest"));
        for (const char* t : {"One", "Two", "三"})
            add(QString::fromUtf8(t), QString::fromUtf8(t));
        prompts->answerText(dir + QStringLiteral("/titles"));
        w->findChild<QPushButton*>(QStringLiteral("Command7"))->click();
        QFile f(dir + QStringLiteral("/titles.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The titles in list order, each followed by CRLF.
        QCOMPARE(f.readAll(), QByteArray("One\r\nTwo\r\n\xE4\xB8\x89\r\n"));
        // 15 bytes in all is about 0.0146 KB, which matches 0.01KB at two decimals.
        QCOMPARE(prompts->messages().last(), QStringLiteral("保存文件完毕：0.01KB"));
    }
};

LUNOVEX_TEST_MAIN(HarvestListTest)
#include "tst_harvestlist.moc"
