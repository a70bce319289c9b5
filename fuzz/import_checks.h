// What every import reader must give for any input: records that make valid entries, or the whole file
// refused with ImportFileError; never a crash.
#pragma once

#include <functional>
#include <string>

#include "database/errors.h"
#include "database/validation.h"
#include "fuzz_support.h"
#include "import/import_file.h"

namespace quorvin::fuzz {

inline void check_import(const std::function<ImportFile()>& read) {
    ImportFile file;
    try {
        file = read();
    } catch (const ImportFileError&) {
        return;
    }
    for (const ImportRecord& record : file.records) {
        require(record.duration_seconds > 0, "a record lasts at least a second", record.position);
        require(record.values.size() == file.fields.size(), "a record has a value for every field",
                record.position);
        std::string date;
        try {
            date = parse_date(record.entry_date);
        } catch (const ValidationError&) {
        }
        require(date == record.entry_date, "a record's date is a valid YYYY-MM-DD date", record.entry_date);
        require(!record.identity.empty(), "a record has an identity for its seed key", record.position);
    }
    require(file.default_project_field >= 0 &&
                static_cast<std::size_t>(file.default_project_field) < file.fields.size(),
            "the default project field exists");
}

}  // namespace quorvin::fuzz
