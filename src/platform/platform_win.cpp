// Windows implementation of the platform interface: GetLastInputInfo, Local AppData, case-blind paths.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/platform.h"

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
    if (GetLastInputInfo(&info) == 0) return 0.0;
    // Both counts wrap after 2^32 ms; the unsigned difference stays right across a wrap.
    const DWORD elapsed = GetTickCount() - info.dwTime;
    return static_cast<double>(elapsed / 1000u);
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

std::optional<int> terminal_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? std::optional(columns) : std::nullopt;
}

}  // namespace quorvin::platform
