#pragma once

#include "flow/Flow.h"
#include "store/LibraryStore.h"
#include "util/ReferenceFormats.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace Lunovex {

class LibraryModel;
class TextIndexer;

// The widths of the library list's columns in a view available pixels wide, letter the width of a
// Latin letter: the year, the pages and the date as given (fixedWidths, by column); the authors, the
// journal, the DOI and the file each a share of what is left, between ten letters and as many as
// they need; where the words were found ten letters, or, while the text's hits are shown
// (textFound), the largest share; the title the rest, never fewer than a couple of dozen letters.
// No column is narrower than its caption (captionWidths, by column): where they need more than is
// available, the list scrolls sideways.
QList<int> LibraryColumnWidths(int available, int letter, const QList<int>& fixedWidths,
                               const QList<int>& captionWidths, bool textFound);

// The library of fetched articles in a window of its own (non-modal): every recorded article with
// what its PDF says of it, narrowed as one types; a double-click opens the PDF; the selected records
// are shown in their folder, exported for a reference manager, or forgotten (never their files).
class fLibrary : public QWidget
{
    Q_OBJECT

public:
    explicit fLibrary(QWidget* parent = nullptr);
    ~fLibrary() override;

    LibraryModel* model() const { return model_; }
    // The records are being read (the list is empty until they are).
    bool loading() const { return loading_; }
    // The filter's words are being looked for in the PDFs' text.
    bool searching() const { return searching_; }
    TextIndexer* indexer() const { return indexer_; }

    void Command1_Click(); // 打开文件
    void Command2_Click(); // 打开所在文件夹
    // 导出RIS... / 导出BibTeX... / 导出CSL-JSON... (with none selected, all shown)
    void exportSelected(ReferenceFormat format);
    void Command5_Click(); // 删除记录
    void Command9_Click(); // 导入PDF...
    void Command8_Click(); // 取消导入
    // Brings in the PDFs at these paths (files, and folders with their subfolders) as records.
    void importPaths(const QStringList& paths);
    bool importing() const { return import_ && import_->running(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    // Gives the title the width first, or the snippets while the text's hits are shown
    // (LibraryColumnWidths); again each time the window is resized or hits come and go.
    void fitColumns();
    void loadRecords();
    Task<> showRecords(QList<LibraryRecord> records);
    void showCount();
    // The records of the shown rows selected, in their order, as they are now; none when none is (the
    // user told to choose, if asked).
    QList<LibraryRecord> selectedRecords(bool sayWhenNone);
    void forgotten(const QStringList& keys, bool ok);
    // The filter's words looked for in the text of the PDFs too, as they are typed, and again as
    // more PDFs are indexed.
    void searchText();
    Task<> findInText();
    Task<> importFiles(QStringList paths);
    QString importSummary() const;

    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr;
    QTableView* ListView1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command7 = nullptr; // 导出CSL-JSON...
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr; // 导入PDF...
    QProgressBar* ProgressBar1 = nullptr;
    LibraryModel* model_ = nullptr;
    QPointer<Library> library_; // the program's; none when it keeps no library
    QString unavailable_;       // why there is no list, when there is none
    bool loading_ = false;
    TextIndexer* indexer_ = nullptr;
    QString importProgress_;          // how far an import has come, while one runs
    QTimer* searchForNews_ = nullptr; // a search asked again for more text indexed, when due
    int textToCome_ = 0;              // records whose text is still to be indexed, as last counted
    QPointer<Flow> textSearch_;
    bool searching_ = false;   // a search of the text runs
    bool searchAgain_ = false; // the box changed, or more text came in, since the search that runs began
    QPointer<Flow> import_;
    struct ImportCounts
    {
        int added = 0;
        int already = 0;    // its DOI (or its file) is in the library already
        int cannotOpen = 0; // no permission, an error of the disk, gone meanwhile
        int notPdf = 0;
        int unreadable = 0;
        int withoutDoi = 0; // added, filed by its file: its first page left its DOI in doubt
        int unreadableFolders = 0; // its files are not counted: no one can list them
    } imported_;
    Flows flows_; // last: its flows end before anything they use goes
};

} // namespace Lunovex
