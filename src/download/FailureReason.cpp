#include "download/FailureReason.h"

#include <QCoreApplication>

namespace Lunovex {

QString FailureReasonText(const TransferFailure& failure)
{
    const QString& host = failure.host;
    switch (failure.kind) {
    case FailureKind::None:
        return QCoreApplication::translate("Lunovex::FailureReason", "服务器没有送来文件内容");
    case FailureKind::HostNotFound:
        return QCoreApplication::translate("Lunovex::FailureReason", "找不到服务器 %1").arg(host);
    case FailureKind::ConnectionRefused:
        return QCoreApplication::translate("Lunovex::FailureReason", "服务器 %1 拒绝连接").arg(host);
    case FailureKind::CertificateUntrusted:
        return QCoreApplication::translate("Lunovex::FailureReason", "%1 的证书不受系统信任").arg(host);
    case FailureKind::CertificateNameMismatch:
        return QCoreApplication::translate("Lunovex::FailureReason", "证书与服务器名 %1 不符").arg(host);
    case FailureKind::CertificateExpired:
        return QCoreApplication::translate("Lunovex::FailureReason", "%1 的证书已过期或尚未生效").arg(host);
    case FailureKind::SecureChannelFailed:
        return QCoreApplication::translate("Lunovex::FailureReason", "无法与 %1 建立加密连接").arg(host);
    case FailureKind::ProxyRefused:
        return QCoreApplication::translate("Lunovex::FailureReason", "代理服务器 %1 拒绝连接或无法访问")
            .arg(host);
    case FailureKind::ProxyNeedsPassword:
        return QCoreApplication::translate("Lunovex::FailureReason", "代理服务器 %1 要求输入用户名和密码")
            .arg(host);
    case FailureKind::TimedOut:
        return QCoreApplication::translate("Lunovex::FailureReason", "超时：%1 长时间没有送来数据").arg(host);
    case FailureKind::HeadTooLarge:
        return QCoreApplication::translate("Lunovex::FailureReason", "%1 的应答头太大（超过256 KB）")
            .arg(host);
    case FailureKind::BodyTooLarge:
        return QCoreApplication::translate("Lunovex::FailureReason", "文件超过大小限制");
    case FailureKind::CutShort:
        return QCoreApplication::translate("Lunovex::FailureReason", "与 %1 的连接中断，文件没有传完")
            .arg(host);
    case FailureKind::NotHttp:
        return QCoreApplication::translate("Lunovex::FailureReason", "%1 的应答不是有效的HTTP应答").arg(host);
    case FailureKind::BadRedirect:
        return QCoreApplication::translate("Lunovex::FailureReason",
                                           "%1 重定向次数过多，或转向了不允许的网址")
            .arg(host);
    case FailureKind::WriteFailed:
        return QCoreApplication::translate("Lunovex::FailureReason",
                                           "文件无法写入（磁盘已满或没有写入权限）");
    case FailureKind::Other:
        break;
    }
    return QCoreApplication::translate("Lunovex::FailureReason", "与 %1 通讯时出现了错误").arg(host);
}

QString FailureReasonText(const TransferResult& result)
{
    switch (result.outcome) {
    case TransferOutcome::Complete:
    case TransferOutcome::CompleteByFallback:
    case TransferOutcome::TooLarge:
    case TransferOutcome::Throttled:
        return {};
    case TransferOutcome::FolderFailed:
        return QCoreApplication::translate("Lunovex::FailureReason", "保存文件夹无法建立");
    case TransferOutcome::CannotReplace:
        return QCoreApplication::translate("Lunovex::FailureReason", "同名的旧文件无法删除");
    case TransferOutcome::CannotCreate:
    case TransferOutcome::CannotWrite:
        return FailureReasonText(TransferFailure{FailureKind::WriteFailed, {}});
    case TransferOutcome::Cancelled:
        return QCoreApplication::translate("Lunovex::FailureReason", "下载已被停止");
    case TransferOutcome::Empty:
        return QCoreApplication::translate("Lunovex::FailureReason", "服务器的应答没有内容");
    case TransferOutcome::NoAnswer:
    case TransferOutcome::Stalled:
    case TransferOutcome::CutShort:
    case TransferOutcome::NothingByFallback:
        break;
    }
    return FailureReasonText(result.failure);
}

QString FailureReasonText(FileFault fault, const QString& host)
{
    switch (fault) {
    case FileFault::WebPage:
        return QCoreApplication::translate("Lunovex::FailureReason",
                                           "%1 送来的是网页（登录页或出错页），不是所要的文件")
            .arg(host);
    case FileFault::NotWhole:
        return QCoreApplication::translate("Lunovex::FailureReason", "送来的PDF文件不完整或已损坏");
    case FileFault::Missing:
        return QCoreApplication::translate("Lunovex::FailureReason", "下载完的文件不见了（已被删除或移走）");
    case FileFault::CannotReplace:
        break;
    }
    return QCoreApplication::translate("Lunovex::FailureReason", "新文件无法替换原来的文件");
}

} // namespace Lunovex
