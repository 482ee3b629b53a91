#include "library/SnippetDelegate.h"

#include "library/LibraryModel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace Lunovex {

QString SnippetHtml(const QString& marked)
{
    QString html = marked.toHtmlEscaped();
    html.replace(kFoundStart, QLatin1String("<b style=\"background-color:#ffe27a; color:#000000\">"));
    html.replace(kFoundEnd, QLatin1String("</b>"));
    return QLatin1String("<span style=\"white-space:pre\">") + html + QLatin1String("</span>");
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

    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(option.font);
    document.setHtml(SnippetHtml(marked));
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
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
