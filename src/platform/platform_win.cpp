// Windows implementation of the platform interface: GetLastInputInfo, Local AppData, case-blind paths.
// <windows.h> comes first: the shell headers below build on its definitions. The blank line keeps
// the formatter from sorting them above it.
#include "platform/windows_api.h"

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/idle_ticks.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace quorvin::platform {

namespace {

// The value of an environment variable, or nothing when it is not set (an empty value is set).
std::optional<std::wstring> environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length);
    return value;
}

// The user's home folder as the environment names it (USERPROFILE, else HOMEDRIVE and HOMEPATH),
// else as the shell knows it.
std::filesystem::path home_folder() {
    if (auto profile = environment(L"USERPROFILE"); profile && !profile->empty()) return *profile;
    auto drive = environment(L"HOMEDRIVE");
    auto path = environment(L"HOMEPATH");
    if (drive && path && !path->empty()) return *drive + *path;
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DONT_VERIFY, nullptr, &folder)))
        result = folder;
    CoTaskMemFree(folder);
    if (result.empty()) {
        throw std::filesystem::filesystem_error("cannot find the home folder",
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return result;
}

}  // namespace

double idle_seconds() {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    std::optional<std::uint32_t> last_input;
    if (GetLastInputInfo(&info) != 0) last_input = static_cast<std::uint32_t>(info.dwTime);
    return static_cast<double>(
        idle_seconds_from_ticks(last_input, static_cast<std::uint32_t>(GetTickCount())));
}

std::filesystem::path base_data_folder() {
    // LOCALAPPDATA counts whenever it is set, even empty: the data folder is then relative.
    if (auto local = environment(L"LOCALAPPDATA")) return std::filesystem::path(*local);
    return home_folder() / L"AppData" / L"Local";
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto normal = [](const std::filesystem::path& path) {
        auto result = path.lexically_normal();
        result.make_preferred();
        if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
        return result.native();
    };
    const std::wstring left = normal(a);
    const std::wstring right = normal(b);
    if (left.size() > static_cast<std::size_t>(INT_MAX) || right.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // NTFS compares names by the upper-case table, which an ordinal case-blind comparison follows.
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        // Without the wide line the narrow one is still better than nothing.
        std::vector<std::string> arguments;
        for (int i = 0; i < argc; ++i)
            arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
        return arguments;
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8_from_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::optional<std::string> environment_variable(const char* name) {
    if (auto value = environment(wide_from_utf8(name).c_str())) return utf8_from_wide(*value);
    return std::nullopt;
}

std::optional<std::string> display_error() {
    return std::nullopt;
}

namespace {

// A standard handle that leads somewhere: a console, a file or a pipe.
bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Writes to a console as wide text, which shows every letter whatever the console's code page;
// false when `handle` is no console.
bool write_console(HANDLE handle, std::string_view text) {
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0) return false;
    const std::wstring wide = wide_from_utf8(text);
    DWORD written = 0;
    for (std::size_t done = 0; done < wide.size(); done += written) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) == 0 || written == 0) break;
    }
    return true;
}

}  // namespace

void tell_user(StandardStream stream, std::string_view title, std::string_view text) {
    const bool error = stream == StandardStream::error;
    const HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (usable(handle)) {
        std::ostream& out = error ? std::cerr : std::cout;
        out.flush();
        if (!write_console(handle, text)) out << text << std::flush;
        return;
    }
    // Started without standard streams: the starter's console, for as long as the text takes.
    if (AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        const bool written = console != INVALID_HANDLE_VALUE && write_console(console, text);
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
        if (written) return;
    }
    std::string_view shown = text;
    while (shown.ends_with('\n'))
        shown.remove_suffix(1);
    MessageBoxW(nullptr, wide_from_utf8(shown).c_str(), wide_from_utf8(title).c_str(),
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

std::optional<int> terminal_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? std::optional(columns) : std::nullopt;
}

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, DWORD error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(static_cast<int>(error), std::system_category()));
}

// Closes a file handle when the scope ends.
struct Handle {
    HANDLE value;
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
    }
};

}  // namespace

std::FILE* create_new_file(const std::filesystem::path& path) {
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        throw std::filesystem::filesystem_error("cannot create file", path,
                                                std::error_code(errno, std::generic_category()));
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        throw std::filesystem::filesystem_error("cannot create file", path,
                                                std::error_code(error, std::generic_category()));
    }
    return file;
}

void flush_to_disk(const std::filesystem::path& path) {
    // Windows offers no flush of a folder's entries (NTFS journals them itself), so a folder is left
    // as it is.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return;
    Handle file{CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.value == INVALID_HANDLE_VALUE) fail("cannot open for flushing", path, GetLastError());
    if (FlushFileBuffers(file.value) == 0) fail("cannot flush to disk", path, GetLastError());
}

void advise_large_pages(void*, std::size_t) noexcept {
    // Large pages on Windows need a privilege a desktop user does not hold.
}

void name_this_thread(const char* name) noexcept {
    // SetThreadDescription exists from Windows 10 on, so it is looked up rather than linked.
    using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    const auto describe =
        reinterpret_cast<Describe>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (describe == nullptr) return;
    const std::wstring wide(name, name + std::strlen(name));
    describe(GetCurrentThread(), wide.c_str());
}

void release_free_memory() noexcept {
    // The C runtime's heap gives large freed blocks back by itself; this returns what it still holds.
    HeapCompact(GetProcessHeap(), 0);
}

}  // namespace quorvin::platform
