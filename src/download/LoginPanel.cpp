// The web login panel: its controls, opening the login address, the login routine on the live
// page, the automatic refresh, and what the panel's browser reports.

#include "download/LoginPanel.h"

#include "flow/Wait.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "util/FileTypeSniff.h"
#include "web/Browser.h"
#include "widgets/ControlHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Lunovex {

namespace {

const QStringList kUserFieldNames = {QStringLiteral("userid"), QStringLiteral("user"),
                                     QStringLiteral("username"), QStringLiteral("useruid")};
const QStringList kPasswordFieldNames = {QStringLiteral("pass"), QStringLiteral("password"),
                                         QStringLiteral("passwd")};

// A list of names as a script's array literal.
QString scriptList(const QStringList& names)
{
    QStringList literals;
    for (const QString& name : names)
        literals << Browser::scriptLiteral(name);
    return QLatin1Char('[') + literals.join(QLatin1Char(',')) + QLatin1Char(']');
}

// A button disabled while a routine runs is enabled again however the routine ends.
class EnabledAgainAtTheEnd
{
public:
    explicit EnabledAgainAtTheEnd(QPushButton* button) : button_(button) { button_->setEnabled(false); }
    ~EnabledAgainAtTheEnd() { button_->setEnabled(true); }
    EnabledAgainAtTheEnd(const EnabledAgainAtTheEnd&) = delete;
    EnabledAgainAtTheEnd& operator=(const EnabledAgainAtTheEnd&) = delete;

private:
    QPushButton* button_;
};

} // namespace

LoginPanel::LoginPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PicWebBK"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    Label6 = Named(new QLabel(tr("网址："), this), "Label6");
    Text1 = Named(new QLineEdit(this), "Text1");
    Option4 = Named(new QRadioButton(tr("帐号登录："), this), "Option4");
    Text2 = Named(new QLineEdit(this), "Text2");
    Label10 = Named(new QLabel(tr("密码："), this), "Label10");
    Text3 = Named(new QLineEdit(this), "Text3");
    Text3->setEchoMode(QLineEdit::Password);
    Option5 = Named(new QRadioButton(tr("IP登录"), this), "Option5");
    Option4->setChecked(true);
    Command2 = Named(new QPushButton(tr("浏览"), this), "Command2");
    Command5 = Named(new QPushButton(tr("测试登录"), this), "Command5");
    Check2 = Named(new QCheckBox(tr("自动登录"), this), "Check2");
    Label11 = Named(new QLabel(tr("自动登录条件："), this), "Label11");
    Combo3 = Named(new QComboBox(this), "Combo3");
    Combo3->addItem(tr("下载到网页文件(htm/html/asp)文件"));
    Combo3->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Check1 = Named(new QCheckBox(tr("自动刷新(每分钟)"), this), "Check1");
    Command3 = Named(new QPushButton(tr("关闭(隐藏)"), this), "Command3");
    LabelLoginOutcome = Named(new QLabel(this), "LabelLoginOutcome");
    LabelLoginOutcome->setWordWrap(true);
    LabelLoginOutcome->setTextFormat(Qt::PlainText);
    LabelLoginOutcome->hide();
    Web1 = Named(new Browser(this), "Web1");
    Timer2 = Named(new QTimer(this), "Timer2");
    Timer2->setInterval(Timing::current().loginRefreshTick);

    // The refresh goes with the address it refreshes, so that each row fits a window 800 pixels
    // wide in either language.
    auto* address = new QHBoxLayout;
    address->addWidget(Label6);
    address->addWidget(Text1, 1);
    address->addWidget(Command2);
    address->addSpacing(10);
    address->addWidget(Check1);
    address->addSpacing(10);
    address->addWidget(Command3);
    auto* account = new QHBoxLayout;
    account->addWidget(Option4);
    account->addWidget(Text2, 1);
    account->addWidget(Label10);
    account->addWidget(Text3, 1);
    account->addSpacing(10);
    account->addWidget(Option5);
    auto* actions = new QHBoxLayout;
    actions->addWidget(Command5);
    actions->addSpacing(10);
    actions->addWidget(Check2);
    actions->addWidget(Label11);
    actions->addWidget(Combo3);
    actions->addStretch(1);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->addLayout(address);
    rows->addLayout(account);
    rows->addLayout(actions);
    rows->addWidget(LabelLoginOutcome);
    rows->addWidget(Web1, 1);
    hide();

    connect(Command2, &QPushButton::clicked, this, &LoginPanel::Command2_Click);
    // What a login lacks is said in a box over the window before anything runs.
    connect(Command5, &QPushButton::clicked, this, [this] {
        if (!refuseMissingSettings(true)) flows_.start(LoginToSite(false));
    });
    connect(Command3, &QPushButton::clicked, this, &LoginPanel::hidePanel);
    connect(Check2, &QCheckBox::toggled, this, &LoginPanel::Check2_Click);
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) { on ? Timer2->start() : Timer2->stop(); });
    connect(Timer2, &QTimer::timeout, Web1, &Browser::refresh);
    connect(Web1, &Browser::titleChanged, this, [this](const QString& title) {
        if (title.trimmed().toLower() != QLatin1String("about:blank")) emit statusText(title);
    });
    // Only the page itself completing ends a wait; its frames do not (the browser reports the top
    // level only).
    connect(Web1, &Browser::documentComplete, this, [this] { LoginWaiting = false; });
}

bool LoginPanel::autoLoginArmed() const
{
    return Check2->isChecked();
}

bool LoginPanel::refreshing() const
{
    return Check1->isChecked();
}

void LoginPanel::prepare()
{
    Combo3->setCurrentIndex(0);
    Web1->setSilent(true);
    Web1->navigate(QStringLiteral("about:blank"));
}

void LoginPanel::showOver(QWidget* area)
{
    setGeometry(area->geometry());
    show();
    raise();
}

void LoginPanel::hidePanel()
{
    hide();
    if (!Check1->isChecked()) Web1->navigate(QStringLiteral("about:blank"));
}

Task<> LoginPanel::waitForPage(double start)
{
    const milliseconds limit = Timing::current().loginWaitLong;
    const double seconds = std::chrono::duration<double>(limit).count();
    const auto loaded = [this, start, seconds] {
        return (!Web1->busy() && !LoginWaiting) || std::abs(Clock::seconds() - start) > seconds;
    };
    co_await Until(loaded, limit).wakeOn(Web1, &Browser::documentComplete);
}

void LoginPanel::Command2_Click()
{
    flows_.start(openLoginPage());
}

Task<> LoginPanel::openLoginPage()
{
    const QString address = Text1->text().trimmed();
    if (address.isEmpty()) co_return;
    const EnabledAgainAtTheEnd browsing(Command2);
    const double start = Clock::seconds();
    LoginWaiting = true;
    Web1->navigate(address);
    co_await waitForPage(start);
}

bool LoginPanel::accountMissing() const
{
    return Option4->isChecked() && (Text1->text().trimmed().isEmpty() || Text2->text().trimmed().isEmpty() ||
                                    Text3->text().trimmed().isEmpty());
}

void LoginPanel::Check2_Click(bool checked)
{
    if (checked) refuseMissingSettings(true);
}

// What a login lacks is said (when asked) and disarms the automatic login.
bool LoginPanel::refuseMissingSettings(bool showMessages)
{
    QString message;
    if (Text1->text().trimmed().isEmpty())
        message = tr("必须先设置登录网址！");
    else if (accountMissing())
        message = tr("帐号登录,必须先设置登录帐号和登录密码！");
    if (message.isEmpty()) return false;
    if (showMessages) MsgBox(window(), message, PromptIcon::Critical);
    Check2->setChecked(false);
    return true;
}

Task<> LoginPanel::LoginToSite(bool showMessages)
{
    if (refuseMissingSettings(showMessages)) co_return;
    if (!Command5->isEnabled()) co_return; // a login is running
    const EnabledAgainAtTheEnd loggingIn(Command5);
    LabelLoginOutcome->hide();
    co_await openLoginPage();
    QString answer;
    if (Option4->isChecked())
        answer = co_await fillAccount();
    else
        answer = co_await clickIpLogin();
    co_await sleepFor(Timing::current().loginWaitShort); // lets the login settle
    co_await tellOutcome(answer);
}

Task<> LoginPanel::tellOutcome(QString answer)
{
    const bool account = Option4->isChecked();
    if (answer == QLatin1String("none")) {
        showOutcome(account ? tr("登录未完成：登录页上没有找到帐号栏、密码栏和其后的登录按钮")
                            : tr("登录未完成：登录页上没有IP登录按钮"),
                    true);
        co_return;
    }
    if (answer.isEmpty() || answer == QLatin1String("moved")) { // the page went before the script ran
        showOutcome(tr("登录未完成：按下登录按钮前登录页换成了别的网页，请再试一次"), true);
        co_return;
    }
    if (answer != QLatin1String("pressed")) co_return; // refused: said as it was refused
    // The page the press brought asks for a password again: the account was not taken.
    const QString page = co_await Web1->pageSource();
    if (IsSignInMarkup(page.toUtf8()))
        showOutcome(tr("登录未成功：登录后的网页仍是登录页，请检查帐号和密码"), true);
    else
        showOutcome(tr("已登录：登录后的网页不再要求密码"), false);
}

void LoginPanel::showOutcome(const QString& text, bool failed)
{
    LabelLoginOutcome->setStyleSheet(failed ? QStringLiteral("color: #b03a2e;")
                                            : QStringLiteral("color: #2a7d4f;"));
    LabelLoginOutcome->setText(text);
    LabelLoginOutcome->show();
    emit statusText(text);
}

void LoginPanel::startLogin()
{
    flows_.start(LoginToSite(false));
}

// The account goes to the login address's own host, or to any page that keeps it encrypted.
bool LoginPanel::mayReceiveAccount(const QString& pageAddress) const
{
    const QUrl page(pageAddress);
    if (page.scheme() == QLatin1String("https")) return true;
    return page.scheme() == QLatin1String("http") && !page.host().isEmpty() &&
           page.host(QUrl::EncodeUnicode).toLower() == loginHost();
}

// The login address's host, as a page's script spells it (lower case, international names in ASCII).
QString LoginPanel::loginHost() const
{
    return QUrl::fromUserInput(Text1->text().trimmed()).host(QUrl::EncodeUnicode).toLower();
}

Task<QString> LoginPanel::fillAccount()
{
    const Browser::DocumentPlace place = co_await Web1->documentPlace();
    if (place.isNull()) co_return QStringLiteral("none");
    const QString refused = tr("登录页既非https也不在登录网址的主机上，未填写帐号");
    if (!mayReceiveAccount(place.url)) {
        showOutcome(refused, true);
        co_return QStringLiteral("refused");
    }
    // The fields are typed into, in the order the page has them, and the button after them pressed,
    // all in the document that was checked: a page that has moved on since gets nothing. Typing lets
    // the page's own handlers run, so the place is compared again before the press, and where the
    // press would send the form is held to the same rule (the page may have changed it meanwhile);
    // refused or moved, the fields are emptied again. The fields typed into are kept in our own
    // script world of that document, for emptying them once the press is done.
    const QString body =
        QStringLiteral(
            "var user=%1, pass=%2, userNames=%3, passNames=%4, loginHost=%5, filled=0, typed=[];"
            "window.typedAccountFields=typed;"
            "function type(e,v){e.value=v;typed.push(e);e.dispatchEvent(new Event('input',{bubbles:true}));"
            "e.dispatchEvent(new Event('change',{bubbles:true}));}"
            "function empty(){typed.forEach(function(t){t.value='';});}"
            "function target(e){var a=e.getAttribute('formaction');if(a)return new URL(a,document.baseURI);"
            "var f=e.form;var fa=f?f.getAttribute('action'):null;"
            "return new URL(fa||document.URL,document.baseURI);}"
            "function mayReceive(u){return u.protocol==='https:'||"
            "(u.protocol==='http:'&&u.hostname.toLowerCase()===loginHost);}"
            "var inputs=Array.prototype.slice.call(document.getElementsByTagName('input'));"
            "for(var i=0;i<inputs.length;i++){var e=inputs[i];"
            "var name=(e.getAttribute('name')||'').toLowerCase();"
            "if(userNames.indexOf(name)>=0){++filled;type(e,user);}"
            "if(passNames.indexOf(name)>=0){++filled;type(e,pass);}"
            "if((e.getAttribute('type')||'').toLowerCase()==='submit'&&filled>1){"
            "if(!stillThere()){empty();return 'moved';}"
            "var to=null;try{to=target(e);}catch(x){}"
            "if(!to||!mayReceive(to)){empty();return 'refused';}"
            "e.click();return 'pressed';}}"
            "return 'none';")
            .arg(Browser::scriptLiteral(Text2->text().trimmed()),
                 Browser::scriptLiteral(Text3->text().trimmed()), scriptList(kUserFieldNames),
                 scriptList(kPasswordFieldNames), Browser::scriptLiteral(loginHost()));
    // A handler of the page that sends the form elsewhere, once pressed or at any time later, is
    // refused by the browser for as long as the document lives.
    Web1->setFormSubmissionGate([this](const QUrl& to) { return mayReceiveAccount(to.toString()); });
    const QString answer = co_await pressInDocument(place, body);
    if (answer == QLatin1String("refused")) showOutcome(refused, true);
    // The press is done: a document that is still there keeps nothing of the account in its fields
    // (a document that came since has none of ours to empty).
    if (answer == QLatin1String("pressed"))
        co_await Web1->runScript(
            QStringLiteral("(window.typedAccountFields||[]).forEach(function(t){t.value='';});true"));
    co_return answer;
}

Task<QString> LoginPanel::clickIpLogin()
{
    const Browser::DocumentPlace place = co_await Web1->documentPlace();
    if (place.isNull()) co_return QStringLiteral("none");
    co_return co_await pressInDocument(place,
                                       QStringLiteral("var b=document.getElementById('submitip');"
                                                      "if(!b)return 'none';b.click();return 'pressed';"));
}

// Runs a script that may press the page's button, in the document at place only, and waits for the
// page the press brings; what the script answered.
Task<QString> LoginPanel::pressInDocument(Browser::DocumentPlace place, QString body)
{
    const double start = Clock::seconds();
    LoginWaiting = true;
    const QString answer = (co_await Web1->runScriptInDocument(place, body)).toString();
    if (answer == QLatin1String("pressed"))
        co_await waitForPage(start);
    else
        LoginWaiting = false;
    co_return answer;
}

} // namespace Lunovex
