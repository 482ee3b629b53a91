/*
 * Tests how the emulation level is read from and written to the 32- and 64-bit views of a registry
 * kept in a store file, how registry paths split into roots, and how DetermineSystemValues and
 * SaveEmulationLevelAtExit carry the level through Globals. Cases write DWORDs and check
 * GetEmulationLevel, or call SetEmulationLevel and read the views back, where "Error" means no
 * value was read.
 */
#include "app/EmulationLevel.h"
#include "app/Globals.h"
#include "store/Registry.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

using namespace Lunovex;

// The emulation level kept in the registry stand-in, the registry helpers and the start-up and
// shut-down steps.
class EmulationLevelTest : public QObject
{
    Q_OBJECT

private slots:
    // Removing the store file and resetting Globals before every case keeps values and levels from
    // one case out of the next.
    void init()
    {
        QFile::remove(Registry::storePath());
        ResetGlobals();
    }

    // The rows show that a 64-bit read tries the 32-bit view first and falls back to the 64-bit
    // one, that a 32-bit read ignores the 64-bit view, and that an unlisted value such as 12345
    // reads as "IE默认" with mode 1.
    void levelsAsRead_data()
    {
        QTest::addColumn<QString>("value32"); // empty: no value
        QTest::addColumn<QString>("value64");
        QTest::addColumn<QString>("bitness");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("mode");
        QTest::newRow("no value") << ""
                                  << ""
                                  << "64"
                                  << "IE默认" << 1;
        QTest::newRow("11000") << "11000"
                               << ""
                               << "32"
                               << "IE11" << 1;
        // 11000 and 11001 both give IE11; only the mode, 1 or 2, tells them apart.
        QTest::newRow("11001") << "11001"
                               << ""
                               << "32"
                               << "IE11" << 2;
        QTest::newRow("9999") << "9999"
                              << ""
                              << "32"
                              << "IE9" << 2;
        QTest::newRow("8888") << "8888"
                              << ""
                              << "32"
                              << "IE8" << 2;
        QTest::newRow("7000") << "7000"
                              << ""
                              << "32"
                              << "IE7" << 1;
        QTest::newRow("12345") << "12345"
                               << ""
                               << "32"
                               << "IE默认" << 1;
        QTest::newRow("32-bit view first on 64") << "10000"
                                                 << "11000"
                                                 << "64"
                                                 << "IE10" << 1;
        QTest::newRow("64-bit view when 32 has none") << ""
                                                      << "8000"
                                                      << "64"
                                                      << "IE8" << 1;
        QTest::newRow("64-bit view unread on 32") << ""
                                                  << "8000"
                                                  << "32"
                                                  << "IE默认" << 1;
    }
    void levelsAsRead()
    {
        QFETCH(QString, value32);
        QFETCH(QString, value64);
        QFETCH(QString, bitness);
        QFETCH(QString, level);
        QFETCH(int, mode);
        // Empty cells write nothing; toUInt turns the decimal text into the DWORD.
        if (!value32.isEmpty())
            QVERIFY(RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), value32.toUInt(),
                                       QStringLiteral("32")));
        if (!value64.isEmpty())
            QVERIFY(RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), value64.toUInt(),
                                       QStringLiteral("64")));
        // got starts at 0, which no row expects, so a call that never sets the mode fails the
        // comparison.
        int got = 0;
        QCOMPARE(GetEmulationLevel(bitness, &got), level);
        QCOMPARE(got, mode);
    }

    // The rows show a 64-bit write filling both views, names matched regardless of letter case,
    // and the default, an unknown or an empty name removing the value.
    void levelsAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("bitness");
        QTest::addColumn<QString>("in32");
        QTest::addColumn<QString>("in64");
        QTest::newRow("IE8 on 64 bits: both views") << "IE8" << 1 << "64"
                                                    << "8000"
                                                    << "8000";
        QTest::newRow("ie9 mode 2, any case") << "ie9" << 2 << "32"
                                              << "9999"
                                              << "Error";
        QTest::newRow("default removes") << "IE默认" << 1 << "64"
                                         << "Error"
                                         << "Error";
        QTest::newRow("unknown name removes") << "IE6" << 1 << "64"
                                              << "Error"
                                              << "Error";
        QTest::newRow("empty removes") << "" << 1 << "32"
                                       << "Error"
                                       << "Error";
    }
    void levelsAsWritten()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(QString, bitness);
        QFETCH(QString, in32);
        QFETCH(QString, in64);
        // Both views first hold 7000, so an "Error" cell proves a removal; for 32 bits the 64-bit
        // value is removed again, so its "Error" shows the 32-bit write added none.
        RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), 7000,
                           QStringLiteral("32")); // what was there goes first
        RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), 7000, QStringLiteral("64"));
        if (bitness == QLatin1String("32"))
            RegistryDeleteValue(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64"));
        SetEmulationLevel(name, mode, bitness);
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32")), in32);
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64")), in64);
    }

    void viewsAndPaths()
    {
        QVERIFY(RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), 1, QStringLiteral("64")));
        // lastAccessMask holds the mask of the latest open, so it is checked right after the call
        // that set it.
        QCOMPARE(Registry::lastAccessMask(), Registry::kAccess64);
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32")),
                 QStringLiteral("Error")); // apart
        QCOMPARE(Registry::lastAccessMask(), Registry::kAccess32);
        // Reading the DWORD as a string fails instead of converting it.
        QCOMPARE(RegistryReadString(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64")),
                 QStringLiteral("Error")); // a DWORD

        // Keys are opened, never made.
        QVERIFY(!RegistryWriteDword(QStringLiteral("HKEY_CURRENT_USER\\Software\\Nowhere"),
                                    QStringLiteral("x"), 1, QStringLiteral("32")));
        // A delete fails on a missing key but succeeds for a missing value in a key that exists.
        QVERIFY(!RegistryDeleteValue(QStringLiteral("HKEY_CURRENT_USER\\Software\\Nowhere"),
                                     QStringLiteral("x"), QStringLiteral("32")));
        QVERIFY(RegistryDeleteValue(EmulationKeyPath(), QStringLiteral("never there"), QStringLiteral("32")));

        // A root with nothing after it, a path with no root, a root in lower case and an empty
        // string all split to RegistryRoot(0), and reads through them give "Error".
        for (const QString& rejected :
             {QStringLiteral("HKEY_LOCAL_MACHINE\\"), QStringLiteral("SOFTWARE\\Microsoft"),
              QStringLiteral("hkey_local_machine\\SOFTWARE"), QString()}) {
            QString path = rejected;
            QCOMPARE(RegistrySplitPath(&path), RegistryRoot(0));
            QCOMPARE(RegistryReadDword(rejected, EmulationValueName(), QStringLiteral("32")),
                     QStringLiteral("Error"));
        }
        // The root and the backslash after it are cut off the path; a bare root name leaves the
        // path empty.
        QString path = QStringLiteral("HKEY_USERS\\S-1\\Software");
        QCOMPARE(RegistrySplitPath(&path), HKEY_USERS_);
        QCOMPARE(path, QStringLiteral("S-1\\Software"));
        path = QStringLiteral("HKEY_CURRENT_CONFIG");
        QCOMPARE(RegistrySplitPath(&path), HKEY_CURRENT_CONFIG_);
        QCOMPARE(path, QString());
        // Unlike RegistrySplitPath, RegistryRootFromName trims spaces and ignores case.
        QCOMPARE(RegistryRootFromName(QStringLiteral(" hkey_dyn_data ")), HKEY_DYN_DATA_);
        QCOMPARE(RegistryRootFromName(QStringLiteral("HKEY_NOWHERE")), RegistryRoot(0));
    }

    // No value at the first start: the level reads "IE默认", and the end writes 11000, so the next
    // start reads IE11. A level chosen meanwhile is left as it is.
    void startUpAndShutDown()
    {
        DetermineSystemValues();
        // Only the form of the description is checked, so the case passes on either bitness.
        QVERIFY(Globals().OsBitness == QLatin1String("64") || Globals().OsBitness == QLatin1String("32"));
        QVERIFY(Globals().OsDescription.endsWith(QStringLiteral("[") + Globals().OsBitness +
                                                 QStringLiteral("位]")));
        QVERIFY(Globals().OsDescription.contains(QSysInfo::kernelVersion())); // no product name here
        QCOMPARE(Globals().EmulationLevelName, QStringLiteral("IE默认"));
        // With no value stored, the exit step writes 11000 to the 32-bit view.
        SaveEmulationLevelAtExit();
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32")),
                 QStringLiteral("11000"));
        DetermineSystemValues();
        QCOMPARE(Globals().EmulationLevelName, QStringLiteral("IE11"));

        // IE8 in mode 1 is stored as 8000; with the name set to match, the exit step leaves it
        // instead of writing 11000.
        SetEmulationLevel(QStringLiteral("IE8"), 1, Globals().OsBitness);
        Globals().EmulationLevelName = QStringLiteral("IE8");
        SaveEmulationLevelAtExit();
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32")),
                 QStringLiteral("8000"));
    }

    // A store that cannot be written: writes fail without a word, and the level still reads.
    void unwritableStoreIsSilent()
    {
        const QString path = Registry::storePath();
        QDir().mkpath(path); // a folder where the file should be
        // A folder at the store path makes every open fail: the write returns false,
        // SetEmulationLevel must simply return, and the read still gives a name and mode 1.
        QVERIFY(!RegistryWriteDword(EmulationKeyPath(), EmulationValueName(), 11000, QStringLiteral("32")));
        SetEmulationLevel(QStringLiteral("IE10"), 1, QStringLiteral("64"));
        int mode = 0;
        QVERIFY(!GetEmulationLevel(QStringLiteral("64"), &mode).isEmpty());
        QCOMPARE(mode, 1);
        // The folder must be removed here, since init only removes a file at that path.
        QDir(path).removeRecursively();
    }
};

// The moc output is included here because the Q_OBJECT class is declared only in this source file.
LUNOVEX_TEST_MAIN(EmulationLevelTest)
#include "tst_emulationlevel.moc"
