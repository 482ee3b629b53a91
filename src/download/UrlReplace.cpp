/*
 * Replaces a string, case ignored, in the key and tag of every row of a report list, and offers
 * this as a dialog. ReplaceInAddresses works inside one batch of the list and returns how many
 * rows kept their old key; the dialog's replace button checks the input, runs it over its list,
 * closes, and then tells the parent window it is done.
 */
#include "download/UrlReplace.h"

#include "platform/Captions.h"
#include "platform/Prompts.h"
#include "util/HeaderText.h"
#include "util/Product.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Lunovex {

int ReplaceInAddresses(ReportList* list, const QString& find, const QString& replacement)
{
    int kept = 0;
    list->beginBatch();
    for (int row = 0; row < list->count(); ++row) {
        const QString key = QString(list->key(row)).replace(find, replacement, Qt::CaseInsensitive);
        if (key != list->key(row) && (key.isEmpty() || !list->setKey(row, key))) ++kept;
        // The tag is replaced whether or not the key changed.
        list->setTag(row, list->tag(row).toString().replace(find, replacement, Qt::CaseInsensitive));
    }
    list->endBatch();
    return kept;
}

UrlReplace::UrlReplace(ReportList* list, QWidget* parent) : QDialog(parent), list_(list)
{
    setObjectName(QStringLiteral("UrlReplace"));
    setWindowTitle(Product::windowCaption(tr("网址批量替换")));
    Label1 = Named(new QLabel(tr("所有网址中的字符串："), this), "Label1");
    Text1 = Named(new QLineEdit(this), "Text1");
    Label2 = Named(new QLabel(tr("将被全部替换为字符串："), this), "Label2");
    Text2 = Named(new QLineEdit(this), "Text2");
    Command1 = Named(new QPushButton(tr("替换"), this), "Command1");
    Command1->setDefault(true);
    Command2 = Named(new QPushButton(tr("取消"), this), "Command2");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 1, 0);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(Text2, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    grid->addLayout(buttons, 4, 0);
    // Boxes wide enough for an address; a minimum of the layout's own, so that the caption's room
    // counts too.
    grid->setColumnMinimumWidth(0, 440);
    KeepCaptionWhole(this);

    connect(Command1, &QPushButton::clicked, this, &UrlReplace::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void UrlReplace::Command1_Click()
{
    // Only the search string must hold more than spaces; an empty replacement deletes it, and the
    // texts are used untrimmed.
    if (TrimSpaces(Text1->text()).isEmpty()) {
        MsgBox(this, tr("请输入字符串！"), PromptIcon::Critical);
        return;
    }
    ReplaceInAddresses(list_, Text1->text(), Text2->text());
    // The dialog closes first, so the message is parented to the window that opened it.
    accept();
    MsgBox(parentWidget(), tr("全部网址替换完成！"), PromptIcon::Information);
}

} // namespace Lunovex
