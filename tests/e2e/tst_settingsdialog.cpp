/*
 * Drives the settings dialog fOption end to end against the process-wide Globals() state, the
 * stored settings and the registry. Each test builds a fresh dialog, which loads its controls from
 * the globals and settings on construction. It then sets the named controls found through
 * control<T> and clicks Command1 to confirm or Command2 to close. Finally it checks what reached
 * Globals(), GetSetting, the emulation registry values and the messages captured by
 * ScriptedPrompts. An fFileDownload window, where one is open, is checked for following the
 * confirmed method, and is closed only after a Yes answer is queued. The modal cases use a
 * single-shot timer to act on the active modal widget while the menu action's trigger is blocked.
 */
#include "app/EmulationLevel.h"
#include "app/Globals.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/fOption.h"
#include "app/frmAbout.h"
#include "download/fFileDownload.h"
#include "store/Registry.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "util/Product.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using Lunovex::Test::control;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

// The settings dialog: what it shows of the globals, what its confirm stores and in which order, and
// the open download window following it.
class SettingsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so no row sees values left
    // over by the one before.
    void init()
    {
        ResetGlobals();
        // The bitness is pinned to a constant so the dialog code sees the same value whatever
        // machine runs the tests.
        Globals().OsBitness = QStringLiteral("64");
    }

    // Each row gives the stored method and level name and the radio buttons expected checked. A
    // level name that is empty, not among the buttons, or differs only in case (such as "ie9")
    // falls back to OptionIE10. A method of 3 checks neither method button.
    void loadShowsTheGlobals_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("methodButton"); // empty: neither
        QTest::addColumn<QString>("levelButton");
        QTest::newRow("method one, IE9") << 1 << "IE9"
                                         << "Option1"
                                         << "OptionIE2";
        QTest::newRow("method two, IE11") << 2 << "IE11"
                                          << "Option2"
                                          << "OptionIE4";
        QTest::newRow("no level value yet") << 2 << "IE默认"
                                            << "Option2"
                                            << "OptionIE10";
        QTest::newRow("a name not exactly as listed") << 2 << "ie9"
                                                      << "Option2"
                                                      << "OptionIE10";
        QTest::newRow("a method that is neither") << 3 << ""
                                                  << ""
                                                  << "OptionIE10";
    }
    // Nothing is clicked here: constructing the dialog alone must copy every global into its
    // controls. For example, 12.5 MB shows as "12.5", and an ExtractSavePathFlag of 0 leaves
    // Check2 unchecked.
    void loadShowsTheGlobals()
    {
        QFETCH(int, method);
        QFETCH(QString, level);
        QFETCH(QString, methodButton);
        QFETCH(QString, levelButton);
        GlobalState& g = Globals();
        g.DownloadMethod = method;
        g.EmulationLevelName = level;
        g.ProxyEnabled = 1;
        g.ProxyAddress = QStringLiteral("proxy.example.com");
        g.ProxyPort = QStringLiteral("3128");
        g.MaxFileSizeMB = 12.5;
        g.ExtractSavePathFlag = 0;
        fOption dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置-") + QCoreApplication::applicationName());
        // Both method buttons are compared against the expected name, so a row with an empty
        // methodButton requires both of them to be unchecked.
        for (const char* name : {"Option1", "Option2"})
            QCOMPARE(control<QRadioButton>(&dialog, name)->isChecked(), methodButton == QLatin1String(name));
        // control takes a C string, so the QString column is converted to Latin-1 first.
        QVERIFY(control<QRadioButton>(&dialog, levelButton.toLatin1().constData())->isChecked());
        QVERIFY(control<QCheckBox>(&dialog, "Check1")->isChecked());
        QCOMPARE(control<QLineEdit>(&dialog, "Text6")->text(), QStringLiteral("proxy.example.com"));
        QCOMPARE(control<QLineEdit>(&dialog, "Text8")->text(), QStringLiteral("3128"));
        QCOMPARE(control<QLineEdit>(&dialog, "Text1")->text(), QStringLiteral("12.5"));
        QVERIFY(!control<QCheckBox>(&dialog, "Check2")->isChecked());
    }

    // Confirm stores every value; the open download window follows the method at once.
    void confirmStoresAndTheDownloadWindowFollows()
    {
        ScriptedPrompts prompts;
        // The download window is created before the dialog so that the confirm has an open window
        // to update. It lives on the heap until the close at the end of the test.
        auto* downloads = new fFileDownload;
        {
            // The block destroys each dialog before the checks, so everything checked afterwards
            // is what the confirm left behind.
            fOption dialog;
            control<QRadioButton>(&dialog, "Option1")->setChecked(true);
            control<QCheckBox>(&dialog, "Check1")->setChecked(true);
            control<QLineEdit>(&dialog, "Text6")->setText(QStringLiteral(" 192.0.2.10 "));
            control<QLineEdit>(&dialog, "Text8")->setText(QStringLiteral("8080"));
            control<QLineEdit>(&dialog, "Text1")->setText(QStringLiteral("25"));
            control<QCheckBox>(&dialog, "Check2")->setChecked(false);
            // OptionIE1 is expected to become the level name "IE8" and the registry value "8000",
            // written under both the 32-bit and 64-bit views.
            control<QRadioButton>(&dialog, "OptionIE1")->setChecked(true);
            control<QPushButton>(&dialog, "Command1")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(control<QLabel>(downloads, "Label7")->text(), QStringLiteral("下载方式：1"));
        // Under method one the slot-count combo in the download window is disabled.
        QVERIFY(!control<QComboBox>(downloads, "Combo1")->isEnabled());
        QCOMPARE(GetSetting(Setting::DownloadMethod()), QStringLiteral("1"));
        QCOMPARE(GetSetting(Setting::ProxyEnabled()), QStringLiteral("1"));
        QCOMPARE(GetSetting(Setting::ProxyAddress()), QStringLiteral("192.0.2.10"));
        QCOMPARE(GetSetting(Setting::ProxyPort()), QStringLiteral("8080"));
        QCOMPARE(GetSetting(Setting::MaxFileSize()), QStringLiteral("25"));
        QCOMPARE(GetSetting(Setting::ExtractSavePathFlag()), QStringLiteral("0"));
        QCOMPARE(Globals().EmulationLevelName, QStringLiteral("IE8"));
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32")),
                 QStringLiteral("8000"));
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64")),
                 QStringLiteral("8000"));
        // A fully valid confirm must raise no message box.
        QVERIFY(prompts.messages().isEmpty());

        // The index is set while the combo is still disabled. After the switch to method two the
        // combo shows "1", so this change of method resets it rather than keeping index 3.
        control<QComboBox>(downloads, "Combo1")->setCurrentIndex(3);
        {
            fOption dialog;
            control<QRadioButton>(&dialog, "Option2")->setChecked(true);
            control<QRadioButton>(&dialog, "OptionIE10")->setChecked(true); // 默认
            control<QPushButton>(&dialog, "Command1")->click();
        }
        QCOMPARE(control<QLabel>(downloads, "Label7")->text(), QStringLiteral("下载方式：2"));
        QVERIFY(control<QComboBox>(downloads, "Combo1")->isEnabled());
        QCOMPARE(control<QComboBox>(downloads, "Combo1")->currentText(), QStringLiteral("1"));
        // Choosing the default level clears the level name and deletes the registry value.
        // RegistryReadDword then returns its "Error" fallback.
        QCOMPARE(Globals().EmulationLevelName, QString());
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("32")),
                 QStringLiteral("Error")); // removed
        // A Yes answer is queued before the window is closed.
        prompts.answer(PromptAnswer::Yes);
        downloads->close();
    }

    // A proxy without an address: the message comes once, and the values are stored all the same.
    void badProxyIsStoredAndSaid()
    {
        ScriptedPrompts prompts;
        fOption dialog;
        control<QCheckBox>(&dialog, "Check1")->setChecked(true);
        // With the proxy on but no address, the confirm still stores everything and is accepted.
        // The proxy message is reported exactly once.
        control<QLineEdit>(&dialog, "Text6")->setText(QString());
        control<QLineEdit>(&dialog, "Text8")->setText(QStringLiteral("80"));
        control<QPushButton>(&dialog, "Command1")->click();
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("代理服务器网址或者端口格式不对！")});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(GetSetting(Setting::ProxyEnabled()), QStringLiteral("1"));
    }

    // A size limit that is no positive number is refused by name: the dialog stays open on the
    // field and nothing of the confirm is stored; a positive number is taken.
    void sizeLimitIsAPositiveNumber_data()
    {
        // A taken value of 0 marks a refused row. "1e999" overflows a double and counts as not a
        // number. " 20 " is trimmed and accepted.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("taken"); // 0: refused
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("negative") << "-5" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("past a double") << "1e999" << 0.0;
        QTest::newRow("spaces around") << " 20 " << 20.0;
        QTest::newRow("a fraction of a MB") << "0.5" << 0.5;
    }
    void sizeLimitIsAPositiveNumber()
    {
        QFETCH(QString, typed);
        QFETCH(double, taken);
        ScriptedPrompts prompts;
        // The prior size of 7 and port of 3128 are stored first. A refusal must leave both
        // untouched, even though the typed port 8080 is itself valid, which shows that a refused
        // size stops the whole store.
        Globals().MaxFileSizeMB = 7;
        SaveSetting(Setting::MaxFileSize(), QStringLiteral("7"));
        SaveSetting(Setting::ProxyPort(), QStringLiteral("3128"));
        fOption dialog;
        // The dialog is shown so that isVisible can prove a refused confirm does not close it.
        dialog.show();
        control<QLineEdit>(&dialog, "Text8")->setText(QStringLiteral("8080"));
        auto* size = control<QLineEdit>(&dialog, "Text1");
        size->setText(typed);
        control<QPushButton>(&dialog, "Command1")->click();
        if (taken > 0) {
            QVERIFY(prompts.messages().isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(Globals().MaxFileSizeMB, taken);
            QCOMPARE(GetSettingDouble(Setting::MaxFileSize()), taken);
            QCOMPARE(GetSetting(Setting::ProxyPort()), QStringLiteral("8080"));
            return;
        }
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("“下载文件大小不超过”必须是大于0的数字（MB）！")});
        // The size refusal uses the critical icon.
        QCOMPARE(prompts.records()[0].icon, PromptIcon::Critical);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The offending text is left selected for retyping. For the empty row, both the selection
        // and the typed text are empty.
        QCOMPARE(size->selectedText(), typed);
        QCOMPARE(Globals().MaxFileSizeMB, 7.0);
        QCOMPARE(GetSetting(Setting::MaxFileSize()), QStringLiteral("7"));
        QCOMPARE(GetSetting(Setting::ProxyPort()), QStringLiteral("3128"));
    }

    // What the dialog shows of the size limit reads back as the very number stored, so a confirm that
    // changes nothing stores nothing new.
    void sizeLimitRoundTrips_data()
    {
        // The shown text must be the shortest text that reads back to the same double. For
        // example, 0.30000000000000004 needs all seventeen digits, while 1234567 shows without an
        // exponent.
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("shown");
        QTest::newRow("seven digits") << 1234567.0 << "1234567";
        QTest::newRow("a fraction") << 12.5 << "12.5";
        QTest::newRow("a tenth") << 0.1 << "0.1";
        QTest::newRow("seventeen digits") << 0.30000000000000004 << "0.30000000000000004";
    }
    void sizeLimitRoundTrips()
    {
        QFETCH(double, size);
        QFETCH(QString, shown);
        Globals().MaxFileSizeMB = size;
        fOption dialog;
        QCOMPARE(control<QLineEdit>(&dialog, "Text1")->text(), shown);
        control<QPushButton>(&dialog, "Command1")->click();
        QCOMPARE(Globals().MaxFileSizeMB, size);
        // The stored text equals the shown text, so confirming an unchanged value stores the same
        // string back.
        QCOMPARE(GetSetting(Setting::MaxFileSize()), shown);
        QCOMPARE(GetSettingDouble(Setting::MaxFileSize()), size);
    }

    // A port is a whole number from 1 to 65535; anything else is refused with the proxy's message
    // and the last port stays, whether or not the proxy is on.
    void proxyPorts_data()
    {
        // Refused ports keep the last stored port, 3128, and raise the proxy message even when the
        // proxy is off. Examples are 0, 65536, "+80" and "http". An empty port is stored as empty:
        // silently when the proxy is off, with the message when it is on. Unlike a bad size, a bad
        // port never stops the confirm.
        QTest::addColumn<bool>("proxyOn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("said");
        QTest::newRow("8080") << true << "8080"
                              << "8080" << false;
        QTest::newRow("65535") << true << " 65535 "
                               << "65535" << false;
        QTest::newRow("0") << true << "0"
                           << "3128" << true;
        QTest::newRow("65536") << true << "65536"
                               << "3128" << true;
        QTest::newRow("99999") << true << "99999"
                               << "3128" << true;
        QTest::newRow("99999, proxy off") << false << "99999"
                                          << "3128" << true;
        QTest::newRow("letters") << true << "http"
                                 << "3128" << true;
        QTest::newRow("a sign") << true << "+80"
                                << "3128" << true;
        QTest::newRow("empty, proxy off") << false << ""
                                          << "" << false;
        QTest::newRow("empty, proxy on") << true << ""
                                         << "" << true;
    }
    void proxyPorts()
    {
        QFETCH(bool, proxyOn);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, said);
        ScriptedPrompts prompts;
        // The last port is placed in both the globals and storage, so each can be seen either
        // keeping it or being replaced.
        Globals().ProxyPort = QStringLiteral("3128");
        SaveSetting(Setting::ProxyPort(), QStringLiteral("3128"));
        fOption dialog;
        control<QCheckBox>(&dialog, "Check1")->setChecked(proxyOn);
        control<QLineEdit>(&dialog, "Text6")->setText(QStringLiteral("proxy.example.com"));
        control<QLineEdit>(&dialog, "Text8")->setText(typed);
        control<QPushButton>(&dialog, "Command1")->click();
        // Every row is accepted, including the refused ports.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Globals().ProxyPort, stored);
        QCOMPARE(GetSetting(Setting::ProxyPort()), stored);
        QCOMPARE(prompts.messages(),
                 said ? QStringList{QStringLiteral("代理服务器网址或者端口格式不对！")} : QStringList());
    }

    // Method two confirmed again keeps the slot count the user chose in the open download window.
    void sameMethodKeepsTheSlotCount()
    {
        ScriptedPrompts prompts;
        // Method two is stored before the window and the dialog exist, so both start in method
        // two. Option2 is then confirmed unchanged.
        SaveSetting(Setting::DownloadMethod(), 2);
        auto* downloads = new fFileDownload;
        // Index 3 shows as "4", so the combo's entries start at 1.
        control<QComboBox>(downloads, "Combo1")->setCurrentIndex(3);
        {
            fOption dialog;
            QVERIFY(control<QRadioButton>(&dialog, "Option2")->isChecked());
            control<QPushButton>(&dialog, "Command1")->click();
        }
        QCOMPARE(control<QComboBox>(downloads, "Combo1")->currentText(), QStringLiteral("4"));
        QVERIFY(control<QComboBox>(downloads, "Combo1")->isEnabled());
        prompts.answer(PromptAnswer::Yes);
        downloads->close();
        // Closing the window stores the combo's index, not its text, under ThreadCountIndex.
        QCOMPARE(GetSetting(Setting::ThreadCountIndex()), QStringLiteral("3"));
    }

    void closeStoresNothing()
    {
        // Command2 closes the dialog as Rejected, so the typed port 9999 must not replace the
        // stored "1".
        SaveSetting(Setting::ProxyPort(), QStringLiteral("1"));
        fOption dialog;
        control<QLineEdit>(&dialog, "Text8")->setText(QStringLiteral("9999"));
        control<QPushButton>(&dialog, "Command2")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(GetSetting(Setting::ProxyPort()), QStringLiteral("1"));
    }

    // The interface language: shown as the next start will speak it, stored only when changed (a
    // confirm does not pin the environment's), a change of mind stored too, "关闭" storing nothing.
    void languageIsStoredOnlyWhenChanged()
    {
        // Each call builds a fresh dialog, so it starts from whatever the previous call stored. A
        // null choice confirms without touching the language buttons, and close uses Command2
        // instead of Command1.
        const auto confirm = [](const char* choose, bool close = false) {
            fOption dialog;
            if (choose) control<QRadioButton>(&dialog, choose)->setChecked(true);
            control<QPushButton>(&dialog, close ? "Command2" : "Command1")->click();
        };
        // A fresh dialog is read each time, so this shows which language the stored choice and the
        // environment select.
        const auto shown = [] {
            fOption dialog;
            return control<QRadioButton>(&dialog, "OptionLanguageEn")->isChecked() ? QStringLiteral("en")
                                                                                   : QStringLiteral("zh");
        };
        QCOMPARE(InterfaceLanguageInUse(), InterfaceLanguage::Chinese); // the tests' environment
        QCOMPARE(shown(), QStringLiteral("zh"));
        // Confirming the language already in use stores nothing. The choice stays empty, so a
        // later change of environment still takes effect.
        confirm(nullptr);
        QCOMPARE(GetSetting(Setting::InterfaceLanguageChoice()), QString());
        // Choosing English and then closing stores nothing.
        confirm("OptionLanguageEn", true);
        QCOMPARE(GetSetting(Setting::InterfaceLanguageChoice()), QString());
        confirm("OptionLanguageEn");
        QCOMPARE(GetSetting(Setting::InterfaceLanguageChoice()), QStringLiteral("en"));
        QCOMPARE(shown(), QStringLiteral("en")); // what the next start will speak
        confirm(nullptr);
        QCOMPARE(GetSetting(Setting::InterfaceLanguageChoice()), QStringLiteral("en"));
        // Returning to Chinese is stored explicitly as "zh" rather than cleared, because a choice
        // had already been stored.
        confirm("OptionLanguageZh");
        QCOMPARE(GetSetting(Setting::InterfaceLanguageChoice()), QStringLiteral("zh"));
        // The stored choice does not switch the running interface.
        QCOMPARE(InterfaceLanguageInUse(), InterfaceLanguage::Chinese); // applied at the next start only
        // The choice is cleared so it does not outlive this test.
        SaveSetting(Setting::InterfaceLanguageChoice(), QString());
    }

    // The about box, modal from the menu: versions, the newer release found, the system, the links.
    void aboutBox()
    {
        ScriptedPrompts prompts;
        Test::RecordingShell shell;
        GlobalState& g = Globals();
        g.LatestVersion = QStringLiteral("9.9.9");
        g.OsDescription = QStringLiteral("Debian GNU/Linux 12 (Linux 6.1)[64位]");
        g.EmulationLevelName = QStringLiteral("IE11");
        auto* downloads = new fFileDownload;
        downloads->show();
        QStringList seen;
        // menu action's trigger runs the about box modally and blocks, so this timer acts inside
        // that loop. It reads the five labels, activates both links so the RecordingShell records
        // them, then clicks cmdOK. If no modal about box is up, seen stays empty and the size
        // check below fails.
        QTimer::singleShot(200, this, [&] {
            auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (!about) return;
            for (const char* name :
                 {"LabelTitle", "LabelVersion", "LabelLatest", "LabelComponents", "LabelSystem"})
                seen << control<QLabel>(about, name)->text();
            emit control<QLabel>(about, "LabelLinks")->linkActivated(Product::productPage());
            // The "#suggestion" link is expected to open a mailto address starting with the
            // product's feedback address, as the second shell call.
            emit control<QLabel>(about, "LabelSuggestion")->linkActivated(QStringLiteral("#suggestion"));
            control<QPushButton>(about, "cmdOK")->click();
        });
        downloads->findChild<QAction*>(QStringLiteral("关于"))->trigger();
        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen[0], Product::title());
        QCOMPARE(seen[1], QStringLiteral("版本:") + Product::version());
        // The latest version from the globals is shown with a "V" prefix.
        QCOMPARE(seen[2], QStringLiteral("最新版本：V9.9.9"));
        // The components label must include the version of the Qt runtime in use.
        QVERIFY(seen[3].contains(QString::fromLatin1(qVersion())));
        QVERIFY(seen[4].contains(g.OsDescription) && seen[4].contains(QStringLiteral("64位")) &&
                seen[4].contains(QStringLiteral("IE11")));
        QCOMPARE(shell.calls.size(), 2);
        QCOMPARE(shell.calls[0], QStringLiteral("openUrl ") + Product::productPage());
        QVERIFY(
            shell.calls[1].startsWith(QStringLiteral("openUrl mailto:") + Product::feedbackMailAddress()));
        prompts.answer(PromptAnswer::Yes);
        downloads->close();
    }

    // Through the real window: the menu opens it modally, and its own button closes it.
    void openedModallyFromTheMenu()
    {
        ScriptedPrompts prompts;
        auto* downloads = new fFileDownload;
        downloads->show();
        bool seen = false;
        // The dialog is closed from inside the modal loop with its own Command2 button. seen
        // records whether it was really up and visible at that moment.
        QTimer::singleShot(200, this, [&] {
            auto* dialog = qobject_cast<fOption*>(QApplication::activeModalWidget());
            seen = dialog && dialog->isVisible();
            if (dialog) control<QPushButton>(dialog, "Command2")->click();
        });
        downloads->findChild<QAction*>(QStringLiteral("设置"))->trigger();
        QVERIFY(seen);
        prompts.answer(PromptAnswer::Yes);
        downloads->close();
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::SettingsDialogTest)
#include "tst_settingsdialog.moc"
