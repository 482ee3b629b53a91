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
#include "download/UrlReplace.h"
#include "download/fFileDownload.h"
#include "harvest/HarvestColumns.h"
#include "harvest/fWebSearch.h"
#include "library/fLibrary.h"
#include "platform/EventPump.h"
#include "platform/Prompts.h"
#include "support/TestEnvironment.h"
#include "tools/Form_Copy_Move.h"
#include "tools/fIEcache.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTextDocumentFragment>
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
};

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
         {{"Command1", "资料检索下载", "Search and download"}, {"Command3", "退出软件", "Quit"}}},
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
          {"menu导出RIS", "RIS格式(文献管理软件)...", "RIS (reference managers)..."}}},
        {"settings dialog",
         [] { return new fOption; },
         {{"LabelLanguage", "界面语言：", "Interface language:"},
          {"OptionLanguageZh", "中文", "Chinese"},
          {"OptionLanguageEn", "English", "English"},
          {"LabelLanguageNote", "(重新启动软件后生效)", "(takes effect at the next start)"}}},
        {"save-folder dialog",
         [] { return new fSeleFileSavePath; },
         {{"Option2", "文章标题名称", "Article title"}}},
        {"address dialog", [] { return new UrlReplace(&list); }, {{"Command1", "替换", "Replace"}}},
        {"cache viewer", [] { return new fIEcache; }, {{"Command1", "查看我的缓存", "Show my cache"}}},
        {"copy dialog", [] { return new Form_Copy_Move; }, {{"Command1", "开始", "Start"}}},
        {"about box", [] { return new frmAbout; }, {{"cmdOK", "确定", "OK"}}},
        {"library window",
         [] { return new fLibrary; },
         {{"Label2", "筛选：", "Filter:"},
          {"Command3", "导出RIS...", "Export RIS..."},
          {"Label1", "共0条", "0 records"}}},
    };
    return all;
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
            if (english())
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
        QVERIFY(EventPump::waitUntil(
            [&] {
                QTest::mouseClick(browser.focusProxy(), Qt::RightButton, {}, QPoint(50, 50));
                return EventPump::waitUntil([] { return QApplication::activePopupWidget() != nullptr; },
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
        const bool shown = EventPump::waitUntil(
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
