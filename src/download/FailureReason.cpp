#include "download/FailureReason.h"

#include <QCoreApplication>

#include <array>

namespace Lunovex {

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("Lunovex::FailureReason", text);
}

// Each reason a row can give: its code's name, its words (%1 the host, where it names one; %2 the
// server behind a proxy, where the proxy's answer was about one), and its short form in "百分比" (none
// for a stop, which keeps the percentage it reached).
struct Reason
{
    const char* name;
    const char* words;
    RowWord word;
};

// FailureKind's reasons, in the enum's order.
constexpr std::array<Reason, 21> kKindReasons{{
    {"no-content", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "服务器没有送来文件内容"),
     RowWord::EmptyAnswer},
    {"host-not-found", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "找不到服务器 %1"), RowWord::HostNotFound},
    {"refused", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "服务器 %1 拒绝连接"), RowWord::Refused},
    {"certificate-untrusted", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 的证书不受系统信任"),
     RowWord::BadCertificate},
    {"certificate-name", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "证书与服务器名 %1 不符"),
     RowWord::BadCertificate},
    {"certificate-expired", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 的证书已过期或尚未生效"),
     RowWord::BadCertificate},
    {"secure-channel", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "无法与 %1 建立加密连接"),
     RowWord::SecureChannel},
    {"proxy-refused", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "代理服务器 %1 拒绝连接或无法访问"),
     RowWord::ProxyFault},
    {"proxy-password", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "代理服务器 %1 要求输入用户名和密码"),
     RowWord::ProxyFault},
    {"proxy-cannot-reach", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "代理服务器 %1 无法访问 %2"),
     RowWord::ProxyFault},
    {"proxy-declined", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "代理服务器 %1 拒绝代为访问 %2"),
     RowWord::ProxyFault},
    {"timed-out", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "超时：%1 长时间没有送来数据"),
     RowWord::TimedOut},
    {"head-too-large", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 的应答头太大（超过256 KB）"),
     RowWord::HeadTooLarge},
    {"header-line-too-long",
     QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 的应答头中有一行太长（超过100 KB）"),
     RowWord::HeadTooLarge},
    {"body-too-large", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "文件超过大小限制"),
     RowWord::BodyTooLarge},
    {"cut-short", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "与 %1 的连接中断，文件没有传完"),
     RowWord::CutOff},
    {"bad-compression",
     QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 送来的压缩数据已损坏，或不是所标明的压缩格式"),
     RowWord::BadEncoding},
    {"not-http", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 的应答不是有效的HTTP应答"),
     RowWord::NotHttp},
    {"bad-redirect", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 重定向次数过多，或转向了不允许的网址"),
     RowWord::BadRedirect},
    {"write-failed", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "文件无法写入（磁盘已满或没有写入权限）"),
     RowWord::CannotWrite},
    {"other", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "与 %1 通讯时出现了错误"), RowWord::OtherFault},
}};
static_assert(kKindReasons.size() == size_t(FailureKind::Other) + 1, "a reason for every kind");

// The reasons only a row's own steps give.
constexpr Reason kFolderFailed{
    "folder-failed", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "保存文件夹无法建立"), RowWord::CannotWrite};
// Given by an earlier version, which deleted the old file first; read in the lists it kept.
constexpr Reason kCannotReplace{"cannot-replace",
                                QT_TRANSLATE_NOOP("Lunovex::FailureReason", "同名的旧文件无法删除"),
                                RowWord::CannotReplace};
constexpr Reason kStopped{"stopped", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "下载已被停止"),
                          RowWord::None};

// What a whole body turned out to be at its row's end.
constexpr Reason kWebPage{
    "web-page",
    QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 送来的是网页（登录页或出错页），不是所要的文件"),
    RowWord::WebPage};
constexpr Reason kSignInPage{"sign-in-page",
                             QT_TRANSLATE_NOOP("Lunovex::FailureReason",
                                               "%1 送来的是登录页：需要登录。请在“网页登录”中登录后重新下载"),
                             RowWord::SignInNeeded};
constexpr Reason kNotPdf{"not-pdf", QT_TRANSLATE_NOOP("Lunovex::FailureReason", "%1 送来的不是PDF文件"),
                         RowWord::NotPdf};
constexpr Reason kNotWhole{"not-whole",
                           QT_TRANSLATE_NOOP("Lunovex::FailureReason", "送来的PDF文件不完整或已损坏"),
                           RowWord::Incomplete};
constexpr Reason kMissing{"missing",
                          QT_TRANSLATE_NOOP("Lunovex::FailureReason", "下载完的文件不见了（已被删除或移走）"),
                          RowWord::FileMissing};
constexpr Reason kCannotTakePlace{"cannot-take-place",
                                  QT_TRANSLATE_NOOP("Lunovex::FailureReason", "新文件无法替换原来的文件"),
                                  RowWord::CannotReplace};

// The name, then the hosts it is about, each after a space (a host name holds none).
QString code(const Reason& reason, const QString& host = {}, const QString& behind = {})
{
    QString text = QLatin1String(reason.name);
    for (const QString& part : {host, behind})
        if (!part.isEmpty()) text += QLatin1Char(' ') + part;
    return text;
}

const Reason* reasonNamed(QStringView name)
{
    // An empty answer under method one was named apart by an earlier version; read in the lists it
    // kept, it says what an empty answer says under either method.
    if (name == u"empty-answer") name = u"no-content";
    for (const Reason& reason : kKindReasons)
        if (name == QLatin1String(reason.name)) return &reason;
    for (const Reason* reason : {&kFolderFailed, &kCannotReplace, &kStopped, &kWebPage,
                                 &kSignInPage, &kNotPdf, &kNotWhole, &kMissing, &kCannotTakePlace})
        if (name == QLatin1String(reason->name)) return reason;
    return nullptr;
}

} // namespace

QString FailureReasonCode(const TransferFailure& failure)
{
    return code(kKindReasons[size_t(failure.kind)], failure.host, failure.behind);
}

QString FailureReasonCode(const TransferResult& result)
{
    switch (result.outcome) {
    case TransferOutcome::Complete:
    case TransferOutcome::CompleteByFallback:
    case TransferOutcome::TooLarge:
    case TransferOutcome::Throttled:
        return {};
    case TransferOutcome::FolderFailed:
        return code(kFolderFailed);
    case TransferOutcome::CannotCreate:
    case TransferOutcome::CannotWrite:
        return FailureReasonCode(TransferFailure{FailureKind::WriteFailed, {}});
    case TransferOutcome::Cancelled:
        return code(kStopped);
    case TransferOutcome::Empty:
        // What a transfer with no failure of its own but no body says, under either method.
        return FailureReasonCode(TransferFailure{FailureKind::None, {}});
    case TransferOutcome::NoAnswer:
    case TransferOutcome::Stalled:
    case TransferOutcome::CutShort:
    case TransferOutcome::NothingByFallback:
        break;
    }
    return FailureReasonCode(result.failure);
}

QString FailureReasonWords(const QString& code)
{
    const qsizetype space = code.indexOf(QLatin1Char(' '));
    const Reason* reason = reasonNamed(QStringView(code).left(space < 0 ? code.size() : space));
    if (!reason) return code;
    const QString words = translated(reason->words);
    const QStringList hosts =
        space < 0 ? QStringList() : code.mid(space + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // In one pass over the words, so that a host that holds "%2" (fe80::1%2) is not filled in again.
    QString text;
    for (qsizetype at = 0; at < words.size(); ++at) {
        const QChar next = at + 1 < words.size() ? words.at(at + 1) : QChar();
        if (words.at(at) == QLatin1Char('%') && (next == QLatin1Char('1') || next == QLatin1Char('2'))) {
            text += hosts.value(next.digitValue() - 1);
            ++at;
        } else {
            text += words.at(at);
        }
    }
    return text;
}

RowWord FailureReasonWord(const QString& code)
{
    const qsizetype space = code.indexOf(QLatin1Char(' '));
    const Reason* reason = reasonNamed(QStringView(code).left(space < 0 ? code.size() : space));
    return reason ? reason->word : RowWord::OtherFault;
}

QString FailureReasonCode(FileFault fault, const QString& host)
{
    switch (fault) {
    case FileFault::WebPage:
        return code(kWebPage, host);
    case FileFault::SignInPage:
        return code(kSignInPage, host);
    case FileFault::NotPdf:
        return code(kNotPdf, host);
    case FileFault::NotWhole:
        return code(kNotWhole);
    case FileFault::Missing:
        return code(kMissing);
    case FileFault::CannotReplace:
        break;
    }
    return code(kCannotTakePlace);
}

} // namespace Lunovex
