// The one seam through which every window shows message boxes and file dialogs.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

class QWidget;

namespace quorvin {

// One entry of a file dialog's type list, for example {"CSV files", "*.csv"}.
struct FileType {
    QString name;
    QString pattern;  // one or more patterns separated by spaces
};

struct FileDialogOptions {
    QString initial_dir;
    QString initial_file;
    // Added to a chosen name that has no extension (save dialogs), written with its dot: ".csv".
    QString default_extension;
    std::vector<FileType> file_types;
};

// How a yes/no question is put: which answer Return gives, and a second text under the question
// (for example the file it concerns).
struct QuestionOptions {
    enum class Answer { yes, no };
    Answer default_answer = Answer::yes;
    QString details;
};

// Windows never call QMessageBox or QFileDialog themselves: they go through this interface,
// so tests can script the answers and read every title and text. An owner of nullptr makes the
// box ownerless.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void information(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* owner, const QString& title, const QString& text) = 0;
    // True only when the user answered yes. Questions that destroy or replace data answer no to
    // Return (`default_answer`).
    virtual bool ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                            const QuestionOptions& options = {}) = 0;
    // A question answered by one of `buttons`, given in their order from left to right: the index of
    // the button pressed. Enter presses `default_button`; Escape or closing the box gives
    // `escape_button`.
    virtual int choose(QWidget* owner, const QString& title, const QString& text, const QStringList& buttons,
                       int default_button, int escape_button) = 0;
    // The chosen path, or nullopt when the dialog was cancelled.
    virtual std::optional<QString> open_file(QWidget* owner, const QString& title,
                                             const FileDialogOptions& options) = 0;
    virtual std::optional<QString> save_file(QWidget* owner, const QString& title,
                                             const FileDialogOptions& options) = 0;
};

// The size at which Qt's own file dialog opens (within 90 % of the screen): enough for long names,
// sizes, types and dates side by side.
inline constexpr int FILE_DIALOG_WIDTH = 940;
inline constexpr int FILE_DIALOG_HEIGHT = 560;

// The real boxes and file dialogs of Qt.
class QtDialogs final : public Dialogs {
public:
    void information(QWidget* owner, const QString& title, const QString& text) override;
    void warning(QWidget* owner, const QString& title, const QString& text) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                    const QuestionOptions& options = {}) override;
    int choose(QWidget* owner, const QString& title, const QString& text, const QStringList& buttons,
               int default_button, int escape_button) override;
    std::optional<QString> open_file(QWidget* owner, const QString& title,
                                     const FileDialogOptions& options) override;
    std::optional<QString> save_file(QWidget* owner, const QString& title,
                                     const FileDialogOptions& options) override;
};

// The process-wide Qt implementation, the default wherever a window takes a Dialogs.
Dialogs& qt_dialogs();

// "CSV files (*.csv);;All files (*.*)" from the type list, as Qt's dialogs read it.
QString file_dialog_filter(const std::vector<FileType>& file_types);

// The extension, without its dot, that a name typed under one entry of that list gets: the entry's
// first plain "*.ext" pattern ("SVG images (*.svg)" gives "svg"), else `fallback` ("All files (*)").
QString filter_suffix(const QString& filter, const QString& fallback);

}  // namespace quorvin
