// A scripted stand-in for the dialogs seam: records every box and file dialog and answers from queues.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/dialogs.h"

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace quorvin::testing {

struct DialogCall {
    QWidget* owner = nullptr;
    std::string kind;  // "information", "warning", "error", "question", "open_file", "save_file"
    std::string title;
    std::string text;  // the box text; empty for file dialogs

    bool operator==(const DialogCall&) const = default;
};

void PrintTo(const DialogCall& call, std::ostream* out);

class ScriptedDialogs final : public Dialogs {
public:
    std::vector<DialogCall> calls;
    // What the next questions answer; an unexpected question fails the test and answers no.
    std::deque<bool> answers;
    // What the next file dialogs give; nullopt stands for cancel. An unexpected one fails the test.
    std::deque<std::optional<QString>> files;
    std::vector<FileDialogOptions> file_options;
    // How each question was put, in the order asked (its title and text are in `calls`).
    std::vector<QuestionOptions> question_options;
    // What the next choices answer (a button's index); an unexpected one fails the test and answers
    // the escape button. Each choice's buttons, default and escape button are kept in `choices`.
    std::deque<int> choice_answers;
    struct Choice {
        QStringList buttons;
        int default_button = -1;
        int escape_button = -1;
        bool operator==(const Choice&) const = default;
    };
    std::vector<Choice> choices;
    // Runs after a call is recorded and before it returns, as if while the box were open.
    std::function<void(const DialogCall&)> on_call;

    void information(QWidget* owner, const QString& title, const QString& text) override;
    void warning(QWidget* owner, const QString& title, const QString& text) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                    const QuestionOptions& options = {}) override;
    // Recorded with the kind "choice".
    int choose(QWidget* owner, const QString& title, const QString& text, const QStringList& buttons,
               int default_button, int escape_button) override;
    std::optional<QString> open_file(QWidget* owner, const QString& title,
                                     const FileDialogOptions& options) override;
    std::optional<QString> save_file(QWidget* owner, const QString& title,
                                     const FileDialogOptions& options) override;

private:
    void record(QWidget* owner, const char* kind, const QString& title, const QString& text);
    std::optional<QString> next_file(QWidget* owner, const char* kind, const QString& title,
                                     const FileDialogOptions& options);
};

}  // namespace quorvin::testing
