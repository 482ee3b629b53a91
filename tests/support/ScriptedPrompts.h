#pragma once

#include "platform/Prompts.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace Lunovex::Test {

// Prompts that a test answers in advance and reads back afterwards. A prompt without a scripted
// answer is cancelled (or answered with its safe button: Ok for Ok, Cancel, No) and still recorded.
class ScriptedPrompts final : public Prompts
{
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder };

    struct Record
    {
        Kind kind;
        QString text;    // message, input prompt, dialog caption
        QString caption; // message box or input box caption
        PromptIcon icon = PromptIcon::None;
        PromptButtons buttons = PromptButtons::Ok;
        QString start; // initial text, start folder or path
        bool scripted = false;
        QString check{};     // the check box the box offered, empty: none
        bool ticked = false; // the check box left ticked
        // The prompt named an owner window that no longer exists: a real dialog would have been
        // built on a deleted window.
        bool ownerGone = false;
    };

    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    // Answers for the next prompts, in order.
    void answer(PromptAnswer a) { answers_.push_back({Answer::Button, a, {}}); }
    // The next message box is answered a, after whileOpen has run as if the box were up (it may
    // serve events, as the box's own loop would: what lands meanwhile lands before the answer).
    void answerLater(PromptAnswer a, std::function<void()> whileOpen)
    {
        answers_.push_back({Answer::Button, a, {}, std::move(whileOpen)});
    }
    void answerText(const QString& text) { answers_.push_back({Answer::Text, PromptAnswer::Ok, text}); }
    void cancelNext() { answers_.push_back({Answer::Cancel, PromptAnswer::Cancel, {}}); }
    // The next box's check box is ticked when it offers one (the box itself answered as it would be).
    void tickNext() { answers_.push_back({Answer::Tick, PromptAnswer::Ok, {}}); }

    const QList<Record>& records() const { return records_; }
    QStringList messages() const;
    void clear()
    {
        records_.clear();
        answers_.clear();
    }

    PromptAnswer message(QWidget* owner, const QString& text, PromptIcon icon, PromptButtons buttons,
                         const QString& caption) override;
    std::optional<QString> input(QWidget* owner, const QString& prompt, const QString& caption,
                                 const QString& initial) override;
    PromptAnswer checkedMessage(QWidget* owner, const QString& text, PromptIcon icon, PromptButtons buttons,
                                const QString& caption, PromptCheck& check) override;
    std::optional<QString> checkedInput(QWidget* owner, const QString& prompt, const QString& caption,
                                        const QString& initial, PromptCheck& check) override;
    QString openFileName(QWidget* owner, const QString& caption, const QString& startFolder,
                         const QString& filter) override;
    QString saveFileName(QWidget* owner, const QString& caption, const QString& startPath,
                         const QString& filter) override;
    QString pickFolder(QWidget* owner, const QString& prompt, const QString& startFolder,
                       bool showFiles) override;

private:
    struct Answer
    {
        enum Kind { Button, Text, Cancel, Tick } kind;
        PromptAnswer button;
        QString text;
        std::function<void()> whileOpen = {};
    };
    std::optional<Answer> next();
    // A Tick answer for a box that offers check, taken.
    bool takeTick(const PromptCheck& check);
    QString textAnswer(Record& record);

    std::deque<Answer> answers_;
    QList<Record> records_;
};

} // namespace Lunovex::Test
