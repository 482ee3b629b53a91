#pragma once

#include "flow/Flow.h"
#include "web/Browser.h"

#include <QFrame>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace Lunovex {

// The download window's web login: a login address and an account (or an IP login), a browser
// Web1 on the shared profile, so that a login here lets the transfers through, and the routine that
// fills the login page's fields and presses its button. The fields start empty with every window
// and are never stored.
//
// The account goes only into a page served over https, or over http by the very host of the login
// address typed in: a login address that redirects elsewhere gets nothing.
class LoginPanel : public QFrame
{
    Q_OBJECT

public:
    explicit LoginPanel(QWidget* parent);

    Browser* browser() const { return Web1; }
    // "自动登录" is ticked: the download methods log in again when a transfer brings a web page.
    bool autoLoginArmed() const;
    bool refreshing() const; // "自动刷新(每分钟)"

    // Window load: silent mode and an empty page.
    void prepare();
    void showOver(QWidget* area);
    void hidePanel(); // "关闭(隐藏)"

    // Opens the login address and waits for it ("浏览"), as a flow of the panel's own.
    void Command2_Click();
    // The login routine; a call while one runs does nothing. Its caller awaits it (a download method,
    // whose next row waits for the login) or runs it as a flow of the panel's ("测试登录").
    Task<> LoginToSite(bool showMessages);
    // The routine without its messages, as a flow of the panel's.
    void startLogin();

signals:
    // A text for the window's status bar (the page's title, or why nothing was filled in).
    void statusText(const QString& text);

private:
    void Check2_Click(bool checked);
    bool accountMissing() const;
    bool refuseMissingSettings(bool showMessages);
    Task<> openLoginPage();
    Task<> waitForPage(double start);
    bool mayReceiveAccount(const QString& pageAddress) const;
    // What the press came to: "pressed", "none" (nothing to fill or press), "refused", "moved".
    Task<QString> fillAccount();
    Task<QString> clickIpLogin();
    // Says in the panel (and the status bar) what the login came to: the page it brought still asks
    // for a password, nothing could be filled in or pressed, or it went through.
    Task<> tellOutcome(QString answer);
    void showOutcome(const QString& text, bool failed);
    Task<QString> pressInDocument(Browser::DocumentPlace place, QString body);
    QString loginHost() const;

    QLabel* Label6 = nullptr;
    QLineEdit* Text1 = nullptr; // login address
    QRadioButton* Option4 = nullptr;
    QLineEdit* Text2 = nullptr; // account
    QLabel* Label10 = nullptr;
    QLineEdit* Text3 = nullptr; // password, shown as dots
    QRadioButton* Option5 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command5 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLabel* Label11 = nullptr;
    QComboBox* Combo3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* LabelLoginOutcome = nullptr; // what the last login came to
    Browser* Web1 = nullptr;
    QTimer* Timer2 = nullptr;
    bool LoginWaiting = false;
    Flows flows_; // last: its flows end before anything they use goes
};

} // namespace Lunovex
