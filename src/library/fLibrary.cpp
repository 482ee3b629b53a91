// The library window: opens the library of fetched articles (a library of an older version is
// brought up to date, a damaged one set aside as the download window does), lists its records,
// filters them as the user types, and acts on the selected ones.

#include "library/fLibrary.h"

#include "app/Forms.h"
#include "app/ShellHelpers.h"
#include "app/WindowPlacement.h"
#include "flow/Wait.h"
#include "library/LibraryModel.h"
#include "library/LibraryReferences.h"
#include "library/SnippetDelegate.h"
#include "net/HttpGet.h"
#include "pdf/TextIndexer.h"
#include "platform/Prompts.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "util/Product.h"
#include "widgets/ControlHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Lunovex {

namespace {

// Column widths in Latin letters of the list's font at most; the year, the pages and the date as
// wide as what they hold (or their caption, in the language in use).
constexpr int kColumnChars[] = {40, 18, 18, 0, 20, 0, 40, 0, 60};
const char* const kColumnSamples[] = {
    nullptr, nullptr, nullptr, "2026", nullptr, "9999", nullptr, "2026-12-31 23:59", nullptr};
// The share of the width left after the fixed columns that each of the others takes at most (the
// title takes the rest; the snippets their share only while a search of the text shows them), and
// the fewest letters any of them keeps: enough to read a name, a journal, the start of a DOI.
constexpr double kColumnShare[] = {0, 0.14, 0.12, 0, 0.10, 0, 0.12, 0, 0.40};
constexpr int kFewestLetters = 10;
constexpr int kFewestTitleLetters = 24;
constexpr int kFewestTitleLettersBesideText = 16;
// The records a search of the text shows at most (the first pages that hold the words, each with
// its snippet).
constexpr int kMostTextHits = 2000;

} // namespace

QList<int> LibraryColumnWidths(int available, int letter, const QList<int>& fixedWidths,
                               const QList<int>& captionWidths, bool textFound)
{
    // No column is narrower than its caption: where the columns need more than the list's width,
    // the list scrolls sideways rather than hide one.
    const auto least = [&](int column, int letters) {
        return std::max(letters * letter, captionWidths.value(column));
    };
    QList<int> widths(LibraryModel::ColumnCount, 0);
    int left = available;
    for (int column = 0; column < LibraryModel::ColumnCount; ++column) {
        if (!kColumnSamples[column]) continue;
        widths[column] = std::max(fixedWidths.value(column), captionWidths.value(column));
        left -= widths[column];
    }
    const int rest = std::max(left, 0);
    for (int column = 0; column < LibraryModel::ColumnCount; ++column) {
        if (kColumnSamples[column] || column == LibraryModel::ColumnTitle ||
            column == LibraryModel::ColumnFound)
            continue;
        const int fewest = least(column, kFewestLetters);
        const int most = std::max(fewest, (kColumnChars[column] + 3) * letter);
        widths[column] = std::clamp(int(rest * kColumnShare[column]), fewest, most);
        left -= widths[column];
    }
    // The snippets take their share from what the title leaves, which then keeps fewer letters.
    const int found = LibraryModel::ColumnFound;
    const int title = LibraryModel::ColumnTitle;
    const int fewestTitle = least(title, textFound ? kFewestTitleLettersBesideText : kFewestTitleLetters);
    const int fewestFound = least(found, kFewestLetters);
    const int snippets = textFound ? std::min(int(rest * kColumnShare[found]), left - fewestTitle) : 0;
    widths[found] =
        std::clamp(snippets, fewestFound, std::max(fewestFound, (kColumnChars[found] + 3) * letter));
    left -= widths[found];
    widths[title] = std::max(left, fewestTitle);
    return widths;
}

fLibrary::fLibrary(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(FormName::Library);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Product::windowCaption(tr("已下载文献库")));
    setWindowIcon(QApplication::windowIcon());
    buildControls();
    RegisterForm(this);
    loadRecords();
    RestoreWindowPlacement(this, FirstPlacement::Centred);
}

fLibrary::~fLibrary()
{
    UnregisterForm(this);
}

void fLibrary::buildControls()
{
    Label2 = Named(new QLabel(tr("筛选："), this), "Label2");
    Text1 = Named(new QLineEdit(this), "Text1");
    Text1->setPlaceholderText(tr("标题、作者、期刊、DOI或全文（多个词：同时包含；\"短语\"：整个短语）"));
    Text1->setClearButtonEnabled(true);
    Label2->setBuddy(Text1);
    Label1 = Named(new QLabel(this), "Label1");

    model_ = new LibraryModel(this);
    // A table, not a tree: a tree lays out every one of tens of thousands of rows again after each
    // keystroke's filter, a table of rows of one height only those in sight.
    ListView1 = Named(new QTableView(this), "ListView1");
    ListView1->setModel(model_);
    ListView1->setItemDelegateForColumn(LibraryModel::ColumnFound, new SnippetDelegate(ListView1));
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->setAlternatingRowColors(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setToolTip(tr("双击鼠标：打开文件"));
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    // A click on a column's caption orders the list by it, a second the other way round.
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->horizontalHeader()->setSortIndicatorShown(true);
    ListView1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(ListView1->horizontalHeader(), &QHeaderView::sortIndicatorChanged, model_, &LibraryModel::sort);
    fitColumns();

    Command1 = Named(new QPushButton(tr("打开文件"), this), "Command1");
    Command2 = Named(new QPushButton(tr("打开所在文件夹"), this), "Command2");
    Command3 = Named(new QPushButton(tr("导出RIS..."), this), "Command3");
    Command4 = Named(new QPushButton(tr("导出BibTeX..."), this), "Command4");
    Command7 = Named(new QPushButton(tr("导出CSL-JSON..."), this), "Command7");
    Command5 = Named(new QPushButton(tr("删除记录"), this), "Command5");
    Command5->setToolTip(tr("从文献库中删除选中的记录，文件不删除"));
    Command6 = Named(new QPushButton(tr("关闭"), this), "Command6");
    Command9 = Named(new QPushButton(tr("导入PDF..."), this), "Command9");
    Command9->setToolTip(tr("把电脑上已有的PDF文件加入文献库（不复制文件）；也可以把文件或文件夹拖到本窗口"));
    Command8 = Named(new QPushButton(tr("取消导入"), this), "Command8");
    Command8->hide();
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->hide();
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    auto* filter = new QHBoxLayout;
    filter->addWidget(Label2);
    filter->addWidget(Text1, 1);
    filter->addWidget(Label1);
    // Bringing PDFs in sits above the list, beside the filter, with its progress while it runs: the row
    // of commands below stays within an 800-pixel window in either language.
    filter->addWidget(Command9);
    filter->addWidget(ProgressBar1);
    filter->addWidget(Command8);
    layout->addLayout(filter);
    layout->addWidget(ListView1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {Command1, Command2, Command3, Command4, Command7, Command5})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(Command6);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->setFilter(text);
        showCount();
        searchText();
    });
    connect(ListView1, &QTableView::doubleClicked, this, [this](const QModelIndex&) { Command1_Click(); });
    connect(Command1, &QPushButton::clicked, this, &fLibrary::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &fLibrary::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, [this] { exportSelected(ReferenceFormat::Ris); });
    connect(Command4, &QPushButton::clicked, this, [this] { exportSelected(ReferenceFormat::BibTeX); });
    connect(Command7, &QPushButton::clicked, this, [this] { exportSelected(ReferenceFormat::CslJson); });
    connect(Command5, &QPushButton::clicked, this, &fLibrary::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &QWidget::close);
    connect(Command9, &QPushButton::clicked, this, &fLibrary::Command9_Click);
    connect(Command8, &QPushButton::clicked, this, &fLibrary::Command8_Click);
}

void fLibrary::loadRecords()
{
    // The program's one library, which the download window asks too.
    int opened = -1;
    library_ = ProgramLibrary(&opened);
    if (!library_) {
        showCount();
        return;
    }
    connect(library_, &Library::removed, this, &fLibrary::forgotten);
    connect(library_, &Library::listed, this,
            [this](const QList<LibraryRecord>& records) { flows_.start(showRecords(records)); });
    connect(library_, &Library::stateChanged, this, &fLibrary::showCount);
    if (opened == int(LibraryStore::Opened::Replaced))
        MsgBox(
            this,
            QCoreApplication::translate("Lunovex::fFileDownload",
                                        "已下载文献的记录已损坏，未能读取，文件已移到：%1。新的记录已建立。")
                .arg(static_cast<LibraryStore*>(library_.data())->setAsidePath()),
            PromptIcon::Exclamation);
    if (!library_->isOpen()) {
        unavailable_ = library_->state() == LibraryState::Newer
                           ? tr("文献库由更新的版本创建，本版本无法打开。")
                           : tr("文献库暂时无法打开（可能正被其他程序使用，或磁盘拒绝读写）。");
        showCount();
        return;
    }
    // The text of the PDFs recorded and not indexed yet is indexed while the window is open, never
    // while a transfer runs.
    indexer_ = new TextIndexer(
        library_, [] { return HttpGet::running() > 0; }, this);
    // A PDF imported is indexed once its record is written.
    connect(library_, &Library::written, indexer_, [indexer = indexer_](const QString&, bool ok) {
        if (ok) indexer->start();
    });
    // A search shown is asked again as more text comes in, whichever window's indexer read it, and
    // the records still to come counted again.
    const auto countTextToCome = [this] {
        textToCome_ = library_->countWithoutText();
        showCount();
    };
    // At most once a Timing::textNewsSearch: while a large library is indexed, news comes faster than
    // a search of it ends, and back-to-back searches would hold a core for as long.
    searchForNews_ = new QTimer(this);
    searchForNews_->setSingleShot(true);
    connect(searchForNews_, &QTimer::timeout, this, [this] {
        if (!Text1->text().trimmed().isEmpty()) searchText();
    });
    connect(&TextIndexNews::shared(), &TextIndexNews::recordIndexed, this, [this, countTextToCome] {
        if (!Text1->text().trimmed().isEmpty() && !searchForNews_->isActive())
            searchForNews_->start(Timing::current().textNewsSearch);
        countTextToCome();
    });
    connect(indexer_, &TextIndexer::finished, this, countTextToCome);
    connect(library_, &Library::listed, this, countTextToCome);
    textToCome_ = library_->countWithoutText();
    indexer_->start();
    // Tens of thousands of records are read aside: the window is there at once, the list follows.
    loading_ = true;
    showCount();
    library_->list();
}

// The list's rows are made aside too; a window closed meanwhile lets them go.
Task<> fLibrary::showRecords(QList<LibraryRecord> records)
{
    auto make = [records] { return LibraryModel::rowsOf(records); };
    model_->setRows(co_await runAside(std::move(make)));
    loading_ = false;
    showCount();
}

void fLibrary::searchText()
{
    searching_ = library_ && library_->isOpen();
    if (!searching_) return;
    // A search that runs is not let go: the box's newest text is searched as soon as it ends.
    searchAgain_ = true;
    if (!(textSearch_ && textSearch_->running())) textSearch_ = flows_.start(findInText());
}

// Searching hundreds of thousands of pages takes tens of milliseconds: it runs aside, through a
// connection of its own, at the first key; what is typed while it runs is searched when it ends, the
// newest text only. The hits of a search are shown as it ends if they answer what the box says then,
// even when more text came in meanwhile: news that comes faster than a search answers (a large
// library indexed in the background) would otherwise hold them back for as long as indexing goes on.
Task<> fLibrary::findInText()
{
    while (searchAgain_) {
        searchAgain_ = false;
        const QString asked = Text1->text();
        const TextQuery query = TextQueryOf(asked);
        QList<TextHit> hits;
        if (!query.isEmpty()) {
            hits = co_await runAside(library_->textSearch(query, kMostTextHits));
        }
        if (Text1->text() != asked) continue;
        const bool hadHits = model_->hasTextHits();
        model_->setTextHits(hits);
        if (model_->hasTextHits() != hadHits) fitColumns();
        showCount();
    }
    searching_ = false;
    showCount();
}

void fLibrary::showCount()
{
    if (!unavailable_.isEmpty()) {
        Label1->setText(unavailable_);
        return;
    }
    // An import says how far it has come there until it ends, whatever else changes meanwhile.
    if (!importProgress_.isEmpty()) {
        Label1->setText(importProgress_);
        return;
    }
    // What state the library is in (a write it cannot do now, an index being made again) comes
    // before the count, for as long as it lasts.
    const QString state = library_ ? LibraryStateText(*library_) : QString();
    if (!state.isEmpty()) {
        Label1->setText(state);
        return;
    }
    if (loading_) {
        Label1->setText(tr("正在读取文献库…"));
        return;
    }
    const int shown = model_->rowCount();
    const int all = model_->recordCount();
    QString count = shown == all ? tr("共%1条").arg(all) : tr("%1条 / 共%2条").arg(shown).arg(all);
    // A search finds in the text of the PDFs indexed so far: how many are still to come is said.
    if (textToCome_ > 0) count += tr("（全文索引中，还有%1篇）").arg(textToCome_);
    Label1->setText(count);
}

// What a command acts on is fixed when it is given: the records, not their rows, which a record
// forgotten meanwhile (its answer coming while a question is up) would shift onto others.
QList<LibraryRecord> fLibrary::selectedRecords(bool sayWhenNone)
{
    QList<int> rows;
    for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QList<LibraryRecord> records;
    records.reserve(rows.size());
    for (int row : rows)
        records.append(model_->record(row));
    if (records.isEmpty() && sayWhenNone) MsgBox(this, tr("请先在列表中选中文献。"), PromptIcon::Information);
    return records;
}

void fLibrary::Command1_Click()
{
    const QList<LibraryRecord> records = selectedRecords(true);
    if (records.isEmpty()) return;
    // A record found by its text opens at the page that holds the words.
    const TextHit hit = model_->textHit(records.first().key);
    if (hit.page > 0)
        OpenPdfAtPage(records.first().filePath, hit.page, this);
    else
        OpenFileWithShell(records.first().filePath, this);
}

void fLibrary::Command2_Click()
{
    const QList<LibraryRecord> records = selectedRecords(true);
    if (records.isEmpty()) return;
    const QString path = records.first().filePath;
    ShowFileInItsFolder(this, QFileInfo(path).absolutePath(), path);
}

void fLibrary::exportSelected(ReferenceFormat format)
{
    // The articles selected, named after the first; with none selected, every one the filter shows,
    // named after the library.
    QList<LibraryRecord> records = selectedRecords(false);
    const QString name = records.isEmpty() ? tr("已下载文献库") : QString();
    if (records.isEmpty())
        for (int row = 0; row < model_->rowCount(); ++row)
            records.append(model_->record(row));
    if (records.isEmpty()) {
        MsgBox(this, tr("列表中没有可导出的文献。"), PromptIcon::Information);
        return;
    }
    QList<ReferenceEntry> entries;
    entries.reserve(records.size());
    for (const LibraryRecord& listed : std::as_const(records)) {
        // The list holds what it shows of each record; the library the whole of it.
        const std::optional<LibraryRecord> whole = library_ ? library_->find(listed.key) : std::nullopt;
        entries.append(ReferenceEntryOf(whole.value_or(listed)));
    }
    SaveReferences(this, format, entries, name);
}

void fLibrary::Command5_Click()
{
    const QList<LibraryRecord> records = selectedRecords(true);
    if (records.isEmpty()) return;
    QStringList keys;
    for (const LibraryRecord& record : records)
        keys.append(record.key);
    if (AskQuestion(this, tr("要从文献库中删除选中的%1条记录吗？文件不会被删除。").arg(keys.size())) !=
        PromptAnswer::Yes)
        return;
    if (!library_) {
        forgotten(keys, false);
        return;
    }
    library_->remove(keys);
}

void fLibrary::forgotten(const QStringList& keys, bool ok)
{
    if (!ok) {
        MsgBox(this, tr("未能删除记录：文献库正被其他程序使用，或磁盘拒绝写入。"), PromptIcon::Critical);
        return;
    }
    model_->removeKeys(keys);
    showCount();
}

void fLibrary::fitColumns()
{
    const QFontMetrics metrics = ListView1->fontMetrics();
    // A Latin letter's width: a font that covers Chinese says its average character is a Chinese
    // one, twice as wide, which would push every column but the first two out of sight.
    const int letter = metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz")) / 26;
    QList<int> fixed(LibraryModel::ColumnCount, 0);
    for (int column = 0; column < LibraryModel::ColumnCount; ++column) {
        if (!kColumnSamples[column]) continue;
        const QString caption = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // Room for the caption's sort mark too.
        fixed[column] = std::max(metrics.horizontalAdvance(caption) + 2 * letter,
                                 metrics.horizontalAdvance(QLatin1String(kColumnSamples[column]))) +
                        3 * letter;
    }
    // Each caption whole, with room for its sort mark.
    QList<int> captions(LibraryModel::ColumnCount, 0);
    for (int column = 0; column < LibraryModel::ColumnCount; ++column)
        captions[column] = ListView1->horizontalHeader()->sectionSizeHint(column);
    // The room with a vertical scroll bar, as a long list has one: the last column then never runs
    // under it, nor a horizontal one appears once the rows have come.
    const int available =
        ListView1->maximumViewportSize().width() - ListView1->verticalScrollBar()->sizeHint().width();
    const QList<int> widths = LibraryColumnWidths(available, letter, fixed, captions, model_->hasTextHits());
    for (int column = 0; column < LibraryModel::ColumnCount; ++column)
        ListView1->horizontalHeader()->resizeSection(column, widths[column]);
}

void fLibrary::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

void fLibrary::closeEvent(QCloseEvent* event)
{
    SaveWindowPlacement(this);
    // Gone from the registry at once: the menus open a new window, not this one on its way out.
    UnregisterForm(this);
    event->accept();
}

} // namespace Lunovex
