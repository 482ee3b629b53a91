// The once-per-start update check of the start window: the version file asked of the maker's site,
// and its reply compared with our own version.

#include "app/UpdateCheck.h"

#include "app/Globals.h"
#include "app/ShellHelpers.h"
#include "app/fCover.h"
#include "platform/Prompts.h"
#include "transfer/uXMLHTTP.h"
#include "util/Product.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace Lunovex {

namespace {

// What the version file may hold: a version, with room for a line end, a byte-order mark and spaces.
constexpr qint64 kLongestVersionReply = 256;

} // namespace

std::optional<float> VersionNumber(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    std::array<float, 3> numbers{};
    for (int i = 0; i < 3; ++i) {
        // Digits only: "inf", "1e38", "-1" and "0x10" are no part of a version.
        const QString part = parts[i].trimmed();
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return std::nullopt;
        bool ok = false;
        numbers[size_t(i)] = part.toFloat(&ok);
        if (!ok || !std::isfinite(numbers[size_t(i)])) return std::nullopt;
    }
    const float sum = numbers[0] * 10'000'000.0F + numbers[1] * 10'000.0F + numbers[2];
    if (!std::isfinite(sum)) return std::nullopt;
    return sum;
}

bool IsNewerRelease(const QString& reply, const QString& ownVersion)
{
    const QString text = reply.trimmed();
    if (text.isEmpty() || text.size() >= 21) return false;
    const std::optional<float> remote = VersionNumber(text);
    const std::optional<float> local = VersionNumber(ownVersion);
    return remote && local && *remote > *local;
}

void fCover::CheckForNewVersion()
{
    const QString site = Product::updateSite();
    if (site.isEmpty()) return; // no maker's site in this build: nothing to ask
    // The reply is a version of fewer than 21 characters: more than a little is none.
    uXMLHTTP2->SetMaxResponseSize(kLongestVersionReply);
    uXMLHTTP2->Open_(QStringLiteral("GET"), site + Product::executableName() + QStringLiteral("/newver.txt"));
    uXMLHTTP2->Send_();
}

void fCover::uXMLHTTP2_OnDateErr()
{
    // A reply too long to be a version names none; it is no sign of a broken network.
    if (uXMLHTTP2->ResponseTooLarge()) return;
    MsgBox(this, tr("请保持网络畅通！"), PromptIcon::Critical);
}

void fCover::uXMLHTTP2_OnDateArrived()
{
    const QString text = uXMLHTTP2->ResponseText().trimmed();
    if (!text.isEmpty() && text.size() < 21) CompareVersionReply(text);
}

void fCover::CompareVersionReply(const QString& text)
{
    if (!IsNewerRelease(text, Product::version())) return;
    Globals().LatestVersion = text;
    Label3->setText(tr("有最新版本：V%1可以下载升级。").arg(text));
    Label3->show();
    OpenUrl(Product::productPage());
    MsgBox(this, tr("有新版本发布，请下载安装升级！"), PromptIcon::Information);
}

} // namespace Lunovex
