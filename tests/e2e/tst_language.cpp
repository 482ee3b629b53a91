// Every window and dialog in the interface's language: run once in Chinese (the tests' default) and
// once in English (LUNOVEX_TEST_LANGUAGE=en). In English no text of ours holds a Chinese character; in
// Chinese every text of ours is the design's own (Chinese, or one of the few Latin texts it has), and
// Qt's and Chromium's own texts are Chinese too.

#include "app/Globals.h"
#include "app/Language.h"
#include "app/fCover.h"
#include "app/fOption.h"
#include "app/fSeleFileSavePath.h"
#include "app/frmAbout.h"
#include "download/FailureReason.h"
#include "download/UrlReplace.h"
#include "download/fFileDownload.h"
#include "harvest/HarvestColumns.h"
#include "harvest/fWebSearch.h"
#include "library/LibraryModel.h"
#include "library/fLibrary.h"
#include "platform/Captions.h"
#include "platform/Prompts.h"
#include "store/LibraryStore.h"
#include "store/TextQuery.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "tools/Form_Copy_Move.h"
#include "tools/fIEcache.h"
#include "util/Product.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QWebEnginePage>

#include <functional>
#include <memory>

using namespace Lunovex;

namespace {

bool english()
{
    return InterfaceLanguageInUse() == InterfaceLanguage::English;
}

// Chinese characters and the full-width punctuation that goes with them.
bool hasChinese(const QString& text)
{
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return chinese.match(text).hasMatch();
}

// The Latin texts the design itself has in its Chinese interface: names, numbers, file types.
bool designLatin(const QString& text)
{
    static const QRegularExpression allowed(QStringLiteral(
        "^(|[0-9 .:/\\-]*|\\.\\.\\.|IE[0-9]+|English|URL|TYPE|SIZE\\(Byte\\)|FilePath|DOI|Marlow & Vance "
        ".*)$"));
    return allowed.match(text).hasMatch();
}

// Every text a person can see of a window: its title, its controls' texts and tooltips, the titles of
// its group boxes, its combo boxes' entries, its lists' column headers, its menus and their entries.
QStringList textsOf(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    const auto plain = [](const QString& text) {
        return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : std::as_const(widgets)) {
        if (qobject_cast<QWebEngineView*>(w->parentWidget())) continue; // the page's own
        texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << plain(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* box = qobject_cast<QGroupBox*>(w)) texts << box->title();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->placeholderText();
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto* list = qobject_cast<ReportList*>(w))
            for (int c = 0; c < list->columnCount(); ++c)
                if (!list->isColumnHidden(c)) texts << list->columnCaption(c);
        if (auto* view = qobject_cast<QTableView*>(w); view && view->model())
            for (int c = 0; c < view->model()->columnCount(); ++c)
                texts << view->model()->headerData(c, Qt::Horizontal).toString();
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            texts << menu->title();
            for (QAction* action : menu->actions())
                texts << action->text() << action->toolTip();
        }
    }
    texts.removeAll(QString());
    return texts;
}

struct Window
{
    const char* name;
    std::function<QWidget*()> make;
    // A few texts of the window, by object name, in Chinese and in English.
    std::vector<std::array<const char*, 3>> samples;
    // What brings a part of the window into view once it is shown (a panel over a list).
    std::function<void(QWidget*)> afterShow = {};
};

void settle(QWidget* window);

// The download list's first row, selected: its reason shows in status panel 3.
ReportList* selectFirstRow(QWidget* window)
{
    auto* list = window->findChild<ReportList*>(QStringLiteral("ListView3"));
    list->setCurrentRow(0);
    list->setSelected(0, true);
    return list;
}

const std::vector<Window>& windows()
{
    static ReportList list;
    static const std::vector<Window> all = {
        {"start window",
         [] {
             auto* cover = new fCover;
             cover->Form_Load();
             return cover;
         },
         {{"Command1", "资料检索下载", "Search and download"}, {"Command3", "退出软件", "Quit"}},
         [](QWidget* window) {
             // The notice of a newer version shows whole beside them.
             auto* notice = window->findChild<QLabel*>(QStringLiteral("Label3"));
             notice->setText(QCoreApplication::translate("Lunovex::fCover", "有最新版本：V%1可以下载升级。")
                                 .arg(QStringLiteral("10.0.0")));
             notice->show();
             settle(window);
             QVERIFY2(notice->width() >= notice->sizeHint().width(), qPrintable(notice->text()));
             // Its two large buttons hold their captions with room on either side, in either language.
             for (const char* name : {"Command1", "Command3"}) {
                 auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
                 const int text = button->fontMetrics().horizontalAdvance(button->text());
                 QVERIFY2(button->width() - text >= 24,
                          qPrintable(QStringLiteral("%1: %2 pixels for a caption of %3")
                                         .arg(button->text())
                                         .arg(button->width())
                                         .arg(text)));
             }
         }},
        {"search window",
         [] { return new fWebSearch; },
         {{"Command9", "加入本页到列表", "Add this page"},
          {"Command4", "加入全部到列表", "Add all pages"},
          {"menu打开首页", "打开Marlow && Vance查询首页", "Open the Marlow && Vance search page"}}},
        {"download window",
         [] { return new fFileDownload; },
         {{"Command4", "开始下载", "Start downloading"},
          {"Command5", "测试登录", "Test login"},
          {"Label7", "下载方式：2", "Download method: 2"},
          {"Label1", "0条", "0 items"},
          {"Label8", "同名文件：", "If the file exists:"},
          {"Check5", "有5个以上下载出错或者网页文件，就停止下载",
           "Stop after 5 or more failures or web pages"},
          {"menu导出RIS", "RIS格式(文献管理软件)...", "RIS (reference managers)..."}}},
        {"download window with the login panel",
         [] { return new fFileDownload; },
         {{"Command2", "浏览", "Open"}},
         [](QWidget* window) { window->findChild<QPushButton*>(QStringLiteral("Command1"))->click(); }},
        {"download window telling why a row failed",
         [] {
             auto* w = new fFileDownload;
             w->AddDownloadItem(QStringLiteral("https://journals.marlowvance.example/x.pdf"),
                                QStringLiteral("x"), QStringLiteral("pdf"), QDir::tempPath(), {});
             w->item(0).setState(Failed);
             w->item(0).setFailureReason(
                 FailureReasonCode(FileFault::WebPage, QStringLiteral("journals.marlowvance.example")));
             return w;
         },
         {{"Command4", "开始下载", "Start downloading"}},
         [](QWidget* window) {
             selectFirstRow(window);
             // Shown whole where the window has room; it never makes the window wider.
             auto* panel = window->findChild<QLabel*>(QStringLiteral("StatusBar1Panel3"));
             QVERIFY(panel->text().contains(QStringLiteral("journals.marlowvance.example")));
             QTRY_VERIFY_WITH_TIMEOUT(window->width() < 1300 || panel->width() >= panel->sizeHint().width(),
                                      20'000);
         }},
        {"download window at work",
         [] {
             auto* w = new fFileDownload;
             for (const char* title :
                  {"Cell migration in three-dimensional matrices: how the nucleus finds its way through "
                   "pores",
                   "细胞在三维基质中的迁移：细胞核如何穿过比自身小得多的孔隙，以及这一过程对肿瘤转移的意义",
                   "Coastal erosion under rising seas"})
                 w->AddDownloadItem(
                     QStringLiteral("https://journals.marlowvance.example/%1.pdf").arg(w->list()->count()),
                     QString::fromUtf8(title), QStringLiteral("pdf"), QDir::tempPath(), {});
             w->item(0).setState(Failed);
             w->item(0).setFailureReason(
                 FailureReasonCode(FileFault::SignInPage, QStringLiteral("journals.marlowvance.example")));
             w->UpdateStatusCounts();
             return w;
         },
         {{"Command4", "开始下载", "Start downloading"}},
         [](QWidget* window) {
             auto* list = selectFirstRow(window);
             const auto panel = [window](int n) {
                 return window->findChild<QLabel*>(QStringLiteral("StatusBar1Panel%1").arg(n));
             };
             panel(2)->setText(
                 QCoreApplication::translate("Lunovex::fFileDownload", "服务器要求暂停下载，%1秒后继续")
                     .arg(600));
             QVERIFY(panel(3)->text().contains(QStringLiteral("journals.marlowvance.example")));
             settle(window);
             const auto whole = [&](int n) { return panel(n)->width() >= panel(n)->sizeHint().width(); };
             const auto room = [&](int n) {
                 return QStringLiteral("panel %1 \"%2\" has %3 of %4 pixels")
                     .arg(n)
                     .arg(panel(n)->text())
                     .arg(panel(n)->width())
                     .arg(panel(n)->sizeHint().width());
             };
             // The counts are what a person watches during a run: whole, with a long reason shown.
             QVERIFY2(whole(4), qPrintable(room(4)));
             // The caption yields first; the countdown and the reason share the rest, a short text
             // whole, a long one taking what is left. A cut text is whole in its tooltip.
             const bool captionYielded = panel(1)->width() == panel(1)->minimumSizeHint().width();
             QVERIFY2((whole(2) && whole(3)) || captionYielded, qPrintable(room(1)));
             QVERIFY2(whole(2) || (!whole(3) && panel(2)->width() + 2 >= panel(3)->width()),
                      qPrintable(room(2)));
             for (int n = 1; n <= 4; ++n) {
                 panel(n)->grab(); // paints it, which sets its tooltip
                 QCOMPARE(panel(n)->toolTip(), whole(n) ? QString() : panel(n)->text());
             }
             // The article's name yields its width only once the folder is at its narrowest.
             QVERIFY(list->columnWidth(0) >= list->columnWidth(5));
             QVERIFY(list->columnWidth(0) >= 300 || list->columnWidth(5) == list->narrowestShare(5));
         }},
        {"settings dialog",
         [] { return new fOption; },
         {{"LabelLanguage", "界面语言：", "Interface language:"},
          {"OptionLanguageZh", "中文", "中文"},
          {"OptionLanguageEn", "English", "English"},
          {"LabelLanguageNote", "(重新启动软件后生效)", "(takes effect at the next start)"}}},
        {"save-folder dialog",
         [] { return new fSeleFileSavePath; },
         {{"Option2", "文章标题名称", "Article title"}}},
        {"address dialog",
         [] { return new UrlReplace(&list); },
         {{"Command1", "替换", "Replace"}, {"Label2", "将被全部替换为字符串：", "Replace with:"}}},
        {"cache viewer", [] { return new fIEcache; }, {{"Command1", "查看我的缓存", "View my cache"}}},
        {"copy dialog", [] { return new Form_Copy_Move; }, {{"Command1", "开始", "Start"}}},
        {"about box", [] { return new frmAbout; }, {{"cmdOK", "确定", "OK"}}},
        {"library window",
         [] { return new fLibrary; },
         {{"Label2", "筛选：", "Filter:"},
          {"Command3", "导出RIS...", "Export RIS..."},
          {"Label1", "共0条", "0 records"}}},
        {"library window showing words found in a PDF",
         [] {
             auto* w = new fLibrary;
             LibraryRecord r;
             r.key = QStringLiteral("doi:10.5555/mv.2026.0412");
             r.doi = QStringLiteral("10.5555/mv.2026.0412");
             r.title = QStringLiteral(
                 "Sea-level rise and coastal erosion: a regression model of shoreline retreat");
             r.filePath = QDir::tempPath() + QStringLiteral("/Sea-level rise and coastal erosion.pdf");
             r.fetchedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 30), Qt::UTC);
             r.article.authors = {QStringLiteral("Okafor, Chidinma"), QStringLiteral("Lindqvist, Per")};
             r.article.journal = QStringLiteral("Journal of Coastal Research");
             r.article.year = 2026;
             r.article.pageCount = 14;
             w->model()->setRecords({r});
             // The words found stand far into the snippet, past what the column shows from its start.
             w->model()->setTextHits(
                 {TextHit{r.key, 57,
                          QStringLiteral("from tide gauges along the northern shore were fitted with a ") +
                              kFoundStart + QStringLiteral("regression model") + kFoundEnd +
                              QStringLiteral(" whose residuals show no trend over the decades of record")}});
             return w;
         },
         {{"Label2", "筛选：", "Filter:"}},
         [](QWidget* window) {
             auto* view = window->findChild<QTableView*>(QStringLiteral("ListView1"));
             QHeaderView* header = view->horizontalHeader();
             // Every column has its caption whole; the last ends in sight once scrolled to.
             for (int column = 0; column < header->count(); ++column)
                 QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                          qPrintable(view->model()->headerData(column, Qt::Horizontal).toString()));
             const int last = header->count() - 1;
             QVERIFY(header->sectionPosition(last) + header->sectionSize(last) -
                         view->horizontalScrollBar()->maximum() <=
                     view->viewport()->width());
             // The words found are drawn in sight: their highlight shows in the snippet's cell.
             const QModelIndex cell = view->model()->index(0, LibraryModel::ColumnFound);
             view->scrollTo(cell);
             settle(window);
             const QRect seen = view->visualRect(cell).intersected(view->viewport()->rect());
             QVERIFY(!seen.isEmpty());
             const QImage shot = view->viewport()->grab().toImage();
             int highlighted = 0;
             for (int y = seen.top(); y <= seen.bottom(); ++y)
                 for (int x = seen.left(); x <= seen.right(); ++x)
                     if (shot.pixelColor(x * shot.width() / view->viewport()->width(),
                                         y * shot.height() / view->viewport()->height()) ==
                         QColor(0xff, 0xe2, 0x7a))
                         ++highlighted;
             QVERIFY2(highlighted > 20,
                      qPrintable(QStringLiteral("%1 pixels of the words found in a cell of %2")
                                     .arg(highlighted)
                                     .arg(seen.width())));
         }},
    };
    return all;
}

// What a window manager adds around a window, at most: a title bar and a frame.
const QSize kDecorations(8, 40);

QString nameOf(QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) text = combo->currentText();
    if (auto* box = qobject_cast<QGroupBox*>(w)) text = box->title();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(40));
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Where a window's texts do not show whole: a label, button, combo box, line edit or group box
// smaller than its text needs, outside its parent (cut off), or over a sibling; a caption wider than
// the window; a list whose shared columns leave room empty or run past its width.
QStringList layoutFaults(QWidget* window, bool wholeCaption = true)
{
    QStringList faults;
    const auto ofInterest = [window](QWidget* w) {
        if (w->isWindow() || !w->isVisibleTo(window)) return false;
        // The parts of a browser, a list and a combo box are theirs to lay out.
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QWebEngineView*>(p) || qobject_cast<QAbstractItemView*>(p) ||
                qobject_cast<QComboBox*>(p) || qobject_cast<QMenu*>(p))
                return false;
        return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
               qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w);
    };
    QList<QWidget*> shown;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (ofInterest(w)) shown << w;
    for (QWidget* w : std::as_const(shown)) {
        QSize needed = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (qobject_cast<QAbstractButton*>(w)) needed = needed.expandedTo(w->sizeHint());
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap())
            needed = QSize(0, label->heightForWidth(label->width()));
        if (w->width() < needed.width() || w->height() < needed.height())
            faults
                << QStringLiteral("%1 is %2, needs %3").arg(nameOf(w), sizeText(w->size()), sizeText(needed));
        for (QWidget* c = w; c != window; c = c->parentWidget())
            if (!c->parentWidget()->rect().contains(c->geometry())) {
                faults << QStringLiteral("%1 runs out of %2").arg(nameOf(w), nameOf(c->parentWidget()));
                break;
            }
        for (QWidget* other : std::as_const(shown))
            if (other != w && other->parentWidget() == w->parentWidget() && w < other &&
                w->geometry().intersects(other->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(w), nameOf(other));
    }
    if (wholeCaption && window->width() < CaptionRoom(window->windowTitle(), window->font()))
        faults << QStringLiteral("the caption \"%1\" needs %2 pixels, the window is %3")
                      .arg(window->windowTitle())
                      .arg(CaptionRoom(window->windowTitle(), window->font()))
                      .arg(window->width());
    for (ReportList* list : window->findChildren<ReportList*>()) {
        if (!list->isVisibleTo(window) || list->sharedColumns().isEmpty()) continue;
        int total = 0;
        for (int column = 0; column < list->columnCount(); ++column)
            if (!list->isColumnHidden(column)) total += list->columnWidth(column);
        bool narrowest = true;
        for (int column : list->sharedColumns())
            narrowest = narrowest && list->columnWidth(column) == list->narrowestShare(column);
        if (total != list->viewport()->width() && !(total > list->viewport()->width() && narrowest))
            faults << QStringLiteral("the columns of %1 take %2 of %3 pixels")
                          .arg(list->objectName())
                          .arg(total)
                          .arg(list->viewport()->width());
    }
    return faults;
}

// Lets a shown window lay itself out.
void settle(QWidget* window)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if (window->layout()) window->layout()->activate();
}

QString sampleText(QWidget* window, const char* name)
{
    const QString objectName = QString::fromUtf8(name);
    if (auto* action = window->findChild<QAction*>(objectName)) return action->text();
    if (auto* button = window->findChild<QAbstractButton*>(objectName)) return button->text();
    if (auto* label = window->findChild<QLabel*>(objectName)) return label->text();
    return QStringLiteral("no control %1").arg(objectName);
}

// Runs check on the modal dialog that opens next, then closes it.
void onNextModal(const std::function<void(QWidget*)>& check)
{
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return onNextModal(check);
        check(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->accept();
        else
            qobject_cast<QDialog*>(modal)->reject();
    });
}

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetGlobals(); }

    void theLanguageAskedFor()
    {
        const QByteArray asked = qgetenv("LUNOVEX_TEST_LANGUAGE");
        QCOMPARE(InterfaceLanguageInUse(),
                 asked == "en" ? InterfaceLanguage::English : InterfaceLanguage::Chinese);
    }

    // The rule, from the stored choice and the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    void theRuleChoosesTheLanguage_data()
    {
        for (const char* column : {"stored", "language", "lcAll", "lcMessages", "lang"})
            QTest::addColumn<QString>(column);
        QTest::addColumn<bool>("english");
        const auto row = [](const char* name, const char* stored, const char* language, const char* lcAll,
                            const char* lcMessages, const char* lang, bool english) {
            QTest::newRow(name) << stored << language << lcAll << lcMessages << lang << english;
        };
        row("nothing at all", "", "", "", "", "", false);
        row("C", "", "", "", "", "C", false);
        row("C.UTF-8", "", "", "", "", "C.UTF-8", false);
        row("POSIX", "", "", "", "", "POSIX", false);
        row("Chinese", "", "", "", "", "zh_CN.UTF-8", false);
        row("German", "", "", "", "", "de_DE.UTF-8", false);
        row("English", "", "", "", "", "en_US.UTF-8", true);
        row("English, plain", "", "", "", "", "en", true);
        row("British English", "", "", "", "", "en_GB", true);
        row("Esperanto is not English", "", "", "", "", "eo", false);
        row("LC_MESSAGES before LANG", "", "", "", "en_US.UTF-8", "zh_CN.UTF-8", true);
        row("LC_ALL before LC_MESSAGES", "", "", "C", "en_US.UTF-8", "en_US.UTF-8", false);
        row("LANGUAGE first", "", "zh_CN:en", "en_US.UTF-8", "", "en_US.UTF-8", false);
        row("LANGUAGE's first item", "", "en_GB:zh_CN", "", "", "zh_CN.UTF-8", true);
        row("an empty LANGUAGE item", "", ":en", "", "", "", true);
        // As gettext has it: under the C locale LANGUAGE is not read.
        row("LANGUAGE under C.UTF-8", "", "en_US:en", "", "", "C.UTF-8", false);
        row("LANGUAGE under LC_ALL=C", "", "en", "C", "", "en_US.UTF-8", false);
        row("LANGUAGE under POSIX", "", "en", "", "POSIX", "zh_CN.UTF-8", false);
        row("LANGUAGE under Chinese", "", "en_US:en", "", "", "zh_CN.UTF-8", true);
        row("stored English wins", "en", "", "", "", "zh_CN.UTF-8", true);
        row("stored Chinese wins", "zh", "en", "en_US", "en_US", "en_US.UTF-8", false);
        row("a stored value that is none", "fr", "", "", "", "en_US.UTF-8", true);
    }

    void theRuleChoosesTheLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(bool, english);
        QCOMPARE(ChooseInterfaceLanguage(stored, language, lcAll, lcMessages, lang),
                 english ? InterfaceLanguage::English : InterfaceLanguage::Chinese);
    }

    void everyWindowInTheLanguage_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < windows().size(); ++i)
            QTest::newRow(windows()[i].name) << int(i);
    }

    void everyWindowInTheLanguage()
    {
        QFETCH(int, index);
        const Window& w = windows()[size_t(index)];
        QWidget* window = w.make();
        QStringList texts = textsOf(window);
        QVERIFY(texts.size() > 3);
        for (const QString& text : std::as_const(texts)) {
            // A language is named in its own words: the settings' choice of Chinese says 中文.
            if (english() && text != QStringLiteral("中文"))
                QVERIFY2(!hasChinese(text), qPrintable(QStringLiteral("untranslated: ") + text));
            else
                QVERIFY2(hasChinese(text) || designLatin(text),
                         qPrintable(QStringLiteral("not Chinese: ") + text));
        }
        for (const auto& [name, zh, en] : w.samples)
            QCOMPARE(sampleText(window, name), QString::fromUtf8(english() ? en : zh));
        // The title as shown follows the language; the one the settings are kept under does not.
        QVERIFY(QGuiApplication::applicationDisplayName().contains(english() ? "Article Downloader"
                                                                             : "文献下载器"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Marlow & Vance 文献下载器"));
        if (auto* main = qobject_cast<QMainWindow*>(window)) {
            main->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        delete window;
    }

    // The columns whose texts are known hold the longest of them whole, whatever the language: the
    // search list's status, the download list's progress.
    void columnsHoldTheirLongestText()
    {
        fWebSearch search;
        fFileDownload downloads;
        const auto holds = [](ReportList* list, int column, const QStringList& texts) {
            for (const QString& text : texts)
                if (list->fontMetrics().elidedText(text, Qt::ElideRight, list->columnWidth(column) - 8) !=
                    text)
                    return false;
            return true;
        };
        QVERIFY(holds(search.harvestList(), 2,
                      {HandOffStatusText(HandOffState::Analysing), HandOffStatusText(HandOffState::Done),
                       HandOffStatusText(HandOffState::Failed)}));
        const auto row = [](const char* text) {
            return QCoreApplication::translate("Lunovex::fFileDownload", text);
        };
        QVERIFY(
            holds(downloads.list(), 4, {row("以前已下载，跳过"), row("大文件，跳过"), row("文件不完整")}));
        downloads.setAttribute(Qt::WA_DeleteOnClose, false);
        search.setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // Every window at 800x600, 1366x768 and 3840x2160 (less a window manager's frame), and at the
    // smallest it may be made: each text whole, nothing cut off or over another, the caption whole,
    // the lists' columns filling their width. A window's smallest fits a screen of 800x600.
    void everyWindowFitsItsScreen_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("screen");
        for (const QSize& screen : {QSize(800, 600), QSize(1366, 768), QSize(3840, 2160)})
            for (size_t i = 0; i < windows().size(); ++i)
                QTest::addRow("%s at %s", windows()[i].name, qPrintable(sizeText(screen)))
                    << int(i) << screen;
    }

    void everyWindowFitsItsScreen()
    {
        QFETCH(int, index);
        QFETCH(QSize, screen);
        const Window& w = windows()[size_t(index)];
        QWidget* window = w.make();
        if (auto* main = qobject_cast<QMainWindow*>(window)) main->setAttribute(Qt::WA_DeleteOnClose, false);
        const QSize room = screen - kDecorations;
        // Main windows take the screen; dialogs open at their own size, within it.
        window->setWindowState(Qt::WindowNoState);
        if (qobject_cast<QMainWindow*>(window))
            window->resize(room);
        else if (!window->testAttribute(Qt::WA_Resized))
            window->adjustSize();
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
        window->show();
        settle(window);
        if (w.afterShow) {
            w.afterShow(window);
            settle(window);
        }
        QStringList faults = layoutFaults(window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        const QSize smallest = window->minimumSize().expandedTo(QSize(1, 1));
        QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
                 qPrintable(QStringLiteral("the smallest window is %1").arg(sizeText(smallest))));
        if (screen == QSize(800, 600) && window->maximumSize() != window->minimumSize()) {
            window->resize(smallest);
            settle(window);
            faults = layoutFaults(window, false); // made that small, a caption may be cut
            QVERIFY2(faults.isEmpty(),
                     qPrintable(QStringLiteral("at its smallest, %1:\n").arg(sizeText(smallest)) +
                                faults.join(QLatin1Char('\n'))));
        }
        window->hide();
        delete window;
    }

    // A window's own caption and the application's title are joined as the language joins them.
    void captionsJoinedInTheLanguage()
    {
        QCOMPARE(Product::windowCaption(QStringLiteral("x")),
                 english() ? QStringLiteral("x - Marlow & Vance Article Downloader")
                           : QStringLiteral("x-Marlow & Vance 文献下载器"));
    }

    // Counts read as the language says them: in English one item, two items.
    void countsInTheLanguage_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("inEnglish");
        const auto row = [](const char* context, const char* source, int n, const char* chinese,
                            const char* inEnglish) {
            QTest::addRow("%s %d", inEnglish, n)
                << QString::fromUtf8(context) << QString::fromUtf8(source) << n << QString::fromUtf8(chinese)
                << QString::fromUtf8(inEnglish);
        };
        row("Lunovex::fFileDownload", "%n条", 1, "1条", "1 item");
        row("Lunovex::fFileDownload", "%n条", 2, "2条", "2 items");
        row("Lunovex::fFileDownload", "上次的下载列表中有%n项没有完成，要恢复吗？", 1,
            "上次的下载列表中有1项没有完成，要恢复吗？",
            "The last download list has 1 unfinished item. Restore it?");
        row("Lunovex::fWebSearch", "上次的待下载列表中有%n项，要恢复吗？", 3,
            "上次的待下载列表中有3项，要恢复吗？", "The last harvest list has 3 entries. Restore them?");
        row("Lunovex::fIEcache", "共有%n 个文件", 1, "共有1 个文件", "1 file");
        row("Lunovex::fIEcache", "复制文件：%n 个文件...", 1, "复制文件：1 个文件...", "Copy 1 file...");
        row("Lunovex::fIEcache", "复制文件：%n 个文件...", 0, "复制文件：0 个文件...", "Copy 0 files...");
        row("Lunovex::Form_Copy_Move", "有%n个文件复制失败！已复制%1个文件，跳过%2个。", 1,
            "有1个文件复制失败！已复制%1个文件，跳过%2个。",
            "1 file could not be copied! Copied: %1, skipped: %2.");
    }

    void countsInTheLanguage()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(int, n);
        QFETCH(QString, chinese);
        QFETCH(QString, inEnglish);
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source), nullptr, n),
                 english() ? inEnglish : chinese);
    }

    // Chinese is drawn in its own forms whatever the locale says: a Simplified Chinese face, whose
    // full-width colon sits at the start of its box, not the Japanese forms of the same font family.
    void chineseInChineseForms()
    {
        QTextLayout layout(QStringLiteral("访问历史："), QApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        for (const QGlyphRun& run : layout.glyphRuns())
            faces << run.rawFont().familyName();
        QCOMPARE(faces, QStringList{QStringLiteral("Noto Sans CJK SC")});
        // Latin stays in the application's own face.
        QTextLayout latin(QStringLiteral("Marlow"), QApplication::font());
        latin.beginLayout();
        latin.createLine();
        latin.endLayout();
        QVERIFY(!latin.glyphRuns().constFirst().rawFont().familyName().contains(QStringLiteral("CJK")));
    }

    // Qt's own dialogs, through the real widgets: a question's standard buttons and a file dialog.
    void qtDialogsInTheLanguage()
    {
        QStringList buttons;
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        });
        AskQuestion(nullptr, QStringLiteral("?"), PromptButtons::YesNo);
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            buttons << box->button(QMessageBox::Ok)->text();
        });
        MsgBox(nullptr, QStringLiteral("!"));
        // A box with a short text is still as wide as its caption in a title bar, and so is an input box.
        int width = 0, inputWidth = 0;
        onNextModal([&](QWidget* modal) { width = modal->width(); });
        MsgBox(nullptr, QStringLiteral("!"));
        onNextModal([&](QWidget* modal) {
            QVERIFY(qobject_cast<QInputDialog*>(modal));
            inputWidth = modal->width();
        });
        InputBox(nullptr, QStringLiteral("?"));
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int caption = QFontMetrics(bold).horizontalAdvance(QGuiApplication::applicationDisplayName());
        QVERIFY2(
            width >= caption + 80 && inputWidth >= caption + 80,
            qPrintable(
                QStringLiteral("%1 and %2 for a caption of %3").arg(width).arg(inputWidth).arg(caption)));
        QCOMPARE(buttons,
                 english() ? QStringList({"&Yes", "&No", "OK"}) : QStringList({"是(&Y)", "否(&N)", "确定"}));

        QStringList labels;
        onNextModal([&](QWidget* modal) {
            QVERIFY(qobject_cast<QFileDialog*>(modal));
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                labels << modal->findChild<QLabel*>(QString::fromLatin1(name))->text();
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
                if (button->isVisible() && !button->text().isEmpty()) labels << button->text();
        });
        Prompts::current().openFileName(nullptr, QStringLiteral("caption"), QString(), QString());
        QVERIFY(labels.size() >= 5);
        for (const QString& label : std::as_const(labels))
            QVERIFY2(hasChinese(label) != english(), qPrintable(label));
        if (!english())
            QCOMPARE(labels.mid(0, 3), QStringList({"查找范围：", "文件名称(&N)：", "文件类型："}));

        // Its list too, whatever the system's locale: a folder's type, a file's size and every date
        // in the language's own words and forms.
        const QString folder = Test::freshFolder(QStringLiteral("dialog"));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("sub")));
        const QString file = Test::writeFile(folder + QStringLiteral("/a.pdf"), QByteArray(3000, 'x'));
        QMap<QString, QStringList> rows;
        onNextModal([&](QWidget* modal) {
            auto* view = modal->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            QVERIFY(view);
            QAbstractItemModel* model = view->model();
            QVERIFY(Test::serveUntil([&] { return model->rowCount(view->rootIndex()) >= 2; },
                                     milliseconds(20'000)));
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                    cells << model->index(row, column, view->rootIndex()).data().toString();
                rows[cells.value(0)] = cells;
            }
        });
        Prompts::current().openFileName(nullptr, QStringLiteral("caption"), folder, QString());
        const QLocale language;
        QCOMPARE(rows.value(QStringLiteral("sub")).value(2),
                 english() ? QStringLiteral("Folder") : QStringLiteral("文件夹"));
        QCOMPARE(rows.value(QStringLiteral("sub")).value(3),
                 language.toString(QFileInfo(folder + QStringLiteral("/sub")).lastModified(),
                                   QLocale::ShortFormat));
        QCOMPARE(rows.value(QStringLiteral("a.pdf")).value(1), language.formattedDataSize(3000));
        QCOMPARE(rows.value(QStringLiteral("a.pdf")).value(3),
                 language.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
    }

    // The browsers' right-click menu (ours) and Chromium's own page for an address that cannot be
    // reached follow the language.
    void browserInTheLanguage()
    {
        Browser browser;
        browser.resize(400, 300);
        browser.show();
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        browser.setHtml(
            QStringLiteral("<html><body style='margin:0'><a href='http://127.0.0.1:9/paper.pdf' "
                           "style='display:block;width:300px;height:100px'>paper</a></body></html>"),
            QUrl(QStringLiteral("http://127.0.0.1:9/")));
        QVERIFY(loaded.wait(30000));
        // The page answers a right click once it has been drawn.
        QVERIFY(Test::serveUntil(
            [&] {
                QTest::mouseClick(browser.focusProxy(), Qt::RightButton, {}, QPoint(50, 50));
                return Test::serveUntil([] { return QApplication::activePopupWidget() != nullptr; },
                                        milliseconds(500));
            },
            milliseconds(20000)));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList captions;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) captions << action->text();
        menu->close();
        QVERIFY(captions.size() >= 5);
        for (const QString& caption : std::as_const(captions))
            QVERIFY2(english() ? !hasChinese(caption) : hasChinese(caption), qPrintable(caption));

        loaded.clear();
        browser.navigate(QStringLiteral("http://127.0.0.1:9/"));
        const QString expected =
            english() ? QStringLiteral("This site can") : QStringLiteral("无法访问此网站");
        // The page answers later, or when it goes: the text is held for as long as an answer may come.
        const auto text = std::make_shared<QString>();
        const bool shown = Test::serveUntil(
            [&] {
                browser.page()->toPlainText([text](const QString& t) { *text = t; });
                return text->contains(expected);
            },
            milliseconds(30000));
        QVERIFY2(shown, qPrintable(*text));
    }
};

LUNOVEX_TEST_MAIN(LanguageTest)
#include "tst_language.moc"
