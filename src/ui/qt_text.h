// The GUI's edge between the store's UTF-8 texts and Qt's strings.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/text_encoding.h"

namespace quorvin {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

// Paths cross the edge as UTF-8: a narrow std::string of a path is the ANSI code page on Windows.
inline std::filesystem::path path_of(const QString& text) {
    return path_from_utf8(utf8(text));
}

inline QString qs_path(const std::filesystem::path& path) {
    return qs(utf8_from_path(path));
}

inline QStringList qs_list(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        list << qs(text);
    return list;
}

// An instant in the computer's local time.
inline QDateTime local_date_time(std::chrono::system_clock::time_point instant) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime);
}

}  // namespace quorvin
