#pragma once

#include "flow/Flow.h"
#include "tools/CopyRules.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace Lunovex {

// Copies a list of files into a folder the user chooses, with a rule for names the folder already
// has, a progress bar and the file being copied; "开始" becomes "停止" while it runs.
//
// The caller fills FileList, leaves MoveMode false (the dialog copies), may set the caption, and
// shows it modally. The destination and the rule are kept in the settings; the destination history
// is the save-folder dialog's.
class Form_Copy_Move : public QDialog
{
    Q_OBJECT

public:
    explicit Form_Copy_Move(QWidget* parent = nullptr);

    QStringList FileList;
    bool MoveMode = false;

    // "开始" and, while a run goes on, "停止".
    void 执行();
    // A pass goes on, also one that was stopped and still finishes the file it copies.
    bool passRunning() const { return pass_ && pass_->running(); }

protected:
    void reject() override;

private:
    void Form_Load();
    void Command3_Click();
    Task<> copyPass(QStringList files);
    Task<CopyOutcome> copyOne(QString source);

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command3 = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 6> Option1{}; // 1..5
    QLabel* Label2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    int OpIndex = 4;
    QString destination_;
    bool running_ = false;
    QPointer<Flow> pass_; // a pass, also while a stop lets its file finish
    Flows flows_;         // last: its flows end before anything they use goes
};

} // namespace Lunovex
