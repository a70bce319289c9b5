// Real child processes for tests: what is the same on every system.
#include "support/child_process.h"

#include <utility>

namespace quorvin::testing {

// Lines are cut from buffered_, which keeps whatever follows the last LF for the next call; at the
// end of output the unterminated remainder comes back once, and then only empty strings.
std::string PipedChild::read_line() {
    for (;;) {
        if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            // Only one CR directly before the LF is dropped, so "ok\r\n" reads as "ok"; a CR
            // elsewhere in the line stays.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        const std::string more = read_more();
        if (more.empty()) return std::exchange(buffered_, {});
        buffered_ += more;
    }
}

std::string sqlite3_shell(const std::filesystem::path& db, const std::string& sql, int* status) {
    return sqlite3_shell(db, std::vector<std::string>{sql}, status);
}

std::string sqlite3_shell(const std::filesystem::path& db, const std::vector<std::string>& args,
                          int* status) {
    // The data file comes first, then the given arguments in their order.
    std::vector<std::string> all{db.string()};
    all.insert(all.end(), args.begin(), args.end());
    const ProgramResult result = run_program(SQLITE3_SHELL, all);
    if (status != nullptr) *status = result.status;
    // The error text follows the output text with nothing between them.
    return result.out + result.err;
}

}  // namespace quorvin::testing
