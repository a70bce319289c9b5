// What differs between operating systems, behind one small interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::platform {

// Whole seconds since the last keyboard or mouse input of the user's session; 0 when it cannot be
// determined. Never waits long: each source that is asked answers within a fraction of a second.
double idle_seconds();

// The base folder under which the data folder lives, read afresh from the environment at every
// call. Windows: LOCALAPPDATA when set (even to an empty value, which makes the data folder
// relative), else {home}\AppData\Local with the home folder from USERPROFILE. Linux:
// LOCALAPPDATA when set (likewise), else $XDG_DATA_HOME when it is an absolute path, else
// {home}/.local/share. Never created here; a home folder that cannot be found is a
// std::filesystem::filesystem_error.
std::filesystem::path base_data_folder();

// True when the two paths name the same file as the file system compares names: without regard
// to letter case on Windows only. Both should be absolute and resolved; separators are compared
// after normalising, and a trailing separator does not matter.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The standard stream a message for the user belongs on.
enum class StandardStream { output, error };

// Writes `text` (UTF-8) for the user to standard output or error and flushes it. Linux writes to the
// stream. On Windows the application is a window application, which has such streams only where its
// starter gave it some (a redirection, a pipe): then the text goes there, into a console as wide
// text. Without them it goes to the console of the process that started it (a command prompt), and
// where there is none either (Explorer, a shortcut, a context-menu entry) into a system message box
// titled `title`, an error box for standard error, an information box otherwise, which returns once
// the user has dismissed it.
void tell_user(StandardStream stream, std::string_view title, std::string_view text);

// Width in columns of the terminal that standard output is written to; nothing when standard
// output is not a terminal.
std::optional<int> terminal_columns();

// Creates `path` as a new, empty file and opens it for writing in binary mode. Fails with
// std::errc::file_exists when anything already stands at that name, a link (also a dangling one)
// included, which is therefore never followed. Other failures leave as
// std::filesystem::filesystem_error as well.
std::FILE* create_new_file(const std::filesystem::path& path);

// Forces a file's content, or a folder's list of entries, onto the disk, so that a following rename
// cannot outlive a crash with an empty or partial file behind the new name. Failures leave as
// std::filesystem::filesystem_error.
void flush_to_disk(const std::filesystem::path& path);

// The process's command line in UTF-8, the program's name first. Linux passes `argv` on unchanged;
// Windows reads the wide command line instead, since `argv` is in the ANSI code page there.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// An environment variable's value in UTF-8 (read as wide text on Windows); nothing when it is not
// set, while an empty value is set.
std::optional<std::string> environment_variable(const char* name);

// Why a window cannot be shown: nothing when the display that the GUI toolkit would use answers, or
// when that cannot be checked from here; otherwise a finished message. The toolkit aborts the
// process when its display is unreachable, so this is asked before it is started. Linux follows the
// toolkit's choice: the platforms listed in QT_QPA_PLATFORM when set (only "xcb" and the "wayland"
// ones can be checked; any other counts as available), else the X server named by DISPLAY or the
// Wayland compositor named by WAYLAND_DISPLAY. Windows always has its desktop.
std::optional<std::string> display_error();

// Asks the system to back a large buffer that is about to be filled with large pages, which cost one
// page fault each instead of hundreds. Only a hint: nothing changes where the system has no such
// pages or the buffer is small.
void advise_large_pages(void* data, std::size_t bytes) noexcept;
// Gives `buffer`, which is about to be filled, room for `count` elements at once, with large pages.
template <typename T>
void reserve_large(std::vector<T>& buffer, std::size_t count) {
    buffer.reserve(count);
    advise_large_pages(buffer.data(), buffer.capacity() * sizeof(T));
}

// Names the calling thread for debuggers and profilers (at most 15 bytes are kept on Linux).
void name_this_thread(const char* name) noexcept;

// Gives memory that the process has freed back to the system, where the allocator keeps it for
// later use otherwise (after a large result has gone, so that the resident size falls again).
void release_free_memory() noexcept;

}  // namespace quorvin::platform
