/*
 * Reads and writes this program's browser emulation value under the feature-control registry key,
 * and works out the system's bitness and description. Every registry helper takes a full path that
 * starts with a root name, and splitForUse turns it into the root's name and subkey for the
 * Registry store. Failures come back as the string "Error" or as false. An empty view resolves to
 * the bitness cached in Globals, so DetermineSystemValues sets OsBitness before the description
 * and the level are read. GetEmulationLevel and SetEmulationLevel map between stored numbers and
 * the level table.
 */
#include "app/EmulationLevel.h"

#include "app/Globals.h"
#include "store/Registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <array>

namespace Lunovex {

namespace {

const QString kEmulationKeyPath =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\"
                   "FEATURE_BROWSER_EMULATION");
const QString kVersionKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");

// A row of the level table: the name that GetEmulationLevel returns and SetEmulationLevel matches,
// and the number stored for mode 1 and for mode 2.
struct Level
{
    const char* name;
    quint32 mode1;
    quint32 mode2;
};
// Both directions of the mapping search the rows in this order. Where mode1 equals mode2, as for
// IE7, the number reads back as mode 1, because GetEmulationLevel reports mode 2 only when the two
// differ.
constexpr std::array<Level, 5> kLevels{{
    {"IE11", 11000, 11001},
    {"IE10", 10000, 10001},
    {"IE9", 9000, 9999},
    {"IE8", 8000, 8888},
    {"IE7", 7000, 7000},
}};

// The names are upper case because RegistryRootFromName uppercases its input before comparing;
// each handle appears once, so rootName can map a handle back to its name.
const std::array<std::pair<const char*, RegistryRoot>, 7> kRoots{{
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT_},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER_},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE_},
    {"HKEY_USERS", HKEY_USERS_},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA_},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG_},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA_},
}};

QString rootName(RegistryRoot root)
{
    for (const auto& [name, handle] : kRoots)
        if (handle == root) return QString::fromLatin1(name);
    return {};
}

// The first step of the bitness detection: what the system says of its machine type.
QString machineBitness()
{
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? QStringLiteral("64")
                                                                            : QStringLiteral("32");
}

// An empty view falls back to the cached system bitness, which is computed from machineBitness
// only when nothing is cached yet and is then stored for later calls. Any view other than "64",
// including "32" and misspellings, selects the 32-bit view.
Registry::View resolveView(const QString& view)
{
    QString v = view;
    if (v.isEmpty()) {
        if (Globals().OsBitness.isEmpty()) Globals().OsBitness = machineBitness();
        v = Globals().OsBitness;
    }
    return v == QLatin1String("64") ? Registry::View::Bits64 : Registry::View::Bits32;
}

// Splits a full path for the value helpers: the root's name and the subkey, or nothing.
bool splitForUse(const QString& path, QString* root, QString* subkey)
{
    QString rest = path;
    const RegistryRoot handle = RegistrySplitPath(&rest);
    // RegistrySplitPath returns 0 for a path without the HKEY_ prefix, for one that ends in a
    // backslash and for an unknown root name, so all of these fail before the store is touched.
    if (handle == 0) return false;
    *root = rootName(handle);
    *subkey = rest;
    return true;
}

} // namespace

QString EmulationKeyPath()
{
    return kEmulationKeyPath;
}

// The executable's name with ".exe", as the feature-control key knows programs.
QString EmulationValueName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".exe");
}

RegistryRoot RegistryRootFromName(const QString& name)
{
    const QString key = name.trimmed().toUpper();
    for (const auto& [rootText, handle] : kRoots)
        if (key == QLatin1String(rootText)) return handle;
    return 0;
}

RegistryRoot RegistrySplitPath(QString* path)
{
    // A bare root such as "HKEY_USERS" has no backslash, so it yields its handle with *path
    // cleared, while "HKEY_USERS\" is refused outright.
    if (!path->startsWith(QLatin1String("HKEY_")) || path->endsWith(QLatin1Char('\\'))) return 0;
    const qsizetype slash = path->indexOf(QLatin1Char('\\'));
    if (slash < 0) {
        const RegistryRoot root = RegistryRootFromName(*path);
        path->clear();
        return root;
    }
    const RegistryRoot root = RegistryRootFromName(path->left(slash));
    *path = path->mid(slash + 1);
    return root;
}

QString RegistryReadDword(const QString& path, const QString& name, const QString& view)
{
    const Registry::View v = resolveView(view);
    QString root, subkey;
    if (!splitForUse(path, &root, &subkey)) return QStringLiteral("Error");
    const std::optional<quint32> value = Registry::readDword(v, root, subkey, name);
    // A bad path and a missing or unreadable value both give "Error", which callers tell apart
    // from a number by toUInt failing.
    return value ? QString::number(*value) : QStringLiteral("Error");
}

QString RegistryReadString(const QString& path, const QString& name, const QString& view)
{
    const Registry::View v = resolveView(view);
    QString root, subkey;
    if (!splitForUse(path, &root, &subkey)) return QStringLiteral("Error");
    // For a stored "abc\0def", left(255) keeps the whole text, section cuts it at the NUL to
    // "abc", and trimmed strips any surrounding spaces.
    const std::optional<QString> value = Registry::readString(v, root, subkey, name);
    // The classic query reads into 255 bytes, up to the first NUL.
    return value ? value->left(255).section(QChar(0), 0, 0).trimmed() : QStringLiteral("Error");
}

bool RegistryWriteDword(const QString& path, const QString& name, quint32 number, const QString& view)
{
    const Registry::View v = resolveView(view);
    QString root, subkey;
    return splitForUse(path, &root, &subkey) && Registry::writeDword(v, root, subkey, name, number);
}

bool RegistryDeleteValue(const QString& path, const QString& name, const QString& view)
{
    const Registry::View v = resolveView(view);
    QString root, subkey;
    return splitForUse(path, &root, &subkey) && Registry::deleteValue(v, root, subkey, name);
}

QString GetEmulationLevel(const QString& bitness, int* mode)
{
    // The 32-bit view is read first and wins whenever it holds a number. The 64-bit view counts
    // only on a 64-bit system, and only when the 32-bit read gave "Error". With neither, number
    // stays 0, which matches no row.
    bool numeric32 = false, numeric64 = false;
    const quint32 reading32 =
        RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32")).toUInt(&numeric32);
    quint32 number = numeric32 ? reading32 : 0;
    if (bitness == QLatin1String("64")) {
        const quint32 reading64 =
            RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64"))
                .toUInt(&numeric64);
        if (!numeric32 && numeric64) number = reading64;
    }
    for (const Level& level : kLevels) {
        // Example: a stored 9999 fails the IE11 and IE10 rows, then equals IE9's mode2 while mode1
        // is 9000, so the result is "IE9" with *mode 2. A stored 7000 skips this test because
        // IE7's two numbers are equal, and it matches mode1 instead.
        if (number == level.mode2 && level.mode2 != level.mode1) {
            *mode = 2;
            return QString::fromLatin1(level.name);
        }
        if (number == level.mode1) {
            *mode = 1;
            return QString::fromLatin1(level.name);
        }
    }
    *mode = 1;
    // Any number outside the table, including the 0 left when there is no value, reports the
    // default name with mode 1.
    return QStringLiteral("IE默认");
}

QString EmulationLevelDisplayName(const QString& levelName)
{
    // Only the default name is translated, and only for display. The stored form stays the
    // untranslated string, so the comparison in SaveEmulationLevelAtExit still matches.
    return levelName == QStringLiteral("IE默认") ? QCoreApplication::translate("EmulationLevel", "IE默认")
                                                 : levelName;
}

void SetEmulationLevel(const QString& levelName, int mode, const QString& bitness)
{
    std::optional<quint32> value;
    // The name is compared in upper case, so "ie10" matches. Any mode other than 2 picks mode1. A
    // name not in the table, such as the default, leaves value empty.
    for (const Level& level : kLevels)
        if (levelName.toUpper() == QLatin1String(level.name)) value = mode == 2 ? level.mode2 : level.mode1;
    const bool both = bitness == QLatin1String("64");
    // The old value is deleted first in every case, so choosing the default leaves the program
    // with no value at all. The results of the deletes and writes are not checked.
    RegistryDeleteValue(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32"));
    if (both) RegistryDeleteValue(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64"));
    if (!value) return; // the default: no value at all
    RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), *value, QStringLiteral("32"));
    if (both) RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), *value, QStringLiteral("64"));
}

QString DetectOsBitness()
{
    if (machineBitness() == QLatin1String("64")) return QStringLiteral("64");
    // A 32-bit program on a 64-bit kernel, as a process under WOW64 would be.
    return QSysInfo::currentCpuArchitecture() != QSysInfo::buildCpuArchitecture() &&
                   QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"))
               ? QStringLiteral("64")
               : QStringLiteral("32");
}

QString BuildOsDescription()
{
    const QString product = RegistryReadString(kVersionKey, QStringLiteral("ProductName"), QString());
    // When ProductName reads as "Error", the Windows version key is unavailable. The description
    // then comes from QSysInfo: the pretty product name, followed by the kernel type and version
    // in parentheses.
    if (product == QLatin1String("Error"))
        return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() +
               QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(')');
    const QString version = RegistryReadString(kVersionKey, QStringLiteral("CurrentVersion"), QString());
    const QString build = RegistryReadString(kVersionKey, QStringLiteral("CurrentBuildNumber"), QString());
    QString release = RegistryReadString(kVersionKey, QStringLiteral("ReleaseId"), QString());
    // When ReleaseId cannot be read, CurrentVersion stands in for it.
    if (release == QLatin1String("Error")) release = version;
    const QString buildLab = RegistryReadString(kVersionKey, QStringLiteral("BuildLab"), QString());
    const QString servicePack = RegistryReadString(kVersionKey, QStringLiteral("CSDVersion"), QString());
    const QString ubr = RegistryReadDword(kVersionKey, QStringLiteral("UBR"), QString());
    // Build and UBR join as, for example, "19045.3803". When UBR cannot be read, BuildLab is used
    // instead, followed by " : " and CSDVersion when that value exists.
    QString buildText = build + QLatin1Char('.') + ubr;
    if (ubr == QLatin1String("Error"))
        buildText =
            servicePack != QLatin1String("Error") ? buildLab + QStringLiteral(" : ") + servicePack : buildLab;
    return QCoreApplication::translate("EmulationLevel", "%1 版本:%2 (内部版本:%3)")
        .arg(product, release, buildText);
}

void DetermineSystemValues()
{
    GlobalState& g = Globals();
    // The bitness is set first because BuildOsDescription passes empty views, which resolve to
    // g.OsBitness. GetEmulationLevel also takes it to decide whether the 64-bit view is read. The
    // mode it returns is discarded.
    g.OsBitness = DetectOsBitness();
    g.OsDescription =
        BuildOsDescription() + QCoreApplication::translate("EmulationLevel", "[%1位]").arg(g.OsBitness);
    int mode = 1;
    g.EmulationLevelName = GetEmulationLevel(g.OsBitness, &mode);
}

void SaveEmulationLevelAtExit()
{
    const GlobalState& g = Globals();
    // An empty or default level is replaced at exit by IE11 in mode 1. A table level that was
    // chosen is left as the registry already holds it.
    if (g.EmulationLevelName.isEmpty() || g.EmulationLevelName == QStringLiteral("IE默认"))
        SetEmulationLevel(QStringLiteral("IE11"), 1, g.OsBitness);
}

} // namespace Lunovex
