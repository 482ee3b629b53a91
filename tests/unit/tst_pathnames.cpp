/*
 * Checks the path and name helpers against expected results: which paths name a present file or
 * folder, splitting a name from its extension, cleaning a title into a file name of at most 200
 * bytes, building folder paths, picking a free numbered file name, reading numbers, and expanding
 * the home folder. Each test works in a new empty folder that init makes, so files one case writes
 * never decide another. The folder cases run under ScriptedPrompts, which records what would be
 * shown to the user, so the tests can check that only CreateFolderPath speaks. Data-driven tests
 * pair a _data method that fills rows with one that fetches and compares them.
 */
#include "app/ShellHelpers.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "util/PathNames.h"

#include <QDir>
#include <QFile>

using namespace Lunovex;
using Lunovex::Test::ScriptedPrompts;

class PathNamesTest : public QObject
{
    Q_OBJECT

    QString dir;

private slots:
    // init runs before every test function, so dir is always a fresh folder and earlier files
    // never make a name look taken.
    void init() { dir = Test::freshFolder(QStringLiteral("paths")); }

    void existenceTests()
    {
        QDir(dir).mkdir(QStringLiteral("sub"));
        Test::writeFile(dir + QStringLiteral("/a.pdf"));
        QVERIFY(IsFilePresent(dir + QStringLiteral("/a.pdf")));
        QVERIFY(IsFilePresent(QStringLiteral("  ") + dir + QStringLiteral("/a.pdf  ")));
        QVERIFY(IsFilePresent(QStringLiteral("FILE://") + dir + QStringLiteral("/a.pdf")));
        // A folder is not a file, a file is not a folder, and empty or blank text is neither.
        QVERIFY(!IsFilePresent(dir + QStringLiteral("/sub")));
        QVERIFY(!IsFilePresent(QString()));
        QVERIFY(!IsFilePresent(dir + QStringLiteral("/missing.pdf")));

        QVERIFY(IsFolderPresent(dir + QStringLiteral("/sub")));
        QVERIFY(!IsFolderPresent(dir + QStringLiteral("/a.pdf")));
        QVERIFY(!IsFolderPresent(QStringLiteral("   ")));
    }

    void splitFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        // An extension is split off only when it is at most six characters: "backup" (6) splits,
        // while "archive" (7) stays in the base and the extension is empty.
        QTest::newRow("six letters") << "/x/paper.backup"
                                     << "paper"
                                     << "backup";
        QTest::newRow("seven letters") << "/x/paper.archive"
                                       << "paper.archive"
                                       << "";
        QTest::newRow("last dot") << "/x/a.b.pdf"
                                  << "a.b"
                                  << "pdf";
        QTest::newRow("no dot") << "/x/README"
                                << "README"
                                << "";
        // Spaces are trimmed around the whole path and around the base, so " name " becomes
        // "name".
        QTest::newRow("trimmed") << "  /x/ name .pdf "
                                 << "name"
                                 << "pdf";
    }
    void splitFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(QString, extension);
        QString gotBase;
        // SplitFileName returns the extension and writes the base through the pointer.
        QCOMPARE(SplitFileName(path, &gotBase), extension);
        QCOMPARE(gotBase, base);
    }

    void fileNameFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withoutExtension");
        QTest::addColumn<QString>("name");
        // Only the text after the last separator is kept, and the query stays part of it.
        QTest::newRow("address") << "https://h/doi/pdf/10.1/abc.pdf?needAccess=true" << false
                                 << "abc.pdf?needAccess=true";
        // Only the last dot's suffix is dropped, so "paper.final.pdf" keeps "paper.final".
        QTest::newRow("without extension") << "/d/paper.final.pdf" << true << "paper.final";
        QTest::newRow("backslashes") << "C:\\d\\x.pdf" << false << "x.pdf";
        QTest::newRow("no separator") << "x.pdf" << true << "x";
    }
    void fileNameFromPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, withoutExtension);
        QFETCH(QString, name);
        QCOMPARE(FileNameFromPath(path, withoutExtension), name);
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        // Forbidden characters are removed, not replaced, so "1/2" becomes "12" while the spaces
        // remain.
        QTest::newRow("forbidden characters") << "What? A <new> theory: part 1/2"
                                              << "What A new theory part 12";
        QTest::newRow("double quotes anywhere") << "\"Quoted\" \"title\""
                                                << "Quoted title";
        // A name made only of dots or forbidden characters comes out empty; dots are stripped at
        // both ends but kept inside.
        QTest::newRow("only dots") << "....."
                                   << "";
        QTest::newRow("only forbidden") << "\\/:*?\"<>|"
                                        << "";
        QTest::newRow("dots at both ends") << "..a.b.."
                                           << "a.b";
        QTest::newRow("dot-dot segment") << ".."
                                         << "";
        // Line breaks and NUL vanish, but a tab becomes a space so the words stay apart.
        QTest::newRow("line breaks and NUL") << QString("a\r\nb\nc\rd") + QChar(0) + "e"
                                             << "abcde";
        QTest::newRow("a tab keeps words apart") << "a\tb"
                                                 << "a b";
        // The control characters 0x01, ESC, DEL, 0x85 and 0x9b are dropped, while the printable
        // "[0m" after ESC stays.
        QTest::newRow("other control characters")
            << QStringLiteral("a") + QChar(0x01) + "b" + QChar(0x1b) + "[0mc" + QChar(0x7f) + QChar(0x85) +
                   QChar(0x9b) + "d"
            << "ab[0mcd";
        QTest::newRow("Unicode line and paragraph separators")
            << QStringLiteral("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c"
            << "abc";
        // Direction overrides and isolates are removed, leaving the characters in the order they
        // were typed.
        QTest::newRow("bidirectional controls")
            << QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("fdp") + QChar(0x2066) +
                   QStringLiteral(".pdf")
            << "invoicefdp.pdf";
        QTest::newRow("emoji kept whole") << QString::fromUtf8("Cells \xF0\x9F\xA7\xAC study")
                                          << QString::fromUtf8("Cells \xF0\x9F\xA7\xAC study");
        // 199 letters plus ".bcd" are 203 bytes; the cut at 200 leaves 199 letters and a dot, and
        // that trailing dot is then stripped.
        QTest::newRow("the byte cut ends on a dot")
            << QString(199, QLatin1Char('a')) + QStringLiteral(".bcd") << QString(199, QLatin1Char('a'));
        // 197 letters plus "...x" are 201 bytes; the cut leaves "..." at the end, and all three
        // dots are stripped.
        QTest::newRow("dots the cut leaves at the end")
            << QString(197, QLatin1Char('a')) + QStringLiteral("...x") << QString(197, QLatin1Char('a'));
    }
    void safeFileName()
    {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(SafeFileName(text), safe);
        // Cleaning a result again must change nothing, so every expected value in the rows must
        // itself already be clean.
        QCOMPARE(SafeFileName(safe), safe); // a safe name stays as it is
    }

    void safeFileNameByteLimit()
    {
        // 150 Chinese characters are 450 bytes in UTF-8: 66 whole characters fit in 200 bytes.
        const QString chinese(150, QChar(0x6587));
        QCOMPARE(SafeFileName(chinese), QString(66, QChar(0x6587)));

        const QString ascii(1000, QLatin1Char('a'));
        // ASCII letters are one byte each, so 1000 of them are cut to exactly 200.
        QCOMPARE(SafeFileName(ascii).size(), 200);

        // An emoji is four bytes and never cut in half.
        QString emoji = QString(198, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80");
        // 198 letters plus the four-byte emoji come to 202 bytes, so the whole emoji goes rather
        // than leaving part of it.
        QCOMPARE(SafeFileName(emoji), QString(198, QLatin1Char('a')));
        QVERIFY(SafeFileName(emoji).toLocal8Bit().size() <= 200);
    }

    void limitAnsiBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("kept");
        QTest::newRow("fits") << "abc" << 3 << "abc";
        QTest::newRow("ascii cut") << "abcdef" << 4 << "abcd";
        // "ab" plus a three-byte character is 5 bytes; a limit of 4 falls inside the character, so
        // all of it is dropped.
        QTest::newRow("inside a 3-byte character") << QString::fromUtf8("ab\xE6\x96\x87") << 4 << "ab";
        // The emoji is a surrogate pair in QString and four bytes encoded: 1 + 4 = 5 exceeds 4, so
        // only "a" remains.
        QTest::newRow("inside a surrogate pair") << QString::fromUtf8("a\xF0\x9F\x98\x80") << 4 << "a";
        QTest::newRow("zero") << "abc" << 0 << "";
    }
    void limitAnsiBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, kept);
        const QString got = LimitAnsiBytes(text, max);
        QCOMPARE(got, kept);
        QVERIFY(got.toLocal8Bit().size() <= max);
        // Decoding the bytes back must give the same text, which fails if a character was cut
        // partway.
        QCOMPARE(QString::fromLocal8Bit(got.toLocal8Bit()), got); // valid text
    }

    void createFolderPath_data()
    {
        QTest::addColumn<QString>("relative"); // under the test folder
        QTest::addColumn<QString>("result");   // relative, or "-" for empty
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("whole"); // every segment made: what the transfers ask for
        // The trailing separator is not part of the result; each row's result is the deepest
        // folder actually made.
        QTest::newRow("two new folders, trailing separator") << "下载/新文件夹/"
                                                             << "下载/新文件夹" << false << true;
        QTest::newRow("forbidden character dropped") << "a/b?c"
                                                     << "a/bc" << false << true;
        QTest::newRow("unusable segment stops with error") << "a/?"
                                                              "?/b"
                                                           << "a" << true << false;
        // Climbing out with ".." is refused: only "a" is made and badName is set.
        QTest::newRow("dot-dot cannot climb out") << "a/../../etc"
                                                  << "a" << true << false;
        // An empty segment stops quietly: "a" is made, there is no error, and the path is not
        // whole.
        QTest::newRow("empty segment stops") << "a//b"
                                             << "a" << false << false;
        QTest::newRow("line break in a segment") << "a/x\ny"
                                                 << "a/xy" << false << true;
        // Spaces around any segment are trimmed, whether it is the last segment or one in the
        // middle.
        QTest::newRow("spaces around the last segment") << "a/ papers  "
                                                        << "a/papers" << false << true;
        QTest::newRow("spaces around a middle segment") << "a/ b /c"
                                                        << "a/b/c" << false << true;
    }
    void createFolderPath()
    {
        QFETCH(QString, relative);
        QFETCH(QString, result);
        QFETCH(bool, error);
        QFETCH(bool, whole);
        ScriptedPrompts prompts;
        // MakeFolderPath runs first; CreateFolderPath then finds the same folders already present,
        // and the two results must agree.
        const FoldersMade made = MakeFolderPath(dir + QLatin1Char('/') + relative);
        QVERIFY(prompts.records().isEmpty()); // the rule says nothing; its caller words it
        QCOMPARE(made.badName, error);
        QCOMPARE(made.whole, whole);
        const QString got = CreateFolderPath(dir + QLatin1Char('/') + relative);
        // "-" in the row stands for an empty result; any other value is taken relative to dir.
        QCOMPARE(got, result == QLatin1String("-") ? QString() : dir + QLatin1Char('/') + result);
        QCOMPARE(made.folder, got);
        QVERIFY(IsFolderPresent(got));
        // The bad-name message appears only on rows with an error, and as a critical prompt.
        QCOMPARE(prompts.messages(),
                 error ? QStringList{QStringLiteral("文件夹名称有误！不能创建文件夹！")} : QStringList());
        if (error) QCOMPARE(prompts.records().first().icon, PromptIcon::Critical);
        prompts.clear();
        // CreateWholeFolderPath returns the path only when every segment was made, and otherwise
        // empty.
        QCOMPARE(CreateWholeFolderPath(dir + QLatin1Char('/') + relative), whole ? got : QString());
        QVERIFY(prompts.records().isEmpty()); // never a word to the user
    }

    void createFolderPathNetworkWithoutServer()
    {
        ScriptedPrompts prompts;
        // "///x" has no server part, so nothing is made and the bad-name message is shown.
        QCOMPARE(CreateFolderPath(QStringLiteral("///x")), QString());
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("文件夹名称有误！不能创建文件夹！")});
    }

    void createFolderPathNeverLeavesTheFolder()
    {
        // Whatever the title, a folder made from it lands inside the folder asked for.
        ScriptedPrompts prompts;
        // These titles try to climb out with either separator, run very long, hide ".." after a
        // line break, or begin with NUL.
        const QStringList nasty = {QStringLiteral(".."),        QStringLiteral("../.."),
                                   QStringLiteral("..\\.."),    QString(1000, QLatin1Char('x')),
                                   QStringLiteral("a\nb/../c"), QString(QChar(0)) + QStringLiteral("z")};
        for (const QString& title : nasty) {
            const QString got = CreateFolderPath(dir + QLatin1Char('/') + title);
            // An empty result means the title was refused, which is accepted; any folder made
            // must, once cleaned, lie under dir.
            if (!got.isEmpty()) QVERIFY2(QDir::cleanPath(got).startsWith(dir), qPrintable(got));
        }
    }

    void uniqueFilePath()
    {
        const QString paper = dir + QStringLiteral("/paper.pdf");
        QCOMPARE(UniqueFilePath(paper), paper); // free already
        Test::writeFile(paper);
        Test::writeFile(dir + QStringLiteral("/paper[0001].pdf"));
        // paper.pdf and paper[0001].pdf are both taken, so numbering goes on to the four-digit
        // 0002.
        QCOMPARE(UniqueFilePath(paper), dir + QStringLiteral("/paper[0002].pdf"));

        // A numbered name restarts from the bare name.
        QFile::remove(paper);
        Test::writeFile(dir + QStringLiteral("/paper[0003].pdf"));
        // The bracketed number is dropped first, and the bare paper.pdf, removed above, is free.
        QCOMPARE(UniqueFilePath(dir + QStringLiteral("/paper[0003].pdf")), paper);

        // Non-numeric brackets stay part of the name.
        Test::writeFile(dir + QStringLiteral("/paper[abc].pdf"));
        // "[abc]" is not a number, so it stays in the base and a number is added after it.
        QCOMPARE(UniqueFilePath(dir + QStringLiteral("/paper[abc].pdf")),
                 dir + QStringLiteral("/paper[abc][0001].pdf"));

        // No extension; a folder of the same name also counts as taken.
        Test::writeFile(dir + QStringLiteral("/notes"));
        QDir(dir).mkdir(QStringLiteral("notes[0001]"));
        // "notes" is taken as a file and "notes[0001]" as a folder, so 0002 is the first free
        // name.
        QCOMPARE(UniqueFilePath(dir + QStringLiteral("/notes")), dir + QStringLiteral("/notes[0002]"));

        // The text tested is the text numbered: spaces around and file:/// addresses.
        QCOMPARE(UniqueFilePath(QStringLiteral("  ") + paper.chopped(4) + QStringLiteral("[0003].pdf ")),
                 paper);
        Test::writeFile(paper);
        // paper.pdf exists again and paper[0001].pdf was never removed, so the spaced path is
        // numbered 0002.
        QCOMPARE(UniqueFilePath(QStringLiteral(" ") + paper + QStringLiteral(" ")),
                 dir + QStringLiteral("/paper[0002].pdf"));
        QCOMPARE(UniqueFilePath(QStringLiteral("file://") + paper), dir + QStringLiteral("/paper[0002].pdf"));

        // The cut at 100 never halves a character.
        const QString emojiName =
            QString(99, QLatin1Char('E')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
        Test::writeFile(dir + QLatin1Char('/') + emojiName + QStringLiteral(".pdf"));
        // 99 letters, the emoji's two UTF-16 units and "tail" make 105; a cut at 100 would split
        // the pair, so the base is cut to 99 letters, and that name is free.
        QCOMPARE(UniqueFilePath(dir + QLatin1Char('/') + emojiName + QStringLiteral(".pdf")),
                 dir + QLatin1Char('/') + QString(99, QLatin1Char('E')) + QStringLiteral(".pdf"));

        // Long bases are cut to 100 characters before numbering.
        const QString longName = QString(120, QLatin1Char('L'));
        Test::writeFile(dir + QLatin1Char('/') + longName + QStringLiteral(".pdf"));
        // 120 letters are cut to 100, and since that name is free no number is added.
        QCOMPARE(UniqueFilePath(dir + QLatin1Char('/') + longName + QStringLiteral(".pdf")),
                 dir + QLatin1Char('/') + QString(100, QLatin1Char('L')) + QStringLiteral(".pdf"));
    }

    void numericText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("digits") << "0003" << true;
        QTest::newRow("spaces") << " 12 " << true;
        QTest::newRow("decimal") << "1.5" << true;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("nan") << "nan" << false;
        // Surrounding spaces, decimals and a comma group separator all count as numeric, while
        // "nan" does not.
        QTest::newRow("group separator") << "5,000" << true;
    }
    void numericText()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
        QCOMPARE(ParseNumber(text).has_value(), numeric);
        // The group separator is skipped when parsing, so "5,000" reads as 5000.
        if (text == QLatin1String("5,000")) QCOMPARE(*ParseNumber(text), 5000.0);
    }

    void homeFolder()
    {
        const QString home = QDir::toNativeSeparators(QDir::homePath());
        // Only "~" alone or before "/" becomes the home folder; "~other" and a tilde inside a path
        // are left as written.
        QCOMPARE(ExpandHomeFolder(QStringLiteral("~")), home);
        QCOMPARE(ExpandHomeFolder(QStringLiteral("~/Papers")), home + QStringLiteral("/Papers"));
        QCOMPARE(ExpandHomeFolder(QStringLiteral("~other/x")), QStringLiteral("~other/x"));
        QCOMPARE(ExpandHomeFolder(QStringLiteral("/a/~/b")), QStringLiteral("/a/~/b"));
    }
};

LUNOVEX_TEST_MAIN(PathNamesTest)
#include "tst_pathnames.moc"
