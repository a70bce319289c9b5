// Versions of rows as windows show them: the time stamps and a digest of the other columns.
#include <cstdint>
#include <optional>
#include <string_view>

#include "database/rows.h"

namespace quorvin {

namespace {

// 64-bit FNV-1a over the columns, each text preceded by its length so that no two rows run together.
class Digest {
public:
    // Writes the value's eight bytes lowest first, whatever the host's byte order, so a version
    // computed on one machine matches another's.
    Digest& add(std::int64_t value) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i)));
        return *this;
    }
    // The length goes in first. For example, "ab" followed by "c" digests differently from "a"
    // followed by "bc", because the length bytes differ.
    Digest& add(std::string_view text) {
        add(static_cast<std::int64_t>(text.size()));
        for (const char c : text)
            byte(static_cast<unsigned char>(c));
        return *this;
    }
    template <typename Text>
    Digest& add(const std::optional<Text>& text) {
        // An absent text adds the length -1, which no real text can have. A missing value and an
        // empty one therefore give different digests.
        if (!text) return add(std::int64_t{-1});
        return add(std::string_view(*text));
    }
    std::uint64_t value() const noexcept { return hash_; }

private:
    void byte(unsigned char b) noexcept {
        hash_ ^= b;
        hash_ *= 0x100000001b3ULL;
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Serves both EntryRecord and EntryRow. Each text is read through a string_view, so the same bytes
// go in whichever type holds them. The id and time stamps stay outside the digest and travel as
// separate fields.
template <typename Entry>
RowVersion entry_version(const Entry& row) {
    Digest digest;
    digest.add(row.project_id)
        .add(std::string_view(row.entry_date))
        .add(row.duration_seconds)
        .add(std::string_view(row.category))
        .add(std::string_view(row.notes))
        .add(row.billable)
        .add(row.started_at)
        .add(row.ended_at)
        .add(row.reconstructed)
        .add(row.seed_key);
    return {row.id, std::string(row.created_at), std::string(row.updated_at), digest.value()};
}

}  // namespace

// billing_rate is left out because it is derived from rate_cents, which is already digested.
RowVersion version_of(const ProjectRow& row) {
    Digest digest;
    digest.add(std::string_view(row.name))
        .add(std::string_view(row.reference))
        .add(row.rate_cents)
        .add(std::string_view(row.currency))
        .add(row.active)
        .add(std::string_view(row.notes));
    return {row.id, row.created_at, row.updated_at, digest.value()};
}

RowVersion version_of(const EntryRecord& row) {
    return entry_version(row);
}

RowVersion version_of(const EntryRow& row) {
    return entry_version(row);
}

}  // namespace quorvin
