#pragma once

#include <QStyledItemDelegate>

namespace Lunovex {

// Draws a snippet of a PDF's text with the words found in it highlighted (the model gives it marked
// in LibraryModel::MarkedSnippetRole); every other cell as usual.
class SnippetDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// A marked snippet as rich text: the text escaped, each word found in bold on a highlight.
QString SnippetHtml(const QString& marked);

} // namespace Lunovex
