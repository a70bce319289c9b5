// The store's settings: reading one value with a fallback and saving several values at once.
#include <string_view>

#include "database/time_tracker_db.h"

namespace quorvin {

namespace {

constexpr std::string_view GET_SETTING = "SELECT value FROM settings WHERE key = ?";

constexpr std::string_view UPSERT_SETTING =
    "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value";

constexpr std::int64_t MAX_IDLE_MINUTES = 1440;

void check_idle_minutes(std::string_view value) {
    const std::optional<std::int64_t> minutes = parse_whole_number(value);
    if (!minutes) throw ValidationError("Idle minutes must be a whole number.");
    if (*minutes < 0 || *minutes > MAX_IDLE_MINUTES) {
        throw ValidationError("Idle minutes must be between 0 and 1440.");
    }
}

}  // namespace

std::string TimeTrackerDB::get_setting(std::string_view key, std::string_view fallback) {
    return read([&](sqlite::Connection& conn) {
        auto statement = conn.prepare(GET_SETTING);
        statement.bind_all(key);
        return statement.step() ? statement.column_text(0) : std::string(fallback);
    });
}

void TimeTrackerDB::set_settings(const std::vector<std::pair<std::string, std::string>>& values) {
    // Every check runs before anything is stored, always in this order of keys, whatever the order of
    // the pairs; values are stored exactly as given, the checks only decide whether they may be.
    for (const auto& [key, value] : values) {
        if (key == "default_rate") money_to_cents(value);
    }
    for (const auto& [key, value] : values) {
        if (key == "default_currency") normalize_currency(value);
    }
    for (const auto& [key, value] : values) {
        if (key == "idle_minutes") check_idle_minutes(value);
    }
    // Also an empty mapping goes through the scope, so that a closed store says so.
    transaction([&](Transaction& tx) {
        auto upsert = tx.prepare(UPSERT_SETTING);
        for (const auto& [key, value] : values) {
            upsert.bind_all(key, value);
            tx.execute(upsert);
            upsert.reset();
        }
    });
}

}  // namespace quorvin
