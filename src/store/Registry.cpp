/*
 * Keeps a registry-like tree of keys and typed values in an INI file through QSettings. Each
 * operation opens its key afresh through openKey. openKey maps view, root and subkey to an
 * upper-case section, refuses a key that is neither built in nor marked in the file, and records
 * the view's access mask for lastAccessMask. Values are stored as text with a type prefix,
 * "dword:" or "sz:", and value names are matched without regard to case. Writes sync the file and
 * report whether QSettings saw an error.
 */
#include "store/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace Lunovex::Registry {

namespace {

// The mask of the view used by the last openKey; it is set even when the key turns out not to
// exist.
quint32 lastMask = 0;

const QStringList& builtInKeys()
{
    // Keys that count as existing without a marker in the file.
    static const QStringList keys = {
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\"
                       "FEATURE_BROWSER_EMULATION"),
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
    };
    return keys;
}

// A key's section in the file: the view, then the key path with "/" for "\" (QSettings keeps "\"
// for itself), upper case, since key names are not case-sensitive.
QString section(View view, const QString& root, const QString& subkey)
{
    // For example, view 64, root " hklm " and subkey "Software\A/B" give
    // "view64/HKLM/SOFTWARE/A|B": each "/" becomes "|" first, so it cannot split the section path.
    QString path = root.trimmed().toUpper();
    if (!subkey.isEmpty()) path += QLatin1Char('\\') + subkey.toUpper();
    return (view == View::Bits64 ? QStringLiteral("view64/") : QStringLiteral("view32/")) +
           path.replace(QLatin1Char('/'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Value names keep their case in the file but are found without regard to it.
QString valueKey(QSettings& store, const QString& name)
{
    // Returns the stored name that matches regardless of case; otherwise the name as given, so a
    // new value keeps the caller's case.
    for (const QString& key : store.childKeys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return key;
    return name;
}

// Opens the key for one operation: the store positioned at its section, or nothing.
std::unique_ptr<QSettings> openKey(View view, const QString& root, const QString& subkey)
{
    lastMask = view == View::Bits64 ? kAccess64 : kAccess32;
    auto store = std::make_unique<QSettings>(storePath(), QSettings::IniFormat);
    const QString key = section(view, root, subkey);
    // full keeps the subkey's case, and it is compared with the built-in keys without regard to
    // case.
    QString full = root.trimmed().toUpper();
    if (!subkey.isEmpty()) full += QLatin1Char('\\') + subkey;
    // A key is there from the start, or was put into the file by hand with its marker.
    bool exists = store->contains(key + QStringLiteral("/.key"));
    for (const QString& builtIn : builtInKeys())
        if (builtIn.compare(full, Qt::CaseInsensitive) == 0) exists = true;
    if (!exists) return nullptr;
    // The store is positioned at the key's section, so value names used afterwards are relative to
    // it.
    store->beginGroup(key);
    return store;
}

bool stored(QSettings& store)
{
    // sync writes pending changes to the file; a failed write or a malformed file shows in status.
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace

QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QCoreApplication::applicationName() + QStringLiteral("/registry.ini");
}

quint32 lastAccessMask()
{
    return lastMask;
}

bool keyExists(View view, const QString& root, const QString& subkey)
{
    return openKey(view, root, subkey) != nullptr;
}

std::optional<quint32> readDword(View view, const QString& root, const QString& subkey, const QString& name)
{
    const auto key = openKey(view, root, subkey);
    if (!key) return std::nullopt;
    const QString text = key->value(valueKey(*key, name)).toString();
    // A missing value reads as empty text, and that, like a value of another type, gives nullopt.
    if (!text.startsWith(QLatin1String("dword:"))) return std::nullopt;
    bool ok = false;
    // Only the digits after the six-character prefix are parsed; text that is not a number in
    // quint32's range gives nullopt.
    const quint32 value = text.mid(6).toUInt(&ok);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

std::optional<QString> readString(View view, const QString& root, const QString& subkey, const QString& name)
{
    const auto key = openKey(view, root, subkey);
    if (!key) return std::nullopt;
    const QString text = key->value(valueKey(*key, name)).toString();
    if (!text.startsWith(QLatin1String("sz:"))) return std::nullopt;
    // The text after the three-character prefix, which may be empty.
    return text.mid(3);
}

bool writeDword(View view, const QString& root, const QString& subkey, const QString& name, quint32 value)
{
    const auto key = openKey(view, root, subkey);
    if (!key) return false;
    // Stored as decimal text after the prefix, the form readDword parses.
    key->setValue(valueKey(*key, name), QStringLiteral("dword:%1").arg(value));
    return stored(*key);
}

bool writeString(View view, const QString& root, const QString& subkey, const QString& name,
                 const QString& value)
{
    const auto key = openKey(view, root, subkey);
    if (!key) return false;
    key->setValue(valueKey(*key, name), QStringLiteral("sz:") + value);
    return stored(*key);
}

bool deleteValue(View view, const QString& root, const QString& subkey, const QString& name)
{
    const auto key = openKey(view, root, subkey);
    if (!key) return false;
    key->remove(valueKey(*key, name));
    // The result of the sync is not checked here: true is returned whenever the key exists.
    stored(*key);
    return true;
}

} // namespace Lunovex::Registry
