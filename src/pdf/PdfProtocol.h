#pragma once

#include "store/ArticleMetadata.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Lunovex {

// The descriptor on which the PDF helper is handed each file it is to read, already open: a local
// socket the program gives it as this number, each file coming as the socket's ancillary data, just
// before its request line.
constexpr int kPdfFileChannel = 3;

// The PDF helper's exit status when it cannot be shut in (the kernel refused its system-call filter):
// it reads no PDF then, and the program says why.
constexpr int kPdfHelperNotShutIn = 2;

// What the PDF helper process is asked and what it answers: lines of UTF-8, each a word and, after
// one space, a value in which a backslash, a line feed, a carriage return and a tab are escaped
// ("\\", "\n", "\r", "\t").
//   asked:    "examine <path>"  what the PDF is and says of its article
//             "text <path>"     the text of each of its pages
//             "firstpages <n> <path>"  the text of its first n pages only (n from 1)
//   answered: "verdict readable|locked|unreadable", then one line per field ("title …", one
//             "author …" per author, "year 2019", …), then "end";
//             or "page <n> <text>" for each page in order, then "end";
//             or, for either, "failed <why>" and then "end".
// The helper is outside input like the PDFs it reads: every line it sends is looked at here before
// anything of it is used, bounded in length, in number and in range.

enum class PdfTask { Examine, Text };

// What the helper found the file to be. NotRead: it could not say (it crashed, ran out of time or
// memory, or is not there); the file then keeps only what the program itself can tell of it.
enum class PdfVerdict { NotRead, Readable, Locked, Unreadable };

struct PdfReport
{
    PdfVerdict verdict = PdfVerdict::NotRead;
    ArticleMetadata article; // held to BoundedMetadata
    QString failure;         // why it was not read, in words for the log
};

struct PdfPageText
{
    int page = 0; // from 1
    QString text;
};

struct PdfPages
{
    bool whole = false;        // every page came (else: failure says why, pages hold what came)
    QList<PdfPageText> pages;  // in order
    QString failure;
};

// The longest line the helper may send: a page's text, escaped. Longer is a broken answer.
qsizetype LongestPdfAnswerLine();

QByteArray EscapedPdfValue(const QString& value);
// The value, or nothing and *ok false when it is escaped wrongly or not UTF-8.
QString UnescapedPdfValue(const QByteArray& escaped, bool* ok);

// firstPages (a text's only): so many first pages, 0 for all of them.
QByteArray PdfRequest(PdfTask task, const QString& path, int firstPages = 0);
// The request a line asks (*firstPages 0 but for a text of its first pages); false for anything else.
bool ReadPdfRequest(const QByteArray& line, PdfTask* task, QString* path, int* firstPages);

// The helper's lines for a report (the verdict and the fields, "end" included).
QList<QByteArray> ExamineAnswerLines(const PdfReport& report);
QByteArray PageAnswerLine(int page, const QString& text);
QByteArray FailedAnswerLine(const QString& why);
QByteArray EndAnswerLine();

// One answer read line by line on the program's side.
class PdfAnswerReader
{
public:
    enum class Step { More, Done, Broken };

    // firstPages: a text asked of only so many first pages (a page past them breaks the answer).
    explicit PdfAnswerReader(PdfTask task, int firstPages = 0) : task_(task), firstPages_(firstPages) {}
    Step take(const QByteArray& line);

    // A broken answer, or one that ended in "failed", has failure set and is NotRead / not whole.
    PdfReport report() const;
    PdfPages text() const;

private:
    Step broken(const QString& why);

    PdfTask task_;
    int firstPages_ = 0;
    bool hasVerdict_ = false;
    bool failed_ = false;
    PdfReport report_;
    PdfPages text_;
    qint64 textSize_ = 0;
};

} // namespace Lunovex
