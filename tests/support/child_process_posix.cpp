// Real child processes for tests (POSIX): fork and execvpe, standard output and error in files.
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/test_support.h"

// environ is read directly as this process's current variables.
extern char** environ;

namespace quorvin::testing {

namespace {

// Variables are gathered in a std::map, so the result is sorted by name, a name in `changes`
// replaces any inherited value, and an entry without '=' is dropped. Example: {"A": "1"} over A=0
// and B=2 gives "A=1", "B=2".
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

// The pointers alias the strings' buffers, so `strings` must stay alive and unchanged until exec;
// the trailing null ends the list as exec requires.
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
    std::vector<std::string> arg_strings{program.string()};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = environment_with(environment);
    // Built before fork, so the child only uses pointers that are already prepared.
    auto argv = pointers(arg_strings);
    auto envp = pointers(env_strings);
    const std::string out_file = (capture_ / "out").string();
    const std::string err_file = (capture_ / "err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child, failing to open a capture file or /dev/null, to change directory or to
        // exec ends it with status 127, which wait() reports as its exit status.
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(127);
        // Standard input is /dev/null, so a child that reads it sees the end of input at once.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvpe(program.c_str(), argv.data(), envp.data());  // a bare name is looked up on PATH
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork failed");
    process_ = pid;
}

ChildProcess::~ChildProcess() {
    // A child not yet waited for is reaped here, so it does not stay behind as a zombie.
    if (!result_ && process_ > 0) wait();
}

ProgramResult ChildProcess::wait() {
    // The result is cached: later calls give the same status and the output read at the first
    // wait.
    if (result_) return *result_;
    int raw = 0;
    waitpid(static_cast<pid_t>(process_), &raw, 0);
    // A child ended by a signal has no exit status and reads as -1.
    result_ = ProgramResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(capture_ / "out"),
                            read_file(capture_ / "err")};
    return *result_;
}

bool ChildProcess::kill() {
    // Once the result is recorded the child has been reaped, so no signal is sent.
    if (result_) return false;
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    int raw = 0;
    waitpid(static_cast<pid_t>(process_), &raw, 0);
    result_ = ProgramResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(capture_ / "out"),
                            read_file(capture_ / "err")};
    // True only when this SIGKILL ended it; a child that had already exited but was not yet reaped
    // reports its own exit, giving false.
    return WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
}

std::string ChildProcess::output() const {
    return read_file(capture_ / "out");
}

ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const EnvironmentChanges& environment, const std::filesystem::path& working_dir) {
    // The temporary is waited for here, so its destructor finds the result and does not wait
    // again.
    return ChildProcess(program, args, environment, working_dir).wait();
}

PipedChild::PipedChild(const std::filesystem::path& program, const std::vector<std::string>& args) {
    // Ignoring SIGPIPE makes a write to a child that closed its input fail with an error, which
    // send() turns into false, instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
    int to_child[2], from_child[2];
    // O_CLOEXEC keeps these ends out of any program exec'd later; the dup2 copies in the child
    // have the flag cleared, so only its stdin and stdout survive exec.
    if (pipe2(to_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> arg_strings{program.string()};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    auto argv = pointers(arg_strings);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // With the child's ends closed here, read() sees end of file once the child's output closes,
    // and write() fails once its input closes.
    close(to_child[0]);
    close(from_child[1]);
    if (pid < 0) {
        close(to_child[1]);
        close(from_child[0]);
        throw std::runtime_error("fork failed");
    }
    process_ = pid;
    input_ = to_child[1];
    output_ = from_child[0];
}

PipedChild::~PipedChild() {
    finish();
}

bool PipedChild::send(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(static_cast<int>(input_), text.data() + written, text.size() - written);
        // A failed write (EPIPE once the child closed its input) or one that writes nothing gives
        // false.
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string PipedChild::read_more() {
    char buffer[4096];
    const ssize_t n = read(static_cast<int>(output_), buffer, sizeof buffer);
    // Both end of file (0) and a read error (-1) give an empty string, which read_line() takes as
    // the end.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

int PipedChild::finish() {
    if (status_) return *status_;
    // Closing the input first lets a child that reads to the end of its input finish before
    // waitpid.
    close(static_cast<int>(input_));
    int raw = 0;
    waitpid(static_cast<pid_t>(process_), &raw, 0);
    close(static_cast<int>(output_));
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return *status_;
}

}  // namespace quorvin::testing
