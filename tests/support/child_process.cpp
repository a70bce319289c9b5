// Real child processes for tests (POSIX).
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/test_support.h"

extern char** environ;

namespace quorvin::testing {

namespace {

std::vector<std::string> environment_with(const EnvironmentChanges& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const EnvironmentChanges& environment, const std::filesystem::path& working_dir) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvin-child-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    capture_ = pattern;
    std::vector<std::string> arg_strings{program.string()};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = environment_with(environment);
    auto argv = pointers(arg_strings);
    auto envp = pointers(env_strings);
    const std::string out_file = (capture_ / "out").string();
    const std::string err_file = (capture_ / "err").string();
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

ChildProcess::~ChildProcess() {
    if (!result_ && pid_ > 0) wait();
    std::error_code ignored;
    std::filesystem::remove_all(capture_, ignored);
}

ProgramResult ChildProcess::wait() {
    if (result_) return *result_;
    int raw = 0;
    waitpid(pid_, &raw, 0);
    result_ = ProgramResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(capture_ / "out"),
                            read_file(capture_ / "err")};
    return *result_;
}

ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const EnvironmentChanges& environment, const std::filesystem::path& working_dir) {
    return ChildProcess(program, args, environment, working_dir).wait();
}

}  // namespace quorvin::testing
