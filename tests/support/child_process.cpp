// Real child processes for tests: what is the same on every system.
#include "support/child_process.h"

namespace quorvin::testing {

std::string sqlite3_shell(const std::filesystem::path& db, const std::string& sql, int* status) {
    return sqlite3_shell(db, std::vector<std::string>{sql}, status);
}

std::string sqlite3_shell(const std::filesystem::path& db, const std::vector<std::string>& args,
                          int* status) {
    std::vector<std::string> all{db.string()};
    all.insert(all.end(), args.begin(), args.end());
    const ProgramResult result = run_program(SQLITE3_SHELL, all);
    if (status != nullptr) *status = result.status;
    return result.out + result.err;
}

}  // namespace quorvin::testing
