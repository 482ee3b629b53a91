// Download method one: one row at a time through the window's Inet control. The transfer itself is
// an InetTransfer; here are the connection settings, the outcome's texts in the row, and the end
// steps every transfer goes through.

#include "download/fFileDownload.h"

#include "app/Globals.h"
#include "app/Sound.h"
#include "download/FailureReason.h"
#include "download/InetTransfer.h"
#include "download/LoginPanel.h"
#include "download/SaveNaming.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "userfiles/FileGate.h"
#include "widgets/ReportList.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

namespace Lunovex {

void fFileDownload::Inet下载当前文件(const DownloadItem& item)
{
    if (Inet1->StillExecuting() || DownloadBusy()) {
        item.setState(Waiting);
        item.setSizeWord(RowWord::WaitingAgain);
        return;
    }
    stopRequested_ = false;
    methodOne_ = flows_.start(Inet下载文件(item));
}

void fFileDownload::configureConnection(const QString& address)
{
    const GlobalState& g = Globals();
    UseProxySetting(*Inet1);
    if (g.ProxyEnabled == 1) {
        Inet1->RemotePort = g.ProxyPort.toInt();
    } else {
        // The port between the host and the first "/" after "scheme://" (positions from the 9th on).
        Inet1->RemotePort = 80;
        const qsizetype slash = address.indexOf(QLatin1Char('/'), 8);
        if (slash > 8) {
            const QStringList hostPort = address.mid(8, slash - 8).split(QLatin1Char(':'));
            bool numeric = false;
            const int port = hostPort.size() == 2 ? hostPort[1].toInt(&numeric) : 0;
            if (numeric) Inet1->RemotePort = port;
        }
    }
    if (address.left(8).toLower() == QLatin1String("https://")) {
        Inet1->Protocol = Inet::icHTTPS;
        Inet1->RemotePort = 443;
    } else {
        Inet1->Protocol = Inet::icHTTP;
    }
}

namespace {

// A transfer ended where it waited (the window closes) leaves its row as a stop does.
class RowEndsAsStopped
{
public:
    explicit RowEndsAsStopped(const DownloadItem& item) : item_(item) {}
    ~RowEndsAsStopped()
    {
        if (!shown_ && item_.exists()) item_.endAsStopped(true);
    }
    RowEndsAsStopped(const RowEndsAsStopped&) = delete;
    RowEndsAsStopped& operator=(const RowEndsAsStopped&) = delete;
    void shown() { shown_ = true; }

private:
    DownloadItem item_;
    bool shown_ = false;
};

} // namespace

Task<> fFileDownload::Inet下载文件(DownloadItem item)
{
    const QString address = 选择url(item.AddressList());
    configureConnection(address);
    StatusPanels[1]->setText(tr("正在下载:") + item.BaseName());

    RowEndsAsStopped outcome(item);
    InetTransfer transfer(*Inet1, item, selectedPolicy(), [this] { return stopRequested_; });
    const TransferResult result = co_await transfer.run();
    showOutcome(item, result);
    qCInfo(lcTransfers).nospace().noquote()
        << "method one " << LoggableAddress(address) << ": status " << result.status << ", "
        << TransferOutcomeName(result.outcome) << ", " << result.received << " of " << result.announced
        << " bytes";
    if (result.outcome == TransferOutcome::Throttled)
        pauseForPublisher(result.retryAfter);
    else if (result.status != 0)
        throttledInARow_ = 0;
    if (result.outcome == TransferOutcome::Complete ||
        result.outcome == TransferOutcome::CompleteByFallback) {
        // A stop meanwhile ends this check, and the row as a stop leaves it.
        methodOneEnding_ = methodOne_;
        co_await endFetchedRow(item, transfer.takeBody(), transfer.askedExtension());
        methodOneEnding_ = nullptr;
    }
    outcome.shown();
    co_await finishTransfer(item);
}

// What each outcome leaves in the row. A column not written here keeps what the transfer last
// wrote into it (the size announced or "未知", the bytes so far, the last percentage). A whole body
// leaves the row Downloading: it ends once its file is known to be the article (endFetchedRow).
void fFileDownload::showOutcome(const DownloadItem& item, const TransferResult& result)
{
    // A stop that came after the whole body, before the transfer saw its end, has had the last word:
    // the row says what the stop left (the body goes where the row ends).
    const bool whole =
        result.outcome == TransferOutcome::Complete || result.outcome == TransferOutcome::CompleteByFallback;
    if (whole && item.state() != Downloading) return;
    const QString received = QString::number(result.received);
    switch (result.outcome) {
    case TransferOutcome::Complete:
        // The size column said "未知" (no length, or a decoded body); the bytes received are the size.
        if (result.shown <= 0) {
            item.setSizeText(received);
            item.setProgressText(QStringLiteral("100%"));
        }
        break;
    case TransferOutcome::CompleteByFallback:
        item.setSizeText(received);
        item.setReceivedText(received);
        item.setProgressText(QStringLiteral("100%"));
        break;
    case TransferOutcome::TooLarge:
        item.setState(Finished);
        item.setProgressWord(RowWord::TooLarge);
        break;
    case TransferOutcome::NoAnswer:
        item.setState(Failed);
        break;
    case TransferOutcome::FolderFailed:
    case TransferOutcome::CannotCreate:
    case TransferOutcome::CannotWrite:
    case TransferOutcome::Stalled:
    case TransferOutcome::CutShort:
    case TransferOutcome::Empty:
        item.setState(Failed);
        item.setSizeWord(RowWord::DownloadFailed);
        break;
    case TransferOutcome::Cancelled:
        item.endAsStopped(true);
        break;
    case TransferOutcome::NothingByFallback:
        item.setState(Failed);
        item.clearProgress();
        break;
    case TransferOutcome::Throttled:
        item.setState(Waiting);
        item.clearProgress();
        break;
    }
    if (item.state() == Failed) showFailureReason(item, FailureReasonCode(result));
}

Task<> fFileDownload::finishTransfer(DownloadItem item)
{
    Inet1->Cancel();
    showRowEnded(item);
    LastFinishTime = Clock::seconds();
    if (Check6->isChecked()) {
        if (IsWebPageExtension(item.Extension(), WebPageKinds::HtmHtmlXml)) PlayWaveSound(101);
        if (item.state() == Failed) PlayWaveSound(103);
    }
    // A web page where a file was asked for: the session has most likely lapsed. The next row waits
    // for the login.
    if (PicWebBK->autoLoginArmed() && IsWebPageExtension(item.Extension(), WebPageKinds::HtmHtmlXml))
        co_await PicWebBK->LoginToSite(false);
}

void fFileDownload::Inet1_StateChanged(int state)
{
    static const char* const texts[] = {
        QT_TR_NOOP("0 无状态可报告。"),
        QT_TR_NOOP("1 正在查询所指定的主机的 IP 地址..."),
        QT_TR_NOOP("2 已成功地找到所指定的主机的 IP 地址。"),
        QT_TR_NOOP("3 正在与主机连接..."),
        QT_TR_NOOP("4 已与主机连接成功。"),
        QT_TR_NOOP("5 正在向主机发送请求..."),
        QT_TR_NOOP("6 发送请求已成功。"),
        QT_TR_NOOP("7 正在接收主机的响应..."),
        QT_TR_NOOP("8 已成功地接收到主机的响应。"),
        QT_TR_NOOP("9 正在解除与主机的连接..."),
        QT_TR_NOOP("10 已成功地与主机解除了连接。"),
    };
    // The error's number, then why in the window's words (the transfer's own text is for the log).
    const QString codeAndInfo = QString::number(Inet1->ResponseCode()) + QLatin1Char(':') +
                                FailureReasonWords(FailureReasonCode(Inet1->Failure()));
    QString text;
    if (state >= 0 && state <= 10)
        text = tr(texts[state]);
    else if (state == 11)
        text = tr("11 与主机通讯时出现了错误:") + codeAndInfo;
    else if (state == 12)
        text = tr("12 该请求已经完成，并且所有数据均已接收到。");
    else
        text = codeAndInfo;
    StatusPanels[2]->setText(text);
}

} // namespace Lunovex
