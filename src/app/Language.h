#pragma once

#include "app/Settings.h"

#include <QString>

#include <optional>

class QApplication;
class QCoreApplication;

namespace Lunovex {

// The language the interface speaks: Chinese, the design's own, unless English is asked for.
enum class InterfaceLanguage { Chinese, English };

// The rule: a stored choice ("zh" or "en", from 设置 → 界面语言) wins; else the first non-empty of
// LANGUAGE (its first item of the colon-separated list), LC_ALL, LC_MESSAGES and LANG decides, and it
// is English when it names English ("en", "en_US.UTF-8", "en-GB"); C, POSIX, nothing at all and every
// other language keep Chinese. Under a C or POSIX locale LANGUAGE is not read, as gettext has it.
InterfaceLanguage ChooseInterfaceLanguage(const QString& stored, const QString& language,
                                          const QString& lcAll, const QString& lcMessages,
                                          const QString& lang);

// The choice as the settings store spells it ("zh", "en"), and back (nullopt: no valid choice).
QString InterfaceLanguageCode(InterfaceLanguage language);
std::optional<InterfaceLanguage> InterfaceLanguageFromCode(const QString& code);

namespace Setting {
SettingKey InterfaceLanguageChoice(); // "设置"/"界面语言": "" (the environment decides)
} // namespace Setting

// Chooses the language from the store and the environment and installs the translations before any
// window or browser exists: English loads our own translation; Chinese loads Qt's own (its dialogs,
// standard buttons, the browser's menus and dialogs). The default locale follows, so that Chromium's
// own pages speak the same language. Also gives the application its shown name in that language.
void InstallTranslators(QCoreApplication& app);

// A text of ours as that language says it, whichever language is installed: what a list kept in the
// other language says is read in both. source is the Chinese text; English comes from our
// translation (the source itself where it has none).
QString TranslatedInto(InterfaceLanguage language, const char* context, const char* source);

// Chinese text in the forms a Chinese reader expects, whatever the locale: the fonts that hold every
// East Asian script (Noto Sans CJK) draw the forms of the locale's language, and under an English
// locale that is Japanese (a full-width colon sits in the middle of its box: "访问历史 ："). A
// Simplified Chinese family after the application font's own decides instead. The name of the
// family chosen, empty when none of the known ones is installed.
QString PreferSimplifiedChineseForms(QApplication& app);

// The language installed by InstallTranslators (Chinese before it ran).
InterfaceLanguage InterfaceLanguageInUse();
// The language the next start will speak: the one stored since, else the one in use.
InterfaceLanguage InterfaceLanguageAtNextStart();

} // namespace Lunovex
