#include "web/Browser.h"

#include "flow/Wait.h"
#include "net/Network.h"
#include "platform/Clock.h"
#include "platform/DialogFolders.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "web/Dom.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QVariant>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>

#include <unistd.h>

namespace Lunovex {

namespace {

bool isBlankPage(const QUrl& url)
{
    return url.toString() == QLatin1String("about:blank");
}

} // namespace

// Windows a page may open within Timing::newWindowSpan; more are refused.
constexpr std::size_t kNewWindowsAtATime = 3;

// Every override of the browser's page: which navigations go (only http and https leave a page,
// a login's form only where its gate allows), where new windows open (here, a few at a time) and
// how a page's boxes are shown (as the program's own, never so many that they lock the window).
class Browser::Page final : public QWebEnginePage
{
public:
    Page(QWebEngineProfile* profile, Browser* browser) : QWebEnginePage(profile, browser), browser_(browser)
    {
        // What the user decided about a page's boxes holds for its document. A document comes
        // when the address a load set out for is committed, or (a redirect, a reload) when the
        // load succeeds; a new fragment or a pushed state is no new document.
        connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
            if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                arriving_ = load.url();
                arrivingLoad_ = ++loadsStarted_;
                return;
            }
            if (load.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !arriving_.isEmpty())
                newDocument(load.url());
            arriving_.clear();
        });
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            if (!arriving_.isEmpty() && url == arriving_) {
                newDocument(url);
                arriving_.clear();
            }
        });
    }

    // The gate holds for the document shown now: only a document whose load began after this
    // call lifts it, so a page that starts to leave and sends its form meanwhile is still held.
    void setSubmissionGate(std::function<bool(const QUrl&)> allowed)
    {
        gate_ = std::move(allowed);
        gateSetAtLoad_ = loadsStarted_;
    }

    // The next document is one the user asked for (an address, back, forward, reload), not one the
    // page brought itself. A page that moves itself on all the time may commit a load of its own
    // before the user's: the document at the address asked for starts afresh all the same.
    void userNavigates(const QUrl& to = {})
    {
        boxesOrigin_.clear();
        userAsked_ = to.adjusted(QUrl::RemoveFragment);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeFormSubmitted && gate_ && !gate_(url)) {
            qCInfo(lcBrowser).noquote()
                << "a form sent to" << LoggableAddress(url.toString()) << "was refused";
            return false;
        }
        if (isMainFrame) qCDebug(lcBrowser).noquote() << "navigating to" << LoggableAddress(url.toString());
        emit browser_->beforeNavigate(url);
        return true;
    }

    QWebEnginePage* createWindow(WebWindowType) override;

    // A page's boxes are the program's, in the interface's language (Qt's own are captioned in
    // English whatever the language), captioned with the page they come from; the page's text is
    // shown as text, never as markup with links to follow. Unseen (silent mode, or dropped by the
    // user), an alert is nothing, a question is never answered yes for the user and a prompt is
    // cancelled.
    void javaScriptAlert(const QUrl& origin, const QString& message) override
    {
        if (unseen()) return;
        shown([&](PromptCheck& check) {
            return Prompts::current().checkedMessage(browser_->window(), asText(message),
                                                     PromptIcon::Information, PromptButtons::Ok,
                                                     pageCaption(origin), check);
        });
    }

    bool javaScriptConfirm(const QUrl& origin, const QString& message) override
    {
        // Asked whether it may be left, a page unseen is let go: answered no, it could never be left.
        if (unseen()) return isLeaveQuestion(message);
        return shown([&](PromptCheck& check) {
                   return Prompts::current().checkedMessage(browser_->window(), asText(message),
                                                            PromptIcon::Question, PromptButtons::OkCancel,
                                                            pageCaption(origin), check);
               }) == PromptAnswer::Ok;
    }

    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& initial,
                          QString* result) override
    {
        if (unseen()) return false;
        const std::optional<QString> answer = shown([&](PromptCheck& check) {
            return Prompts::current().checkedInput(browser_->window(), asText(message), pageCaption(origin),
                                                   initial, check);
        });
        if (!answer) return false;
        *result = *answer;
        return true;
    }

private:
    bool unseen() const { return browser_->silent() || boxesDropped_; }

    // Shows one box through show, offering from the second box that comes soon after the last
    // (as Chromium does) to drop the document's later boxes: a page that shows box after box
    // would otherwise hold the window for good.
    template <typename Show> std::invoke_result_t<Show, PromptCheck&> shown(Show show)
    {
        PromptCheck check;
        const double repeat = std::chrono::duration<double>(Timing::current().pageBoxRepeat).count();
        if (lastBoxClosedAt_ && Clock::seconds() - *lastBoxClosedAt_ < repeat)
            check.text = Browser::tr("禁止此网页再显示对话框");
        const QPointer<Page> self(this); // the box waits for a person: the page may have gone since
        auto answer = show(check);
        if (!self) return answer;
        lastBoxClosedAt_ = Clock::seconds();
        if (check.ticked) {
            boxesDropped_ = true;
            qCInfo(lcBrowser).noquote() << "the page's boxes are dropped until it is left";
        }
        return answer;
    }

    // The page's boxes (dropped by the user, the last one's time) hold for the documents a page
    // brings itself at its own origin: a page that reloads, or moves on, after each box would else
    // show box after box, never offering to drop them. One the user asked for, or another origin,
    // starts afresh.
    void newDocument(const QUrl& url)
    {
        const QString origin =
            url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                .toString();
        const bool asked = !userAsked_.isEmpty() && url.adjusted(QUrl::RemoveFragment) == userAsked_;
        if (origin != boxesOrigin_ || asked) {
            boxesDropped_ = false;
            lastBoxClosedAt_.reset();
        }
        if (asked) userAsked_.clear();
        boxesOrigin_ = origin;
        if (gate_ && arrivingLoad_ > gateSetAtLoad_) {
            gate_ = {};
            qCDebug(lcBrowser) << "the form gate went with its document";
        }
    }

    static bool isLeaveQuestion(const QString& message)
    {
        // The engine asks it through the page's confirm, in its own words through its own catalogue
        // (named through variables: they are no text of ours to translate).
        static const char* const context = "QWebEnginePage";
        static const char* const question =
            "Are you sure you want to leave this page? Changes that you made may not be saved.";
        return message == QCoreApplication::translate(context, question);
    }

    // Markup that shows the text as it is, its spaces and line breaks kept, long lines wrapped.
    static QString asText(const QString& message)
    {
        return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(message.toHtmlEscaped());
    }

    static QString pageCaption(const QUrl& origin)
    {
        return Browser::tr("网页消息 - %1").arg(origin.toDisplayString(QUrl::RemoveUserInfo));
    }

    Browser* browser_;
    QUrl arriving_; // where the load under way set out for
    std::uint64_t loadsStarted_ = 0;
    std::uint64_t arrivingLoad_ = 0; // that load's number
    std::function<bool(const QUrl&)> gate_;
    std::uint64_t gateSetAtLoad_ = 0;
    bool boxesDropped_ = false;
    std::optional<double> lastBoxClosedAt_;
    QString boxesOrigin_; // of the documents the two above are about
    QUrl userAsked_;      // the address the user asked for, until its document comes
    std::deque<double> windowsOpenedAt_;
};

// Stands in for a new window: it loads nothing itself, catches the first address the window is
// sent to and hands it to the browser. about:blank is no such address: the page may write into
// the empty window, and may send it to a web page later, which then opens. A window that names no
// web address goes after a while. No one sees it, so it shows no boxes. A form its opener sends into
// it is held to the opener's gate: sent by the new window's page, it never passes the opener's.
class Browser::NewWindowCatcher final : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile* profile, Browser* browser, std::function<bool(const QUrl&)> gate)
        : QWebEnginePage(profile, browser), browser_(browser), gate_(std::move(gate))
    {
        connect(this, &QWebEnginePage::urlChanged, this, &NewWindowCatcher::take);
        QTimer::singleShot(Timing::current().newWindowWait, this, [this] { deleteLater(); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeFormSubmitted && gate_ && !gate_(url)) {
            qCInfo(lcBrowser).noquote()
                << "a form sent to" << LoggableAddress(url.toString()) << "in a new window was refused";
            taken_ = true;
            deleteLater();
            return false;
        }
        if (isMainFrame) take(url);
        return false;
    }

    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

private:
    void take(const QUrl& url)
    {
        if (taken_ || url.isEmpty() || isBlankPage(url)) return;
        taken_ = true;
        browser_->openNewWindow(url);
        deleteLater();
    }

    Browser* browser_;
    std::function<bool(const QUrl&)> gate_; // the opener's, when the window was made
    bool taken_ = false;
};

// A few windows at a time; the rest are refused before a page is made for them, and the engine
// lets the window it made for each go at once.
QWebEnginePage* Browser::Page::createWindow(WebWindowType)
{
    const double now = Clock::seconds();
    const double span = std::chrono::duration<double>(Timing::current().newWindowSpan).count();
    while (!windowsOpenedAt_.empty() && now - windowsOpenedAt_.front() >= span)
        windowsOpenedAt_.pop_front();
    if (windowsOpenedAt_.size() >= kNewWindowsAtATime) {
        qCInfo(lcBrowser) << "a new window beyond" << kNewWindowsAtATime << "at a time was refused";
        return nullptr;
    }
    windowsOpenedAt_.push_back(now);
    return new NewWindowCatcher(profile(), browser_, gate_);
}

void Browser::openNewWindow(const QUrl& url)
{
    // Only a web page moves the browser: file:, data:, blob:, javascript: and the like stay where
    // they are, whatever the engine allows.
    if (!Network::IsWebAddress(url)) {
        qCInfo(lcBrowser).noquote() << "a new window of" << url.scheme() << "was refused";
        return;
    }
    emit newWindowRequested(url);
    load(url);
}

void Browser::prepareProcess()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QHash<QString, Browser::PendingSave>& Browser::pendingSaves()
{
    static QHash<QString, PendingSave> saves;
    return saves;
}

std::optional<Browser::PendingSave> Browser::takePendingSave(const QString& name)
{
    const double now = Clock::seconds();
    const auto lapsed = [now](const PendingSave& save) {
        return (now - save.askedAt) * 1000 > double(Timing::current().linkSaveWait.count());
    };
    const std::optional<PendingSave> save =
        pendingSaves().contains(name) ? std::optional(pendingSaves().take(name)) : std::nullopt;
    pendingSaves().removeIf([&](const auto& entry) { return lapsed(entry.value()); });
    if (!save || lapsed(*save)) return std::nullopt;
    return save;
}

void Browser::watchSave(QWebEngineDownloadRequest* download, const PendingSave& save)
{
    // Told once, from the event loop (not from inside the engine's report); nothing of the save is
    // kept: cancelled, the download takes its part with it.
    const auto told = std::make_shared<bool>(false);
    const auto fail = [download, save, told](const QString& why, const QString& logged) {
        if (*told) return;
        *told = true;
        const QString address = download->url().toString(QUrl::RemoveUserInfo);
        qCInfo(lcBrowser).noquote() << "a saved link failed:" << LoggableAddress(address) << logged;
        download->cancel();
        const QString text = tr("链接没有保存：%1。\n%2").arg(why, address);
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [owner = save.owner, text] { MsgBox(owner, text, PromptIcon::Critical); });
    };
    const auto interrupted = [download, fail] {
        if (download->state() != QWebEngineDownloadRequest::DownloadInterrupted) return;
        const QWebEngineDownloadRequest::DownloadInterruptReason reason = download->interruptReason();
        QString why;
        if (reason >= QWebEngineDownloadRequest::ServerFailed &&
            reason <= QWebEngineDownloadRequest::ServerUnreachable)
            why = tr("服务器拒绝了请求（文件不存在或无权访问）");
        else if (reason >= QWebEngineDownloadRequest::NetworkFailed &&
                 reason <= QWebEngineDownloadRequest::NetworkInvalidRequest)
            why = tr("与服务器的连接失败或中断");
        else if (reason >= QWebEngineDownloadRequest::FileFailed &&
                 reason <= QWebEngineDownloadRequest::FileHashMismatch)
            why = tr("无法写入所选的文件");
        else
            why = tr("下载中断");
        fail(why, download->interruptReasonString());
    };
    QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download, interrupted);
    QTimer::singleShot(0, download, interrupted); // interrupted before it was accepted
    // A body cut off without a word from the engine stays "in progress" for ever: nothing coming for
    // the stall limit ends it as a broken connection.
    auto* stall = new QTimer(download);
    stall->setSingleShot(true);
    stall->setInterval(Timing::current().transferStall);
    QObject::connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, stall,
                     qOverload<>(&QTimer::start));
    QObject::connect(stall, &QTimer::timeout, download, [download, fail] {
        if (download->state() == QWebEngineDownloadRequest::DownloadInProgress)
            fail(tr("与服务器的连接失败或中断"), QStringLiteral("nothing came for the stall limit"));
    });
    QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, stall, &QTimer::stop);
    stall->start();
}

QWebEngineProfile* Browser::sharedProfile()
{
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(QStringLiteral("Lunovex"), QCoreApplication::instance());
        // Only what the user chose to save goes to disk, where they said; a page cannot download.
        // A save is told by the name it suggests, which no page knows: not by its address (a link
        // that redirects arrives under the address it moved to), nor by its page (the page may
        // start downloads of its own at any time, and asking a download for a page that has gone
        // meanwhile crashes).
        QObject::connect(
            p, &QWebEngineProfile::downloadRequested, p, [](QWebEngineDownloadRequest* download) {
                const std::optional<PendingSave> save = takePendingSave(download->suggestedFileName());
                if (!save) {
                    download->cancel();
                    return;
                }
                download->setDownloadDirectory(QFileInfo(save->path).absolutePath());
                download->setDownloadFileName(QFileInfo(save->path).fileName());
                watchSave(download, *save);
                download->accept();
            });
        Network::setUserAgent(p->httpUserAgent());
        // Whatever the browser's session knows, the transfers know too.
        QWebEngineCookieStore* store = p->cookieStore();
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, Network::cookieJar(),
                         [](const QNetworkCookie& c) { Network::cookieJar()->insertCookie(c); });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, Network::cookieJar(),
                         [](const QNetworkCookie& c) { Network::cookieJar()->deleteCookie(c); });
        store->loadAllCookies();
        return p;
    }();
    return profile;
}

void Browser::contextMenuEvent(QContextMenuEvent* event)
{
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("BrowserContextMenu"));
    const auto add = [menu](const char* name, const QString& caption, bool enabled, auto act) {
        QAction* action = menu->addAction(caption, menu, act);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
    };
    add("actionBack", tr("后退"), history()->canGoBack(), [this] { goBack(); });
    add("actionForward", tr("前进"), history()->canGoForward(), [this] { goForward(); });
    add("actionReload", tr("重新加载"), true, [this] { refresh(); });
    const QString selected = request ? request->selectedText() : QString();
    if (!selected.isEmpty()) {
        menu->addSeparator();
        add("actionCopy", tr("复制"), true, [selected] { QGuiApplication::clipboard()->setText(selected); });
    }
    const QUrl link = request ? request->linkUrl() : QUrl();
    if (Network::IsWebAddress(link)) {
        menu->addSeparator();
        add("actionCopyLink", tr("复制链接地址"), true,
            [link] { QGuiApplication::clipboard()->setText(link.toString(QUrl::FullyEncoded)); });
        add("actionSaveLink", tr("链接另存为..."), true, [this, link] { saveLink(link); });
    }
    // The source of a web page, in this browser (后退 returns to the page).
    if (Network::IsWebAddress(url())) {
        menu->addSeparator();
        add("actionViewSource", tr("查看网页源代码"), true, [this] {
            const QUrl source(QStringLiteral("view-source:") + url().toString(QUrl::FullyEncoded));
            page_->userNavigates(source);
            load(source);
        });
    }
    menu->popup(event->globalPos());
}

// A link saved where the user says, by the browser's own download (its cookies, its session).
void Browser::saveLink(const QUrl& link)
{
    const QString name = link.fileName().isEmpty() ? QStringLiteral("index.html") : link.fileName();
    const QString path =
        AskSaveFileName(window(), QStringLiteral("linkSave"), tr("链接另存为"), name, QString());
    if (path.isEmpty()) return;
    const QString saveName = QUuid::createUuid().toString(QUuid::Id128);
    pendingSaves().insert(saveName, {path, Clock::seconds(), window()});
    page()->download(link, saveName);
}

Browser::Browser(QWidget* parent) : QWebEngineView(parent)
{
    page_ = new Page(sharedProfile(), this);
    setPage(page_);
    connect(page(), &QWebEnginePage::linkHovered, this, &Browser::statusTextChanged);
    connect(page(), &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
    connect(page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loading_ = false;
        emit documentComplete(url(), ok);
    });
    // A page's script may ask to close the window; the browser stays.
    connect(page(), &QWebEnginePage::windowCloseRequested, this, [] {});
}

Browser::~Browser() = default;

void Browser::setFormSubmissionGate(std::function<bool(const QUrl&)> allowed)
{
    page_->setSubmissionGate(std::move(allowed));
}

void Browser::navigate(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address);
    page_->userNavigates(url);
    load(url);
}

void Browser::goBack()
{
    page_->userNavigates();
    back();
}

void Browser::goForward()
{
    page_->userNavigates();
    forward();
}

void Browser::refresh()
{
    page_->userNavigates();
    reload();
}

Task<QVariant> Browser::runScript(QString script, milliseconds limit)
{
    // The answer may come after the wait has given up: it then settles nothing.
    Pending<QVariant> answer;
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [settle = answer.settler()](const QVariant& value) { settle(value); });
    answer.settleAfter(limit, QVariant());
    co_return co_await answer;
}

Task<std::shared_ptr<const Dom>> Browser::snapshot(milliseconds limit)
{
    // The address and the tree in one call, so that both are of the same document.
    const QVariantList parts = (co_await runScript(Dom::snapshotScript(), limit)).toList();
    if (parts.size() != 2) co_return nullptr;
    QString tree = parts[1].toString();
    QString url = parts[0].toString();
    if (tree.isEmpty()) co_return nullptr;
    // A large page takes a while to read: it is read aside while the window serves its events.
    auto read = [tree = std::move(tree), url = std::move(url)]() -> std::shared_ptr<const Dom> {
        return Dom::fromSnapshot(tree, url);
    };
    co_return co_await runAside(std::move(read));
}

Task<QString> Browser::pageSource(milliseconds limit)
{
    co_return (
        co_await runScript(
            QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''"), limit))
        .toString();
}

QString Browser::scriptLiteral(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

Task<Browser::DocumentPlace> Browser::documentPlace(milliseconds limit)
{
    const QVariantList parts =
        (co_await runScript(QStringLiteral("[document.URL, location.origin]"), limit)).toList();
    if (parts.size() != 2) co_return DocumentPlace{};
    co_return DocumentPlace{parts[0].toString(), parts[1].toString()};
}

Task<QVariant> Browser::runScriptInDocument(DocumentPlace place, QString body, milliseconds limit)
{
    if (place.isNull()) co_return QVariant();
    const QString script =
        QStringLiteral("(function(){var at=%1, origin=%2;"
                       "function stillThere(){return document.URL===at && location.origin===origin;}"
                       "if(!stillThere()) return null;"
                       "return (function(stillThere){%3})(stillThere);})()")
            .arg(scriptLiteral(place.url), scriptLiteral(place.origin), body);
    co_return co_await runScript(script, limit);
}

} // namespace Lunovex
