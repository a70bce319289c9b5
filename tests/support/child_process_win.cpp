// Real child processes for tests (Windows): CreateProcessW with a wide command line quoted as the C
// runtime splits it, and standard output and error in files until the child is waited for.
#include "platform/windows_api.h"

#include <cwchar>
#include <stdexcept>

#include "platform/text_encoding.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace quorvin::testing {

namespace {

// The exit code of a child ended by kill().
constexpr UINT KILLED = 0xDEAD;

// GetLastError is read while the message is built, so callers restore it with SetLastError when
// other calls came in between.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " (Windows error " + std::to_string(GetLastError()) + ")");
}

// One argument as the C runtime's command-line splitting (and CommandLineToArgvW) reads it back.
std::wstring quoted_argument(std::wstring_view argument) {
    // An argument with no space, tab, newline, vertical tab or quote passes unchanged; an empty
    // one is quoted as "" so that it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        // Backslashes are counted, not written, until the next character shows whether a quote
        // follows them.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double before a quote, which itself is escaped.
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L'"';
}

// An ordinal comparison that ignores case, with no locale rules.
bool same_name(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// The name of an environment entry; entries such as "=C:=C:\..." begin with '=', their name runs to
// the second one.
std::wstring_view name_of(std::wstring_view entry) {
    // The search starts at the second character; an entry with no '=' is all name.
    return entry.substr(0, entry.find(L'=', 1));
}

// This process's environment with the changes made, as a block for CreateProcessW. Names compare
// without regard to case, as Windows treats them.
std::vector<wchar_t> environment_with(const EnvironmentChanges& changes) {
    std::vector<std::wstring> entries;
    // The block is a run of NUL-terminated entries ended by an empty one, where the walk stops.
    if (wchar_t* block = GetEnvironmentStringsW(); block != nullptr) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
            entries.emplace_back(entry);
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring wide_name = wide_from_utf8(name);
        // Every entry whose name matches without regard to case is removed, then a set value is
        // appended, so changed variables follow the inherited ones.
        std::erase_if(entries,
                      [&](const std::wstring& entry) { return same_name(name_of(entry), wide_name); });
        if (value) entries.push_back(wide_name + L'=' + wide_from_utf8(*value));
    }
    std::vector<wchar_t> block;
    for (const auto& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    // An empty list still needs two NULs to end the block; otherwise each entry's NUL plus the
    // final one end it.
    if (entries.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

HANDLE open_for_child(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    // The handle is inheritable so that CreateProcessW, with inheritance on, passes it to the
    // child; the sharing flags let the test read the capture files while the child writes them.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot open " + utf8_from_path(path));
    return file;
}

// Output as the tests compare it: a Windows program's text streams end their lines in CR LF.
std::string lf_lines(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\r\nb" becomes "a\r\nb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

HANDLE handle_of(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

std::wstring command_line(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::wstring line = quoted_argument(program.native());
    for (const std::string& arg : args)
        line += L' ' + quoted_argument(wide_from_utf8(arg));
    return line;
}

// Starts the program with the given standard streams (inheritable handles); its process handle. The
// child gets no console: it needs none beside these streams, and a console of its own (Wine's
// headless conhost) can outlive it holding the test's inherited output pipe open.
HANDLE start(const std::filesystem::path& program, const std::vector<std::string>& args, HANDLE input,
             HANDLE output, HANDLE error, wchar_t* environment, const std::filesystem::path& working_dir) {
    std::filesystem::path native = program;
    // make_preferred turns forward slashes into backslashes.
    native.make_preferred();
    std::wstring line = command_line(native, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    // Given as the application name, the program is not searched for on PATH; inheritance on
    // passes every inheritable handle, not only the three streams.
    if (CreateProcessW(native.c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment,
                       working_dir.empty() ? nullptr : working_dir.c_str(), &startup, &process) == 0) {
        return nullptr;
    }
    // Only the process handle is kept, and the caller closes it.
    CloseHandle(process.hThread);
    return process.hProcess;
}

int exit_status(HANDLE process) {
    DWORD code = 0;
    // A failed query and an exit code equal to KILLED both read as -1, as a killed child does on
    // POSIX.
    return GetExitCodeProcess(process, &code) == 0 || code == KILLED ? -1 : static_cast<int>(code);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const EnvironmentChanges& environment, const std::filesystem::path& working_dir) {
    // block must outlive start(), which passes its data to the child.
    std::vector<wchar_t> block = environment_with(environment);
    const HANDLE input = open_for_child(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE output = open_for_child(capture_ / "out", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE error = open_for_child(capture_ / "err", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE process = start(program, args, input, output, error, block.data(), working_dir);
    // Saved at once because the CloseHandle calls below may change the last error.
    const DWORD reason = GetLastError();
    // The test's copies are closed whether or not the start succeeded; the child holds its own
    // inherited copies, so the files stay open only while it runs.
    CloseHandle(input);
    CloseHandle(output);
    CloseHandle(error);
    if (process == nullptr) {
        SetLastError(reason);
        fail("cannot start " + utf8_from_path(program));
    }
    process_ = reinterpret_cast<std::intptr_t>(process);
}

ChildProcess::~ChildProcess() {
    if (!result_ && process_ != 0) wait();
    // The handle stays open after wait() so exit_status can still read it; it is closed only here.
    if (process_ != 0) CloseHandle(handle_of(process_));
}

ProgramResult ChildProcess::wait() {
    if (result_) return *result_;
    WaitForSingleObject(handle_of(process_), INFINITE);
    result_ = ProgramResult{exit_status(handle_of(process_)), lf_lines(read_file(capture_ / "out")),
                            lf_lines(read_file(capture_ / "err"))};
    return *result_;
}

bool ChildProcess::kill() {
    if (result_) return false;
    // The child counts as killed only when termination, the wait and the exit-code query all
    // succeed and the code is KILLED.
    const bool ended = TerminateProcess(handle_of(process_), KILLED) != 0 &&
                       WaitForSingleObject(handle_of(process_), INFINITE) == WAIT_OBJECT_0;
    DWORD code = 0;
    const bool killed = ended && GetExitCodeProcess(handle_of(process_), &code) != 0 && code == KILLED;
    // wait() records the result and reads the capture files; exit_status gives -1 for the killed
    // child.
    wait();
    return killed;
}

std::string ChildProcess::output() const {
    return lf_lines(read_file(capture_ / "out"));
}

ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const EnvironmentChanges& environment, const std::filesystem::path& working_dir) {
    return ChildProcess(program, args, environment, working_dir).wait();
}

PipedChild::PipedChild(const std::filesystem::path& program, const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, input = nullptr, output = nullptr, child_output = nullptr;
    // child_input is the child's read end and input the test's write end; both start inheritable.
    if (CreatePipe(&child_input, &input, &inheritable, 0) == 0) fail("cannot create a pipe");
    if (CreatePipe(&output, &child_output, &inheritable, 0) == 0) {
        CloseHandle(child_input);
        CloseHandle(input);
        fail("cannot create a pipe");
    }
    // The test's own ends stay with the test.
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    HANDLE error = nullptr;
    // The test's standard error may be non-inheritable (the Windows main clears that flag), so an
    // inheritable duplicate is passed; if duplication fails, error stays null.
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &error, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    // A null environment lets the child inherit the test's; the empty path keeps the test's
    // working directory.
    const HANDLE process = start(program, args, child_input, child_output, error, nullptr, {});
    const DWORD reason = GetLastError();
    CloseHandle(child_input);
    CloseHandle(child_output);
    if (error != nullptr) CloseHandle(error);
    input_ = reinterpret_cast<std::intptr_t>(input);
    output_ = reinterpret_cast<std::intptr_t>(output);
    if (process == nullptr) {
        CloseHandle(input);
        CloseHandle(output);
        SetLastError(reason);
        fail("cannot start " + utf8_from_path(program));
    }
    process_ = reinterpret_cast<std::intptr_t>(process);
}

PipedChild::~PipedChild() {
    finish();
}

bool PipedChild::send(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        DWORD n = 0;
        if (WriteFile(handle_of(input_), text.data() + written, static_cast<DWORD>(text.size() - written), &n,
                      nullptr) == 0 ||
            n == 0) {
            return false;
        }
        written += n;
    }
    return true;
}

std::string PipedChild::read_more() {
    char buffer[4096];
    DWORD n = 0;
    // A failed read, as when the child's end of the pipe closes, gives empty, the end of output.
    if (ReadFile(handle_of(output_), buffer, sizeof buffer, &n, nullptr) == 0) return {};
    return std::string(buffer, n);
}

int PipedChild::finish() {
    if (status_) return *status_;
    // The input is closed first so that a child reading to its end can finish; the output is
    // closed only after the wait.
    CloseHandle(handle_of(input_));
    WaitForSingleObject(handle_of(process_), INFINITE);
    status_ = exit_status(handle_of(process_));
    CloseHandle(handle_of(output_));
    CloseHandle(handle_of(process_));
    return *status_;
}

}  // namespace quorvin::testing
