/*
 * Checks the settings store and window placement through their public functions, each test
 * starting from a store with nothing saved. Table rows pin every setting's section, key and
 * default, then reads and writes show how text that does not convert falls back to the default.
 * Saving and restoring a widget shows how its geometry is kept per object name as twips, together
 * with the screen resolution it was taken at. The pure helpers FitIntoArea and CentreInArea are
 * checked on fixed rectangles, so they do not depend on the screens the test happens to run on.
 */
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace Lunovex;

// QTest columns need a registered metatype, so without this SettingKey could not be carried in the
// data table below.
Q_DECLARE_METATYPE(Lunovex::SettingKey)

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultsOfEveryValue_data()
    {
        QTest::addColumn<SettingKey>("setting");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultValue");
        // Section and key arrive as narrow literals, so the Chinese names are decoded from UTF-8
        // here rather than through the locale codec.
        const auto row = [](const char* name, const SettingKey& k, const char* section, const char* key,
                            const QString& def) {
            QTest::newRow(name) << k << QString::fromUtf8(section) << QString::fromUtf8(key) << def;
        };
        // The save folder default is built from the home path at run time, so the row holds
        // whatever QDir::homePath() gives under the test environment.
        row("save folder", Setting::SaveFolder(), "设置", "下载文件保存路径",
            QDir::homePath() + QStringLiteral("/12345"));
        row("size limit", Setting::MaxFileSize(), "设置", "文件最大值", "10");
        row("method", Setting::DownloadMethod(), "设置", "下载方式", "2");
        row("proxy on", Setting::ProxyEnabled(), "设置", "代理服务器有效", "0");
        row("proxy address", Setting::ProxyAddress(), "设置", "代理服务器网址", "");
        row("proxy port", Setting::ProxyPort(), "设置", "代理服务器端口", "");
        row("ask at extraction", Setting::ExtractSavePathFlag(), "设置", "提取网页信息时提示下载保存路径",
            "1");
        row("threads", Setting::ThreadCountIndex(), "下载", "线程", "2");
        row("same name", Setting::DuplicateNamePolicy(), "专利下载", "重复文件名设置",
            QStringLiteral("重命名"));
        row("skip what was fetched before", Setting::SkipFetchedBefore(), "设置", "跳过以前下载过的文献",
            "1");
        row("tell the desktop", Setting::NotifyDesktop(), "设置", "通知桌面", "1");
        row("pause", Setting::SearchPauseIndex(), "fWebSearch", "combo2", "10");
        row("page", Setting::SearchPageUrl(), "fWebSearch", "Web1Url", "");
        row("other page", Setting::SearchOtherUrl(), "fWebSearch", "otherUrl", "");
        // The user's documents folder (the home folder where there is none), never the program's own.
        row("copy folder", Setting::CopyDestinationFolder(), "Form_Copy_Move", "目的文件夹",
            QDir::homePath() + QLatin1Char('/'));
        row("copy option", Setting::CopyOptionIndex(), "Form_Copy_Move", "OpIndex", "4");
    }
    // Runs once per row. It checks that the key's own fields match the table, and that GetSetting
    // returns that same default because the store is empty.
    void defaultsOfEveryValue()
    {
        QFETCH(SettingKey, setting);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        QCOMPARE(setting.section, section);
        QCOMPARE(setting.key, key);
        QCOMPARE(setting.defaultValue, defaultValue);
        QCOMPARE(GetSetting(setting), defaultValue); // nothing stored yet
    }

    // Saving by section and key name, and reading through the SettingKey, must reach the same
    // entry. The reverse is checked with the URL, whose '&', '?' and '%20' must come back
    // unchanged.
    void valuesRoundTripUnderTheApplicationTitle()
    {
        SaveSetting(QStringLiteral("设置"), QStringLiteral("代理服务器网址"),
                    QStringLiteral("proxy.example.org"));
        QCOMPARE(GetSetting(Setting::ProxyAddress()), QStringLiteral("proxy.example.org"));
        SaveSetting(Setting::SearchPageUrl(), QStringLiteral("https://h/a?b=1&c=%20"));
        QCOMPARE(GetSetting(QStringLiteral("fWebSearch"), QStringLiteral("Web1Url"), QStringLiteral("x")),
                 QStringLiteral("https://h/a?b=1&c=%20"));
        // When neither the section nor the key exists, the default passed in is returned as given.
        QCOMPARE(GetSetting(QStringLiteral("无"), QStringLiteral("无"), QStringLiteral("默认")),
                 QStringLiteral("默认"));

        // Kept in the per-user config folder (the test's own), in a file named after the title.
        const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") +
                             QStringLiteral("/Lunovex/Marlow & Vance 文献下载器.ini");
        // The environment variable points at the test's own folder, so this path can be checked
        // without touching the user's real settings.
        QVERIFY2(QFile::exists(file), qPrintable(file));
    }

    // As a size limit, a number must be positive too: an earlier version stored "-5" as typed.
    void numbersThatDoNotConvertKeepTheDefault_data()
    {
        // "read" is what GetSettingDouble returns, and "limit" is what StoredSizeLimitMB makes of
        // the same text. The two differ only where a number converts but is not positive.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("read");
        QTest::addColumn<double>("limit");
        QTest::newRow("letters") << "abc" << 10.0 << 10.0;
        QTest::newRow("empty") << "" << 10.0 << 10.0;
        QTest::newRow("decimal") << "25.5" << 25.5 << 25.5;
        QTest::newRow("spaces") << " 3 " << 3.0 << 3.0;
        // "1e999" overflows a double to infinity and is rejected, so reading it gives the default
        // 10 just as letters do.
        QTest::newRow("infinite") << "1e999" << 10.0 << 10.0;
        // "-5" converts, so GetSettingDouble gives -5, but the size limit turns both it and zero
        // back into the default 10.
        QTest::newRow("negative") << "-5" << -5.0 << 10.0;
        QTest::newRow("zero") << "0" << 0.0 << 10.0;
    }
    void numbersThatDoNotConvertKeepTheDefault()
    {
        QFETCH(QString, stored);
        QFETCH(double, read);
        QFETCH(double, limit);
        // Each row overwrites the same key, so the rows do not depend on each other's order.
        SaveSetting(Setting::MaxFileSize(), stored);
        QCOMPARE(GetSettingDouble(Setting::MaxFileSize()), read);
        QCOMPARE(StoredSizeLimitMB(), limit);
    }

    // GetSettingInt falls back to the key's default of 2 both for text that is not a number and
    // for 99999999999, which does not fit in an int. The numeric SaveSetting overloads store their
    // values as plain text such as "12.5" and "3".
    void wholeNumbers()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        QCOMPARE(GetSettingInt(Setting::DownloadMethod()), 1);
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("zwei"));
        QCOMPARE(GetSettingInt(Setting::DownloadMethod()), 2);
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("99999999999"));
        QCOMPARE(GetSettingInt(Setting::DownloadMethod()), 2);
        SaveSetting(Setting::MaxFileSize(), 12.5);
        QCOMPARE(GetSetting(Setting::MaxFileSize()), QStringLiteral("12.5"));
        SaveSetting(Setting::ThreadCountIndex(), 3);
        QCOMPARE(GetSetting(Setting::ThreadCountIndex()), QStringLiteral("3"));
    }

    // The resolution text is width, '*', height of the primary screen, for example "1920*1080".
    void screenResolutionText()
    {
        const QSize size = QGuiApplication::primaryScreen()->size();
        QCOMPARE(ScreenResolutionText(), QStringLiteral("%1*%2").arg(size.width()).arg(size.height()));
    }

    // A window whose name has nothing stored opens maximised by default.
    void placementFirstRunMaximises()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("fFirstRun"));
        RestoreWindowPlacement(&window);
        QVERIFY(window.windowState() & Qt::WindowMaximized);
    }

    // Saving a maximised window stores the resolution as "0*0" and writes no width, so restoring
    // it takes the maximised path again.
    void placementClosedMaximisedOpensMaximised()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("fMax"));
        window.showMaximized();
        // Maximising may take effect only after the window system answers, so this waits for the
        // state instead of reading it at once.
        QTRY_VERIFY(window.isMaximized());
        SaveWindowPlacement(&window);
        QCOMPARE(GetSetting(QStringLiteral("fMax"), QStringLiteral("分辨率")), QStringLiteral("0*0"));
        QCOMPARE(GetSetting(QStringLiteral("fMax"), QStringLiteral("宽"), QStringLiteral("none")),
                 QStringLiteral("none"));

        QWidget again;
        again.setObjectName(QStringLiteral("fMax"));
        RestoreWindowPlacement(&again);
        QVERIFY(again.windowState() & Qt::WindowMaximized);
    }

    // The stored numbers are the pixel values times kTwipsPerPixel. Here 500 becomes 7500 and 40
    // becomes 600, so the factor in this test is 15.
    void placementAtNormalSizeComesBack()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("fNormal"));
        window.move(40, 30);
        window.resize(500, 300);
        SaveWindowPlacement(&window);
        // The resolution stored with a normal window is the current screen text, and restoring
        // compares it with the current screen.
        QCOMPARE(GetSetting(QStringLiteral("fNormal"), QStringLiteral("分辨率")), ScreenResolutionText());
        QCOMPARE(GetSetting(QStringLiteral("fNormal"), QStringLiteral("宽")), QStringLiteral("7500"));
        QCOMPARE(GetSetting(QStringLiteral("fNormal"), QStringLiteral("高")), QStringLiteral("4500"));
        QCOMPARE(GetSetting(QStringLiteral("fNormal"), QStringLiteral("左")), QStringLiteral("600"));
        QCOMPARE(GetSetting(QStringLiteral("fNormal"), QStringLiteral("上")), QStringLiteral("450"));

        QWidget again;
        again.setObjectName(QStringLiteral("fNormal"));
        RestoreWindowPlacement(&again);
        QVERIFY(!(again.windowState() & Qt::WindowMaximized));
        QCOMPARE(again.pos(), QPoint(40, 30));
        QCOMPARE(again.size(), QSize(500, 300));

        // Another screen resolution: maximised.
        SaveSetting(QStringLiteral("fNormal"), QStringLiteral("分辨率"), QStringLiteral("1*1"));
        QWidget elsewhere;
        elsewhere.setObjectName(QStringLiteral("fNormal"));
        RestoreWindowPlacement(&elsewhere);
        QVERIFY(elsewhere.windowState() & Qt::WindowMaximized);
    }

    // The top of -500 is raised to 0 and the unreadable left falls back to 100 twips. The width of
    // 100 and height of 10 come back as 4000 and 3000 twips, divided into pixels.
    void placementLowerBounds()
    {
        const QString name = QStringLiteral("fBounds");
        SaveSetting(name, QStringLiteral("分辨率"), ScreenResolutionText());
        SaveSetting(name, QStringLiteral("上"), QStringLiteral("-500"));
        SaveSetting(name, QStringLiteral("左"), QStringLiteral("abc")); // does not convert: default 100
        SaveSetting(name, QStringLiteral("宽"), QStringLiteral("100"));
        SaveSetting(name, QStringLiteral("高"), QStringLiteral("10"));
        QWidget window;
        window.setObjectName(name);
        RestoreWindowPlacement(&window);
        QCOMPARE(window.pos(), QPoint(100 / kTwipsPerPixel, 0));
        QCOMPARE(window.size(), QSize(4000 / kTwipsPerPixel, 3000 / kTwipsPerPixel));
    }

    // A window's frame lies wholly on its screen's free area: moved in when it hangs over an edge,
    // shrunk first when it is larger; a first start is centred.
    void placementKeepsWindowsOnTheScreen_data()
    {
        // "frame" is the stored outer rectangle, "area" is the free area of its screen, and
        // "placed" is the expected result.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("on the screen") << QRect(100, 80, 800, 600) << screen << QRect(100, 80, 800, 600);
        // The bottom is at 700 + 600 = 1300, past 1000, so the window moves up to y = 1000 - 600 =
        // 400 and keeps its size.
        QTest::newRow("past the bottom") << QRect(100, 700, 800, 600) << screen << QRect(100, 400, 800, 600);
        QTest::newRow("past the right") << QRect(1200, 80, 800, 600) << screen << QRect(800, 80, 800, 600);
        QTest::newRow("above and left of it")
            << QRect(-300, -50, 800, 600) << screen << QRect(0, 0, 800, 600);
        // The height of 1200 is first cut to the area's 1000, after which y = 50 is moved to 0 so
        // that the bottom fits.
        QTest::newRow("taller than the screen")
            << QRect(100, 50, 800, 1200) << screen << QRect(100, 0, 800, 1000);
        // Both sides are too large, 1400 > 1024 and 900 > 768, so the window is shrunk to the
        // whole area and placed at its corner.
        QTest::newRow("a smaller screen now")
            << QRect(600, 300, 1400, 900) << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 768);
        QTest::newRow("a panel at the top")
            << QRect(100, 0, 800, 600) << QRect(0, 30, 1600, 970) << QRect(100, 30, 800, 600);
        // The area starts at x = 1600, so a window left of it at 1500 is moved to the area's left
        // edge and not to zero.
        QTest::newRow("the second screen")
            << QRect(1500, 100, 800, 600) << QRect(1600, 0, 1920, 1080) << QRect(1600, 100, 800, 600);
    }
    void placementKeepsWindowsOnTheScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, placed);
        QCOMPARE(FitIntoArea(frame, area), placed);
        // Besides matching the expected rectangle, the result must lie wholly inside the area.
        QVERIFY(area.contains(FitIntoArea(frame, area)));
    }

    void firstStartIsCentred()
    {
        // (1600 - 680) / 2 = 460 and (1000 - 400) / 2 = 300. A width of 2000 is cut to 1600 and
        // then starts at x = 0.
        QCOMPARE(CentreInArea(QSize(680, 400), QRect(0, 0, 1600, 1000)), QRect(460, 300, 680, 400));
        QCOMPARE(CentreInArea(QSize(2000, 400), QRect(0, 0, 1600, 1000)), QRect(0, 300, 1600, 400));
        // A window with nothing stored that asks to be centred is, on the primary screen.
        QWidget window;
        window.setObjectName(QStringLiteral("fCentred"));
        window.resize(300, 200);
        // FirstPlacement::Centred changes only what a window with nothing stored gets: it is
        // centred instead of maximised.
        RestoreWindowPlacement(&window, FirstPlacement::Centred);
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // (the frame the window manager will add is not known before the window is shown)
        QVERIFY(qAbs(window.geometry().center().x() - area.center().x()) <= 20);
        QVERIFY(qAbs(window.geometry().center().y() - area.center().y()) <= 40);

        // Stored larger than the screen, it comes back inside it.
        const QString name = QStringLiteral("fHuge");
        SaveSetting(name, QStringLiteral("分辨率"), ScreenResolutionText());
        // A top 100 pixels above the area's bottom, combined with a width of twice the area and
        // its full height, forces both shrinking and moving.
        SaveSetting(name, QStringLiteral("上"), QString::number((area.bottom() - 100) * kTwipsPerPixel));
        SaveSetting(name, QStringLiteral("左"), QStringLiteral("0"));
        SaveSetting(name, QStringLiteral("宽"), QString::number(area.width() * 2 * kTwipsPerPixel));
        SaveSetting(name, QStringLiteral("高"), QString::number(area.height() * kTwipsPerPixel));
        QWidget huge;
        huge.setObjectName(name);
        RestoreWindowPlacement(&huge);
        // On failure the message shows the position and size that were actually given.
        QVERIFY2(area.contains(QRect(huge.pos(), huge.size())), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                               .arg(huge.x())
                                                                               .arg(huge.y())
                                                                               .arg(huge.width())
                                                                               .arg(huge.height())));
    }
};

LUNOVEX_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
