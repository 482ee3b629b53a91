/*
 * Turns the arguments after the program's name into one CommandLine: an action, the items or words
 * it works on, an export format, an output file and a folder, or else an error text.
 * ParseCommandLine walks the arguments once, each option taking its values from the arguments
 * after it. Only one action may be chosen, except that --search may narrow --export in either
 * order. The checks for -o and --folder run after the walk, so options may come in any order. The
 * messages and the help text are translated under the "CommandLine" context that Texts supplies.
 */
#include "app/CommandLine.h"

#include "util/Doi.h"

#include <QCoreApplication>

namespace Lunovex {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// Case does not matter: "BIB" and "BibTeX" both choose BibTeX. On an unknown name it returns false
// and leaves format as it was.
bool formatNamed(const QString& name, ReferenceFormat& format)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("ris"))
        format = ReferenceFormat::Ris;
    else if (lower == QLatin1String("bibtex") || lower == QLatin1String("bib"))
        format = ReferenceFormat::BibTeX;
    else if (lower == QLatin1String("csl-json") || lower == QLatin1String("csljson"))
        format = ReferenceFormat::CslJson;
    else
        return false;
    return true;
}

} // namespace

bool IsWrittenReference(const QString& argument)
{
    const QString lower = argument.trimmed().toLower();
    // The web-address test uses the trimmed, lower-case text, while PlainDoi is given the argument
    // as it came.
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")) ||
           !PlainDoi(argument).isEmpty();
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // Records why the arguments were refused and returns the line as it stands, so each caller
    // ends the parse with one return.
    const auto fail = [&line](const QString& why) {
        line.error = why;
        return line;
    };
    const auto setAction = [&line](CommandLine::Action action) {
        // An action can be set once, or set again to the same value: "--add a.bib --add b.ris"
        // appends both files to one Add.
        if (line.action != CommandLine::Action::Start && line.action != action) return false;
        line.action = action;
        return true;
    };
    const auto valueOf = [&arguments](int& i) -> std::optional<QString> {
        // A following argument that starts with "--" is the next option, not a value, so "--export
        // --json" fails rather than taking "--json" as a format.
        if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
            return std::nullopt;
        return arguments.at(++i);
    };
    bool searchGiven = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Help ends the walk at once, so anything after it goes unread; anything before it that
        // failed has already returned.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == QLatin1String("--json")) {
            line.json = true;
        } else if (argument == QLatin1String("--add")) {
            if (!setAction(CommandLine::Action::Add))
                return fail(Texts::tr("--add 不能与其他命令同时使用。"));
            // Items end at the first argument that starts with '-', so "--add a.bib b.ris --json"
            // adds two items and still reads --json.
            while (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-')))
                line.items.append(arguments.at(++i));
            if (line.items.isEmpty()) return fail(Texts::tr("--add 后面应是参考文献文件、DOI 或网址。"));
        } else if (argument == QLatin1String("--import")) {
            if (!setAction(CommandLine::Action::Import))
                return fail(Texts::tr("--import 不能与其他命令同时使用。"));
            const std::optional<QString> folder = valueOf(i);
            if (!folder) return fail(Texts::tr("--import 后面应是一个文件夹。"));
            line.items = {*folder};
        } else if (argument == QLatin1String("--search")) {
            // With --export it chooses what is written; alone it is the search.
            if (line.action != CommandLine::Action::Export && !setAction(CommandLine::Action::Search))
                return fail(Texts::tr("--search 只能单独使用，或与 --export 一起使用。"));
            QStringList words;
            while (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("-")))
                words.append(arguments.at(++i));
            line.words = words.join(QLatin1Char(' ')).trimmed();
            if (line.words.isEmpty()) return fail(Texts::tr("--search 后面应是要查找的词。"));
            searchGiven = true;
        } else if (argument == QLatin1String("--export")) {
            // "--search foo --export ris" first sets Search; going back to Start lets Export take
            // over while the words "foo" remain as its filter.
            if (line.action == CommandLine::Action::Search && searchGiven)
                line.action = CommandLine::Action::Start;
            if (!setAction(CommandLine::Action::Export))
                return fail(Texts::tr("--export 不能与其他命令同时使用。"));
            const std::optional<QString> format = valueOf(i);
            if (!format || !formatNamed(*format, line.format))
                return fail(Texts::tr("--export 后面应是格式：ris、bibtex 或 csl-json。"));
        } else if (argument == QLatin1String("--folder")) {
            const std::optional<QString> folder = valueOf(i);
            if (!folder) return fail(Texts::tr("--folder 后面应是保存文件的文件夹。"));
            line.folder = *folder;
        } else if (argument == QLatin1String("-o") || argument == QLatin1String("--output")) {
            const std::optional<QString> file = valueOf(i);
            if (!file) return fail(Texts::tr("-o 后面应是要写入的文件。"));
            line.output = *file;
        } else if (argument.startsWith(QLatin1String("--"))) {
            // Only unknown double-dash options are refused. A single-dash argument such as
            // "-platform", and the value after it, fall through untouched.
            return fail(Texts::tr("不认识的选项：%1").arg(argument));
        }
        // Anything else is Qt's (-platform xcb, -style fusion) and is left to it.
    }
    // Checked after the walk so that "-o out.ris --export ris" is accepted just as "--export ris
    // -o out.ris" is.
    if (!line.output.isEmpty() && line.action != CommandLine::Action::Export)
        return fail(Texts::tr("-o 只能与 --export 一起使用。"));
    if (!line.folder.isEmpty() && line.action != CommandLine::Action::Add)
        return fail(Texts::tr("--folder 只能与 --add 一起使用。"));
    return line;
}

QString CommandLineHelp()
{
    return Texts::tr(
        "用法：lunovex [选项]\n"
        "\n"
        "不带选项时打开程序的窗口。\n"
        "\n"
        "  --add 文件或DOI…        把参考文献文件（.bib、.ris、CSL-JSON、DOI 列表）、DOI 或网址\n"
        "                          交给正在运行的程序（或启动它），加入下载列表\n"
        "      --folder 文件夹     文件保存到这个文件夹，不再询问\n"
        "  --import 文件夹         把文件夹里的 PDF 导入文献库，与文献库窗口的“导入PDF...”相同\n"
        "  --search 词…            在文献库的全文中查找，每条结果一行：文件、页码、摘录；不打开窗口\n"
        "  --export 格式           把文献库的文献写成 ris、bibtex 或 csl-json；不打开窗口\n"
        "      --search 词…        只写出全文中含有这些词的文献\n"
        "      -o 文件             写入文件，而不是标准输出\n"
        "  --json                  以 JSON 输出结果\n"
        "  --help                  显示本帮助\n"
        "\n"
        "退出码：0 完成；1 没有找到，或正在运行的程序没有回应；2 参数有误；\n"
        "3 文件或文件夹不存在、无法读取或已损坏；4 文献库无法读取，或文件无法写入。\n");
}

} // namespace Lunovex
