#include "tools/Form_Copy_Move.h"

#include "app/Settings.h"
#include "app/ShellHelpers.h"
#include "app/fSeleFileSavePath.h"
#include "flow/Wait.h"
#include "platform/Captions.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "store/AppFolder.h"
#include "tools/FolderWalk.h"
#include "util/FolderHistory.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"
#include "widgets/ControlHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Lunovex {

namespace {

const char* const kOptionCaptions[] = {
    "",
    QT_TRANSLATE_NOOP("Lunovex::Form_Copy_Move", "跳过"),
    QT_TRANSLATE_NOOP("Lunovex::Form_Copy_Move", "覆盖"),
    QT_TRANSLATE_NOOP("Lunovex::Form_Copy_Move", "自动重命名"),
    QT_TRANSLATE_NOOP("Lunovex::Form_Copy_Move", "文件大小和修改时间均相同：覆盖；否则：自动重命名"),
    QT_TRANSLATE_NOOP("Lunovex::Form_Copy_Move", "文件大小相同：覆盖；否则：自动重命名"),
};

// Whether two folders are the same folder, links and trailing separators aside.
bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The program's own folders (where it keeps its lists, its library, the browser's cache) are no
// place the dialog offers.
bool isOwnFolder(const QString& folder)
{
    return IsProgramsOwnFolder(folder) || sameFolder(folder, ApplicationFolder());
}

} // namespace

Form_Copy_Move::Form_Copy_Move(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_Copy_Move"));
    setWindowIcon(QApplication::windowIcon());

    Label1 = Named(new QLabel(tr("目的文件夹："), this), "Label1");
    Combo1 = Named(new QComboBox(this), "Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setMinimumWidth(380);
    Command3 = Named(new QPushButton(tr("浏览"), this), "Command3");

    Frame1 = Named(new QGroupBox(tr("如果同名文件已经存在"), this), "Frame1");
    auto* options = new QVBoxLayout(Frame1);
    for (int i = 1; i <= 5; ++i) {
        Option1[i] = new QRadioButton(tr(kOptionCaptions[i]), Frame1);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        options->addWidget(Option1[i]);
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { OpIndex = i; });
    }

    Label2 = Named(new QLabel(tr("进度;"), this), "Label2");
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    Label4 = Named(new QLabel(tr("当前文件："), this), "Label4");
    Label3 = Named(new QLabel(this), "Label3");
    Label3->setMinimumWidth(300);
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Command1 = Named(new QPushButton(tr("开始"), this), "Command1");
    Command1->setDefault(true);
    Command2 = Named(new QPushButton(tr("关闭"), this), "Command2");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(Command3, 0, 2);
    grid->addWidget(Frame1, 1, 0, 1, 3);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(ProgressBar1, 2, 1, 1, 2);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Label3, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    KeepCaptionWhole(this);

    connect(Command3, &QPushButton::clicked, this, &Form_Copy_Move::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &Form_Copy_Move::执行);
    connect(Command2, &QPushButton::clicked, this, &Form_Copy_Move::reject);
    Form_Load();
}

void Form_Copy_Move::Form_Load()
{
    // The dialog only copies; its caller may name the count of files instead.
    setWindowTitle(tr("复制文件..."));
    LoadComboFromFile(Combo1, fSeleFileSavePath::historyFile());
    // An earlier version put the program's own folder into the history; the next write leaves it out.
    for (int i = Combo1->count() - 1; i >= 0; --i)
        if (isOwnFolder(Combo1->itemText(i))) Combo1->removeItem(i);
    destination_ = GetSetting(Setting::CopyDestinationFolder());
    // An earlier version's default was the program's own folder.
    if (isOwnFolder(destination_)) destination_ = Setting::CopyDestinationFolder().defaultValue;
    FitComboDropWidth(Combo1);
    Combo1->setEditText(destination_);
    OpIndex = int(SameNameRuleFromIndex(GetSettingInt(Setting::CopyOptionIndex())));
    Option1[OpIndex]->setChecked(true);
}

void Form_Copy_Move::Command3_Click()
{
    Combo1->setEditText(BrowseForFolder(this, Combo1->currentText(), tr("请选择要浏览的文件夹:"), false));
}

void Form_Copy_Move::reject()
{
    // Closing ends a run without a word; the file being copied aside is finished first, by itself.
    running_ = false;
    flows_.stopAll();
    QDialog::reject();
}

void Form_Copy_Move::执行()
{
    // A click while a run goes on is the stop: the pass ends before its next file.
    if (running_) {
        Command1->setText(tr("开始"));
        running_ = false;
        return;
    }
    // A pass stopped a moment ago still finishes the file it copies: no second pass meanwhile.
    if (pass_ && pass_->running()) return;

    // "~/Papers" is the home folder's; a relative path would be made wherever the program runs.
    // A folder made only part of the way is not the one chosen: nothing is copied into its parent.
    const QString typed = ExpandHomeFolder(TrimSpaces(Combo1->currentText()));
    const QString made =
        QDir::isAbsolutePath(typed) ? CreateFolderPath(WithTrailingSeparator(typed), this) : QString();
    Combo1->setEditText(made);
    if (!IsWholeFolderMade(made, typed)) {
        MsgBox(this, tr("创建文件夹出错！"), PromptIcon::Critical);
        return;
    }
    destination_ = WithTrailingSeparator(made);
    Combo1->setEditText(destination_);
    SaveSetting(Setting::CopyDestinationFolder(), destination_);
    SaveSetting(Setting::CopyOptionIndex(), OpIndex);

    const QString entry = TrimSpaces(destination_);
    if (!isOwnFolder(entry) && Combo1->findText(entry, Qt::MatchFixedString) < 0) Combo1->addItem(entry);
    SaveComboToFile(Combo1, fSeleFileSavePath::historyFile());

    Label3->clear();
    FileList.removeIf([](const QString& path) { return !QFileInfo(path).isFile(); });
    if (FileList.isEmpty()) return;

    // The pass works on the list as it stands now.
    pass_ = flows_.start(copyPass(FileList));
}

// One file after another, each copied aside so that the window stays with the user; a stop ends the
// pass before its next file.
Task<> Form_Copy_Move::copyPass(QStringList files)
{
    Command1->setText(tr("停止"));
    running_ = true;
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(int(files.size()) + 1);
    CopyTally tally;
    for (int i = 0; i < files.size() && running_; ++i) {
        ProgressBar1->setValue(i + 1);
        tally.add(co_await copyOne(files[i]));
    }
    const bool stopped = tally.total() < files.size();
    running_ = false;
    ProgressBar1->setValue(0);
    Label3->clear();
    Command1->setText(tr("开始"));
    if (stopped || tally.failed > 0)
        MsgBox(this, CopySummary(tally, stopped),
               tally.failed > 0 ? PromptIcon::Critical : PromptIcon::Information);
    else
        MsgBox(this, tr("复制文件完成！"), PromptIcon::Information);
}

Task<CopyOutcome> Form_Copy_Move::copyOne(QString source)
{
    QString extension, base;
    const QString folder = SplitPathParts(source, &extension, &base);
    if (sameFolder(folder, destination_)) co_return CopyOutcome::Skipped;

    const QString name = extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
    Label3->setText(name);

    const QString target = destination_ + name;
    const SameNameAction action = IsFilePresent(target) ? DecideSameName(SameNameRuleFromIndex(OpIndex),
                                                                         QFileInfo(source), QFileInfo(target))
                                                        : SameNameAction::Overwrite;
    if (action == SameNameAction::Skip) co_return CopyOutcome::Skipped;
    // "覆盖" replaces the file of that name once the copy is whole; a name that was free is taken only
    // while it still is.
    const bool replace = action == SameNameAction::Overwrite && IsFilePresent(target);
    auto copy = [source, target, destination = destination_, action, replace] {
        return action == SameNameAction::Rename ? 复制相同文件自动重命名(source, destination)
                                                : CopyFileWhole(source, target, replace);
    };
    const bool copied = co_await runAside(std::move(copy));
    co_return copied ? CopyOutcome::Copied : CopyOutcome::Failed;
}

} // namespace Lunovex
