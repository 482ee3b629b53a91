// The interface language: the rule that chooses it, and the translations installed for it.

#include "app/Language.h"

#include "util/Product.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Lunovex {

namespace {

InterfaceLanguage g_inUse = InterfaceLanguage::Chinese;

// "en", "en_US.UTF-8", "en-GB", "en@quot": English; "eo", "enx" or anything else: not.
bool namesEnglish(const QString& locale)
{
    const QString name = locale.trimmed();
    if (!name.startsWith(QLatin1String("en"), Qt::CaseInsensitive)) return false;
    return name.size() == 2 || !name.at(2).isLetter();
}

// The first item of LANGUAGE's list that names anything.
QString firstOfList(const QString& list)
{
    for (const QString& item : list.split(QLatin1Char(':')))
        if (!item.trimmed().isEmpty()) return item.trimmed();
    return {};
}

bool loadInto(QCoreApplication& app, const QString& path)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(path) && QCoreApplication::installTranslator(translator)) return true;
    delete translator;
    return false;
}

// Our English translation: the one installed beside the program (share/lunovex/translations) when
// there is one, else the one built into the program.
QString ownTranslationFile(const QString& name)
{
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("../share/lunovex/translations/") + name);
    if (QFileInfo(installed).isFile()) return QDir::cleanPath(installed);
    return QStringLiteral(":/translations/") + name;
}

} // namespace

InterfaceLanguage ChooseInterfaceLanguage(const QString& stored, const QString& language,
                                          const QString& lcAll, const QString& lcMessages,
                                          const QString& lang)
{
    if (const std::optional<InterfaceLanguage> chosen = InterfaceLanguageFromCode(stored)) return *chosen;
    // The locale of messages; under C or POSIX, LANGUAGE is not read (as gettext has it).
    QString locale;
    for (const QString& value : {lcAll.trimmed(), lcMessages.trimmed(), lang.trimmed()})
        if (locale.isEmpty()) locale = value;
    const QString base = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const bool plainC = base == QLatin1String("C") || base == QLatin1String("POSIX");
    for (const QString& value : {plainC ? QString() : firstOfList(language), locale})
        if (!value.isEmpty())
            return namesEnglish(value) ? InterfaceLanguage::English : InterfaceLanguage::Chinese;
    return InterfaceLanguage::Chinese;
}

QString InterfaceLanguageCode(InterfaceLanguage language)
{
    return language == InterfaceLanguage::English ? QStringLiteral("en") : QStringLiteral("zh");
}

std::optional<InterfaceLanguage> InterfaceLanguageFromCode(const QString& code)
{
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("en")) return InterfaceLanguage::English;
    if (c == QLatin1String("zh")) return InterfaceLanguage::Chinese;
    return std::nullopt;
}

namespace Setting {
SettingKey InterfaceLanguageChoice()
{
    return {QStringLiteral("设置"), QStringLiteral("界面语言"), QString()};
}
} // namespace Setting

void InstallTranslators(QCoreApplication& app)
{
    g_inUse = ChooseInterfaceLanguage(GetSetting(Setting::InterfaceLanguageChoice()),
                                      qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
                                      qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
    if (g_inUse == InterfaceLanguage::English) {
        // Qt's own texts are English already.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        loadInto(app, ownTranslationFile(QStringLiteral("lunovex_en.qm")));
    } else {
        // Our texts are written in Chinese; Qt's dialogs and the browser's menus and dialogs are not.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const char* module : {"qtbase", "qtwebengine"})
            loadInto(app,
                     qtTranslations + QLatin1Char('/') + QLatin1String(module) + QStringLiteral("_zh_CN.qm"));
    }
    QGuiApplication::setApplicationDisplayName(Product::displayTitle());
}

QString TranslatedInto(InterfaceLanguage language, const char* context, const char* source)
{
    if (language == InterfaceLanguage::English) {
        // Loaded once and never installed, so it leaves the interface's language alone.
        static QTranslator* const english = [] {
            auto* translator = new QTranslator;
            // Without it, a text is read in Chinese only.
            (void)translator->load(ownTranslationFile(QStringLiteral("lunovex_en.qm")));
            return translator;
        }();
        const QString translated = english->translate(context, source);
        if (!translated.isEmpty()) return translated;
    }
    return QString::fromUtf8(source);
}

QString PreferSimplifiedChineseForms(QApplication& app)
{
    // Debian's fonts-noto-cjk first (the package depends on it), then others a system may have.
    static const char* const kFamilies[] = {"Noto Sans CJK SC",    "Source Han Sans SC", "Source Han Sans CN",
                                            "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",  "Microsoft YaHei"};
    const QStringList installed = QFontDatabase::families();
    for (const char* family : kFamilies) {
        const QString name = QString::fromLatin1(family);
        if (!installed.contains(name)) continue;
        // The family the application font resolves to: a generic name ("Sans Serif") is no family
        // of the database, and the list would go straight on to the next for every script.
        QFont font = QApplication::font();
        const QString own = QFontInfo(font).family();
        font.setFamilies(own == name ? QStringList{name} : QStringList{own, name});
        app.setFont(font);
        return name;
    }
    return {};
}

InterfaceLanguage InterfaceLanguageInUse()
{
    return g_inUse;
}

InterfaceLanguage InterfaceLanguageAtNextStart()
{
    return InterfaceLanguageFromCode(GetSetting(Setting::InterfaceLanguageChoice())).value_or(g_inUse);
}

} // namespace Lunovex
