#pragma once

#include "platform/Shell.h"

#include <QStringList>

#include <optional>

namespace Lunovex::Test {

// A shell that launches nothing: it records each request as "kind target" and, when told to,
// refuses every request as a desktop would, later, from the event loop.
class RecordingShell final : public Shell
{
public:
    RecordingShell() { Shell::install(this); }
    ~RecordingShell() override { Shell::install(nullptr); }

    QStringList calls;
    std::optional<ShellRefusal> refusal;

    void openUrl(const QUrl& url, ShellRefused refused) override
    {
        record(QStringLiteral("openUrl ") + url.toString(QUrl::FullyEncoded), refused);
    }
    void openFile(const QString& path, ShellRefused refused) override
    {
        record(QStringLiteral("openFile ") + path, refused);
    }
    void openFolder(const QString& folder, ShellRefused refused) override
    {
        record(QStringLiteral("openFolder ") + folder, refused);
    }
    void showInFolder(const QString& filePath, ShellRefused refused) override
    {
        record(QStringLiteral("showInFolder ") + filePath, refused);
    }
    void openPdfAtPage(const QString& path, int page, ShellRefused refused) override
    {
        record(QStringLiteral("openPdfAtPage %1 ").arg(page) + path, refused);
    }

    void openAsPlainText(const QString& filePath, ShellRefused refused) override
    {
        record(QStringLiteral("openAsPlainText ") + filePath, refused);
    }

private:
    void record(const QString& call, const ShellRefused& refused);
};

} // namespace Lunovex::Test
