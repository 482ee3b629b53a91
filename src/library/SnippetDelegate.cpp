#include "library/SnippetDelegate.h"

#include "library/LibraryModel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace Lunovex {

namespace {

bool isMark(QChar c)
{
    return c == kFoundStart || c == kFoundEnd;
}

// Text written without spaces between its words: a cut may come between any two of its characters.
bool spaceless(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return (c.unicode() >= 0x3000 && c.unicode() <= 0x303f) ||
               (c.unicode() >= 0xff00 && c.unicode() <= 0xffef);
    }
}

// Whether the text may be cut before position at: beside a space, beside text written without
// spaces, or at either end. The marks are looked through.
bool mayCutAt(const QString& s, qsizetype at)
{
    if (at > 0 && at < s.size() && s.at(at).isLowSurrogate()) return false; // inside a character
    qsizetype before = at - 1, after = at;
    while (before >= 0 && isMark(s.at(before)))
        --before;
    while (after < s.size() && isMark(s.at(after)))
        ++after;
    if (before < 0 || after >= s.size()) return true;
    const QChar a = s.at(before), b = s.at(after);
    return a.isSpace() || b.isSpace() || spaceless(a) || spaceless(b);
}

} // namespace

QString SnippetHtml(const QString& marked)
{
    QString html = marked.toHtmlEscaped();
    html.replace(kFoundStart, QLatin1String("<b style=\"background-color:#ffe27a; color:#000000\">"));
    html.replace(kFoundEnd, QLatin1String("</b>"));
    return QLatin1String("<span style=\"white-space:pre\">") + html + QLatin1String("</span>");
}

QString SnippetInRoom(const QString& marked, int room, const std::function<int(const QString&)>& width)
{
    if (width(marked) <= room) return marked;
    const QString ellipsis = QStringLiteral("…");
    const qsizetype n = marked.size();
    // The part from left to right, its marks paired, its edges without spaces, "…" where cut.
    const auto shown = [&](qsizetype left, qsizetype right) {
        QString part = marked.mid(left, right - left).trimmed();
        const qsizetype firstEnd = part.indexOf(kFoundEnd), firstStart = part.indexOf(kFoundStart);
        if (firstEnd >= 0 && (firstStart < 0 || firstEnd < firstStart)) part.prepend(kFoundStart);
        if (part.lastIndexOf(kFoundStart) > part.lastIndexOf(kFoundEnd)) part.append(kFoundEnd);
        return (left > 0 ? ellipsis : QString()) + part + (right < n ? ellipsis : QString());
    };
    const auto fits = [&](qsizetype left, qsizetype right) { return width(shown(left, right)) <= room; };

    // The first words found; without any, the snippet's start.
    qsizetype left = marked.indexOf(kFoundStart), right = left;
    if (left < 0) {
        left = right = 0;
    } else {
        const qsizetype end = marked.indexOf(kFoundEnd, left);
        right = end < 0 ? n : end + 1;
    }
    if (!fits(left, right)) {
        // The words found alone are too wide: as much of their start as fits.
        while (right > left + 2 && !fits(left, right)) {
            --right;
            if (marked.at(right).isLowSurrogate()) --right; // never half a character
        }
        return shown(left, right);
    }
    // Whole words around them, one before and one after in turn, while they fit.
    bool before = left > 0, after = right < n;
    while (before || after) {
        if (before) {
            qsizetype cut = left - 1;
            while (cut > 0 && !mayCutAt(marked, cut))
                --cut;
            if (fits(cut, right))
                left = cut;
            else
                before = false;
            before = before && left > 0;
        }
        if (after) {
            qsizetype cut = right + 1;
            while (cut < n && !mayCutAt(marked, cut))
                ++cut;
            if (fits(left, cut))
                right = cut;
            else
                after = false;
            after = after && right < n;
        }
    }
    return shown(left, right);
}

void SnippetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const QString marked = index.data(LibraryModel::MarkedSnippetRole).toString();
    if (marked.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // The page, then as much of the snippet as the cell holds around the words found; the words
    // found are drawn bold, and measured so.
    const QString page = index.data(LibraryModel::FoundPageRole).toString();
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics plainMetrics(option.font), boldMetrics(bold);
    const auto width = [&](const QString& m) {
        int total = 0;
        bool found = false;
        QString run;
        const auto flush = [&] {
            total += (found ? boldMetrics : plainMetrics).horizontalAdvance(run);
            run.clear();
        };
        for (const QChar c : m) {
            if (isMark(c)) {
                flush();
                found = c == kFoundStart;
            } else {
                run += c;
            }
        }
        flush();
        return total;
    };
    // A few pixels spare: the document lays the text out a little differently from the metrics.
    const int room = text.width() - plainMetrics.horizontalAdvance(page) - 4;
    const QString fitted = room > 0 ? SnippetInRoom(marked, room, width) : marked;

    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(option.font);
    document.setHtml(SnippetHtml(page + fitted));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    if (option.state & QStyle::State_Selected)
        context.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
    painter->save();
    painter->setClipRect(text);
    painter->translate(text.left(), text.top() + (text.height() - document.size().height()) / 2);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

} // namespace Lunovex
