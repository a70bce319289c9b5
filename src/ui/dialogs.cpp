// The Qt implementation of the dialogs seam and the helpers it shares with other implementations.
#include "ui/dialogs.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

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

bool QtDialogs::ask_yes_no(QWidget* owner, const QString& title, const QString& text) {
    return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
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
    return chosen(QFileDialog::getOpenFileName(owner, title, initial_path(options),
                                               file_dialog_filter(options.file_types)));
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
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::nullopt : chosen(files.first());
}

Dialogs& qt_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace quorvin
