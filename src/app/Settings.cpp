/*
 * Keeps the program's settings as text values in a per-user INI store, addressed by section and
 * key. Each read or write opens a fresh QSettings scoped to one section group, so no state is kept
 * between calls. SettingKey bundles a section, a key and a default. The typed readers parse the
 * stored text and fall back to the key's own default. The functions in Setting build their keys
 * anew on every call, and StoredSizeLimitMB adds a positivity rule on top of the double reader.
 */
#include "app/Settings.h"

#include "platform/DialogFolders.h"
#include "util/PathNames.h"
#include "util/Product.h"

#include <QDir>
#include <QLocale>
#include <QSettings>

#include <cmath>
#include <memory>
#include <optional>

namespace Lunovex {

namespace {

// INI file in the per-user config folder; application name = the application title, group = section.
std::unique_ptr<QSettings> openStore(const QString& section)
{
    // The store lives only as long as the returned pointer. QSettings writes pending changes when
    // destroyed, so a SaveSetting lands at the end of its own statement.
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                Product::executableName(), Product::title());
    settings->beginGroup(section);
    return settings;
}

std::optional<double> toNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The C locale comes first, so "2.5" reads the same on every machine. The system locale then
    // accepts a local form such as "2,5" where the comma is the decimal mark.
    double value = QLocale::c().toDouble(t, &ok);
    if (!ok) value = QLocale::system().toDouble(t, &ok);
    // A parse that yields NaN or infinity counts as no number, so stored "inf" falls back to the
    // default.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    const QVariant value = openStore(section)->value(key);
    // Only a missing key gives the default. A key stored with empty text returns empty text.
    return value.isValid() ? value.toString() : defaultValue;
}

void SaveSetting(const QString& section, const QString& key, const QString& value)
{
    openStore(section)->setValue(key, value);
}

QString GetSetting(const SettingKey& setting)
{
    return GetSetting(setting.section, setting.key, setting.defaultValue);
}

void SaveSetting(const SettingKey& setting, const QString& value)
{
    SaveSetting(setting.section, setting.key, value);
}

double GetSettingDouble(const SettingKey& setting)
{
    // A key whose default is empty text, such as ProxyPort, ends at 0 when its stored text does
    // not parse.
    if (const auto value = toNumber(GetSetting(setting))) return *value;
    return toNumber(setting.defaultValue).value_or(0);
}

int GetSettingInt(const SettingKey& setting)
{
    // Whole numbers round as the store's readers always did; out-of-range values keep the default.
    const double value = GetSettingDouble(setting);
    // Beyond ±2,000,000,000 the default's number is used instead, cut to a whole number by int().
    // Otherwise lround rounds halves away from zero: "2.5" gives 3 and "-2.5" gives -3.
    if (std::abs(value) > 2'000'000'000.0) return int(toNumber(setting.defaultValue).value_or(0));
    return int(std::lround(value));
}

void SaveSetting(const SettingKey& setting, double value)
{
    SaveSetting(setting, NumberText(value));
}

void SaveSetting(const SettingKey& setting, int value)
{
    SaveSetting(setting, QString::number(value));
}

namespace Setting {

SettingKey SaveFolder()
{
    // The home folder is read at each call and given native separators.
    return {QStringLiteral("设置"), QStringLiteral("下载文件保存路径"),
            QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/12345"))};
}
SettingKey MaxFileSize()
{
    return {QStringLiteral("设置"), QStringLiteral("文件最大值"), QStringLiteral("10")};
}
SettingKey DownloadMethod()
{
    return {QStringLiteral("设置"), QStringLiteral("下载方式"), QStringLiteral("2")};
}
SettingKey ProxyEnabled()
{
    return {QStringLiteral("设置"), QStringLiteral("代理服务器有效"), QStringLiteral("0")};
}
SettingKey ProxyAddress()
{
    return {QStringLiteral("设置"), QStringLiteral("代理服务器网址"), QString()};
}
SettingKey ProxyPort()
{
    return {QStringLiteral("设置"), QStringLiteral("代理服务器端口"), QString()};
}
SettingKey ExtractSavePathFlag()
{
    return {QStringLiteral("设置"), QStringLiteral("提取网页信息时提示下载保存路径"), QStringLiteral("1")};
}
SettingKey ThreadCountIndex()
{
    return {QStringLiteral("下载"), QStringLiteral("线程"), QStringLiteral("2")};
}
SettingKey DuplicateNamePolicy()
{
    return {QStringLiteral("专利下载"), QStringLiteral("重复文件名设置"), QStringLiteral("重命名")};
}
SettingKey SkipFetchedBefore()
{
    return {QStringLiteral("设置"), QStringLiteral("跳过以前下载过的文献"), QStringLiteral("1")};
}
SettingKey ReadArticlePages()
{
    return {QStringLiteral("设置"), QStringLiteral("从文章网页读取作者"), QStringLiteral("1")};
}
SettingKey NotifyDesktop()
{
    return {QStringLiteral("设置"), QStringLiteral("通知桌面"), QStringLiteral("1")};
}
SettingKey SearchPauseIndex()
{
    return {QStringLiteral("fWebSearch"), QStringLiteral("combo2"), QStringLiteral("10")};
}
SettingKey SearchPageUrl()
{
    return {QStringLiteral("fWebSearch"), QStringLiteral("Web1Url"), QString()};
}
SettingKey SearchOtherUrl()
{
    return {QStringLiteral("fWebSearch"), QStringLiteral("otherUrl"), QString()};
}
SettingKey CopyDestinationFolder()
{
    // Not the program's own folder: files copied out of the cache belong where the user keeps files.
    return {QStringLiteral("Form_Copy_Move"), QStringLiteral("目的文件夹"),
            WithTrailingSeparator(QDir::toNativeSeparators(UsersDocumentsFolder()))};
}
SettingKey CopyOptionIndex()
{
    return {QStringLiteral("Form_Copy_Move"), QStringLiteral("OpIndex"), QStringLiteral("4")};
}

} // namespace Setting

double StoredSizeLimitMB()
{
    const double stored = GetSettingDouble(Setting::MaxFileSize());
    // A stored "0" or "-5" gives the default's 10. The fallback of 10 is used only when the
    // default text itself does not parse.
    return stored > 0 ? stored : toNumber(Setting::MaxFileSize().defaultValue).value_or(10);
}

} // namespace Lunovex
