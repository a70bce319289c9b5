// The CSV reader on any bytes: with the mapping its header suggests, and read again with both date orders.
#include <cstdint>

#include "import/readers.h"
#include "import_checks.h"

using namespace quorvin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    fuzz::check_import([&] { return read_csv(text); });
    for (DateOrder order : {DateOrder::day_month_year, DateOrder::month_day_year}) {
        fuzz::check_import([&] {
            ImportFile file = read_csv(text);
            if (file.csv_mapping) {
                CsvMapping mapping = *file.csv_mapping;
                mapping.date_order = order;
                apply_csv_mapping(file, mapping);
            }
            return file;
        });
    }
    return 0;
}
