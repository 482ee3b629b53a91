#include "platform/Clock.h"
#include "platform/DesktopEntry.h"
#include "platform/Shell.h"
#include "support/DesktopStandIn.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUrl>

#include <optional>

using namespace Lunovex;
using Lunovex::Test::DesktopStandIn;

// The desktop's own shell, with stand-ins for the desktop's programs (xdg-open, xdg-mime, a text
// editor, a terminal) on a PATH of the test's own, and for its file manager on a private session bus.
class DesktopShellTest : public QObject
{
    Q_OBJECT

    QString dir;  // the test's files
    QString bin;  // the stand-ins' folder, the whole PATH
    QString said; // where the stand-ins write the arguments they were given
    QByteArray pathBefore;

    // A stand-in program: writes its arguments into said/<name>, one a line, then runs body.
    void program(const QString& name, const QString& body = {})
    {
        const QString path = Test::writeFile(
            bin + QLatin1Char('/') + name, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/%2'\n%3\n")
                                               .arg(said, name, body)
                                               .toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The arguments a stand-in was started with, once it has been.
    std::optional<QStringList> argumentsOf(const QString& name)
    {
        const QString path = said + QLatin1Char('/') + name;
        if (!Test::serveUntil([&] { return QFile::exists(path) && QFileInfo(path).size() > 0; },
                              milliseconds(20'000)))
            return std::nullopt;
        QString text = QString::fromUtf8(Test::readFile(path));
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }

    void entry(const QString& id, const QString& text)
    {
        const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QDir().mkpath(applications);
        Test::writeFile(applications + QLatin1Char('/') + id, text.toUtf8());
    }

    // Asks the shell, and collects its refusal if one comes within the wait; what the stand-ins said
    // before is gone first.
    template <typename Ask>
    std::optional<ShellRefusal> refusalOf(Ask ask, milliseconds wait = milliseconds(20'000))
    {
        QDir(said).removeRecursively();
        QDir().mkpath(said);
        std::optional<ShellRefusal> refusal;
        ask([&refusal](const ShellRefusal& r) { refusal = r; });
        Test::serveUntil([&] { return refusal.has_value(); }, wait);
        return refusal;
    }

private slots:
    void initTestCase() { pathBefore = qgetenv("PATH"); }
    void cleanupTestCase() { qputenv("PATH", pathBefore); }

    void init()
    {
        dir = Test::freshFolder(QStringLiteral("shell"));
        bin = dir + QStringLiteral("/bin");
        said = dir + QStringLiteral("/said");
        QDir().mkpath(bin);
        QDir().mkpath(said);
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications")).removeRecursively();
        qputenv("PATH", bin.toLocal8Bit());
    }

    void desktopEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("command"); // empty: none
        const QString file = QStringLiteral("/home/a/论文 (1).htm");
        const auto group = [](const QString& lines) { return QStringLiteral("[Desktop Entry]\n") + lines; };
        QTest::newRow("%f") << group("Name=Pad\nExec=pad --new-window %f\n")
                            << QStringList{"pad", "--new-window", file};
        QTest::newRow("%U, and the actions' groups unread")
            << group("Exec=gnome-text-editor %U\n[Desktop Action new]\nExec=gnome-text-editor --new\n")
            << QStringList{"gnome-text-editor", file};
        QTest::newRow("no code: the file last") << group("Exec=mousepad\n") << QStringList{"mousepad", file};
        QTest::newRow("quoted arguments")
            << group("Exec=\"/opt/My Pad/pad\" \"--title=a \\\\\"b\\\\\"\" %f\n")
            << QStringList{"/opt/My Pad/pad", "--title=a \"b\"", file};
        QTest::newRow("the file format's escapes first")
            << group("Exec=pad\\s--x %f\n") << QStringList{"pad", "--x", file};
        QTest::newRow("%i %c %k and %%")
            << group("Name=Pad\nIcon=pad-icon\nExec=pad %i --caption %c --from %k --100%% %f\n")
            << QStringList{"pad",    "--icon",         "pad-icon", "--caption", "Pad",
                           "--from", "/e/pad.desktop", "--100%",   file};
        QTest::newRow("deprecated codes go")
            << group("Exec=pad %m %d --x%n %f\n") << QStringList{"pad", "--x", file};
        QTest::newRow("the file inside an argument")
            << group("Exec=pad --file=%f\n") << QStringList{"pad", "--file=" + file};
        QTest::newRow("a terminal's entry")
            << group("Name=Vim\nTerminal=true\nExec=vim %F\n") << QStringList{"vim", file};
        // A code inside quotes would hand the file's name to whatever reads that argument (a shell).
        QTest::newRow("a code inside quotes") << group("Exec=sh -c \"pad %f\"\n") << QStringList();
        QTest::newRow("%F inside an argument") << group("Exec=pad --files=%F\n") << QStringList();
        QTest::newRow("an unknown code") << group("Exec=pad %z\n") << QStringList();
        QTest::newRow("a quote left open") << group("Exec=\"pad %f\n") << QStringList();
        QTest::newRow("no Exec") << group("Name=Pad\n") << QStringList();
        QTest::newRow("not the first group")
            << QString("[Other]\nExec=x\n[Desktop Entry]\nExec=pad\n") << QStringList();
    }
    void desktopEntries()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, command);
        const std::optional<DesktopEntry> entry = ReadDesktopEntry(text.toUtf8());
        const std::optional<QStringList> got =
            entry ? CommandToOpen(*entry, QStringLiteral("/home/a/论文 (1).htm"),
                                  QStringLiteral("/e/pad.desktop"))
                  : std::nullopt;
        QCOMPARE(got.value_or(QStringList()), command);
        if (entry) QCOMPARE(entry->terminal, text.contains(QLatin1String("Terminal=true")));
    }

    void desktopEntryIds()
    {
        QCOMPARE(DesktopEntryPlaces(QStringLiteral("kde-kate-x.desktop")),
                 (QStringList{"kde-kate-x.desktop", "kde/kate-x.desktop", "kde/kate/x.desktop"}));
        for (const char* id : {"vim.desktop", "org.gnome.TextEditor.desktop", "kde-kate.desktop"})
            QVERIFY2(IsDesktopFileId(QString::fromLatin1(id)), id);
        for (const char* id : {"", ".desktop", "../x.desktop", "a/b.desktop", "vim", "x.desktop\nrm",
                               "-x.desktop", "kde4-..-..-..-tmp-evil.desktop", "a..desktop"})
            QVERIFY2(!IsDesktopFileId(QString::fromLatin1(id)), id);
    }

    // A file goes to the desktop's opener as it is; the opener's failure comes back with its status
    // and the last line it said.
    void theOpenerAnswers()
    {
        Shell& shell = Shell::current();
        const QString file = Test::writeFile(dir + QStringLiteral("/a b.pdf"));
        program(QStringLiteral("xdg-open"));
        QVERIFY(!refusalOf([&](ShellRefused r) { shell.openFile(file, r); }, milliseconds(500)));
        QCOMPARE(argumentsOf(QStringLiteral("xdg-open")), QStringList{file});

        program(QStringLiteral("xdg-open"),
                QStringLiteral(
                    "echo 'a first line' >&2\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                    "exit 3"));
        std::optional<ShellRefusal> refusal = refusalOf([&](ShellRefused r) { shell.openFile(file, r); });
        QVERIFY(refusal);
        QCOMPARE(refusal->reason, ShellRefusal::Reason::Refused);
        QCOMPARE(refusal->status, 3);
        QCOMPARE(refusal->detail, QStringLiteral("xdg-open: no method available for opening '") + file + "'");

        refusal = refusalOf(
            [&](ShellRefused r) { shell.openUrl(QUrl(QStringLiteral("https://example.org/a")), r); });
        QVERIFY(refusal);
        QCOMPARE(argumentsOf(QStringLiteral("xdg-open")), QStringList{"https://example.org/a"});

        QFile::remove(bin + QStringLiteral("/xdg-open"));
        refusal = refusalOf([&](ShellRefused r) { shell.openFolder(dir, r); });
        QVERIFY(refusal);
        QCOMPARE(refusal->reason, ShellRefusal::Reason::NoOpener);
        QCOMPARE(refusal->detail, QStringLiteral("xdg-open"));
    }

    // A name relative to the current folder reaches the desktop's programs from the root, where it
    // can be taken neither for an option nor for an address.
    void relativeNamesGoFromTheRoot()
    {
        Shell& shell = Shell::current();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir));
        program(QStringLiteral("xdg-open"));
        program(QStringLiteral("xdg-mime"), QStringLiteral("echo org.example.Pad.desktop"));
        program(QStringLiteral("pad"));
        entry(QStringLiteral("org.example.Pad.desktop"), QStringLiteral("[Desktop Entry]\nExec=pad %f\n"));
        for (const QString& name : {QStringLiteral("--help"), QStringLiteral("-n.pdf"),
                                    QStringLiteral("http:a.pdf"), QStringLiteral("file:b.pdf")}) {
            Test::writeFile(dir + QLatin1Char('/') + name);
            QVERIFY(!refusalOf([&](ShellRefused r) { shell.openFile(name, r); }, milliseconds(300)));
            QCOMPARE(argumentsOf(QStringLiteral("xdg-open")), QStringList{dir + QLatin1Char('/') + name});
            QVERIFY(!refusalOf([&](ShellRefused r) { shell.openAsPlainText(name, r); }, milliseconds(300)));
            QCOMPARE(argumentsOf(QStringLiteral("pad")), QStringList{dir + QLatin1Char('/') + name});
        }
        QVERIFY(
            !refusalOf([&](ShellRefused r) { shell.openFolder(QStringLiteral("."), r); }, milliseconds(300)));
        QCOMPARE(argumentsOf(QStringLiteral("xdg-open")), QStringList{dir});
        QDir::setCurrent(before);
    }

    // With a file manager on the bus, the file is shown selected in it and nothing else starts;
    // without one (or without a bus), the folder goes to the opener, and its refusal is the answer.
    void aFileInItsFolder()
    {
        const QString file = Test::writeFile(dir + QStringLiteral("/论文.pdf"));
        program(QStringLiteral("xdg-open"), QStringLiteral("echo 'no file manager' >&2\nexit 4"));
        if (DesktopStandIn::haveBus()) {
            DesktopStandIn desktop({QStringLiteral("--file-manager")});
            QVERIFY(desktop.start());
            QVERIFY(!refusalOf([&](ShellRefused r) { Shell::current().showInFolder(file, r); },
                               milliseconds(500)));
            QVERIFY(Test::serveUntil([&] { return desktop.records(QStringLiteral("ShowItems")).size() == 1; },
                                     milliseconds(20'000)));
            QCOMPARE(
                desktop.records(QStringLiteral("ShowItems")).first().value("uris").toArray().toVariantList(),
                QVariantList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
            QVERIFY(!QFile::exists(said + QStringLiteral("/xdg-open")));
        }
        const std::optional<ShellRefusal> refusal =
            refusalOf([&](ShellRefused r) { Shell::current().showInFolder(file, r); });
        QVERIFY(refusal);
        QCOMPARE(refusal->status, 4);
        QCOMPARE(refusal->detail, QStringLiteral("no file manager"));
        QCOMPARE(argumentsOf(QStringLiteral("xdg-open")), QStringList{dir});
    }

    // "用记事本打开文件": the desktop's program for plain text, whatever the file's type; one that runs
    // in a terminal only in a terminal; every way it cannot be had, said.
    void plainTextInTheDesktopsProgram()
    {
        Shell& shell = Shell::current();
        const QString file = Test::writeFile(dir + QStringLiteral("/page.htm"), "<html></html>");
        entry(QStringLiteral("vim.desktop"),
              QStringLiteral("[Desktop Entry]\nName=Vim\nTerminal=true\nExec=vim %F\n"));
        entry(QStringLiteral("org.example.Pad.desktop"),
              QStringLiteral("[Desktop Entry]\nName=Pad\nExec=pad --new %U\n"));
        program(QStringLiteral("vim"));
        program(QStringLiteral("pad"));

        program(QStringLiteral("xdg-mime"), QStringLiteral("echo org.example.Pad.desktop"));
        QVERIFY(!refusalOf([&](ShellRefused r) { shell.openAsPlainText(file, r); }, milliseconds(500)));
        QCOMPARE(argumentsOf(QStringLiteral("xdg-mime")), (QStringList{"query", "default", "text/plain"}));
        QCOMPARE(argumentsOf(QStringLiteral("pad")), (QStringList{"--new", file}));

        // A terminal program with no terminal is not started where nothing would show it.
        program(QStringLiteral("xdg-mime"), QStringLiteral("echo vim.desktop"));
        std::optional<ShellRefusal> refusal =
            refusalOf([&](ShellRefused r) { shell.openAsPlainText(file, r); });
        QVERIFY(refusal);
        QCOMPARE(refusal->reason, ShellRefusal::Reason::NeedsTerminal);
        QCOMPARE(refusal->detail, QStringLiteral("Vim"));
        QVERIFY(!QFile::exists(said + QStringLiteral("/vim")));
        program(QStringLiteral("x-terminal-emulator"));
        QVERIFY(!refusalOf([&](ShellRefused r) { shell.openAsPlainText(file, r); }, milliseconds(500)));
        QCOMPARE(argumentsOf(QStringLiteral("x-terminal-emulator")), (QStringList{"-e", bin + "/vim", file}));

        const QList<std::pair<QString, ShellRefusal::Reason>> refusals = {
            {QStringLiteral("true"), ShellRefusal::Reason::NoTextProgram},
            {QStringLiteral("echo '../../evil.desktop'"), ShellRefusal::Reason::NoTextProgram},
            {QStringLiteral("exit 4"), ShellRefusal::Reason::NoTextProgram},
            {QStringLiteral("echo gone.desktop"), ShellRefusal::Reason::ProgramMissing},
        };
        for (const auto& [answer, reason] : refusals) {
            program(QStringLiteral("xdg-mime"), answer);
            refusal = refusalOf([&](ShellRefused r) { shell.openAsPlainText(file, r); });
            QVERIFY2(refusal && refusal->reason == reason, qPrintable(answer));
        }
        QFile::remove(bin + QStringLiteral("/pad"));
        program(QStringLiteral("xdg-mime"), QStringLiteral("echo org.example.Pad.desktop"));
        refusal = refusalOf([&](ShellRefused r) { shell.openAsPlainText(file, r); });
        QVERIFY(refusal);
        QCOMPARE(refusal->reason, ShellRefusal::Reason::ProgramMissing);
        QCOMPARE(refusal->detail, QStringLiteral("pad"));

        // A desktop that does not answer is not waited for past its time.
        Timing::current().desktopAnswer = milliseconds(300);
        program(QStringLiteral("xdg-mime"), QStringLiteral("exec /bin/sleep 30"));
        refusal = refusalOf([&](ShellRefused r) { shell.openAsPlainText(file, r); });
        Timing::reset();
        QVERIFY(refusal);
        QCOMPARE(refusal->reason, ShellRefusal::Reason::NoAnswer);
    }

    // A PDF found by its text opens at its page in the desktop's PDF viewer where that viewer takes a
    // page; any other viewer gets the file alone, and a desktop that names none opens it as any file.
    void pdfAtItsPage()
    {
        Shell& shell = Shell::current();
        const QString file = Test::writeFile(dir + QStringLiteral("/paper.pdf"), "%PDF-1.4\n%%EOF\n");
        const QList<std::pair<QString, QStringList>> viewers = {
            {QStringLiteral("evince"), {QStringLiteral("--page-index=7"), file}},
            {QStringLiteral("okular"), {QStringLiteral("--page"), QStringLiteral("7"), file}},
            {QStringLiteral("otherviewer"), {file}},
        };
        for (const auto& [viewer, arguments] : viewers) {
            entry(viewer + QStringLiteral(".desktop"),
                  QStringLiteral("[Desktop Entry]\nName=V\nExec=%1 %U\n").arg(viewer));
            program(viewer);
            program(QStringLiteral("xdg-mime"), QStringLiteral("echo %1.desktop").arg(viewer));
            QVERIFY(!refusalOf([&](ShellRefused r) { shell.openPdfAtPage(file, 7, r); }, milliseconds(500)));
            QCOMPARE(argumentsOf(QStringLiteral("xdg-mime")),
                     (QStringList{"query", "default", "application/pdf"}));
            QCOMPARE(argumentsOf(viewer), arguments);
        }
        program(QStringLiteral("xdg-mime"), QStringLiteral("true"));
        program(QStringLiteral("xdg-open"));
        QVERIFY(!refusalOf([&](ShellRefused r) { shell.openPdfAtPage(file, 7, r); }, milliseconds(500)));
        QCOMPARE(argumentsOf(QStringLiteral("xdg-open")), QStringList{file});
    }
};

LUNOVEX_TEST_MAIN(DesktopShellTest)
#include "tst_desktopshell.moc"
