// Tests of the platform layer: base data folder, path comparison and idle time from X11 and D-Bus.
#include "platform/platform.h"

#include <dbus/dbus.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

using testing::PrintTo;

// One row of the base-folder table: the three optionals go to ScopedEnv for their variables, and
// the table uses std::nullopt for the "No..." cases and "" for the "Empty..." cases, so the two
// kinds of value are checked apart.
struct Base {
    const char* name;
    std::optional<std::string> local_app_data;
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::string expected;  // "{pw}" stands for the home folder of the user account
};

// LOCALAPPDATA counts whenever set; XDG_DATA_HOME only as an absolute path; then the home folder.
const Base BASES[] = {
    {"LocalAppData", "/l/app", "/x", "/h", "/l/app"},
    {"EmptyLocalAppData", "", "/x", "/h", ""},
    {"RelativeLocalAppData", "rel", "/x", "/h", "rel"},
    {"XdgDataHome", std::nullopt, "/x/data", "/h", "/x/data"},
    {"EmptyXdgDataHome", std::nullopt, "", "/h", "/h/.local/share"},
    {"RelativeXdgDataHome", std::nullopt, "x/data", "/h", "/h/.local/share"},
    {"Home", std::nullopt, std::nullopt, "/h", "/h/.local/share"},
    {"EmptyHomeUsesTheAccount", std::nullopt, std::nullopt, "", "{pw}/.local/share"},
    {"NoHomeUsesTheAccount", std::nullopt, std::nullopt, std::nullopt, "{pw}/.local/share"},
};

class BaseDataFolder : public ::testing::TestWithParam<Base> {};

// All three variables are set in every run, so values from the machine running the test never
// decide a case.
TEST_P(BaseDataFolder, FromTheEnvironment) {
    const Base& base = GetParam();
    ScopedEnv local("LOCALAPPDATA", base.local_app_data);
    ScopedEnv xdg("XDG_DATA_HOME", base.xdg_data_home);
    ScopedEnv home("HOME", base.home);
    std::string expected = base.expected;
    // The 4 is the length of "{pw}"; with a pw_dir of "/home/u", "{pw}/.local/share" becomes
    // "/home/u/.local/share". The folder comes from the account database, not HOME, so it matches
    // in the cases where HOME is empty or unset.
    if (expected.starts_with("{pw}")) expected.replace(0, 4, getpwuid(getuid())->pw_dir);
    EXPECT_EQ(platform::base_data_folder(), fs::path(expected));
}

INSTANTIATE_TEST_SUITE_P(Platform, BaseDataFolder, ::testing::ValuesIn(BASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The pairs show that ".", "..", doubled and trailing separators do not count, while letter case
// does, a longer name is another file and a relative path never equals an absolute one.
TEST(Platform, SamePathComparesNamesAsLinuxDoes) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/a/b.db", "/a/b.db", true},  {"/a/./b.db", "/a/b.db", true},  {"/a/c/../b.db", "/a/b.db", true},
        {"/a/b/", "/a/b", true},       {"/a//b", "/a/b", true},         {"/", "/", true},
        {"/a/B.db", "/a/b.db", false}, {"/a/b.db", "/a/b.db/c", false}, {"/a/b", "/a/bb", false},
        {"a/b.db", "/a/b.db", false},
    };
    // Each pair is checked in both orders, so same_path must give the same answer whichever path
    // comes first.
    for (const auto& [a, b, same] : cases) {
        EXPECT_EQ(platform::same_path(a, b), same) << a << " vs " << b;
        EXPECT_EQ(platform::same_path(b, a), same) << b << " vs " << a;
    }
}

// The idle sources under test, with everything else switched off.
class IdleEnvironment {
public:
    // XDG_RUNTIME_DIR points at an empty temporary folder unless a folder is given, so a bus
    // socket in the real runtime folder cannot answer. WAYLAND_DISPLAY is "wayland-0" only when
    // wayland is true, and XDG_SESSION_TYPE is always unset.
    explicit IdleEnvironment(std::optional<std::string> display = std::nullopt,
                             std::optional<std::string> bus = std::nullopt,
                             std::optional<std::string> runtime_dir = std::nullopt, bool wayland = false)
        : display_("DISPLAY", std::move(display)),
          bus_("DBUS_SESSION_BUS_ADDRESS", std::move(bus)),
          runtime_("XDG_RUNTIME_DIR",
                   runtime_dir ? std::move(runtime_dir) : std::optional(empty_.path().string())),
          wayland_("WAYLAND_DISPLAY", wayland ? std::optional<std::string>("wayland-0") : std::nullopt),
          session_("XDG_SESSION_TYPE", std::nullopt) {}

private:
    // Members are built in declaration order, so empty_ exists before runtime_ reads its path.
    // They are destroyed in reverse, so the variables are restored before the folder goes.
    TempDir empty_;
    ScopedEnv display_;
    ScopedEnv bus_;
    ScopedEnv runtime_;
    ScopedEnv wayland_;
    ScopedEnv session_;
};

// With no display, no bus address and an empty runtime folder, idle_seconds has no source to ask
// and must give 0.0.
TEST(Idle, ZeroWithoutDisplayOrBus) {
    IdleEnvironment nothing;
    EXPECT_EQ(platform::idle_seconds(), 0.0);
}

// Neither the display :9876 nor the missing socket file answers; a failed connection must still
// give 0.0 rather than throw.
TEST(Idle, ZeroWhenTheDisplayOrBusCannotBeReached) {
    TempDir temp;
    IdleEnvironment unreachable(":9876", "unix:path=" + (temp / "no-bus").string());
    EXPECT_EQ(platform::idle_seconds(), 0.0);
}

// A child process, ended and reaped on destruction.
class Child {
public:
    Child() = default;
    explicit Child(pid_t pid) : pid_(pid) {}
    // The moved-from object is left with -1, so only one Child ever ends a given process.
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    // Any process this object already holds is ended before it takes over the other's.
    Child& operator=(Child&& other) noexcept {
        if (this != &other) {
            end();
            pid_ = std::exchange(other.pid_, -1);
        }
        return *this;
    }
    ~Child() { end(); }

private:
    // SIGTERM is followed by a blocking waitpid, which reaps the child so no zombie remains.
    // Resetting to -1 makes a second call do nothing.
    void end() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    // -1 means no process. It is also what serve returns when its pipe cannot be made.
    pid_t pid_ = -1;
};

// Starts a program and gives the first line it writes to the pipe it is told about with
// `fd_flag`, or nothing when it cannot start.
std::optional<std::pair<Child, std::string>> start_reporting(std::vector<std::string> args,
                                                             const std::string& fd_flag) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    // The flag is joined to the number of the pipe's write end, e.g. "--print-address=" and 5 give
    // "--print-address=5". With an empty flag the number alone becomes the last argument, as
    // Xvfb's -displayfd expects.
    args.push_back(fd_flag + std::to_string(fds[1]));
    const pid_t pid = fork();
    // In the child the write end stays open across execvp, which is how the program can write its
    // line to it. Stdout and stderr go to /dev/null so its output does not mix with the test's.
    if (pid == 0) {
        close(fds[0]);
        if (FILE* null = std::fopen("/dev/null", "w"); null != nullptr) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. The child's copy of the write end closes on exit, so the
        // parent reads end-of-file and an empty line.
        _exit(127);
    }
    // The parent must close its own write end, or read would never see end-of-file when the
    // program dies without writing.
    close(fds[1]);
    Child child(pid);
    std::string line;
    char c = 0;
    // Reads one byte at a time, so nothing after the first newline is taken from the pipe.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fds[0]);
    // A program that wrote nothing gives nothing back, and child's destructor ends and reaps it.
    if (line.empty()) return std::nullopt;
    return std::make_pair(std::move(child), line);
}

// A fake desktop service on the bus that answers one method with a fixed unsigned number.
struct FakeService {
    const char* name;
    const char* object;
    const char* interface;
    const char* method;
    // Decides whether the reply carries value as a 64-bit or a 32-bit unsigned number.
    int type;  // DBUS_TYPE_UINT64 or DBUS_TYPE_UINT32
    std::uint64_t value;
};

// 123456 is read as milliseconds, and MutterFirst expects 123.0, so the fraction of a second is
// dropped. Likewise 4999 gives 4.0 for the screen saver.
const FakeService MUTTER = {"org.gnome.Mutter.IdleMonitor",
                            "/org/gnome/Mutter/IdleMonitor/Core",
                            "org.gnome.Mutter.IdleMonitor",
                            "GetIdletime",
                            DBUS_TYPE_UINT64,
                            123456};
const FakeService SCREEN_SAVER = {"org.freedesktop.ScreenSaver",
                                  "/org/freedesktop/ScreenSaver",
                                  "org.freedesktop.ScreenSaver",
                                  "GetSessionIdleTime",
                                  DBUS_TYPE_UINT32,
                                  4999};

// Forks a process that joins the bus, takes the service's name, reports that over a pipe, and then
// answers matching calls until its connection closes.
Child serve(const std::string& address, const FakeService& service) {
    int ready[2];
    if (pipe(ready) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
        // With DBUS_NAME_FLAG_DO_NOT_QUEUE an owned name fails at once instead of queueing, and
        // the child exits with 1.
        if (connection == nullptr || !dbus_bus_register(connection, &error) ||
            dbus_bus_request_name(connection, service.name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            _exit(1);
        }
        // The byte is written only after the name is owned, so the test cannot ask for idle time
        // before the service can answer.
        if (write(ready[1], "1", 1) != 1) _exit(1);
        // A timeout of -1 blocks until there is traffic. The loop ends when the connection is
        // lost, for instance when the daemon ends.
        while (dbus_connection_read_write(connection, -1)) {
            while (DBusMessage* message = dbus_connection_pop_message(connection)) {
                // Only the configured interface, method and object path get a reply; every other
                // message is dropped.
                if (dbus_message_is_method_call(message, service.interface, service.method) &&
                    std::string(dbus_message_get_path(message)) == service.object) {
                    DBusMessage* reply = dbus_message_new_method_return(message);
                    dbus_uint64_t wide = service.value;
                    // Both widths are prepared, but only the one named by type is sent; 4999 fits
                    // in 32 bits unchanged.
                    auto narrow = static_cast<dbus_uint32_t>(service.value);
                    if (service.type == DBUS_TYPE_UINT64) {
                        dbus_message_append_args(reply, DBUS_TYPE_UINT64, &wide, DBUS_TYPE_INVALID);
                    } else {
                        dbus_message_append_args(reply, DBUS_TYPE_UINT32, &narrow, DBUS_TYPE_INVALID);
                    }
                    dbus_connection_send(connection, reply, nullptr);
                    // Flushing sends the reply before the loop blocks in
                    // dbus_connection_read_write again.
                    dbus_connection_flush(connection);
                    dbus_message_unref(reply);
                }
                dbus_message_unref(message);
            }
        }
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    // If the child exits before writing, every write end is closed and read returns 0, so started
    // is false.
    const bool started = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    Child child(pid);
    // The failure does not stop the test, and the Child is returned anyway so its destructor reaps
    // the process.
    if (!started) ADD_FAILURE() << "fake " << service.name << " did not start";
    return child;
}

bool have(const char* program) {
    int status = 0;
    // Treats a status of zero from the shell's "command -v" as the program being found on PATH.
    testing::run_command(std::string("command -v ") + program + " >/dev/null 2>&1", &status);
    return status == 0;
}

class Bus {
public:
    // A private session bus listening on `socket`.
    explicit Bus(const fs::path& socket) {
        // With --nofork the daemon stays the forked child that Child ends. It writes its address
        // as one line to the pipe named by --print-address.
        auto started = start_reporting(
            {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket.string()},
            "--print-address=");
        // On failure address_ stays empty, which the tests check before using the bus.
        if (started) {
            daemon_ = std::move(started->first);
            address_ = started->second;
        }
    }
    const std::string& address() const { return address_; }

private:
    Child daemon_;
    std::string address_;
};

struct BusCase {
    const char* name;
    std::vector<FakeService> services;
    double expected;
};

// GNOME's idle monitor answers first; the screen saver interface (milliseconds) is the fallback.
const BusCase BUS_CASES[] = {
    {"MutterFirst", {SCREEN_SAVER, MUTTER}, 123.0},
    {"ScreenSaverAlone", {SCREEN_SAVER}, 4.0},
    {"NoService", {}, 0.0},
};

class IdleFromBus : public ::testing::TestWithParam<BusCase> {};

TEST_P(IdleFromBus, AskTheDesktopServices) {
    if (!have("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    TempDir temp;
    Bus bus(temp / "bus");
    ASSERT_FALSE(bus.address().empty());
    std::vector<Child> services;
    // Each service runs in its own process. The vector is declared after bus, so the services are
    // ended before the daemon.
    for (const auto& service : GetParam().services)
        services.push_back(serve(bus.address(), service));

    {
        IdleEnvironment announced(std::nullopt, bus.address());
        EXPECT_EQ(platform::idle_seconds(), GetParam().expected);
    }
    {
        // Without an announced address the bus in the runtime folder is used.
        IdleEnvironment runtime(std::nullopt, std::nullopt, temp.path().string());
        EXPECT_EQ(platform::idle_seconds(), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Idle, IdleFromBus, ::testing::ValuesIn(BUS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// An X server without input since it started (and never reset): its idle time grows from 0. Under X11 it is
// asked before the bus; in a Wayland session the bus comes first.
TEST(Idle, FromTheXServerAndOrderOfSources) {
    if (!have("Xvfb") || !have("dbus-daemon")) GTEST_SKIP() << "Xvfb or dbus-daemon is not installed";
    // Xvfb writes its display number and a newline to the descriptor passed after -displayfd, so
    // ":" + number names the display.
    auto xvfb = start_reporting({"Xvfb", "-nolisten", "tcp", "-noreset", "-displayfd"}, "");
    ASSERT_TRUE(xvfb);
    const std::string display = ":" + xvfb->second;
    TempDir temp;
    Bus bus(temp / "bus");
    ASSERT_FALSE(bus.address().empty());
    Child mutter = serve(bus.address(), MUTTER);

    // Waits just over 2 s so the X server's idle time is at least 2 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    {
        IdleEnvironment x11(display, bus.address());
        const double idle = platform::idle_seconds();
        // Below 60 also shows the answer is not Mutter's 123, so under X11 the X server was asked
        // first. The next check demands a whole number of seconds.
        EXPECT_GE(idle, 2.0);
        EXPECT_LT(idle, 60.0);
        EXPECT_EQ(idle, static_cast<double>(static_cast<long>(idle)));
    }
    {
        IdleEnvironment wayland(display, bus.address(), std::nullopt, true);
        // With WAYLAND_DISPLAY set, the bus is asked first and Mutter's 123 s comes back.
        EXPECT_EQ(platform::idle_seconds(), 123.0);
    }
    {
        // Under Wayland without the desktop's services the X server still answers.
        IdleEnvironment wayland_without_bus(display, std::nullopt, std::nullopt, true);
        EXPECT_GE(platform::idle_seconds(), 2.0);
    }
}

// A Wayland compositor's socket: listening while the object lives, or a stale file nobody listens on.
class FakeCompositor {
public:
    // The address is zero-initialised and at most size - 1 bytes are copied, so sun_path always
    // ends in a zero byte.
    FakeCompositor(const fs::path& path, bool listening) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        if (listening) {
            // Connections to a listening socket succeed while they wait in the backlog, though
            // none is ever accepted.
            EXPECT_EQ(::listen(fd_, 4), 0);
        } else {
            ::close(std::exchange(fd_, -1));  // the socket file stays behind
        }
    }
    // Only the descriptor is closed; the socket file stays in the temporary folder.
    ~FakeCompositor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

private:
    int fd_ = -1;
};

// The environment the display check reads; "{runtime}" in a value stands for the runtime folder.
struct DisplayCase {
    const char* name;
    std::optional<std::string> platform;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    // std::nullopt is what display_error returns when a window can be shown.
    std::optional<std::string> expected;  // nothing: a window can be shown
};

// The message for the NothingSet and EmptyCountsAsUnset rows, where every variable is unset or
// empty.
constexpr char NONE_SET[] =
    "No display is available for the window (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset).";

// The runtime folder holds a listening compositor "wayland-live" and a stale socket "wayland-stale";
// X11 display :77 has no server.
const DisplayCase DISPLAY_CASES[] = {
    {"NothingSet", std::nullopt, std::nullopt, std::nullopt, NONE_SET},
    {"EmptyCountsAsUnset", "", "", "", NONE_SET},
    {"DeadX11Display", std::nullopt, ":77", std::nullopt,
     "No display is available for the window: cannot open the X11 display \":77\"; WAYLAND_DISPLAY is "
     "unset."},
    {"DeadX11DisplayAsked", "xcb", ":77", "wayland-live",
     "No display is available for the window: cannot open the X11 display \":77\"."},
    {"X11AskedWithoutDisplay", "xcb", std::nullopt, "wayland-live",
     "No display is available for the window: DISPLAY is unset."},
    {"MissingWaylandSocket", std::nullopt, std::nullopt, "wayland-77",
     "No display is available for the window: DISPLAY is unset; cannot connect to the Wayland display "
     "\"wayland-77\"."},
    {"StaleWaylandSocket", std::nullopt, ":77", "wayland-stale",
     "No display is available for the window: cannot open the X11 display \":77\"; cannot connect to "
     "the Wayland display \"wayland-stale\"."},
    {"WaylandAskedFallsBackToTheDefaultSocket", "wayland;xcb", std::nullopt, std::nullopt,
     "No display is available for the window: cannot connect to the Wayland display \"wayland-0\"; "
     "DISPLAY is unset."},
    {"LiveWaylandBesideDeadX11", std::nullopt, ":77", "wayland-live", std::nullopt},
    {"LiveWaylandByPath", std::nullopt, std::nullopt, "{runtime}/wayland-live", std::nullopt},
    {"LiveWaylandAskedWithOptions", "wayland-egl:option=1;xcb", ":77", "wayland-live", std::nullopt},
    {"PlatformWithoutDisplayServer", "offscreen", ":77", "wayland-77", std::nullopt},
    {"LaterPlatformOfTheListCounts", "xcb;minimal", ":77", std::nullopt, std::nullopt},
};

class DisplayCheck : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheck, NamesWhatCannotBeReached) {
    const DisplayCase& c = GetParam();
    TempDir runtime;
    // Both sockets live in the runtime folder, where a plain WAYLAND_DISPLAY name such as
    // "wayland-live" is looked up.
    FakeCompositor live(runtime / "wayland-live", true);
    FakeCompositor stale(runtime / "wayland-stale", false);
    const auto expand = [&](std::optional<std::string> value) {
        // The 9 is the length of "{runtime}"; "{runtime}/wayland-live" becomes the folder's full
        // path followed by "/wayland-live".
        if (value && value->starts_with("{runtime}")) value = runtime.path().string() + value->substr(9);
        return value;
    };
    ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", expand(c.wayland));
    // WAYLAND_SOCKET is unset so that a socket the test process inherits cannot decide any case.
    ScopedEnv socket("WAYLAND_SOCKET", std::nullopt);
    ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
    EXPECT_EQ(platform::display_error(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Platform, DisplayCheck, ::testing::ValuesIn(DISPLAY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A live X server passes the check, named directly or through the platform list.
TEST(Platform, DisplayCheckOpensALiveX11Display) {
    if (!have("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    // Without -noreset the server restarts whenever its last client leaves, refusing connections meanwhile.
    auto xvfb = start_reporting({"Xvfb", "-nolisten", "tcp", "-noreset", "-displayfd"}, "");
    ASSERT_TRUE(xvfb);
    ScopedEnv display("DISPLAY", ":" + xvfb->second);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    // "" counts as unset, "xcb" names the X server directly, and in the list the options after a
    // colon are ignored while xcb, the later entry, is enough to pass.
    for (const char* platform : {"", "xcb", "wayland;xcb:option=1"}) {
        ScopedEnv requested("QT_QPA_PLATFORM", std::string(platform));
        EXPECT_EQ(platform::display_error(), std::nullopt) << platform;
    }
}

}  // namespace
}  // namespace quorvin
