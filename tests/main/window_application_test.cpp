// The executable as Windows runs it: a window application (no console window of its own) whose help,
// command-line errors and failed starts still reach the user, through a redirection when its starter
// gave it one, and in a system message box when it has no standard streams and no console at all
// (started from Explorer, a shortcut or the context menu).
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_encoding.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

using testing::ChildProcess;
using testing::ProgramResult;
using testing::TempDir;

const std::filesystem::path EXECUTABLE = std::filesystem::u8path(QUORVIN_EXECUTABLE);
const std::string USAGE =
    "usage: quorvin-time-tracker.exe [-h] [--database DATABASE] [--smoke-test]\n"
    "                                [--quick-start | --quick-stop]\n"
    "                                [--context CONTEXT]\n";

TEST(WindowApplication, IsBuiltForTheWindowSubsystem) {
    const HMODULE image = LoadLibraryExW(EXECUTABLE.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    // The data file view's low bits mark it; the headers start at the aligned base.
    const auto* base =
        reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(image) & ~std::uintptr_t{3});
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // One manifest, with the UTF-8 code page.
    int manifests = 0;
    EnumResourceNamesW(
        image, MAKEINTRESOURCEW(24),
        [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
            ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(manifests, 1);
    const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                               SizeofResource(image, found));
    EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
    FreeLibrary(image);
}

// With its standard streams redirected, as a script or another program starts it, it writes there.
TEST(WindowApplication, WritesToRedirectedStreams) {
    TempDir home;
    const testing::EnvironmentChanges env{{"LOCALAPPDATA", home.path().string()},
                                          {"QUORVIN_TIME_TRACKER_DB", std::nullopt}};
    ProgramResult help = ChildProcess(EXECUTABLE, {"--help"}, env).wait();
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(USAGE)) << help.out;

    ProgramResult bad = ChildProcess(EXECUTABLE, {"--bogus"}, env).wait();
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, USAGE + "quorvin-time-tracker.exe: error: unrecognized arguments: --bogus\n");

    testing::write_file(home.path() / "file", "not a folder");
    const std::filesystem::path data_file = home.path() / "file" / "times.db";
    ProgramResult failed = ChildProcess(EXECUTABLE, {"--database", data_file.string()}, env).wait();
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.starts_with("Quorvin Time Tracker could not open the data file " +
                                       data_file.string() + ": "))
        << failed.err;
}

// The top-level windows of a process with the given title.
std::vector<HWND> windows_of(DWORD process_id, const std::wstring& title) {
    struct Search {
        DWORD process_id;
        std::wstring title;
        std::vector<HWND> found;
    } search{process_id, title, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t text[256] = {};
            GetWindowTextW(window, text, 256);
            if (owner == s.process_id && s.title == text) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of a window's static controls (a message box's message among them).
std::string static_texts(HWND window) {
    std::string texts;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t class_name[64] = {};
            GetClassNameW(child, class_name, 64);
            if (lstrcmpiW(class_name, L"Static") != 0) return TRUE;
            const int length = GetWindowTextLengthW(child);
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            text.resize(static_cast<std::size_t>(GetWindowTextW(child, text.data(), length + 1)));
            if (!text.empty()) *reinterpret_cast<std::string*>(data) += utf8_from_wide(text) + '\n';
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Started with no standard streams and no console, as Explorer starts it: the message goes into a
// box of the system's, and the process ends with its status once the box is dismissed.
TEST(WindowApplication, ShowsWhatItHasToSayInABoxWithoutStreamsOrConsole) {
    // Wine without a display (X server) creates no windows, so no box either.
    const HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) GTEST_SKIP() << "no window can be created here (Wine without a display)";
    DestroyWindow(probe);
    // This test process's own console (if Wine gave it one) would be the starter's console.
    FreeConsole();
    struct Case {
        std::wstring arguments;
        DWORD status;
        std::string text;
    };
    const Case cases[] = {
        {L"--bogus", 2, USAGE + "quorvin-time-tracker.exe: error: unrecognized arguments: --bogus"},
        {L"--help", 0, USAGE.substr(0, USAGE.find('\n'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8_from_wide(c.arguments));
        std::wstring command_line = L"\"" + EXECUTABLE.wstring() + L"\" " + c.arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;  // all three left empty
        PROCESS_INFORMATION process{};
        ASSERT_NE(CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                                 nullptr, nullptr, &startup, &process),
                  0);
        CloseHandle(process.hThread);
        std::vector<HWND> boxes;
        for (int tries = 0; tries < 600 && boxes.empty(); ++tries) {
            if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
            boxes = windows_of(process.dwProcessId, L"Quorvin Time Tracker");
        }
        ASSERT_EQ(boxes.size(), 1u) << "no box (or more than one) while the process ran";
        EXPECT_NE(static_texts(boxes.front()).find(c.text), std::string::npos) << static_texts(boxes.front());
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "ended before the box was dismissed";
        PostMessageW(boxes.front(), WM_COMMAND, IDOK, 0);
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        EXPECT_EQ(status, c.status);
        CloseHandle(process.hProcess);
    }
}

}  // namespace
}  // namespace quorvin
