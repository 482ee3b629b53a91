// Download method one's transfer of one row: a GET with a Referer line, the size limit, the
// extension from the headers, the save path under the same-name policy, then the body into the file
// until it is whole, the stall limit passes, the run is stopped or the body breaks off. An answer
// with neither a length nor "200 OK" is fetched again whole.

#include "download/InetTransfer.h"

#include "app/Globals.h"
#include "flow/Wait.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "userfiles/FileGate.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Lunovex {

namespace {

bool overSizeLimit(double bytes)
{
    return bytes / 1024 / 1024 > Globals().MaxFileSizeMB;
}

// "Content-Length" as a number when it is one, else 0.
qint64 announcedLength(const QString& header)
{
    bool ok = false;
    const qint64 value = TrimSpaces(header).toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

double secondsOf(milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

} // namespace

qint64 SizeLimitBytes()
{
    // Over the limit is bytes / 1024 / 1024 > MaxFileSizeMB: the most whole bytes not over it.
    const double bytes = std::floor(Globals().MaxFileSizeMB * 1024 * 1024);
    if (!(bytes >= 0)) return 0;
    return bytes >= 9.0e18 ? std::numeric_limits<qint64>::max() / 2 : qint64(bytes);
}

void UseProxySetting(Inet& inet)
{
    const GlobalState& g = Globals();
    if (g.ProxyEnabled == 1) {
        inet.AccessType = Inet::icNamedProxy;
        inet.Proxy = g.ProxyAddress + QLatin1Char(':') + g.ProxyPort;
    } else {
        inet.AccessType = Inet::icUseDefault;
        inet.Proxy.clear();
    }
}

Task<> AskForHead(Inet* inet, QString address, QString referer)
{
    inet->BodyCeiling = SizeLimitBytes();
    inet->Execute(address, QStringLiteral("GET"), {},
                  QStringLiteral("Referer: ") + referer + QStringLiteral("\r\n"));
    const auto answered = [inet] { return !inet->StillExecuting(); };
    co_await Until(answered, Timing::current().headerWait).wakeOn(inet, &Inet::StateChanged);
}

int StatusOfHead(const QString& headers)
{
    return headers.section(QStringLiteral("\r\n"), 0, 0).section(QLatin1Char(' '), 1, 1).toInt();
}

const char* TransferOutcomeName(TransferOutcome outcome)
{
    switch (outcome) {
    case TransferOutcome::Complete:
        return "complete";
    case TransferOutcome::CompleteByFallback:
        return "complete by the whole-body fetch";
    case TransferOutcome::NoAnswer:
        return "no answer";
    case TransferOutcome::TooLarge:
        return "over the size limit";
    case TransferOutcome::FolderFailed:
        return "folder could not be made";
    case TransferOutcome::CannotCreate:
        return "file could not be made";
    case TransferOutcome::CannotWrite:
        return "file could not be written";
    case TransferOutcome::Stalled:
        return "stalled";
    case TransferOutcome::Cancelled:
        return "cancelled";
    case TransferOutcome::CutShort:
        return "cut short";
    case TransferOutcome::Empty:
        return "empty answer";
    case TransferOutcome::NothingByFallback:
        return "nothing by the whole-body fetch";
    case TransferOutcome::Throttled:
        return "asked to slow down";
    }
    return "?";
}

InetTransfer::InetTransfer(Inet& inet, const DownloadItem& item, NamePolicy policy,
                           std::function<bool()> stopRequested)
    : inet_(inet), item_(item), policy_(policy), stopRequested_(std::move(stopRequested)),
      askedExtension_(item.Extension())
{}

// Ended where it waited (its window went): the request ends and a file of its own goes, as at any
// other way out that is not whole.
InetTransfer::~InetTransfer()
{
    if (!finished_) finish(TransferOutcome::Cancelled);
}

Task<TransferResult> InetTransfer::run()
{
    const QString address = 选择url(item_.AddressList());
    double lastGrowth = Clock::seconds();

    const QString referer = item_.RefererPage().isEmpty() ? UrlSiteRoot(address) : item_.RefererPage();
    // No body is taken past the size limit, not even by the whole fetch below; one the server
    // compressed uninvited is bounded as it decodes.
    co_await AskForHead(&inet_, address, referer);

    const QString headers = inet_.GetHeader();
    if (headers.isEmpty()) co_return finish(TransferOutcome::NoAnswer);
    const QString statusLine = headers.section(QStringLiteral("\r\n"), 0, 0);
    result_.status = StatusOfHead(headers);
    result_.retryAfter = inet_.GetHeader(QStringLiteral("Retry-After"));
    // Not a page to keep, nor a sign that the session lapsed: the row waits for the pause.
    if (AsksToSlowDown(result_.status, result_.retryAfter)) co_return finish(TransferOutcome::Throttled);

    result_.announced = announcedLength(inet_.GetHeader(QStringLiteral("Content-Length")));
    if (overSizeLimit(double(result_.announced))) co_return finish(TransferOutcome::TooLarge);

    const QString extension = ResponseExtension(inet_.GetHeader(QStringLiteral("Content-Type")), headers);
    const bool statusOk = statusLine.contains(QStringLiteral("200")) &&
                          statusLine.contains(QStringLiteral("OK"), Qt::CaseInsensitive);

    item_.setBaseName(SafeFileName(item_.BaseName()));
    // Nothing may be written anywhere but the row's own folder, and no box comes up from a transfer.
    const QString folder = CreateWholeFolderPath(item_.TargetFolder());
    if (folder.isEmpty()) co_return finish(TransferOutcome::FolderFailed);
    item_.setTargetFolder(folder + PathSeparator());
    if (!extension.isEmpty()) item_.setExtension(extension);

    // The earlier file a re-download replaces keeps its name; else the policy names the file. A file
    // of that name stays as it is: the body goes beside it, and only a whole one may take its place.
    if (policy_ == NamePolicy::Rename && !ReplacesEarlierFile(item_, ItemFilePath(item_))) {
        QString name = item_.BaseName();
        path_ = MakeNumberedSavePath(item_.TargetFolder(), &name, item_.Extension(), NamePolicy::Rename);
        item_.setBaseName(name);
    } else {
        path_ = ItemFilePath(item_);
    }
    body_ = std::make_unique<PendingFile>(path_);
    body_->reserveTarget(); // a free name stays free on disk, and taken for any other row, until the body is whole
    body_->setNote([item = item_](const QStringList& made) { item.setMadeFiles(made); });

    if (result_.announced <= 0 && !statusOk) co_return co_await fetchWhole();

    // A decoded body is longer than the length announced for it: its size shows once it is whole.
    const qint64 length = inet_.BodyDecoded() ? 0 : result_.announced;
    result_.shown = length;
    if (length > 0)
        item_.setSizeText(QString::number(length));
    else
        item_.setSizeWord(RowWord::UnknownSize);
    item_.setReceivedText(QStringLiteral("0"));
    if (!body_->openBody()) co_return finish(TransferOutcome::CannotCreate);
    co_return co_await readBody(length, lastGrowth);
}

// The body goes into the file off the window's thread, counted in bytes written (so that the file is
// never asked, which would flush it). Here the row follows it: its texts a few times a second and
// once more at the end, so that they end exact, and the limits each time more has come.
Task<TransferResult> InetTransfer::readBody(qint64 length, double lastGrowth)
{
    if (!inet_.SaveBodyTo(*body_->body())) co_return finish(TransferOutcome::CannotWrite);
    // A body of a known length ends with its transfer, which closes as soon as the length has come.
    const auto mustLook = [&] {
        return inet_.TransferEnded() || stopRequested_() || inet_.BodySaveFailed() ||
               (length <= 0 && overSizeLimit(double(inet_.BodyBytesSaved())));
    };
    for (;;) {
        // Woken as more comes and as the transfer ends; at the latest when the row is due again.
        co_await Until(mustLook, Timing::current().rowProgress)
            .wakeOn(&inet_, &Inet::BodyProgress)
            .wakeOn(&inet_, &Inet::StateChanged);
        // Read before the end is looked at: once the transfer has ended, this count is final.
        const qint64 saved = inet_.BodyBytesSaved();
        if (saved > result_.received) {
            result_.received = saved;
            lastGrowth = Clock::seconds();
        }
        showProgress(length);
        if (inet_.BodySaveFailed()) co_return finish(TransferOutcome::CannotWrite);

        if (length > 0) {
            if (result_.received >= length && inet_.TransferEnded())
                co_return finish(TransferOutcome::Complete);
        } else {
            // Over the limit as it came, even when all of it has come by the time it is looked at.
            if (inet_.BodyTooLarge()) {
                // The transfer stopped at the ceiling, before the block that passed it was written:
                // at least one byte more than the limit came.
                result_.received = std::max(result_.received, SizeLimitBytes() + 1);
                showProgress(length);
                co_return finish(TransferOutcome::TooLarge);
            }
            if (overSizeLimit(double(result_.received))) co_return finish(TransferOutcome::TooLarge);
            // The end of a body without a length counts only when the transfer ended whole: a
            // connection that broke off, or a compressed stream that did, is no end.
            if (inet_.BodyComplete())
                co_return finish(result_.received == 0 ? TransferOutcome::Empty : TransferOutcome::Complete);
        }

        if (std::abs(Clock::seconds() - lastGrowth) > secondsOf(Timing::current().transferStall))
            co_return finish(TransferOutcome::Stalled);
        if (stopRequested_()) co_return finish(TransferOutcome::Cancelled);
        // The body broke off: no use waiting for the stall limit, the rest will not come.
        if (inet_.TransferEnded()) co_return finish(TransferOutcome::CutShort);
    }
}

// "已下载数", and "百分比" against the length shown in "文件大小" when there is one.
void InetTransfer::showProgress(qint64 length)
{
    item_.setReceivedText(QString::number(result_.received));
    if (length > 0)
        item_.setProgressText(QString::number(qint64(double(result_.received) / double(length) * 100)) +
                              QLatin1Char('%'));
}

Task<TransferResult> InetTransfer::fetchWhole()
{
    item_.setSizeWord(RowWord::UnknownSize);
    inet_.Cancel();
    const QByteArray body = co_await inet_.OpenURL(选择url(item_.AddressList()));
    if (body.isEmpty())
        co_return finish(inet_.BodyTooLarge() ? TransferOutcome::TooLarge
                                              : TransferOutcome::NothingByFallback);
    QFile* file = body_->openBody();
    if (!file) co_return finish(TransferOutcome::CannotCreate);
    if (file->write(body) != body.size()) co_return finish(TransferOutcome::CannotWrite);
    result_.received = body.size();
    co_return finish(TransferOutcome::CompleteByFallback);
}

// Every way out: the request ends, and the body is kept only when it is whole. A file that was
// there before the transfer is never touched here.
TransferResult InetTransfer::finish(TransferOutcome outcome)
{
    finished_ = true;
    // Why, while the request can still say: the network's reason, or a wait of ours that ran out.
    result_.failure = inet_.Failure();
    if (!result_.failure.failed() &&
        (outcome == TransferOutcome::NoAnswer || outcome == TransferOutcome::Stalled))
        result_.failure = {FailureKind::TimedOut, ItemHost(item_)};
    inet_.Cancel();
    const bool whole = outcome == TransferOutcome::Complete || outcome == TransferOutcome::CompleteByFallback;
    // A body the disk did not take whole (a write that failed as it was closed) is no body.
    if (whole && !(body_ && body_->closeBody())) outcome = TransferOutcome::CannotWrite;
    if (outcome != TransferOutcome::Complete && outcome != TransferOutcome::CompleteByFallback) body_.reset();
    result_.outcome = outcome;
    return result_;
}

std::unique_ptr<PendingFile> InetTransfer::takeBody()
{
    return std::move(body_);
}

} // namespace Lunovex
