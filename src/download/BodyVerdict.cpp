#include "download/BodyVerdict.h"

#include "pdf/PdfReader.h"
#include "util/FileTypeSniff.h"

#include <QDateTime>
#include <QFileInfo>

namespace Lunovex {

Task<JudgedBody> JudgeFetchedBody(QString path)
{
    const QFileInfo before(path);
    if (!before.isFile()) co_return JudgedBody{BodyVerdict::Gone, {}, {}};
    const BodyLook look = LookAtFile(path);
    if (look.kind == QLatin1String("htm")) co_return JudgedBody{BodyVerdict::WebPage, look.kind, {}};
    if (look.kind != QLatin1String("pdf")) co_return JudgedBody{BodyVerdict::NotPdf, look.kind, {}};
    if (look.cutShort) co_return JudgedBody{BodyVerdict::BadPdf, look.kind, {}};

    // The PDF helper process opens it (and reads what it says of its article in the same pass). A
    // helper that could not tell (it crashed, ran out of time or memory) costs the file what it says,
    // not its verdict: its ends, looked at above, decide then.
    const PdfReport report = co_await PdfReader::shared().examine(path);
    // It counts only for the file it was asked of: the same one, still there.
    const QFileInfo after(path);
    if (!after.isFile()) co_return JudgedBody{BodyVerdict::Gone, look.kind, {}};
    if (report.verdict == PdfVerdict::Unreadable || after.size() != before.size() ||
        after.lastModified() != before.lastModified())
        co_return JudgedBody{BodyVerdict::BadPdf, look.kind, {}};
    co_return JudgedBody{BodyVerdict::WholePdf, look.kind, report.article};
}

} // namespace Lunovex
