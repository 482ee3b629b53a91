// What the README and the manual page say of the program stays true as the program changes: every
// text of the program's own that the README quotes is one the program shows, and the lists they
// give (the log's areas, the export formats, the fuzz targets) name every one the program has.
//
// A text in the README's double quotes (or 「」) that holds Chinese is the program's own; the menus
// of other programs (a reference manager's) are written in italics, not quoted.

#include "app/CommandLine.h"
#include "support/TestEnvironment.h"
#include "util/ReferenceFormats.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace Lunovex;

namespace {

QString sourceFile(const QString& path)
{
    QFile file(QStringLiteral(LUNOVEX_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// Every message of the program, as the translation's sources hold them, without the accelerator
// marks a menu's caption has ("列表操作(&D)", "Marlow && Vance").
QStringList programTexts()
{
    QStringList texts;
    QXmlStreamReader ts(sourceFile(QStringLiteral("translations/lunovex_en.ts")));
    while (!ts.atEnd())
        if (ts.readNext() == QXmlStreamReader::StartElement && ts.name() == QLatin1String("source")) {
            static const QRegularExpression accelerator(QStringLiteral("\\(&[A-Za-z]\\)"));
            texts << ts.readElementText()
                         .remove(accelerator)
                         .replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
    return texts;
}

// The quoted texts of the README that hold Chinese.
QStringList quotedChineseTexts(const QString& readme)
{
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"\\n]+)\"|「([^」\\n]+)」"));
    QStringList texts;
    for (const QRegularExpressionMatch& m : quoted.globalMatch(readme)) {
        const QString text = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        if (chinese.match(text).hasMatch()) texts << text;
    }
    return texts;
}

// A quoted text as it may stand in a message: "N" (or a number) where the message has a count or a
// number, "…" for what the README leaves out, and a whole part of the message, not the middle of a
// word ("失败" in "… 失败:%5", a label's caption before its "：").
QRegularExpression asInMessage(const QString& quoted)
{
    const QString escaped = QRegularExpression::escape(quoted);
    static const QRegularExpression number(QStringLiteral("(?<![A-Za-z\\\\])(N|\\d+)(?![A-Za-z])"));
    QString pattern;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : number.globalMatch(escaped)) {
        pattern += escaped.mid(at, m.capturedStart() - at) + QStringLiteral("(?:%n|%L?\\d|\\d+)");
        at = m.capturedEnd();
    }
    pattern += escaped.mid(at);
    pattern.replace(QStringLiteral("\\…"), QStringLiteral(".*"));
    return QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])") + pattern +
                              QStringLiteral("(?![\\p{L}\\p{N}])"));
}

// What a pattern's first group catches in a file of the sources, wherever it matches.
QStringList caught(const QString& path, const QRegularExpression& pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch& m : pattern.globalMatch(sourceFile(path)))
        found << m.captured(1);
    return found;
}

// The logging categories the program has, by their names.
QStringList logCategories()
{
    return caught(QStringLiteral("src/platform/Log.cpp"),
                  QRegularExpression(QStringLiteral("Q_LOGGING_CATEGORY\\(\\w+, \"([^\"]+)\"")));
}

QStringList fuzzTargets()
{
    return caught(QStringLiteral("fuzz/CMakeLists.txt"),
                  QRegularExpression(QStringLiteral("^lunovex_add_fuzz_target\\((\\w+)"),
                                     QRegularExpression::MultilineOption));
}

// The manual page as text: its escapes of a hyphen and of a character by its code undone.
QString manualPage()
{
    QString page = sourceFile(QStringLiteral("packaging/lunovex.1"));
    page.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    static const QRegularExpression code(QStringLiteral("\\\\\\[u([0-9A-Fa-f]{4})\\]"));
    QString text;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : code.globalMatch(page)) {
        text += page.mid(at, m.capturedStart() - at) + QChar(m.captured(1).toUShort(nullptr, 16));
        at = m.capturedEnd();
    }
    return text + page.mid(at);
}

// The README's section from a heading to the next of its level.
QString section(const QString& readme, const QString& heading)
{
    const qsizetype start = readme.indexOf(heading);
    if (start < 0) return {};
    const QString level = heading.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
    const qsizetype end = readme.indexOf(QLatin1Char('\n') + level, start + heading.size());
    return readme.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

class DocumentationTest : public QObject
{
    Q_OBJECT

    const QString readme = sourceFile(QStringLiteral("README.md"));

private slots:
    void quotedTextsAreTheProgramsOwn()
    {
        const QStringList texts = programTexts();
        QVERIFY(texts.size() > 300);
        // Qt's own buttons, in its Chinese: a question's answers.
        const QStringList qtButtons = {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("确定"),
                                       QStringLiteral("取消")};
        const QStringList quoted = quotedChineseTexts(readme);
        QVERIFY(quoted.size() > 50);
        QStringList strangers;
        for (const QString& text : quoted) {
            if (qtButtons.contains(text)) continue;
            const QRegularExpression shown = asInMessage(text);
            QVERIFY2(shown.isValid(), qPrintable(text));
            if (std::none_of(texts.cbegin(), texts.cend(),
                             [&](const QString& t) { return shown.match(t).hasMatch(); }))
                strangers << text;
        }
        strangers.removeDuplicates();
        QVERIFY2(strangers.isEmpty(), qPrintable(QStringLiteral("not a text of the program: ") +
                                                 strangers.join(QStringLiteral(" | "))));
    }

    // The rule above finds a text the program does not have, and takes one as the README writes it.
    void theRuleTellsTextsApart_data()
    {
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("same");
        QTest::newRow("a count as N") << "（全文索引中，还有N篇）"
                                      << "（全文索引中，还有%1篇）" << true;
        QTest::newRow("a count as a number") << "已读取3页，共加入21项"
                                             << "已读取%1页，共加入%2项" << true;
        QTest::newRow("a label's caption") << "界面语言"
                                           << "界面语言：" << true;
        QTest::newRow("a word of the counts") << "失败"
                                              << "总数:%1 正在下载:%2 等待:%3 已完成:%4 失败:%5" << true;
        QTest::newRow("what is left out") << "Marlow & Vance 是一家…文件夹。"
                                          << "Marlow & Vance 是一家学术机构的文件夹。" << true;
        QTest::newRow("the middle of a word") << "下载"
                                              << "开始下载" << false;
        QTest::newRow("another text") << "重新下载全部"
                                      << "重新下载" << false;
        QTest::newRow("a Latin name with an N") << "导出CSL-JSON..."
                                                << "导出CSL-JSON..." << true;
    }
    void theRuleTellsTextsApart()
    {
        QFETCH(QString, quoted);
        QFETCH(QString, message);
        QFETCH(bool, same);
        QCOMPARE(asInMessage(quoted).match(message).hasMatch(), same);
    }

    // A person who wants a log, or to read the exports elsewhere, finds every area and every format.
    void everyLogAreaAndFormatIsNamed()
    {
        const QStringList categories = logCategories();
        QVERIFY(categories.size() >= 6);
        const QString manual = manualPage();
        const QString log = section(readme, QStringLiteral("## A log for a bug report"));
        for (const QString& category : categories) {
            QVERIFY2(manual.contains(category), qPrintable(QStringLiteral("the manual page: ") + category));
            QVERIFY2(log.contains(QLatin1Char('`') + category + QLatin1Char('`')),
                     qPrintable(QStringLiteral("the README: ") + category));
        }
        for (ReferenceFormat format : kReferenceFormats) {
            const QString name = ReferenceFormatName(format);
            QVERIFY2(manual.contains(name), qPrintable(QStringLiteral("the manual page: ") + name));
            QVERIFY2(section(readme, QStringLiteral("## Into a reference manager")).contains(name),
                     qPrintable(QStringLiteral("the README: ") + name));
        }
    }

    // A script's author finds every option --help names in the manual page and in the README.
    void everyCommandLineOptionIsNamed()
    {
        static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z]+)"));
        QStringList options;
        for (const QRegularExpressionMatch& m : option.globalMatch(CommandLineHelp()))
            options << m.captured(1);
        options.removeDuplicates();
        QVERIFY(options.size() >= 8);
        const QString manual = section(manualPage(), QStringLiteral(".SH OPTIONS"));
        const QString scripts = section(readme, QStringLiteral("## For scripts: the command line"));
        for (const QString& name : options) {
            QVERIFY2(manual.contains(QStringLiteral(".BI ") + name) ||
                         manual.contains(QStringLiteral(".B ") + name),
                     qPrintable(QStringLiteral("the manual page: ") + name));
            const QRegularExpression named(
                QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(name)));
            QVERIFY2(scripts.contains(named), qPrintable(QStringLiteral("the README: ") + name));
        }
    }

    void everyFuzzTargetIsNamed()
    {
        const QStringList targets = fuzzTargets();
        QVERIFY(targets.size() >= 8);
        const QString developers = section(readme, QStringLiteral("## For developers"));
        for (const QString& target : targets)
            QVERIFY2(developers.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(target))),
                     qPrintable(target));
    }
};

LUNOVEX_TEST_MAIN(DocumentationTest)
#include "tst_documentation.moc"
