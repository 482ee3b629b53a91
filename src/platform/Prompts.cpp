/*
 * Puts every box and file dialog of the program behind the Prompts interface. DialogPrompts shows
 * Qt's message boxes, input boxes and file dialogs, and Prompts::current hands it out unless a
 * test installed its own prompts through install. MsgBox, AskQuestion and InputBox call the
 * current prompts with the application's display name as caption. Message boxes go through
 * showMessage, which maps the icon and button enums onto Qt's, adds the optional check box, and
 * turns Esc or a close with no button into Dismissed or Cancel. File dialogs get a proxy model and
 * a locale so that sizes, dates and the folder type follow the default locale.
 */
#include "platform/Prompts.h"

#include "platform/Captions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Lunovex {

namespace {

// Exclamation becomes Qt's Warning; a value outside the enum falls past the switch and gets no
// icon.
QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::None:
        return QMessageBox::NoIcon;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A value outside the enum falls past the switch and gets a box with Ok alone.
QMessageBox::StandardButtons boxButtons(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// A message box that tells Esc and its title bar's close button from its buttons: Qt answers both
// as the box's escape button ("否" of a question), which a question that loses something on "否"
// must not take for the user's choice.
class MessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // True once Esc was pressed, or the box was closed with no button clicked; showMessage reads
    // it after exec.
    bool dismissed() const { return dismissed_; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Recorded before Qt handles the key, because Qt then clicks the escape button, and
        // clickedButton alone would make that look like a real choice.
        if (event->matches(QKeySequence::Cancel)) dismissed_ = true;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // A close caused by a button press has clickedButton set; only a close with none is
        // counted as dismissed.
        if (!clickedButton()) dismissed_ = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool dismissed_ = false;
};

// An input box as wide as its caption needs: its layout is made as it is first shown.
class CaptionedInputDialog final : public QInputDialog
{
public:
    using QInputDialog::QInputDialog;

protected:
    void showEvent(QShowEvent* event) override
    {
        // captionKept_ makes KeepCaptionWhole run on the first show only. activate then applies
        // the layout before the base class shows the box.
        if (!captionKept_) KeepCaptionWhole(this);
        captionKept_ = true;
        if (layout()) layout()->activate();
        QInputDialog::showEvent(event);
    }

private:
    bool captionKept_ = false;
};

// An input box with a check box under its field (QInputDialog has no room for one).
class CheckedInputDialog final : public QDialog
{
public:
    CheckedInputDialog(QWidget* owner, const QString& caption, const QString& prompt, const QString& initial,
                       const QString& checkText)
        : QDialog(owner)
    {
        setWindowTitle(caption);
        auto* rows = new QVBoxLayout(this);
        // Ties the dialog's smallest and largest size to its layout's, so the box takes the size
        // its rows need.
        rows->setSizeConstraint(QLayout::SetMinAndMaxSize);
        rows->addWidget(new QLabel(prompt, this));
        field_ = new QLineEdit(initial, this);
        rows->addWidget(field_);
        check_ = new QCheckBox(checkText, this);
        // Same object name as the check box that showMessage adds, so either one can be found by
        // that name.
        check_->setObjectName(QStringLiteral("promptCheck"));
        rows->addWidget(check_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        rows->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        KeepCaptionWhole(this);
        field_->setFocus();
    }

    QString text() const { return field_->text(); }
    bool ticked() const { return check_->isChecked(); }

private:
    QLineEdit* field_ = nullptr;
    QCheckBox* check_ = nullptr;
};

// Qt's own file dialog in the interface's language in every column: Qt writes a file's size and
// date in the system's locale, whatever language the program speaks, and calls a folder "Folder" in
// every language (its Chinese catalogue lacks the word). Here they are written in the default
// locale, which follows the interface's language.
class FileColumnsInTheLanguage final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display text of columns 1 to 3 (size, type, date) of a QFileSystemModel is
        // rewritten; every other role or column passes through unchanged.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale language;
        switch (index.column()) {
        case 1:
            // A folder's size falls through to Qt's own text; only files get a locale-formatted
            // size.
            if (!info.isDir()) return language.formattedDataSize(info.size());
            break;
        case 2:
            // Only folders get the translated word; a file keeps Qt's type text.
            if (info.isDir()) return QCoreApplication::translate("Lunovex::Prompts", "文件夹");
            break;
        default:
            return language.toString(info.lastModified(), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// A file or folder dialog of Qt's own (the desktop's own follows the desktop) in the language.
void speakTheLanguage(QFileDialog& dialog)
{
    // The proxy is parented to the dialog, so it is deleted with the dialog. setLocale gives the
    // dialog's own widgets the default locale as well.
    dialog.setProxyModel(new FileColumnsInTheLanguage(&dialog));
    dialog.setLocale(QLocale());
}

class DialogPrompts final : public Prompts
{
public:
    PromptAnswer message(QWidget* owner, const QString& text, PromptIcon icon, PromptButtons buttons,
                         const QString& caption) override
    {
        return showMessage(owner, text, icon, buttons, caption, nullptr);
    }

    PromptAnswer checkedMessage(QWidget* owner, const QString& text, PromptIcon icon, PromptButtons buttons,
                                const QString& caption, PromptCheck& check) override
    {
        return showMessage(owner, text, icon, buttons, caption, &check);
    }

    std::optional<QString> checkedInput(QWidget* owner, const QString& prompt, const QString& caption,
                                        const QString& initial, PromptCheck& check) override
    {
        // With no check text there is nothing to offer, so the plain input box is used and
        // check.ticked is left as it was.
        if (check.text.isEmpty()) return input(owner, prompt, caption, initial);
        CheckedInputDialog dialog(owner, caption, prompt, initial, check.text);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // The tick is read even on cancel, so the caller learns its state either way.
        check.ticked = dialog.ticked();
        if (!accepted) return std::nullopt;
        return dialog.text();
    }

    static PromptAnswer showMessage(QWidget* owner, const QString& text, PromptIcon icon,
                                    PromptButtons buttons, const QString& caption, PromptCheck* check)
    {
        MessageBox box(boxIcon(icon), caption, text, boxButtons(buttons), owner);
        // The box is the check box's parent, so it is deleted with the box; setCheckBox places it
        // under the text.
        auto* tick = check && !check->text.isEmpty() ? new QCheckBox(check->text, &box) : nullptr;
        if (tick) {
            tick->setObjectName(QStringLiteral("promptCheck"));
            box.setCheckBox(tick);
        }
        KeepCaptionWhole(&box);
        const int chosen = box.exec();
        // check is non-null whenever tick exists, because tick is only made from check.
        if (tick) check->ticked = tick->isChecked();
        // No button pressed: Esc, the close button, or the program ending while the box was up.
        if (box.dismissed() || !box.clickedButton()) {
            if (buttons == PromptButtons::YesNo) return PromptAnswer::Dismissed;
            if (buttons != PromptButtons::Ok) return PromptAnswer::Cancel;
        }
        switch (chosen) {
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Cancel:
            return PromptAnswer::Cancel;
        default:
            // Reached with Ok or an unexpected code: a YesNo box answers No, every other box
            // answers Ok.
            return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
        }
    }

    std::optional<QString> input(QWidget* owner, const QString& prompt, const QString& caption,
                                 const QString& initial) override
    {
        CaptionedInputDialog dialog(owner);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextValue(initial);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.textValue();
    }

    QString openFileName(QWidget* owner, const QString& caption, const QString& startFolder,
                         const QString& filter) override
    {
        QFileDialog dialog(owner, caption, startFolder, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        speakTheLanguage(dialog);
        // Answers an empty string both on cancel and when nothing is selected.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }

    QString saveFileName(QWidget* owner, const QString& caption, const QString& startPath,
                         const QString& filter) override
    {
        QFileDialog dialog(owner, caption, startPath, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        speakTheLanguage(dialog);
        // A filter of one kind ("RIS (*.ris)") gives a name typed without it its extension, before
        // the dialog asks whether an existing file may be replaced.
        static const QRegularExpression onePattern(QStringLiteral("^[^(]*\\(\\*\\.(\\w+)\\)\\s*$"));
        if (const QRegularExpressionMatch kind = onePattern.match(filter); kind.hasMatch())
            dialog.setDefaultSuffix(kind.captured(1));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }

    QString pickFolder(QWidget* owner, const QString& prompt, const QString& startFolder,
                       bool showFiles) override
    {
        QFileDialog dialog(owner, prompt, startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        speakTheLanguage(dialog);
        // With showFiles false the list holds folders only; with true files are listed too, though
        // only a folder can be chosen.
        dialog.setOption(QFileDialog::ShowDirsOnly, !showFiles);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        // Unlike the file dialogs, the chosen folder comes back with native separators.
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }
};

// One slot shared by current and install; as a function-local static it starts null and is ready
// on first use.
Prompts*& installed()
{
    static Prompts* prompts = nullptr;
    return prompts;
}

} // namespace

Prompts& Prompts::current()
{
    // The real dialogs, built on the first call; they are used whenever no prompts are installed.
    static DialogPrompts dialogs;
    return installed() ? *installed() : dialogs;
}

void Prompts::install(Prompts* prompts)
{
    // The prompts are not owned: the caller keeps them alive until it installs nullptr or another
    // object.
    installed() = prompts;
}

QString Prompts::defaultCaption()
{
    // The caption every short form below passes on.
    return QGuiApplication::applicationDisplayName();
}

void MsgBox(QWidget* owner, const QString& text, PromptIcon icon)
{
    Prompts::current().message(owner, text, icon, PromptButtons::Ok, Prompts::defaultCaption());
}

PromptAnswer AskQuestion(QWidget* owner, const QString& text, PromptButtons buttons, PromptIcon icon)
{
    return Prompts::current().message(owner, text, icon, buttons, Prompts::defaultCaption());
}

std::optional<QString> InputBox(QWidget* owner, const QString& prompt, const QString& initial)
{
    return Prompts::current().input(owner, prompt, Prompts::defaultCaption(), initial);
}

} // namespace Lunovex
