#pragma once

#include "flow/Task.h"
#include "store/ArticleMetadata.h"

#include <QString>

namespace Lunovex {

// What a body a row fetched turned out to be, by its content alone and the same under both methods
// (whatever the server said of it). The look at its ends (LookAtBody) tells its kind and spots a PDF
// whose end is missing; a PDF is whole when a PDF reader opens it with at least one page, whatever
// stands before its header or after its end.
enum class BodyVerdict {
    WholePdf, // the article
    BadPdf,   // a PDF whose end is missing, or one the reader cannot open or finds no page in
    WebPage,  // a web page (a sign-in page, an error page)
    NotPdf,   // a file of another kind: an image, an archive, text, XML, or nothing that can be told
    Gone,     // no file to judge any more (deleted or moved meanwhile)
};

struct JudgedBody
{
    BodyVerdict verdict = BodyVerdict::Gone;
    QString kind; // the kind its content shows ("pdf", "htm", "png"), empty when none is told
    ArticleMetadata article; // what a whole PDF says of its article (read in the same pass)
};

// The verdict on the file at path. A file that changed while it was judged is not whole.
Task<JudgedBody> JudgeFetchedBody(QString path);

} // namespace Lunovex
