// The Qt implementation of the dialogs seam and the helpers it shares with other implementations.
#include "ui/dialogs.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

namespace quorvin {

namespace {

QString initial_path(const FileDialogOptions& options) {
    if (options.initial_file.isEmpty()) return options.initial_dir;
    if (options.initial_dir.isEmpty()) return options.initial_file;
    return QDir(options.initial_dir).filePath(options.initial_file);
}

std::optional<QString> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// Qt's own file dialog opens at a size that clips long names and the date column. Open it with
// the details of each file in view and room for them; a platform's native dialog ignores this.
void size_file_dialog(QFileDialog& dialog, QWidget* owner) {
    dialog.setViewMode(QFileDialog::Detail);
    QSize size(FILE_DIALOG_WIDTH, FILE_DIALOG_HEIGHT);
    const QScreen* screen = owner != nullptr ? owner->screen() : dialog.screen();
    if (screen != nullptr) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The name takes what the size, type and date columns leave; those fit their texts.
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

std::optional<QString> run_file_dialog(QFileDialog& dialog, QWidget* owner) {
    size_file_dialog(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::nullopt : chosen(files.first());
}

}  // namespace

QString file_dialog_filter(const std::vector<FileType>& file_types) {
    QStringList parts;
    for (const FileType& type : file_types) {
        QString pattern = type.pattern;
#ifndef _WIN32
        // "*.*" means every file on Windows; elsewhere it would hide names without a dot.
        if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
#endif
        parts << QStringLiteral("%1 (%2)").arg(type.name, pattern);
    }
    return parts.join(QStringLiteral(";;"));
}

QString filter_suffix(const QString& filter, const QString& fallback) {
    static const QRegularExpression pattern(QStringLiteral("[(\\s]\\*\\.([A-Za-z0-9]+)(?=[\\s)])"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : fallback;
}

void QtDialogs::information(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::information(owner, title, text);
}

void QtDialogs::warning(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::warning(owner, title, text);
}

void QtDialogs::error(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::critical(owner, title, text);
}

bool QtDialogs::ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                           const QuestionOptions& options) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(options.default_answer == QuestionOptions::Answer::no ? QMessageBox::No
                                                                               : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // Shown at once, under the question: a detail hidden behind a button is one nobody reads.
    if (!options.details.isEmpty()) box.setInformativeText(options.details);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::choose(QWidget* owner, const QString& title, const QString& text, const QStringList& buttons,
                      int default_button, int escape_button) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, owner);
    std::vector<QPushButton*> added;
    // One role for all of them: the box would otherwise order the buttons by the platform's habits.
    for (const QString& label : buttons)
        added.push_back(box.addButton(label, QMessageBox::ActionRole));
    const auto button = [&](int index) -> QPushButton* {
        return index >= 0 && index < static_cast<int>(added.size()) ? added[static_cast<std::size_t>(index)]
                                                                    : nullptr;
    };
    if (QPushButton* chosen = button(default_button)) box.setDefaultButton(chosen);
    if (QPushButton* chosen = button(escape_button)) box.setEscapeButton(chosen);
    box.exec();
    const auto pressed = std::find(added.begin(), added.end(), box.clickedButton());
    return pressed == added.end() ? escape_button : static_cast<int>(pressed - added.begin());
}

std::optional<QString> QtDialogs::open_file(QWidget* owner, const QString& title,
                                            const FileDialogOptions& options) {
    QFileDialog dialog(owner, title, initial_path(options), file_dialog_filter(options.file_types));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run_file_dialog(dialog, owner);
}

std::optional<QString> QtDialogs::save_file(QWidget* owner, const QString& title,
                                            const FileDialogOptions& options) {
    QFileDialog dialog(owner, title, options.initial_dir, file_dialog_filter(options.file_types));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the extension itself, so its overwrite question names the real file.
    QString suffix = options.default_extension;
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // With several types, a name typed without an extension takes that of the type chosen.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffix](const QString& filter) { dialog.setDefaultSuffix(filter_suffix(filter, suffix)); });
    if (!options.initial_file.isEmpty()) dialog.selectFile(options.initial_file);
    return run_file_dialog(dialog, owner);
}

Dialogs& qt_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace quorvin
