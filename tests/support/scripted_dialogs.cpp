// The scripted dialogs of the GUI tests.
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace quorvin::testing {

// The owner prints as its address.
void PrintTo(const DialogCall& call, std::ostream* out) {
    *out << "{owner=" << static_cast<const void*>(call.owner) << ", " << call.kind << ", title=\""
         << call.title << "\", text=\"" << call.text << "\"}";
}

// on_call sees the call just recorded, as the last element of calls.
void ScriptedDialogs::record(QWidget* owner, const char* kind, const QString& title, const QString& text) {
    calls.push_back({owner, kind, title.toStdString(), text.toStdString()});
    if (on_call) on_call(calls.back());
}

void ScriptedDialogs::information(QWidget* owner, const QString& title, const QString& text) {
    record(owner, "information", title, text);
}

void ScriptedDialogs::warning(QWidget* owner, const QString& title, const QString& text) {
    record(owner, "warning", title, text);
}

void ScriptedDialogs::error(QWidget* owner, const QString& title, const QString& text) {
    record(owner, "error", title, text);
}

bool ScriptedDialogs::ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                                 const QuestionOptions& options) {
    // Options are stored before recording, so on_call already finds them in question_options.
    question_options.push_back(options);
    record(owner, "question", title, text);
    // With no scripted answer the test is marked failed but goes on, and the question answers no.
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << title.toStdString();
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

int ScriptedDialogs::choose(QWidget* owner, const QString& title, const QString& text,
                            const QStringList& buttons, int default_button, int escape_button) {
    choices.push_back({buttons, default_button, escape_button});
    record(owner, "choice", title, text);
    if (choice_answers.empty()) {
        ADD_FAILURE() << "unexpected choice: " << title.toStdString();
        // An unscripted choice answers with the escape button.
        return escape_button;
    }
    const int answer = choice_answers.front();
    choice_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::next_file(QWidget* owner, const char* kind, const QString& title,
                                                  const FileDialogOptions& options) {
    file_options.push_back(options);
    // File dialogs are recorded with empty text.
    record(owner, kind, title, QString());
    if (files.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << title.toStdString();
        return std::nullopt;
    }
    // Moved out as a plain QString: g++ 12 at -O2 misreads a copied std::optional<QString> as
    // possibly uninitialised.
    const bool chosen = files.front().has_value();
    QString file = chosen ? *files.front() : QString();
    files.pop_front();
    // A queued nullopt is consumed and gives nullopt, a cancelled dialog.
    if (!chosen) return std::nullopt;
    return file;
}

std::optional<QString> ScriptedDialogs::open_file(QWidget* owner, const QString& title,
                                                  const FileDialogOptions& options) {
    // The kind names the dialog in calls: "open_file" here, "save_file" in save_file.
    return next_file(owner, "open_file", title, options);
}

std::optional<QString> ScriptedDialogs::save_file(QWidget* owner, const QString& title,
                                                  const FileDialogOptions& options) {
    return next_file(owner, "save_file", title, options);
}

}  // namespace quorvin::testing
