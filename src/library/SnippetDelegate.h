#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace Lunovex {

// Draws a snippet of a PDF's text with the words found in it highlighted (the model gives it marked
// in LibraryModel::MarkedSnippetRole, after the page in LibraryModel::FoundPageRole), cut to the
// cell around the words found; every other cell as usual.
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

// The part of a marked snippet that fits room (width measures a marked text as it is drawn): the
// first words found, then whole words around them, one before and one after in turn, as many as fit,
// with "…" where text was left out. Text without spaces (Chinese, Japanese) is cut between any two
// of its characters. Words found wider than the room keep their start. A snippet that fits is
// returned as it is; the marks always pair up.
QString SnippetInRoom(const QString& marked, int room, const std::function<int(const QString&)>& width);

} // namespace Lunovex
