/*
 * Wraps an XmlHttpRequest so a window can send a request and get events instead of waiting on it.
 * Open_ must come before Send_: a successful open sets armed_, Send_ sends only while armed_ is
 * set and starts tmrReader, and Abort_ clears armed_. Each tick of tmrReader polls the request's
 * state. Once the request is done, a 200 answer is saved to the save file and reported with
 * OnDateArrived; any other status from 0 to 600 is reported with OnDateErr and its description
 * from a lazily built table.
 */
#include "transfer/uXMLHTTP.h"

#include "net/XmlHttpRequest.h"
#include "platform/Clock.h"
#include "util/PathNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

namespace Lunovex {

namespace {

// Covers codes 0 through 600; statusDescription turns any code outside that range into an empty
// text without touching the table.
constexpr int kStatusCodes = 601;

// The descriptions of the status codes, in the interface's language when asked for.
const std::array<const char*, kStatusCodes>& statusTexts()
{
    // Built once, on the first call; every code missing from the list below stays null.
    static const std::array<const char*, kStatusCodes> texts = [] {
        std::array<const char*, kStatusCodes> t{};
        // QT_TRANSLATE_NOOP only marks each text for translation under the context "uXMLHTTP";
        // statusDescription translates it with the same context.
        const std::pair<int, const char*> known[] = {
            {100, QT_TRANSLATE_NOOP("uXMLHTTP", "客户必须继续发出请求")},
            {101, QT_TRANSLATE_NOOP("uXMLHTTP", "客户要求服务器根据请求转换HTTP协议版本")},
            {200, QT_TRANSLATE_NOOP("uXMLHTTP", "交易成功")},
            {201, QT_TRANSLATE_NOOP("uXMLHTTP", "提示知道新文件的URL")},
            {202, QT_TRANSLATE_NOOP("uXMLHTTP", "接受和处理?但处理未完成")},
            {203, QT_TRANSLATE_NOOP("uXMLHTTP", "返回信息不确定或不完整")},
            {204, QT_TRANSLATE_NOOP("uXMLHTTP", "请求收到，但返回信息为空")},
            {205, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器完成了请求，用户代理必须复位当前已经浏览过的文件")},
            {206, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器已经完成了部分用户的GET请求")},
            {300, QT_TRANSLATE_NOOP("uXMLHTTP", "请求的资源可在多处得到")},
            {301, QT_TRANSLATE_NOOP("uXMLHTTP", "删除请求数据")},
            {302, QT_TRANSLATE_NOOP("uXMLHTTP", "在其他地址发现了请求数据")},
            {303, QT_TRANSLATE_NOOP("uXMLHTTP", "建议客户访问其他URL或访问方式")},
            {304, QT_TRANSLATE_NOOP("uXMLHTTP", "客户端已经执行了GET，但文件未变化")},
            {305, QT_TRANSLATE_NOOP("uXMLHTTP", "请求的资源必须从服务器指定的地址得到")},
            {306, QT_TRANSLATE_NOOP("uXMLHTTP", "前一版本HTTP中使用的代码，现行版本中不再使用")},
            {307, QT_TRANSLATE_NOOP("uXMLHTTP", "申明请求的资源临时性删除")},
            {400, QT_TRANSLATE_NOOP("uXMLHTTP", "错误请求，如语法错误")},
            {401, QT_TRANSLATE_NOOP("uXMLHTTP", "请求授权失败")},
            {402, QT_TRANSLATE_NOOP("uXMLHTTP", "保留有效ChargeTo头响应")},
            {403, QT_TRANSLATE_NOOP("uXMLHTTP", "请求不允许")},
            {404, QT_TRANSLATE_NOOP("uXMLHTTP", "没有发现文件?查询或URl")},
            {405, QT_TRANSLATE_NOOP("uXMLHTTP", "用户在Request -Line字段定义的方法不允许")},
            {406, QT_TRANSLATE_NOOP("uXMLHTTP", "根据用户发送的Accept拖，请求资源不可访问")},
            {407, QT_TRANSLATE_NOOP("uXMLHTTP", "类似401，用户必须首先在代理服务器上得到授权")},
            {408, QT_TRANSLATE_NOOP("uXMLHTTP", "客户端没有在用户指定的饿时间内完成请求")},
            {409, QT_TRANSLATE_NOOP("uXMLHTTP", "对当前资源状态，请求不能完成")},
            {410, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器上不再有此资源且无进一步的参考地址")},
            {411, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器拒绝用户定义的Content -Length属性请求")},
            {412, QT_TRANSLATE_NOOP("uXMLHTTP", "一个或多个请求头字段在当前请求中错误")},
            {413, QT_TRANSLATE_NOOP("uXMLHTTP", "请求的资源大于服务器允许的大小")},
            {414, QT_TRANSLATE_NOOP("uXMLHTTP", "请求的资源URL长于服务器允许的长度")},
            {415, QT_TRANSLATE_NOOP("uXMLHTTP", "请求资源不支持请求项目格式")},
            {416,
             QT_TRANSLATE_NOOP(
                 "uXMLHTTP", "请求中包含Range请求头字段，在当前请求资源范围内没有range指示值，请求也不包含If-"
                             "Range请求头字段")},
            {417, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器不满足请求Expect头字段指定的期望值，如果是代理服务器，"
                                                "可能是下一级服务器不能满足请求")},
            {500, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器产生内部错误")},
            {501, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器不支持请求的函数")},
            {502, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器暂时不可用，有时是为了防止发生系统过载")},
            {503, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器过载或暂停维修")},
            {504, QT_TRANSLATE_NOOP("uXMLHTTP",
                                    "关口过载，服务器使用另一个关口或服务来响应用户，等待时间设定值较长")},
            {505, QT_TRANSLATE_NOOP("uXMLHTTP", "服务器不支持或拒绝支请求头中指定的HTTP版本")},
        };
        // The code is the index: 404 fills t[404]. Every listed code is below kStatusCodes, so no
        // write goes out of range.
        for (const auto& [code, text] : known)
            t[size_t(code)] = text;
        return t;
    }();
    return texts;
}

} // namespace

QString uXMLHTTP::statusDescription(int code)
{
    // 404 finds its text and returns it translated; 299 finds null and gives an empty string, as
    // do -1 and 601.
    const char* text = code >= 0 && code < kStatusCodes ? statusTexts()[size_t(code)] : nullptr;
    return text ? QCoreApplication::translate("uXMLHTTP", text) : QString();
}

uXMLHTTP::uXMLHTTP(QObject* parent)
    : QObject(parent), request_(new XmlHttpRequest(this)), tmrReader(new QTimer(this))
{
    setObjectName(QStringLiteral("uXMLHTTP"));
    tmrReader->setObjectName(QStringLiteral("tmrReader"));
    tmrReader->setInterval(Timing::current().xmlHttpPoll);
    connect(tmrReader, &QTimer::timeout, this, &uXMLHTTP::tmrReader_Timer);
}

uXMLHTTP::~uXMLHTTP()
{
    tmrReader->stop();
}

bool uXMLHTTP::Open_(const QString& method, const QString& url, const QString& saveFile)
{
    // Cleared before the open, so DownOK() is false after any Open_ call, even one that fails.
    done_ = false;
    // On failure, the method returns before the timer, armed_ or saveFile_ is touched.
    if (!request_->open(method.toUpper(), url)) return false;
    tmrReader->stop(); // a request still running was ended by the open
    armed_ = true;
    saveFile_ = saveFile;
    return true;
}

void uXMLHTTP::SetRequestHeader(const QString& name, const QString& value)
{
    request_->setRequestHeader(name, value); // refused before Open_, and that is all
}

// When Send_ is not armed or the send is refused, the reader is stopped only if the request is
// back at Unsent; a request still running keeps its reader.
void uXMLHTTP::Send_(const QString& body)
{
    // The reader runs only for a request that went out.
    if (armed_ && request_->send(body.toUtf8()))
        tmrReader->start();
    else if (request_->readyState() == XmlHttpRequest::Unsent)
        tmrReader->stop();
}

void uXMLHTTP::Abort_()
{
    // Stopped before the abort, so no tick reports the aborted request; with armed_ cleared, a new
    // Open_ is needed before Send_.
    tmrReader->stop();
    armed_ = false;
    request_->abort();
}

void uXMLHTTP::SetMaxResponseSize(qint64 bytes)
{
    request_->setMaxBodySize(bytes);
}

bool uXMLHTTP::ResponseTooLarge() const
{
    return request_->bodyTooLarge();
}

int uXMLHTTP::ReadyState() const
{
    return request_->readyState();
}

int uXMLHTTP::Status() const
{
    return request_->status();
}

QString uXMLHTTP::StatusText() const
{
    return request_->statusText();
}

QString uXMLHTTP::GetResponseHeader(const QString& name) const
{
    return request_->responseHeader(name);
}

QString uXMLHTTP::GetAllResponseHeaders() const
{
    return request_->allResponseHeaders();
}

QByteArray uXMLHTTP::ResponseBody() const
{
    return request_->responseBody();
}

QString uXMLHTTP::ResponseText() const
{
    return request_->responseText();
}

void uXMLHTTP::tmrReader_Timer()
{
    // Emitted on every tick, including the one that finds the request done.
    emit OnReadyStateChange();
    if (request_->readyState() == XmlHttpRequest::Unsent) {
        tmrReader->stop(); // nothing runs any more
        return;
    }
    // Only a finished request goes on; the reader keeps polling through the earlier states.
    if (request_->readyState() != XmlHttpRequest::Done) return;
    tmrReader->stop();
    done_ = true;
    // A status above 600 or below 0 gets no OnDateErr. Status 0 does get one, with an empty text,
    // because no description is listed for it.
    const int status = request_->status();
    if (status == 200) {
        saveBody();
        emit OnDateArrived();
    } else if (status >= 0 && status < kStatusCodes) {
        // OnDateErr takes a non-const reference, so the text must be a named local.
        QString text = statusDescription(status);
        emit OnDateErr(text);
    }
}

// The body replaces the save file only once it is written whole beside it: a failed write keeps
// the old file.
void uXMLHTTP::saveBody()
{
    const QByteArray body = request_->responseBody();
    // With no save file or an empty body, nothing is written, but OnDateArrived still follows.
    if (saveFile_.isEmpty() || body.isEmpty()) return;
    QSaveFile file(LocalPathOf(saveFile_));
    // QSaveFile writes to a temporary file and renames it over the target only on commit. Without
    // the commit, its destructor discards the temporary file and the old file stays.
    if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size()) file.commit();
}

} // namespace Lunovex
