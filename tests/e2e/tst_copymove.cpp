// The copy dialog: what lands in the destination under each same-name rule, the stop, a destination
// that cannot be made, the settings and folder history it keeps, and its folder picker for real.

#include "app/Settings.h"
#include "app/fSeleFileSavePath.h"
#include "flow/Wait.h"
#include "platform/DialogFolders.h"
#include "store/AppFolder.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "tools/CopyRules.h"
#include "tools/Form_Copy_Move.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Lunovex;
using namespace Lunovex::Test;

namespace {

using Files = QMap<QString, QByteArray>; // name → content

Files filesIn(const QString& folder)
{
    Files files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(folder + QLatin1Char('/') + name));
    return files;
}

void setTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class CopyMoveTest : public QObject
{
    Q_OBJECT

    void choose(Form_Copy_Move& dialog, const QString& destination, int rule)
    {
        control<QComboBox>(&dialog, "Combo1")->setEditText(destination);
        control<QRadioButton>(&dialog, qPrintable(QStringLiteral("Option1_%1").arg(rule)))->click();
    }

private slots:
    void loadsItsControlsAndDefaults()
    {
        Form_Copy_Move dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("复制文件..."));
        QCOMPARE(control<QLabel>(&dialog, "Label1")->text(), QStringLiteral("目的文件夹："));
        QCOMPARE(control<QPushButton>(&dialog, "Command1")->text(), QStringLiteral("开始"));
        QCOMPARE(control<QPushButton>(&dialog, "Command2")->text(), QStringLiteral("关闭"));
        QCOMPARE(control<QPushButton>(&dialog, "Command3")->text(), QStringLiteral("浏览"));
        QCOMPARE(control<QWidget>(&dialog, "Frame1")->property("title").toString(),
                 QStringLiteral("如果同名文件已经存在"));
        const QStringList captions = {"跳过", "覆盖", "自动重命名",
                                      "文件大小和修改时间均相同：覆盖；否则：自动重命名",
                                      "文件大小相同：覆盖；否则：自动重命名"};
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(control<QRadioButton>(&dialog, qPrintable(QStringLiteral("Option1_%1").arg(i)))->text(),
                     captions[i - 1]);
        // The defaults: the user's documents folder, rule 4.
        QCOMPARE(control<QComboBox>(&dialog, "Combo1")->currentText(),
                 UsersDocumentsFolder() + QLatin1Char('/'));
        QVERIFY(control<QRadioButton>(&dialog, "Option1_4")->isChecked());
    }

    // Each rule against what the destination already holds.
    void sameNameRules_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<Files>("sources");
        QTest::addColumn<Files>("before");  // in the destination
        QTest::addColumn<bool>("sameTime"); // the destination's files bear the sources' time
        QTest::addColumn<Files>("after");

        const Files a{{"a.pdf", "new"}};
        QTest::newRow("free name") << 1 << a << Files{} << false << Files{{"a.pdf", "new"}};
        QTest::newRow("skip") << 1 << a << Files{{"a.pdf", "old"}} << false << Files{{"a.pdf", "old"}};
        QTest::newRow("overwrite") << 2 << a << Files{{"a.pdf", "old!"}} << false << Files{{"a.pdf", "new"}};
        QTest::newRow("rename past numbered")
            << 3 << a << Files{{"a.pdf", "old"}, {"a[001].pdf", "one"}} << false
            << Files{{"a.pdf", "old"}, {"a[001].pdf", "one"}, {"a[002].pdf", "new"}};
        QTest::newRow("rename drops own number")
            << 3 << Files{{"a[003].pdf", "new"}} << Files{{"a.pdf", "old"}, {"a[003].pdf", "3"}} << false
            << Files{{"a.pdf", "old"}, {"a[001].pdf", "new"}, {"a[003].pdf", "3"}};
        QTest::newRow("no extension") << 3 << Files{{"notes", "new"}} << Files{{"notes", "old"}} << false
                                      << Files{{"notes", "old"}, {"notes[001]", "new"}};
        QTest::newRow("size and time same")
            << 4 << a << Files{{"a.pdf", "old"}} << true << Files{{"a.pdf", "new"}};
        QTest::newRow("size same, time not")
            << 4 << a << Files{{"a.pdf", "old"}} << false << Files{{"a.pdf", "old"}, {"a[001].pdf", "new"}};
        QTest::newRow("size same") << 5 << a << Files{{"a.pdf", "old"}} << false << Files{{"a.pdf", "new"}};
        QTest::newRow("size differs") << 5 << a << Files{{"a.pdf", "older"}} << false
                                      << Files{{"a.pdf", "older"}, {"a[001].pdf", "new"}};
    }
    void sameNameRules()
    {
        QFETCH(int, rule);
        QFETCH(Files, sources);
        QFETCH(Files, before);
        QFETCH(bool, sameTime);
        QFETCH(Files, after);

        const QString from = freshFolder(QStringLiteral("from"));
        const QString to = freshFolder(QStringLiteral("to"));
        const QDateTime sourceTime = QDateTime::currentDateTime().addDays(-3);
        Form_Copy_Move dialog;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            dialog.FileList << writeFile(from + QLatin1Char('/') + it.key(), it.value());
            setTime(dialog.FileList.last(), sourceTime);
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            writeFile(to + QLatin1Char('/') + it.key(), it.value());
            setTime(to + QLatin1Char('/') + it.key(), sameTime ? sourceTime : sourceTime.addSecs(-60));
        }
        ScriptedPrompts prompts;
        choose(dialog, to, rule);
        control<QPushButton>(&dialog, "Command1")->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));

        QCOMPARE(filesIn(to), after);
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("复制文件完成！")});
        // A copy keeps its source's time, and leaves no temporary file behind.
        for (const QString& name : after.keys())
            if (after[name] == "new")
                QCOMPARE(QFileInfo(to + QLatin1Char('/') + name).lastModified(), sourceTime);
        QCOMPARE(control<QPushButton>(&dialog, "Command1")->text(), QStringLiteral("开始"));
        QCOMPARE(control<QProgressBar>(&dialog, "ProgressBar1")->value(), 0);
    }

    // A file already in the destination is not copied onto itself; files gone since the list was
    // made are dropped, and a list of only those ends without a word.
    void skipsItsOwnFolderAndMissingFiles()
    {
        const QString to = freshFolder(QStringLiteral("to"));
        const QString from = freshFolder(QStringLiteral("from"));
        ScriptedPrompts prompts;
        {
            Form_Copy_Move dialog;
            dialog.FileList << writeFile(to + QStringLiteral("/here.pdf"), "here")
                            << from + QStringLiteral("/gone.pdf");
            choose(dialog, to, 3);
            control<QPushButton>(&dialog, "Command1")->click();
            QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
            QCOMPARE(filesIn(to), (Files{{"here.pdf", "here"}}));
            QCOMPARE(dialog.FileList, QStringList{to + QStringLiteral("/here.pdf")});
        }
        prompts.clear();
        Form_Copy_Move dialog;
        dialog.FileList << from + QStringLiteral("/gone.pdf") << from + QStringLiteral("/also-gone.pdf");
        choose(dialog, to, 3);
        control<QPushButton>(&dialog, "Command1")->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
        QVERIFY(prompts.records().isEmpty());
        QCOMPARE(control<QPushButton>(&dialog, "Command1")->text(), QStringLiteral("开始"));
    }

    // "停止" ends the pass before its next file; the file being copied is finished, and what was
    // copied is said, never that the copy is complete.
    void stopsBetweenFiles()
    {
        const QString from = freshFolder(QStringLiteral("from"));
        const QString to = freshFolder(QStringLiteral("to"));
        Form_Copy_Move dialog;
        for (int i = 1; i <= 6; ++i)
            dialog.FileList << writeFile(from + QStringLiteral("/f%1.bin").arg(i),
                                         QByteArray(3 * 1024 * 1024, char('0' + i)));
        choose(dialog, to, 3);
        auto* start = control<QPushButton>(&dialog, "Command1");
        auto* current = control<QLabel>(&dialog, "Label3");
        QString seenCaption;
        QTimer user; // the user's click arrives while the pass serves events
        connect(&user, &QTimer::timeout, this, [&] {
            if (current->text() == QLatin1String("f2.bin")) {
                seenCaption = start->text();
                start->click();
                user.stop();
            }
        });
        user.start(0);
        ScriptedPrompts prompts;
        start->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
        QCOMPARE(seenCaption, QStringLiteral("停止"));
        QCOMPARE(filesIn(to).keys(), (QStringList{"f1.bin", "f2.bin"}));
        QCOMPARE(readFile(to + QStringLiteral("/f2.bin")), QByteArray(3 * 1024 * 1024, '2'));
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("复制已停止：已复制2个文件，跳过0个，失败0个。")});
        QCOMPARE(start->text(), QStringLiteral("开始"));
        QVERIFY(current->text().isEmpty());
    }

    // "开始" clicked again while a stopped pass still finishes its file starts nothing inside it.
    void startAgainWhileAStopUnwinds()
    {
        const QString from = freshFolder(QStringLiteral("from"));
        const QString to = freshFolder(QStringLiteral("to"));
        Form_Copy_Move dialog;
        for (int i = 1; i <= 3; ++i)
            dialog.FileList << writeFile(from + QStringLiteral("/g%1.bin").arg(i),
                                         QByteArray(8 * 1024 * 1024, 'g'));
        choose(dialog, to, 2);
        auto* start = control<QPushButton>(&dialog, "Command1");
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (control<QLabel>(&dialog, "Label3")->text() != QLatin1String("g1.bin")) return;
            user.stop();
            start->click(); // 停止
            start->click(); // 开始, while g1.bin is still being copied
        });
        user.start(0);
        ScriptedPrompts prompts;
        start->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning() && !prompts.records().isEmpty(); },
                           milliseconds(30'000)));
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("复制已停止：已复制1个文件，跳过0个，失败0个。")});
        QCOMPARE(filesIn(to).keys(), QStringList{"g1.bin"});
    }

    // Copies that fail are counted and said, never called complete: here the destination holds a
    // folder under two of the names (a place that refuses the write, whoever runs the test).
    void failedCopiesAreSaid()
    {
        const QString from = freshFolder(QStringLiteral("from"));
        const QString to = freshFolder(QStringLiteral("to"));
        QDir().mkpath(to + QStringLiteral("/b.pdf"));
        QDir().mkpath(to + QStringLiteral("/c.pdf"));
        ScriptedPrompts prompts;
        Form_Copy_Move dialog;
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
            dialog.FileList << writeFile(from + QLatin1Char('/') + QLatin1String(name), name);
        choose(dialog, to, 2); // 覆盖
        control<QPushButton>(&dialog, "Command1")->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("有2个文件复制失败！已复制1个文件，跳过0个。")});
        QCOMPARE(prompts.records().first().icon, PromptIcon::Critical);
        QCOMPARE(readFile(to + QStringLiteral("/a.pdf")), QByteArray("a.pdf"));
        QVERIFY(QFileInfo(to + QStringLiteral("/b.pdf")).isDir());
    }

    // Closed in the middle of a pass, the dialog stops after the file being copied and says nothing.
    void closedInTheMiddleSaysNothing()
    {
        const QString from = freshFolder(QStringLiteral("from"));
        const QString to = freshFolder(QStringLiteral("to"));
        Form_Copy_Move dialog;
        for (int i = 1; i <= 4; ++i)
            dialog.FileList << writeFile(from + QStringLiteral("/f%1.bin").arg(i),
                                         QByteArray(3 * 1024 * 1024, char('0' + i)));
        choose(dialog, to, 3);
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (control<QLabel>(&dialog, "Label3")->text() == QLatin1String("f2.bin")) {
                control<QPushButton>(&dialog, "Command2")->click(); // 关闭
                user.stop();
            }
        });
        user.start(0);
        ScriptedPrompts prompts;
        control<QPushButton>(&dialog, "Command1")->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
        WaitForAsideWork(milliseconds(30'000)); // the file being copied is finished on its own
        serveFor(milliseconds(50));
        QVERIFY(prompts.records().isEmpty());
        QCOMPARE(filesIn(to).keys(), (QStringList{"f1.bin", "f2.bin"}));
    }

    // A destination that cannot be made copies nothing anywhere, its parent included.
    void destinationThatCannotBeMade_data()
    {
        QTest::addColumn<QString>("destination"); // below the work folder; "@file" is a file there
        QTest::newRow("under a file") << "@file/sub";
        QTest::newRow("relative") << "relative/folder";
        QTest::newRow("empty") << "";
    }
    void destinationThatCannotBeMade()
    {
        QFETCH(QString, destination);
        const QString work = freshFolder(QStringLiteral("work"));
        writeFile(work + QStringLiteral("/@file"), "a file");
        const QString from = freshFolder(QStringLiteral("from"));
        Form_Copy_Move dialog;
        dialog.FileList << writeFile(from + QStringLiteral("/a.pdf"), "a");
        const QString typed =
            destination.isEmpty() || !destination.startsWith('@') ? destination : work + '/' + destination;
        choose(dialog, typed, 2);
        ScriptedPrompts prompts;
        control<QPushButton>(&dialog, "Command1")->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
        QVERIFY(prompts.messages().contains(QStringLiteral("创建文件夹出错！")));
        QCOMPARE(filesIn(work), (Files{{"@file", "a file"}}));
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/relative")));
    }

    // A copy that fails leaves the old file whole and no part of the new one.
    void failedCopyKeepsTheTarget()
    {
        const QString to = freshFolder(QStringLiteral("to"));
        const QString target = writeFile(to + QStringLiteral("/a.pdf"), "the old file");
        QVERIFY(!CopyFileWhole(to + QStringLiteral("/no-such-source.pdf"), target, true));
        QVERIFY(!CopyFileWhole(target, to + QStringLiteral("/missing-folder/a.pdf"), true));
        QCOMPARE(filesIn(to), (Files{{"a.pdf", "the old file"}}));
    }

    // The destination and the rule are kept, and the destination joins the shared folder history.
    void keepsDestinationRuleAndHistory()
    {
        const QString from = freshFolder(QStringLiteral("from"));
        const QString to = freshFolder(QStringLiteral("kept destination"));
        ScriptedPrompts prompts;
        {
            Form_Copy_Move dialog;
            dialog.FileList << writeFile(from + QStringLiteral("/a.pdf"), "a");
            choose(dialog, to, 2);
            control<QPushButton>(&dialog, "Command1")->click();
            QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
        }
        QCOMPARE(GetSetting(Setting::CopyDestinationFolder()), to + QLatin1Char('/'));
        QCOMPARE(GetSetting(Setting::CopyOptionIndex()), QStringLiteral("2"));
        QVERIFY(readFile(fSeleFileSavePath::historyFile())
                    .contains((to + QStringLiteral("/\r\n")).toLocal8Bit()));
        Form_Copy_Move again;
        QCOMPARE(control<QComboBox>(&again, "Combo1")->currentText(), to + QLatin1Char('/'));
        QVERIFY(control<QRadioButton>(&again, "Option1_2")->isChecked());
        QVERIFY(control<QComboBox>(&again, "Combo1")->findText(to + QLatin1Char('/')) >= 0);
    }

    // The program's own folders (its data folder, where its lists, its library and the browser's data
    // are; the folder it keeps its history in) are never offered: a destination an earlier version
    // stored there gives way to the documents folder, the history loses them, and a copy made there
    // by hand does not put them back.
    void theProgramsOwnFoldersAreNoDestination()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(data);
        const QString mine = freshFolder(QStringLiteral("mine"));
        SaveSetting(Setting::CopyDestinationFolder(), data + QLatin1Char('/'));
        writeFile(fSeleFileSavePath::historyFile(),
                  (data + QStringLiteral("\r\n") + mine + QStringLiteral("\r\n") + ApplicationFolder() +
                   QStringLiteral("\r\n"))
                      .toLocal8Bit());
        ScriptedPrompts prompts;
        Form_Copy_Move dialog;
        auto* destination = control<QComboBox>(&dialog, "Combo1");
        QCOMPARE(destination->currentText(), UsersDocumentsFolder() + QLatin1Char('/'));
        QCOMPARE(destination->count(), 1);
        QCOMPARE(destination->itemText(0), mine);

        dialog.FileList << writeFile(freshFolder(QStringLiteral("from")) + QStringLiteral("/a.pdf"), "a");
        choose(dialog, data, 3);
        control<QPushButton>(&dialog, "Command1")->click();
        QVERIFY(serveUntil([&] { return !dialog.passRunning(); }, milliseconds(30'000)));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/a.pdf"))); // copied where the user said
        QCOMPARE(readFile(fSeleFileSavePath::historyFile()), (mine + QStringLiteral("\r\n")).toLocal8Bit());
    }

    // "浏览" through the real folder picker: the folder typed into it becomes the destination.
    void browsesWithTheRealFolderPicker()
    {
        const QString chosen = freshFolder(QStringLiteral("picked"));
        Form_Copy_Move dialog;
        dialog.show();
        bool accepted = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(chosen);
                QTest::keyClick(name, Qt::Key_Return);
                accepted = !picker->isVisible();
                if (!accepted) picker->reject();
            }
        });
        user.start(20);
        control<QPushButton>(&dialog, "Command3")->click();
        QVERIFY(accepted);
        QCOMPARE(control<QComboBox>(&dialog, "Combo1")->currentText(), chosen + QLatin1Char('/'));
    }
};

LUNOVEX_TEST_MAIN(CopyMoveTest)
#include "tst_copymove.moc"
