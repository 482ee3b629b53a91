/*
 * Answers each prompt from a queue of answers the test filled beforehand, and appends a Record of
 * every prompt so the test can read back what was asked. Every prompt method builds a Record,
 * marks whether its owner window is already deleted, takes at most one answer through next(), and
 * appends exactly one record. The checked variants first take a Tick answer, then call the plain
 * method and fill in the check box on the record it just appended. An answer of the wrong kind is
 * still used up, so the queue must list answers in the order the prompts come.
 */
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace Lunovex::Test {

namespace {

// A null owner is not gone. The pointer is only compared with the live widgets, never
// dereferenced, so a dangling owner can be tested.
bool isGone(QWidget* owner)
{
    return owner && !QApplication::allWidgets().contains(owner);
}

} // namespace

std::optional<ScriptedPrompts::Answer> ScriptedPrompts::next()
{
    // An empty queue gives no answer, and each caller then falls back to its default.
    if (answers_.empty()) return std::nullopt;
    std::optional<Answer> a = std::move(answers_.front());
    answers_.pop_front();
    return a;
}

bool ScriptedPrompts::takeTick(const PromptCheck& check)
{
    // The queue is left alone unless the box offers a check box and a Tick is first. For example,
    // with [Tick, Yes] queued, the Tick goes to the check box and Yes to the box itself.
    if (check.text.isEmpty() || answers_.empty() || answers_.front().kind != Answer::Tick) return false;
    answers_.pop_front();
    return true;
}

PromptAnswer ScriptedPrompts::checkedMessage(QWidget* owner, const QString& text, PromptIcon icon,
                                             PromptButtons buttons, const QString& caption,
                                             PromptCheck& check)
{
    check.ticked = takeTick(check);
    // Relies on message() appending one record on every path, so last() is this prompt's record.
    const PromptAnswer answer = message(owner, text, icon, buttons, caption);
    records_.last().check = check.text;
    records_.last().ticked = check.ticked;
    return answer;
}

std::optional<QString> ScriptedPrompts::checkedInput(QWidget* owner, const QString& prompt,
                                                     const QString& caption, const QString& initial,
                                                     PromptCheck& check)
{
    check.ticked = takeTick(check);
    std::optional<QString> answer = input(owner, prompt, caption, initial);
    records_.last().check = check.text;
    records_.last().ticked = check.ticked;
    return answer;
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    for (const Record& r : records_)
        if (r.kind == Kind::Message) texts.append(r.text);
    return texts;
}

PromptAnswer ScriptedPrompts::message(QWidget* owner, const QString& text, PromptIcon icon,
                                      PromptButtons buttons, const QString& caption)
{
    Record record{Kind::Message, text, caption, icon, buttons, {}, false};
    record.ownerGone = isGone(owner);
    PromptAnswer result = PromptAnswer::Ok;
    // The default when nothing usable is scripted: Ok for Ok, Cancel for OkCancel and YesNoCancel,
    // No for YesNo.
    switch (buttons) {
    case PromptButtons::Ok:
        result = PromptAnswer::Ok;
        break;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        result = PromptAnswer::Cancel;
        break;
    case PromptButtons::YesNo:
        result = PromptAnswer::No;
        break;
    }
    const auto a = next();
    // A Text, Cancel or Tick answer is taken but keeps the default, and the record stays
    // unscripted.
    if (a && a->kind == Answer::Button) {
        result = a->button;
        record.scripted = true;
    }
    records_.append(record);
    // Runs after the record is appended, so prompts opened from whileOpen are recorded after this
    // one, and they take answers from the same queue.
    if (a && a->whileOpen) a->whileOpen();
    return result;
}

QString ScriptedPrompts::textAnswer(Record& record)
{
    QString result;
    const auto a = next();
    if (a && a->kind == Answer::Text) result = a->text;
    // Any answer counts as scripted. Only a Text answer gives a name, and a Button or Cancel
    // answer gives the empty string of a dismissed dialog.
    record.scripted = a.has_value();
    records_.append(record);
    return result;
}

std::optional<QString> ScriptedPrompts::input(QWidget* owner, const QString& prompt, const QString& caption,
                                              const QString& initial)
{
    Record record{Kind::Input, prompt, caption, PromptIcon::None, PromptButtons::OkCancel, initial, false};
    record.ownerGone = isGone(owner);
    const auto a = next();
    // Any other answer kind cancels the box (nullopt) but is still recorded as scripted.
    if (a && a->kind == Answer::Text) {
        record.scripted = true;
        records_.append(record);
        return a->text;
    }
    record.scripted = a.has_value();
    records_.append(record);
    return std::nullopt;
}

QString ScriptedPrompts::openFileName(QWidget* owner, const QString& caption, const QString& startFolder,
                                      const QString&)
{
    // The caption goes into the record's text field. The filter is ignored.
    Record record{Kind::OpenFile, caption, {}, PromptIcon::None, PromptButtons::OkCancel, startFolder, false};
    record.ownerGone = isGone(owner);
    return textAnswer(record);
}

QString ScriptedPrompts::saveFileName(QWidget* owner, const QString& caption, const QString& startPath,
                                      const QString&)
{
    Record record{Kind::SaveFile, caption, {}, PromptIcon::None, PromptButtons::OkCancel, startPath, false};
    record.ownerGone = isGone(owner);
    return textAnswer(record);
}

QString ScriptedPrompts::pickFolder(QWidget* owner, const QString& prompt, const QString& startFolder, bool)
{
    Record record{Kind::Folder, prompt, {}, PromptIcon::None, PromptButtons::OkCancel, startFolder, false};
    record.ownerGone = isGone(owner);
    return textAnswer(record);
}

} // namespace Lunovex::Test
