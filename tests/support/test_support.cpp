// Helpers shared by the tests.
#include "support/test_support.h"

#include "support/child_process.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include "platform/text_encoding.h"
#else
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quorvin::testing {

namespace {

#ifdef _WIN32
// The variable as the process's own environment holds it (an empty value is set), or nothing.
std::optional<std::string> environment_value(const std::string& name) {
    const std::wstring wide = wide_from_utf8(name);
    // The error is cleared first so that a zero size can be told apart. ERROR_ENVVAR_NOT_FOUND
    // means the variable is absent, and any other zero result is taken as set but empty.
    SetLastError(ERROR_SUCCESS);
    // With no buffer, the call returns the size needed, counting the terminating null.
    const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(size, L'\0');
    // The second call returns the characters copied without the terminator, so the resize drops
    // the trailing null.
    value.resize(GetEnvironmentVariableW(wide.c_str(), value.data(), size));
    return utf8_from_wide(value);
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring wide = wide_from_utf8(name);
    // _wputenv_s changes the C runtime's copy and the process's environment alike; an empty value
    // removes the variable there, so the process's environment gets it set empty afterwards.
    _wputenv_s(wide.c_str(), value ? wide_from_utf8(*value).c_str() : L"");
    if (value && value->empty()) SetEnvironmentVariableW(wide.c_str(), L"");
}
#else
std::optional<std::string> environment_value(const std::string& name) {
    // On POSIX a set but empty variable gives a non-null pointer, so only a null pointer means the
    // variable is absent.
    if (const char* value = std::getenv(name.c_str()); value != nullptr) return std::string(value);
    return std::nullopt;
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        // The last argument 1 replaces any value the variable already has.
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}
#endif

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
    // create_directory tells whether the folder is new, which makes the name ours.
    static std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // Up to 100 random names are tried. A name that already exists makes create_directory return
    // false, and the next name is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "quorvin-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        if (std::filesystem::create_directory(base / name)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
#else
    // mkdtemp replaces the XXXXXX in place inside the string's own buffer and creates the folder
    // in one step.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
}

TempDir::~TempDir() {
    // Every error lands in `ignored` and is dropped, so the destructor never throws, even when the
    // folder is already gone.
    std::error_code ignored;
    // Tests may take write permission away; give it back so everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The owner's read, write and execute bits are added to the existing ones. A folder needs
        // write and execute permission before its entries can be deleted.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(environment_value(name_)) {
    set_environment(name_, value);
}

ScopedEnv::~ScopedEnv() {
    // If the variable was absent before, a nullopt previous_ removes it again.
    set_environment(name_, previous_);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    // trunc replaces whatever the file held before.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

#ifndef _WIN32
// The shell commands are POSIX's; tests that run on Windows too start programs with run_program
// (support/child_process.h).
std::string run_command(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    // The loop reads until end of file, so the call returns only after the command has closed its
    // output.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int raw = pclose(pipe);
    // The status is -1 when the command did not exit normally, for example when a signal ended it.
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string shell_quote(const std::string& text) {
    // A POSIX shell takes everything between single quotes literally. A quote inside the text is
    // written as close, escaped quote, reopen, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}
#endif

void set_time_stamps_back(const std::filesystem::path& data_file, const std::string& table, std::int64_t id) {
    const std::string sql = "UPDATE " + table +
                            " SET created_at = '2024-05-06T09:00:00+00:00', updated_at = "
                            "'2024-05-06T09:30:00+00:00' WHERE id = " +
                            std::to_string(id);
    int status = 0;
    const std::string output = sqlite3_shell(data_file, sql, &status);
    // The sqlite3 shell prints nothing for a successful UPDATE, so any output or a non-zero status
    // counts as failure.
    if (status != 0 || !output.empty())
        throw std::runtime_error("setting time stamps back failed: " + output);
}

}  // namespace quorvin::testing
