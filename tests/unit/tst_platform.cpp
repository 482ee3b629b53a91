#include "platform/Clock.h"
#include "platform/DialogFolders.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "platform/SingleInstance.h"
#include "store/AppFolder.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Lunovex;
using Lunovex::Test::ScriptedPrompts;

namespace {

// Another account's number: a test that runs as root can give a file to it.
constexpr uid_t kNobody = 65534;

// XDG_RUNTIME_DIR as a test sets it, and as it was again once the test is over.
class RuntimeFolderSetting
{
public:
    explicit RuntimeFolderSetting(const QString& folder) : was_(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (folder.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    ~RuntimeFolderSetting() { qputenv("XDG_RUNTIME_DIR", was_); }

private:
    QByteArray was_;
};

mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Clock::setTestSource({});
        Timing::reset();
    }

    void clockIsMonotonicAndCanBeDriven()
    {
        const double a = Clock::seconds();
        Test::serveFor(milliseconds(20));
        const double b = Clock::seconds();
        QVERIFY(b - a >= 0.015);

        double fake = 86399.5; // just before midnight: elapsed times stay right
        Clock::setTestSource([&] { return fake; });
        const double start = Clock::seconds();
        fake += 120.0;
        QCOMPARE(Clock::seconds() - start, 120.0);
    }

    void timingShrinksAndResets()
    {
        QCOMPARE(Timing::current().transferStall, milliseconds(120'000));
        QCOMPARE(Timing::current().startWindowDelay, milliseconds(100));
        Timing::scaleAll(0.01);
        QCOMPARE(Timing::current().transferStall, milliseconds(1200));
        QCOMPARE(Timing::current().startWindowDelay, milliseconds(1));
        QCOMPARE(Timing::current().waitPoll, milliseconds(10)); // polling stays as it is
        Timing::reset();
        QCOMPARE(Timing::current().transferStall, milliseconds(120'000));
    }

    void waitUntilReturnsWhenTheConditionHolds()
    {
        bool flag = false;
        QTimer::singleShot(50, [&] { flag = true; });
        // Ended before its limit, it ended at the condition, however slowly the machine runs.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(Test::serveUntil([&] { return flag; }, milliseconds(60'000)));
        QVERIFY(timer.elapsed() < 60'000);

        // Already true: no wait at all.
        QVERIFY(Test::serveUntil([] { return true; }, milliseconds(0)));
    }

    void waitWokenBySignalEndsBeforeThePoll()
    {
        Timing::current().waitPoll = milliseconds(60'000);
        QTimer trigger;
        trigger.setSingleShot(true);
        bool flag = false;
        connect(&trigger, &QTimer::timeout, [&] { flag = true; });
        trigger.start(20);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(Test::serveUntil([&] { return flag; }, milliseconds(120'000), &trigger, &QTimer::timeout));
        QVERIFY2(timer.elapsed() < 60'000, qPrintable(QString::number(timer.elapsed())));
    }

    void waitUntilGivesUpAtTheLimitWithoutSpinning()
    {
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpuBefore = std::clock();
        QVERIFY(!Test::serveUntil([] { return false; }, milliseconds(600)));
        const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        QVERIFY(timer.elapsed() >= 590);
        QVERIFY(timer.elapsed() < 30'000); // it gave up, however late the machine let it
        // A spinning wait would burn the whole 0.6 s of one core.
        QVERIFY2(cpuSeconds < 0.2, qPrintable(QString::number(cpuSeconds)));
    }

    void waitsServeTimersAndPostedEvents()
    {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        Test::serveFor(milliseconds(200));
        QVERIFY(ticks >= 1); // a loaded machine may run fewer than the twenty it could
        QVERIFY(Test::serveUntil([&] { return ticks >= 5; }, milliseconds(20'000)));

        bool delivered = false;
        QMetaObject::invokeMethod(
            qApp, [&] { delivered = true; }, Qt::QueuedConnection);
        Test::serveOnce();
        QVERIFY(delivered);
    }

    void serveIsCheapWhenCalledBackToBack()
    {
        // The second call right after the first skips the queue: the event stays pending.
        Test::serveOnce();
        bool delivered = false;
        QMetaObject::invokeMethod(
            qApp, [&] { delivered = true; }, Qt::QueuedConnection);
        Test::serveOnce();
        if (!delivered) { // the first serve was less than a millisecond ago
            Test::serveFor(milliseconds(5));
            QVERIFY(delivered);
        }
    }

    void scriptedPromptsAnswerAndRecord()
    {
        ScriptedPrompts prompts;
        QCOMPARE(&Prompts::current(), static_cast<Prompts*>(&prompts));
        prompts.answer(PromptAnswer::Yes);
        prompts.answerText(QStringLiteral("标题"));
        QCOMPARE(AskQuestion(nullptr, QStringLiteral("继续吗？")), PromptAnswer::Yes);
        QCOMPARE(InputBox(nullptr, QStringLiteral("输入："), QStringLiteral("默认")),
                 std::optional<QString>(QStringLiteral("标题")));
        // Unscripted prompts get the safe answer.
        QCOMPARE(AskQuestion(nullptr, QStringLiteral("删除？")), PromptAnswer::No);
        QCOMPARE(AskQuestion(nullptr, QStringLiteral("保存？"), PromptButtons::YesNoCancel),
                 PromptAnswer::Cancel);
        QCOMPARE(InputBox(nullptr, QStringLiteral("再输入：")), std::nullopt);
        MsgBox(nullptr, QStringLiteral("完成"), PromptIcon::Information);

        QCOMPARE(prompts.records().size(), 6);
        QCOMPARE(prompts.records()[0].caption, QStringLiteral("Marlow & Vance 文献下载器"));
        QCOMPARE(prompts.records()[0].icon, PromptIcon::Question);
        QVERIFY(prompts.records()[0].scripted);
        QCOMPARE(prompts.records()[1].start, QStringLiteral("默认"));
        QVERIFY(!prompts.records()[2].scripted);
        QCOMPARE(prompts.messages(), (QStringList{QStringLiteral("继续吗？"), QStringLiteral("删除？"),
                                                  QStringLiteral("保存？"), QStringLiteral("完成")}));
    }

    void realMessageBoxCarriesTheTitle()
    {
        QString caption, text;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caption = box->windowTitle();
                text = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        QCOMPARE(AskQuestion(nullptr, QStringLiteral("真的吗？")), PromptAnswer::Yes);
        QCOMPARE(caption, QStringLiteral("Marlow & Vance 文献下载器"));
        QCOMPARE(text, QStringLiteral("真的吗？"));
    }

    // A real question tells Esc and its title bar's close button (dismissed, nothing chosen) from
    // "否", which Qt would answer alike.
    void realQuestionTellsDismissalFromNo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::newRow("Esc") << "esc" << int(PromptAnswer::Dismissed);
        QTest::newRow("the close button") << "close" << int(PromptAnswer::Dismissed);
        QTest::newRow("否") << "no" << int(PromptAnswer::No);
        QTest::newRow("是") << "yes" << int(PromptAnswer::Yes);
    }
    void realQuestionTellsDismissalFromNo()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = true;
            if (how == QLatin1String("esc"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                box->close();
            else
                box->button(how == QLatin1String("no") ? QMessageBox::No : QMessageBox::Yes)->click();
        });
        QCOMPARE(int(AskQuestion(nullptr, QStringLiteral("恢复吗？"))), answer);
        QVERIFY(seen);
    }

    // A box that offers a check box under its text, as a message, a question and an input box:
    // what the user ticked and answered comes back; with no check box's text it offers none.
    void realBoxesOfferACheckBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("checkText");
        QTest::addColumn<bool>("tick");
        QTest::newRow("message, ticked") << "message"
                                         << "不再显示" << true;
        QTest::newRow("question, left") << "question"
                                        << "不再显示" << false;
        QTest::newRow("input, ticked") << "input"
                                       << "不再显示" << true;
        QTest::newRow("message without one") << "message"
                                             << "" << false;
        QTest::newRow("input without one") << "input"
                                           << "" << false;
    }
    void realBoxesOfferACheckBox()
    {
        QFETCH(QString, kind);
        QFETCH(QString, checkText);
        QFETCH(bool, tick);
        QString offered = QStringLiteral("none");
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            if (auto* check = box->findChild<QCheckBox*>(QStringLiteral("promptCheck"))) {
                offered = check->text();
                QVERIFY(check->isVisibleTo(box));
                check->setChecked(tick);
            }
            if (auto* field = box->findChild<QLineEdit*>()) field->setText(QStringLiteral("写的"));
            if (auto* message = qobject_cast<QMessageBox*>(box))
                message->button(QMessageBox::Ok)->click();
            else if (auto* buttons = box->findChild<QDialogButtonBox*>())
                buttons->button(QDialogButtonBox::Ok)->click();
        });
        PromptCheck check{checkText};
        if (kind == QLatin1String("input")) {
            QCOMPARE(Prompts::current().checkedInput(nullptr, QStringLiteral("名字？"),
                                                     QStringLiteral("网页消息"), QStringLiteral("x"), check),
                     std::optional<QString>(QStringLiteral("写的")));
        } else {
            const PromptButtons buttons =
                kind == QLatin1String("question") ? PromptButtons::OkCancel : PromptButtons::Ok;
            QCOMPARE(Prompts::current().checkedMessage(nullptr, QStringLiteral("又一次"),
                                                       PromptIcon::Question, buttons,
                                                       QStringLiteral("网页消息"), check),
                     PromptAnswer::Ok);
        }
        QCOMPARE(offered, checkText.isEmpty() ? QStringLiteral("none") : checkText);
        QCOMPARE(check.ticked, tick);
    }

    // Save and open dialogs start where the user last chose for the same purpose, else in the
    // documents folder; never in the program's own folders, nor in a folder that has gone since.
    void dialogsStartWhereTheUserLastChose()
    {
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        QDir().mkpath(documents);
        const QString papers = QDir::homePath() + QStringLiteral("/papers");
        QDir().mkpath(papers);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(data);
        auto prompts = std::make_unique<ScriptedPrompts>();
        const auto ask = [&](const QString& purpose, const QString& answer) {
            prompts->answerText(answer);
            AskSaveFileName(nullptr, purpose, QStringLiteral("导出"), QStringLiteral("a.txt"), QString());
            return prompts->records().constLast().start;
        };
        QCOMPARE(ask(QStringLiteral("one"), papers + QStringLiteral("/list.txt")),
                 documents + QStringLiteral("/a.txt"));
        QCOMPARE(ask(QStringLiteral("one"), data + QStringLiteral("/list.txt")),
                 papers + QStringLiteral("/a.txt"));
        QCOMPARE(ask(QStringLiteral("two"), QString()), documents + QStringLiteral("/a.txt"));
        prompts->answerText(QString());
        AskSaveFileName(nullptr, QStringLiteral("two"), QStringLiteral("导出"), QStringLiteral("../../x.pdf"),
                        QString());
        QCOMPARE(prompts->records().constLast().start, documents + QStringLiteral("/x.pdf"));
        QCOMPARE(ask(QStringLiteral("one"), QString()), papers + QStringLiteral("/a.txt"));
        QDir(papers).removeRecursively();
        QCOMPARE(ask(QStringLiteral("one"), QString()), documents + QStringLiteral("/a.txt"));
        prompts->answerText(documents + QStringLiteral("/page.htm"));
        AskOpenFileName(nullptr, QStringLiteral("three"), QStringLiteral("打开"), QString());
        QCOMPARE(prompts->records().constLast().start, documents);
        QVERIFY(IsProgramsOwnFolder(data + QStringLiteral("/sub")));
        QVERIFY(IsProgramsOwnFolder(QCoreApplication::applicationDirPath()));
        QVERIFY(!IsProgramsOwnFolder(documents));

        // The real save dialog opens there, the suggested name filled in.
        prompts.reset();
        QString shownFolder, shownName;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            shownFolder = dialog->directory().absolutePath();
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                shownName = name->text();
            dialog->reject();
        });
        QCOMPARE(AskSaveFileName(nullptr, QStringLiteral("four"), QStringLiteral("导出"),
                                 QStringLiteral("b.txt"), QString()),
                 QString());
        QCOMPARE(shownFolder, documents);
        QCOMPARE(shownName, QStringLiteral("b.txt"));
    }

    // A log may be attached to a bug report: an address loses its user name, password and query values.
    void loggedAddressesCarryNoPassword()
    {
        QCOMPARE(
            LoggableAddress(QStringLiteral("https://reader:secret@journals.example.org/doi/pdf/1?x=2#p3")),
            QStringLiteral("https://journals.example.org/doi/pdf/1?x=…"));
        QCOMPARE(LoggableAddress(QStringLiteral("http://h/login?user=reader&password=s3cret&go")),
                 QStringLiteral("http://h/login?user=…&password=…&go"));
    }

    void applicationFolder()
    {
        const QString overridden = ApplicationFolder();
        QVERIFY(overridden.endsWith(QStringLiteral("/app")));
        SetApplicationFolderOverride(QString());
        // The test binary's folder is writable, so it is the application's folder.
        QCOMPARE(ApplicationFolder(), QCoreApplication::applicationDirPath());
        // A run kept apart (the demo) names its own, made when missing.
        const QString apart = Test::freshFolder(QStringLiteral("apart")) + QStringLiteral("/app");
        qputenv("LUNOVEX_APP_FOLDER", apart.toUtf8());
        QCOMPARE(ApplicationFolder(), apart);
        QVERIFY(QFileInfo(apart).isDir());
        qunsetenv("LUNOVEX_APP_FOLDER");
        SetApplicationFolderOverride(overridden);

        // Where the program runs from decides: its own writable folder, else the data folder; an
        // installed program's bin folder never, even when the user may write there.
        const QString data = QStringLiteral("/home/u/.local/share/x");
        QCOMPARE(ApplicationFolderFor(QStringLiteral("/home/u/lunovex/build"), true, data),
                 QStringLiteral("/home/u/lunovex/build"));
        QCOMPARE(ApplicationFolderFor(QStringLiteral("/home/u/lunovex/build"), false, data), data);
        QCOMPARE(ApplicationFolderFor(QStringLiteral("/usr/bin"), true, data), data);
        QCOMPARE(ApplicationFolderFor(QStringLiteral("/usr/local/bin"), false, data), data);
        QCOMPARE(ApplicationFolderFor(QString(), true, data), data);
    }

    // The hand-over socket is in a folder no other account may enter: the runtime folder when it is
    // this account's own and closed (0700), else the data folder, made so. A refused runtime folder
    // gets nothing, and the copy answers a second start where it listens.
    void handOverSocketIsPrivate_data()
    {
        QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR names
        QTest::addColumn<bool>("used");
        QTest::newRow("private") << "private" << true;
        QTest::newRow("not set") << "unset" << false;
        QTest::newRow("not there") << "missing" << false;
        QTest::newRow("open to others") << "open" << false;
        QTest::newRow("readable by others") << "readable" << false;
        QTest::newRow("another account's") << "foreign" << false;
        QTest::newRow("a link to a private folder") << "link" << false;
    }
    void handOverSocketIsPrivate()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, used);
        const QString base =
            Test::freshFolder(QStringLiteral("hand-over/") + QString::fromLatin1(QTest::currentDataTag()));
        const QString data = base + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        QString folder = base + QStringLiteral("/runtime");
        const auto make = [&](mode_t mode) {
            return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
        };
        if (runtime == QLatin1String("private")) {
            QVERIFY(make(0700));
        } else if (runtime == QLatin1String("unset")) {
            folder = QString();
        } else if (runtime == QLatin1String("open")) {
            QVERIFY(make(0777));
        } else if (runtime == QLatin1String("readable")) {
            QVERIFY(make(0755));
        } else if (runtime == QLatin1String("foreign")) {
            if (::geteuid() == 0) {
                QVERIFY(make(0700));
                QVERIFY(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) == 0);
            } else {
                folder = QStringLiteral("/"); // root's
            }
        } else if (runtime == QLatin1String("link")) {
            const QString target = base + QStringLiteral("/elsewhere");
            QVERIFY(QDir().mkpath(target) && ::chmod(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(QFile::link(target, folder));
        }
        const QStringList before = folder.isEmpty()
                                       ? QStringList()
                                       : QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        RuntimeFolderSetting setting(folder);

        SingleInstance copy(data);
        QSignalSpy asked(&copy, &SingleInstance::anotherStart);
        QCOMPARE(copy.claim(), SingleInstance::Start::First);
        const QString path = SingleInstance::socketPathFor(data);
        if (used) {
            QVERIFY2(path.startsWith(folder + QStringLiteral("/lunovex-")), qPrintable(path));
        } else {
            QCOMPARE(path, data + QStringLiteral("/lunovex.socket"));
            QCOMPARE(modeOf(data), mode_t(0700));
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
        }
        QVERIFY(QFileInfo::exists(path));

        QLocalSocket second;
        QByteArray reply;
        connect(&second, &QLocalSocket::connected, &second, [&] { second.write("show\n"); });
        connect(&second, &QLocalSocket::readyRead, &second, [&] { reply += second.readAll(); });
        second.connectToServer(path);
        QVERIFY(Test::serveUntil([&] { return reply.contains('\n'); }, milliseconds(5000)));
        QCOMPARE(reply, QByteArray("shown\n"));
        QCOMPARE(asked.size(), 1);
    }

    // What stands at the socket's place and is another account's is neither taken away nor listened
    // on: the copy runs, holding its lock, without a hand-over.
    void anotherAccountsSocketIsRefused()
    {
        if (::geteuid() != 0) QSKIP("only root can give a file to another account");
        const QString data = Test::freshFolder(QStringLiteral("hand-over/taken"));
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0700) == 0);
        RuntimeFolderSetting setting{QString()};
        const QString path = SingleInstance::socketPathFor(data);
        QCOMPARE(path, data + QStringLiteral("/lunovex.socket"));
        Test::writeFile(path, "theirs");
        QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);

        SingleInstance copy(data);
        QCOMPARE(copy.claim(), SingleInstance::Start::First);
        QCOMPARE(Test::readFile(path), QByteArray("theirs"));
        QCOMPARE(QFileInfo(path).ownerId(), uint(kNobody));
    }
};

LUNOVEX_TEST_MAIN(PlatformTest)
#include "tst_platform.moc"
