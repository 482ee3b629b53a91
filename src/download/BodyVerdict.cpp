#include "download/BodyVerdict.h"

#include "flow/Wait.h"
#include "util/FileTypeSniff.h"
#include "util/PdfMetadata.h"

#include <QDateTime>
#include <QFileInfo>

namespace Lunovex {

Task<bool> PdfOpensWithPages(QString path)
{
    const auto opens = [path] { return IsReadablePdf(path); };
    co_return co_await runAside(opens);
}

Task<JudgedBody> JudgeFetchedBody(QString path)
{
    const QFileInfo before(path);
    if (!before.isFile()) co_return JudgedBody{BodyVerdict::Gone, {}};
    const BodyLook look = LookAtFile(path);
    if (look.kind == QLatin1String("htm")) co_return JudgedBody{BodyVerdict::WebPage, look.kind};
    if (look.kind != QLatin1String("pdf")) co_return JudgedBody{BodyVerdict::NotPdf, look.kind};
    if (look.cutShort) co_return JudgedBody{BodyVerdict::BadPdf, look.kind};

    const bool opens = co_await PdfOpensWithPages(path);
    // It counts only for the file it was asked of: the same one, still there.
    const QFileInfo after(path);
    if (!after.isFile()) co_return JudgedBody{BodyVerdict::Gone, look.kind};
    if (!opens || after.size() != before.size() || after.lastModified() != before.lastModified())
        co_return JudgedBody{BodyVerdict::BadPdf, look.kind};
    co_return JudgedBody{BodyVerdict::WholePdf, look.kind};
}

} // namespace Lunovex
