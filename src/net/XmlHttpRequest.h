#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Lunovex {

class HttpGet;

// An asynchronous HTTP request as a script's XMLHttpRequest offers it: open, headers, send, abort,
// and its state read at any time. Runs on an HttpGet, so it shares cookies, user agent, redirects
// and TLS checks with every other transfer. A transfer that fails completes with status 0: so does
// one that stalls (Timing::xmlHttpStall), one still running at its deadline (Timing::xmlHttpDeadline)
// and one whose body would pass the ceiling, as the body is held in memory.
class XmlHttpRequest : public QObject
{
    Q_OBJECT

public:
    enum ReadyState { Unsent = 0, Opened = 1, HeadersReceived = 2, Loading = 3, Done = 4 };

    explicit XmlHttpRequest(QObject* parent = nullptr);
    ~XmlHttpRequest() override;

    // False, and nothing changes, when the address is no web address.
    bool open(const QString& method, const QString& url);
    // False when the request is not open (or already sent).
    bool setRequestHeader(const QString& name, const QString& value);
    // False, and nothing sent, when the request is not open (or already sent).
    bool send(const QByteArray& body = {});
    void abort();

    // The most body a request may bring (by default kDefaultMaxBody); a longer one, announced or
    // coming, ends the request as failed.
    static constexpr qint64 kDefaultMaxBody = 64 * 1024 * 1024;
    void setMaxBodySize(qint64 bytes) { maxBody_ = bytes; }
    bool bodyTooLarge() const { return tooLarge_; }

    int readyState() const { return state_; }
    int status() const;
    QString statusText() const;
    QString responseHeader(const QString& name) const;
    QString allResponseHeaders() const; // "Name: value" lines joined by CR LF
    QByteArray responseBody() const { return body_; }
    QString responseText() const { return QString::fromUtf8(body_); }

private:
    void refuseBody();

    QPointer<HttpGet> get_;
    QString method_;
    QString url_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    qint64 maxBody_ = kDefaultMaxBody;
    bool tooLarge_ = false;
    int state_ = Unsent;
};

} // namespace Lunovex
