#pragma once

#include "flow/Task.h"
#include "platform/Clock.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

#include <functional>
#include <optional>

#include <memory>

class QWebEngineProfile;

class QWebEngineDownloadRequest;

namespace Lunovex {

class Dom;

// The embedded browser: one persistent profile for every browser of the product, whose cookies are
// mirrored into the transfers' cookie jar and whose user agent the transfers send. Pages cannot close
// it; a new window opens in it when its address is a web page (http, https) and is refused
// otherwise (about:blank is let be as an empty window, which moves nothing), a few at a time; in
// silent mode script dialogs stay unseen and answer Cancel, and a page that shows box after box may
// be silenced by the user until it is left.
//
// Every script of the product (snapshots, the page source, fills and clicks) runs in the application's own
// script world: the page's scripts share the document with it but none of its objects, so a page
// that redefines outerHTML, document.URL or getElementsByTagName changes nothing for it.
class Browser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit Browser(QWidget* parent = nullptr);
    ~Browser() override;

    // Called before the application object exists: Chromium's sandbox cannot run as root, so a
    // root process (a container, a test machine) runs the browser without it.
    static void prepareProcess();

    // The profile all browsers share ("Lunovex", kept under the per-user data folder).
    static QWebEngineProfile* sharedProfile();

    void navigate(const QString& address);
    void goBack();
    void goForward();
    bool busy() const { return loading_; }
    QString locationUrl() const { return url().toString(); }

    bool silent() const { return silent_; }
    void setSilent(bool silent) { silent_ = silent; }

    // A snapshot of the live document (its tree, node for node, and its address) read into a Dom;
    // nullptr when there is no page or it does not answer within the time limit. No markup is parsed again:
    // the Dom is the tree the page has, however deep.
    Task<std::shared_ptr<const Dom>> snapshot(milliseconds limit = milliseconds(10'000));
    // The page's source as the live document has it now (empty when there is none).
    Task<QString> pageSource(milliseconds limit = milliseconds(10'000));

    // Where the live document is: its address and its origin, read together.
    struct DocumentPlace
    {
        QString url;
        QString origin;
        bool isNull() const { return url.isEmpty(); }
    };
    Task<DocumentPlace> documentPlace(milliseconds limit = milliseconds(10'000));

    // Runs body (the body of a function whose return value comes back) on the live page in the
    // application's script world, only while the document is still the one at place: the
    // comparison and the body run in one script, so the page cannot move in between. Inside, the
    // body may call stillThere() to compare again after it has let the page's own handlers run
    // (typing into a field does). Invalid when the document had moved, or no answer came.
    Task<QVariant> runScriptInDocument(DocumentPlace place, QString body,
                                       milliseconds limit = milliseconds(10'000));

    // A text as a script's string literal; values travel in scripts only this way.
    static QString scriptLiteral(const QString& text);

    // For as long as the document shown now lives, a form submitted from it (any frame) goes only
    // where allowed says; a submission elsewhere is refused before a byte of it leaves. The gate
    // goes with the document, once a load begun after this call brings another. Empty: no gate.
    void setFormSubmissionGate(std::function<bool(const QUrl&)> allowed);

    // Loads the page shown again.
    void refresh();

    // Runs a script on the live page in the application's script world; its value (invalid when it
    // gives none within the limit).
    Task<QVariant> runScript(QString script, milliseconds limit = milliseconds(10'000));

signals:
    void statusTextChanged(const QString& text);
    void documentComplete(const QUrl& url, bool ok); // top level only
    void beforeNavigate(const QUrl& url);            // the page or one of its frames

    void newWindowRequested(const QUrl& url); // the address, which then opens in this browser

protected:
    // The right-click menu holds what does what it says here: back, forward, reload, copy, a link's
    // address copied or the link saved, and the page's source shown in the browser.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Page;
    class NewWindowCatcher;
    void openNewWindow(const QUrl& url);
    void saveLink(const QUrl& link);
    // A link the user asked to save: where it goes and when it was asked for. Each is known by a
    // name of its own, random, given to its download as the name it suggests.
    struct PendingSave
    {
        QString path;
        double askedAt = 0;
        QPointer<QWidget> owner; // where a failure is told
    };
    // A save the server refused or that broke off: its part goes, and the user is told.
    static void watchSave(QWebEngineDownloadRequest* download, const PendingSave& save);
    static QHash<QString, PendingSave>& pendingSaves();
    // The save of that name, taken; none when there is none or it lapsed (Timing::linkSaveWait).
    static std::optional<PendingSave> takePendingSave(const QString& name);

    bool loading_ = false;
    bool silent_ = false;
    Page* page_ = nullptr;
};

} // namespace Lunovex
