#include "app/ShellHelpers.h"
#include "app/Sound.h"
#include "platform/SoundOutput.h"
#include "store/AppFolder.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QUrlQuery>

using namespace Lunovex;
using Lunovex::Test::RecordingShell;
using Lunovex::Test::ScriptedPrompts;

class ShellHelpersTest : public QObject
{
    Q_OBJECT

    QString dir;

private slots:
    // A new folder per test keeps sound files and folders made by one test out of the next.
    void init() { dir = Test::freshFolder(QStringLiteral("shell")); }
    void cleanup()
    {
        // The listener captures a local list by reference, so it must be removed before that list
        // goes out of scope.
        SoundOutput::setTestListener({});
        SetApplicationFolderOverride(QString());
    }

    // Sounds 101 to 103 do not exist before the first call, and each call writes a RIFF/WAVE file
    // of more than 1000 bytes and hands its path to the listener.
    void soundsAreWrittenOnFirstUseAndPlayed()
    {
        const QString appFolder = dir + QStringLiteral("/My Programs");
        QDir().mkpath(appFolder);
        SetApplicationFolderOverride(appFolder);
        QStringList played;
        SoundOutput::setTestListener([&](const QString& path) { played.append(path); });

        // The check that the file is absent comes before each play, so every number is written by
        // its own call.
        for (int number : {101, 102, 103}) {
            const QString path = appFolder + QStringLiteral("/%1.wav").arg(number);
            QVERIFY(!QFile::exists(path));
            PlayWaveSound(number);
            QFile wav(path);
            QVERIFY(wav.open(QIODevice::ReadOnly));
            const QByteArray head = wav.read(12);
            QCOMPARE(head.left(4), QByteArray("RIFF"));
            QCOMPARE(head.mid(8, 4), QByteArray("WAVE"));
            QVERIFY(wav.size() > 1000);
        }
        // A space in the folder: the short form is the path itself here.
        QCOMPARE(played,
                 (QStringList{appFolder + "/101.wav", appFolder + "/102.wav", appFolder + "/103.wav"}));

        // An existing file is played as it is, not rewritten.
        QFile mine(appFolder + QStringLiteral("/101.wav"));
        // A four-byte file with the sound's name stands in for one the user has replaced. Its size
        // staying at 4 shows it was played without being rewritten.
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        PlayWaveSound(101);
        QCOMPARE(QFileInfo(appFolder + QStringLiteral("/101.wav")).size(), 4);

        // A number without a sound plays nothing.
        PlayWaveSound(999);
        // Four entries are the three first plays plus the replay of 101. Number 999 added nothing.
        QCOMPARE(played.size(), 4);
    }

    // Two quick plays of the same sound must return, and the event loop must run for 300 ms,
    // within five seconds, even where no audio output is present.
    void soundWithoutAudioDeviceNeitherCrashesNorHangs()
    {
        SetApplicationFolderOverride(dir);
        QElapsedTimer timer;
        timer.start();
        PlayWaveSound(102);
        PlayWaveSound(102);
        Test::serveFor(milliseconds(300));
        QVERIFY(timer.elapsed() < 5000);
    }

    // Every request goes to the desktop; what it refuses is said, naming what was to be opened and
    // why, after "打开失败！", once the refusal has come.
    void openUrlSaysARefusal()
    {
        // While these objects live, calls to the desktop are recorded as text such as "openUrl
        // <url>", and prompts are caught instead of shown.
        RecordingShell shell;
        ScriptedPrompts prompts;
        OpenUrl(QStringLiteral("https://journals.example.org/search?q=x"));
        QCOMPARE(shell.calls, QStringList{QStringLiteral("openUrl https://journals.example.org/search?q=x")});
        // Even after the event loop has run, an accepted request produces no message.
        Test::serveFor(milliseconds(20));
        QVERIFY(prompts.messages().isEmpty());

        // Status 3 with detail text gives the "no program" wording followed by the desktop's own
        // answer on its own line.
        shell.refusal = ShellRefusal{ShellRefusal::Reason::Refused, 3,
                                     QStringLiteral("xdg-open: no method available for opening 'x'")};
        OpenUrl(QStringLiteral("https://journals.example.org/"), true);
        QVERIFY(prompts.messages().isEmpty()); // not inside the call
        // The message appears only once the refusal has been processed by the event loop, so this
        // waits for it for up to 20 seconds.
        QVERIFY(Test::serveUntil([&] { return !prompts.messages().isEmpty(); }, milliseconds(20'000)));
        QCOMPARE(
            prompts.messages(),
            QStringList{QStringLiteral("打开失败！\nhttps://journals.example.org/\n桌面没有能打开它的程序。\n"
                                       "桌面的回答：xdg-open: no method available for opening 'x'")});
        QCOMPARE(prompts.records().first().icon, PromptIcon::Critical);
    }

    void openFileWithShell()
    {
        RecordingShell shell;
        ScriptedPrompts prompts;
        // A missing file is reported at once as a critical prompt, and the shell is never called.
        OpenFileWithShell(dir + QStringLiteral("/missing.pdf"), nullptr);
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("文件不存在！")});
        QCOMPARE(prompts.records().first().icon, PromptIcon::Critical);
        QVERIFY(shell.calls.isEmpty());

        const QString file = Test::writeFile(dir + QStringLiteral("/a.pdf"));
        OpenFileWithShell(file, nullptr);
        QCOMPARE(shell.calls, QStringList{QStringLiteral("openFile ") + file});
        // With NoOpener, the detail names the opener program that was not found. The test waits
        // for this second message because it arrives asynchronously.
        shell.refusal = ShellRefusal{ShellRefusal::Reason::NoOpener, 0, QStringLiteral("xdg-open")};
        OpenFileWithShell(file, nullptr);
        QVERIFY(Test::serveUntil([&] { return prompts.messages().size() == 2; }, milliseconds(20'000)));
        QCOMPARE(prompts.messages().last(),
                 QStringLiteral("打开失败！\n") + file +
                     QStringLiteral("\n没有找到桌面的打开程序xdg-open（请安装xdg-utils）。"));
    }

    // "打开所在文件夹": the file selected where it is, its folder when the file has gone, a word when the
    // folder has gone too; a refusal names the folder.
    void showFileInItsFolder_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("folderThere");
        QTest::addColumn<bool>("refused");
        // Every "@" in the call and in the message is replaced by the test's Papers folder before
        // comparing.
        QTest::addColumn<QString>("call");    // "@" stands for the test folder
        QTest::addColumn<QString>("message"); // empty: none
        QTest::newRow("the file selected") << true << true << false << "showInFolder @/a.pdf"
                                           << "";
        QTest::newRow("the file gone: its folder") << false << true << false << "openFolder @"
                                                   << "";
        // With both file and folder gone, nothing is sent to the shell and only the message is
        // shown.
        QTest::newRow("the folder gone") << false << false << false << ""
                                         << "文件夹不存在！";
        QTest::newRow("refused") << true << true << true << "showInFolder @/a.pdf"
                                 << "打开失败！\n@\n桌面无法打开它。";
        QTest::newRow("the folder refused") << false << true << true << "openFolder @"
                                            << "打开失败！\n@\n桌面无法打开它。";
    }
    void showFileInItsFolder()
    {
        QFETCH(bool, fileThere);
        QFETCH(bool, folderThere);
        QFETCH(bool, refused);
        QFETCH(QString, call);
        QFETCH(QString, message);
        const QString folder = dir + QStringLiteral("/Papers");
        if (folderThere) QDir().mkpath(folder);
        if (fileThere) Test::writeFile(folder + QStringLiteral("/a.pdf"));
        RecordingShell shell;
        ScriptedPrompts prompts;
        if (refused) shell.refusal = ShellRefusal{ShellRefusal::Reason::Refused, 1, {}};
        // The file path is passed with a space on each side, and the expected calls show it
        // trimmed before use.
        ShowFileInItsFolder(nullptr, folder, QStringLiteral(" ") + folder + QStringLiteral("/a.pdf "));
        const auto at = [&](QString s) { return s.replace(QLatin1Char('@'), folder); };
        QCOMPARE(shell.calls, call.isEmpty() ? QStringList() : QStringList{at(call)});
        // The event loop runs briefly so that an asynchronous refusal can turn into its message
        // before the prompts are read.
        Test::serveFor(milliseconds(20));
        QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{at(message)});
    }

    // The desktop's refusals in words: what its opener's status means, and its own words on one line,
    // bounded and cleaned.
    void refusalMessages_data()
    {
        using Reason = ShellRefusal::Reason;
        // The reason is carried as an int and cast back in the test, so the table needs no
        // metatype for the enum.
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("why");
        // For Refused, the opener's exit status picks the wording: 2 not found, 3 no program, 4
        // the program failed, -1 crashed, and any other value the general line.
        QTest::newRow("not found") << int(Reason::Refused) << 2 << ""
                                   << "桌面找不到它。";
        QTest::newRow("no program") << int(Reason::Refused) << 3 << "xdg-open: no method available"
                                    << "桌面没有能打开它的程序。\n桌面的回答：xdg-open: no method available";
        QTest::newRow("the program failed") << int(Reason::Refused) << 4 << ""
                                            << "桌面打开它的程序出错了。";
        QTest::newRow("the opener crashed") << int(Reason::Refused) << -1 << ""
                                            << "桌面的打开程序意外终止。";
        // Each run of control characters, including newlines, tabs and escape, becomes a single
        // space. "\x01\n" and "\t\x1b" each give one space, and the printable "[31m" stays.
        QTest::newRow("its words cleaned") << int(Reason::Refused) << 1 << "bad\x01\nthing\t\x1b[31m"
                                           << "桌面无法打开它。\n桌面的回答：bad thing [31m";
        // The desktop's answer is cut to 300 characters, so 1000 'x' come back as 300.
        QTest::newRow("its words bounded")
            << int(Reason::Refused) << 1 << QString(1000, QLatin1Char('x'))
            << "桌面无法打开它。\n桌面的回答：" + QString(300, QLatin1Char('x'));
        QTest::newRow("no opener") << int(Reason::NoOpener) << 0 << "xdg-open"
                                   << "没有找到桌面的打开程序xdg-open（请安装xdg-utils）。";
        QTest::newRow("no answer") << int(Reason::NoAnswer) << 0 << "/usr/bin/xdg-mime"
                                   << "桌面没有回答（/usr/bin/xdg-mime）。";
        QTest::newRow("no text program") << int(Reason::NoTextProgram) << 0 << ""
                                         << "桌面没有指定打开纯文本文件的程序。";
        QTest::newRow("program missing") << int(Reason::ProgramMissing) << 0 << "gedit"
                                         << "找不到桌面指定的程序gedit。";
        QTest::newRow("needs a terminal")
            << int(Reason::NeedsTerminal) << 0 << "Vim"
            << "桌面指定的纯文本程序Vim要在终端里运行，但没有终端程序（x-terminal-emulator）。";
        QTest::newRow("not started") << int(Reason::NotStarted) << 0 << "/usr/bin/x"
                                     << "无法启动/usr/bin/x。";
    }
    void refusalMessages()
    {
        QFETCH(int, reason);
        QFETCH(int, status);
        QFETCH(QString, detail);
        QFETCH(QString, why);
        // Every message starts with the failure line and the path on its own line, followed by the
        // reason's text.
        QCOMPARE(RefusalMessage(QStringLiteral("/a/论文.pdf"),
                                ShellRefusal{ShellRefusal::Reason(reason), status, detail}),
                 QStringLiteral("打开失败！\n/a/论文.pdf\n") + why);
    }

    void suggestionMail()
    {
        RecordingShell shell;
        SendSuggestionMail(nullptr);
        QCOMPARE(shell.calls.size(), 1);
        // The recorded call is "openUrl " followed by the link, which is parsed strictly so that
        // malformed escaping fails the test.
        const QUrl link(shell.calls.first().mid(QStringLiteral("openUrl ").size()), QUrl::StrictMode);
        QCOMPARE(link.scheme(), QStringLiteral("mailto"));
        QCOMPARE(link.path(), QStringLiteral("feedback@lunovex.example.org"));
        const QUrlQuery query(link);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("我要对[Marlow & Vance 文献下载器]提建议"));
        // The body is a fixed template whose fields are runs of spaces of set lengths, ending with
        // today's date in the system locale's short format. The test builds it the same way, so it
        // also holds on other locales.
        const QString expected =
            QStringLiteral("软件名称：Marlow & Vance 文献下载器") + QStringLiteral(" 姓名：") +
            QString(10, QLatin1Char(' ')) + QStringLiteral(" Email：") + QString(11, QLatin1Char(' ')) +
            QStringLiteral(" 联系地址：") + QString(11, QLatin1Char(' ')) + QStringLiteral(" 邮编：") +
            QString(14, QLatin1Char(' ')) + QStringLiteral(" 电话：") + QString(20, QLatin1Char(' ')) +
            QStringLiteral(" 日期：") +
            QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), expected);
    }

    void browseForFolder_data()
    {
        // "&" becomes the documents folder with a trailing separator, which makes the expected
        // results end in '/'.
        QTest::addColumn<QString>("start");  // "@" stands for the test folder, "&" for the documents folder
        QTest::addColumn<QString>("answer"); // empty: cancelled
        QTest::addColumn<QString>("shownAt");
        QTest::addColumn<QString>("result");
        // Cancelling returns the start folder, with a separator added where it lacks one. The
        // picker opens at the start folder's parent.
        QTest::newRow("cancel returns the start folder") << "@/Papers/"
                                                         << ""
                                                         << "@/"
                                                         << "@/Papers/";
        QTest::newRow("start without separator") << "@/Papers"
                                                 << ""
                                                 << "@/"
                                                 << "@/Papers/";
        QTest::newRow("chosen folder gets a separator") << "@/Papers/"
                                                        << "@/chosen"
                                                        << "@/"
                                                        << "@/chosen/";
        QTest::newRow("empty start opens in the documents folder") << ""
                                                                   << ""
                                                                   << "&"
                                                                   << "&";
        // When the start's parent does not exist, the picker opens in documents, and cancelling
        // returns the start unchanged.
        QTest::newRow("missing parent opens in the documents folder") << "/no/such/place/x/"
                                                                      << ""
                                                                      << "&"
                                                                      << "/no/such/place/x/";
    }
    void browseForFolder()
    {
        QFETCH(QString, start);
        QFETCH(QString, answer);
        QFETCH(QString, shownAt);
        QFETCH(QString, result);
        // Papers must exist so that its parent is a real folder to open the picker in, and
        // documents is created so the fallback has somewhere to open.
        QDir().mkpath(dir + QStringLiteral("/Papers"));
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        QDir().mkpath(documents);
        const auto at = [&](QString s) {
            return s.replace(QLatin1Char('@'), dir).replace(QLatin1Char('&'), documents + QLatin1Char('/'));
        };
        ScriptedPrompts prompts;
        if (answer.isEmpty())
            prompts.cancelNext();
        else
            prompts.answerText(at(answer));
        QCOMPARE(BrowseForFolder(nullptr, at(start), QStringLiteral("请选择文件夹"), false), at(result));
        // Exactly one folder prompt is shown, with the given title and the expected starting
        // folder.
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(prompts.records().first().kind, ScriptedPrompts::Kind::Folder);
        QCOMPARE(prompts.records().first().start, at(shownAt));
        QCOMPARE(prompts.records().first().text, QStringLiteral("请选择文件夹"));
    }
};

LUNOVEX_TEST_MAIN(ShellHelpersTest)
#include "tst_shellhelpers.moc"
