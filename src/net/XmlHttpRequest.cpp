/*
 * Runs one request through the states Unsent, Opened, HeadersReceived, Loading and Done. open
 * stores the method and address, setRequestHeader collects headers, and send builds an HttpGet
 * child whose signals fill body_ and advance state_. Every ending other than abort sets Done: a
 * finish, a failure, a body past maxBody_, or the deadline. A refused or failed ending leaves
 * body_ empty. status and the header readers look through get_, so they answer only while that
 * HttpGet is held and has its headers.
 */
#include "net/XmlHttpRequest.h"

#include "net/HttpGet.h"
#include "net/Network.h"
#include "platform/Clock.h"

#include <QTimer>

namespace Lunovex {

XmlHttpRequest::XmlHttpRequest(QObject* parent) : QObject(parent) {}

XmlHttpRequest::~XmlHttpRequest()
{
    abort();
}

bool XmlHttpRequest::open(const QString& method, const QString& url)
{
    if (!Network::IsWebAddress(url)) return false;
    // Aborting first releases any transfer from an earlier send before method, address, headers
    // and body are replaced.
    abort();
    method_ = method.trimmed().toUpper();
    url_ = url;
    headers_.clear();
    body_.clear();
    state_ = Opened;
    return true;
}

bool XmlHttpRequest::setRequestHeader(const QString& name, const QString& value)
{
    // A set get_ means send already ran, and headers added after that would never reach the
    // request.
    if (state_ != Opened || get_) return false;
    headers_.append({name.toLatin1(), value.toUtf8()});
    return true;
}

bool XmlHttpRequest::send(const QByteArray& body)
{
    if (state_ != Opened || get_) return false;
    auto* get = new HttpGet(this);
    get_ = get;
    // Cleared so that an object reused after a refused body does not keep reporting that refusal.
    tooLarge_ = false;
    connect(get, &HttpGet::headersReceived, this, [this, get] {
        state_ = HeadersReceived;
        // An announced length past the ceiling is refused before any body is read; with maxBody_
        // 1000, a Content-Length of 5000 ends Done with an empty body.
        if (get->answer().contentLength() > maxBody_) refuseBody();
    });
    connect(get, &HttpGet::readyRead, this, [this, get] {
        state_ = Loading;
        body_ += get->readAll();
    });
    connect(get, &HttpGet::finished, this, [this, get] {
        // A streamed body cut at bodyCeiling counts as too large, the same as an announced one.
        if (get->tooLarge()) return refuseBody();
        if (get->failed())
            body_.clear();
        else
            body_ += get->readAll();
        state_ = Done;
    });
    HttpGet::Request request;
    request.url = QUrl(url_);
    request.method = method_.toLatin1();
    request.body = body;
    request.headers = headers_;
    // A longer body, streamed, ends the transfer where it passes the ceiling.
    request.bodyCeiling = maxBody_;
    request.stallTimeout = Timing::current().xmlHttpStall;
    // A server that trickles a byte now and then stalls never: the whole request has a deadline.
    QTimer::singleShot(Timing::current().xmlHttpDeadline, get, [this, get] {
        // The timer's context is get, so it dies with that HttpGet; the check also skips a
        // transfer already replaced by a later send, or one already Done.
        if (get_ != get || state_ == Done) return;
        ReleaseHttpGet(get_);
        body_.clear();
        state_ = Done;
    });
    // Unread body waits on the connection rather than in memory.
    get->setReadBufferSize(qMin<qint64>(maxBody_ + 1, 1024 * 1024));
    get->start(request);
    return true;
}

// A body past the ceiling is not read on: the request ends as a failed one.
void XmlHttpRequest::refuseBody()
{
    ReleaseHttpGet(get_);
    body_.clear();
    tooLarge_ = true;
    state_ = Done;
}

void XmlHttpRequest::abort()
{
    ReleaseHttpGet(get_);
    state_ = Unsent;
}

int XmlHttpRequest::status() const
{
    // A failed transfer reports 0 even when its headers had arrived.
    return get_ && get_->headersIn() && !get_->failed() ? get_->answer().status() : 0;
}

QString XmlHttpRequest::statusText() const
{
    return get_ && get_->headersIn() && !get_->failed() ? QString::fromLatin1(get_->answer().reason())
                                                        : QString();
}

QString XmlHttpRequest::responseHeader(const QString& name) const
{
    // Unlike status, this does not check failed(), so headers that came before a failure are still
    // returned.
    return get_ && get_->headersIn() ? QString::fromUtf8(get_->answer().header(name.toLatin1())) : QString();
}

QString XmlHttpRequest::allResponseHeaders() const
{
    if (!get_ || !get_->headersIn()) return {};
    QStringList lines;
    for (const auto& [name, value] : get_->answer().headers())
        lines << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromUtf8(value);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace Lunovex
