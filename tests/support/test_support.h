// Helpers shared by the tests: temporary folders and environment variables that restore themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace quorvin::testing {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable and restores the previous state on destruction.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Parameterised tests' names and failure reports show the case's `name`. Bring it in with
// `using testing::PrintTo;` next to the cases so that argument-dependent lookup finds it.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Whole content of a file as bytes.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// Runs a shell command and gives its standard output; the exit status goes to *status when given.
std::string run_command(const std::string& command, int* status = nullptr);
// Quotes a text for use as one argument of a POSIX shell command.
std::string shell_quote(const std::string& text);

// Whether this system lets this user make symbolic links: Linux does; Windows only with the privilege or
// in developer mode; Wine not at all. Tests of links skip with NO_SYMBOLIC_LINKS where it does not.
bool symbolic_links_work();
inline constexpr const char* NO_SYMBOLIC_LINKS =
    "this system does not let this user make symbolic links (Wine cannot; Windows needs the privilege "
    "or developer mode)";

// Sets the time stamps of the row with this id in `table` (time_entries, projects) back, as for a row
// that a window read a while ago: created at 2024-05-06T09:00:00+00:00 and last changed at 09:30:00. A
// test runs within the second that time stamps count in, where a row made or changed in the same second
// would look the same. The sqlite3 shell writes them, as another program would.
void set_time_stamps_back(const std::filesystem::path& data_file, const std::string& table, std::int64_t id);

}  // namespace quorvin::testing
