// Linux implementation of the platform interface: X11 and D-Bus idle time, XDG folders, file copies.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace quorvin::platform {

namespace {

// A D-Bus call that has not answered by then is taken as "no answer".
constexpr int DBUS_TIMEOUT_MS = 500;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// Idle time from the X server's screen-saver extension, when a display can be opened.
std::optional<std::uint64_t> x11_idle_ms() {
    if (environment("DISPLAY").empty()) return std::nullopt;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    // Xlib's default error handler ends the process; a refused request here must only mean "unknown".
    const auto previous = XSetErrorHandler(ignore_x_error);
    std::optional<std::uint64_t> idle;
    int event_base = 0;
    int error_base = 0;
    if (XScreenSaverQueryExtension(display, &event_base, &error_base) != 0) {
        if (XScreenSaverInfo* info = XScreenSaverAllocInfo(); info != nullptr) {
            if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0) idle = info->idle;
            XFree(info);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return idle;
}

// The session bus's address without letting libdbus autolaunch a bus of its own: the announced
// address, else the conventional socket in the runtime folder.
std::string session_bus_address() {
    if (auto address = environment("DBUS_SESSION_BUS_ADDRESS"); !address.empty()) return address;
    const auto runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return {};
    const std::string socket_path = runtime + "/bus";
    struct stat info {};
    if (stat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    char* escaped = dbus_address_escape_value(socket_path.c_str());
    if (escaped == nullptr) return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

struct ConnectionCloser {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Calls a method without arguments and gives the reply, or nothing on any error or timeout.
Message call(DBusConnection* connection, const char* service, const char* object, const char* interface,
             const char* method) {
    Message request(dbus_message_new_method_call(service, object, interface, method));
    if (!request) return nullptr;
    // Asking for the idle time must not start a desktop service that is not running.
    dbus_message_set_auto_start(request.get(), FALSE);
    DBusError error;
    dbus_error_init(&error);
    Message reply(
        dbus_connection_send_with_reply_and_block(connection, request.get(), DBUS_TIMEOUT_MS, &error));
    dbus_error_free(&error);
    return reply;
}

std::optional<std::uint64_t> unsigned_reply(DBusMessage* reply) {
    DBusMessageIter iter;
    if (reply == nullptr || !dbus_message_iter_init(reply, &iter)) return std::nullopt;
    switch (dbus_message_iter_get_arg_type(&iter)) {
        case DBUS_TYPE_UINT64: {
            dbus_uint64_t value = 0;
            dbus_message_iter_get_basic(&iter, &value);
            return value;
        }
        case DBUS_TYPE_UINT32: {
            dbus_uint32_t value = 0;
            dbus_message_iter_get_basic(&iter, &value);
            return value;
        }
        default:
            return std::nullopt;
    }
}

// Idle time from the desktop's D-Bus services: GNOME's idle monitor, then the screen saver
// interface (KDE and others; it answers in milliseconds there).
std::optional<std::uint64_t> dbus_idle_ms() {
    const std::string address = session_bus_address();
    if (address.empty()) return std::nullopt;
    DBusError error;
    dbus_error_init(&error);
    Connection connection(dbus_connection_open_private(address.c_str(), &error));
    dbus_error_free(&error);
    if (!connection) return std::nullopt;
    // The bus's greeting by hand, so that it too is bounded by the short timeout.
    if (!call(connection.get(), DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"))
        return std::nullopt;
    if (auto idle = unsigned_reply(call(connection.get(), "org.gnome.Mutter.IdleMonitor",
                                        "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
                                        "GetIdletime")
                                       .get())) {
        return idle;
    }
    return unsigned_reply(call(connection.get(), "org.freedesktop.ScreenSaver",
                               "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                               "GetSessionIdleTime")
                              .get());
}

// Under Wayland the X server only sees input aimed at X windows, so its idle time grows while the
// user types elsewhere; the compositor's own services come first there.
bool wayland_session() {
    return !environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland";
}

std::filesystem::path home_folder() {
    if (auto home = environment("HOME"); !home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    throw std::filesystem::filesystem_error("cannot find the home folder",
                                            std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace

double idle_seconds() {
    std::optional<std::uint64_t> idle_ms;
    if (wayland_session()) {
        idle_ms = dbus_idle_ms();
        if (!idle_ms) idle_ms = x11_idle_ms();
    } else {
        idle_ms = x11_idle_ms();
        if (!idle_ms) idle_ms = dbus_idle_ms();
    }
    return idle_ms ? static_cast<double>(*idle_ms / 1000) : 0.0;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

std::optional<std::string> environment_variable(const char* name) {
    if (const char* value = std::getenv(name); value != nullptr) return std::string(value);
    return std::nullopt;
}

namespace {

// True when the X server named by `name` accepts a connection, as the toolkit's own would.
bool x11_display_opens(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

// True when the Wayland compositor's socket accepts a connection. As libwayland does, an absolute
// name is the socket's path and any other lies in XDG_RUNTIME_DIR.
bool wayland_display_connects(const std::string& name) {
    std::string path = name;
    if (!name.starts_with('/')) {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// Checks one of the toolkit's platforms: nothing when it can be used, else why not.
std::optional<std::string> platform_error(std::string_view platform, bool requested) {
    if (platform == "xcb") {
        const std::string display = environment("DISPLAY");
        if (display.empty()) return "DISPLAY is unset";
        if (x11_display_opens(display)) return std::nullopt;
        return "cannot open the X11 display \"" + display + "\"";
    }
    if (platform.starts_with("wayland")) {
        // A socket handed over by the compositor is already connected.
        if (!environment("WAYLAND_SOCKET").empty()) return std::nullopt;
        std::string display = environment("WAYLAND_DISPLAY");
        if (display.empty()) {
            // Only a platform asked for by name falls back to the default socket.
            if (!requested) return "WAYLAND_DISPLAY is unset";
            display = "wayland-0";
        }
        if (wayland_display_connects(display)) return std::nullopt;
        return "cannot connect to the Wayland display \"" + display + "\"";
    }
    // offscreen, minimal, vnc, eglfs and the like need no display server to be checked here.
    return std::nullopt;
}

}  // namespace

std::optional<std::string> display_error() {
    const std::string requested = environment("QT_QPA_PLATFORM");
    if (requested.empty() && environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty()) {
        return "No display is available for the window (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are "
               "unset).";
    }
    // The toolkit tries the platforms of the list in order, each name possibly followed by ":options".
    std::vector<std::string> platforms;
    if (requested.empty()) {
        platforms = {"xcb", "wayland"};
    } else {
        std::string_view rest = requested;
        while (!rest.empty()) {
            const std::string_view item = rest.substr(0, rest.find(';'));
            rest.remove_prefix(std::min(rest.size(), item.size() + 1));
            if (const std::string_view name = item.substr(0, item.find(':')); !name.empty())
                platforms.emplace_back(name);
        }
    }
    std::string reasons;
    for (const std::string& platform : platforms) {
        auto error = platform_error(platform, !requested.empty());
        if (!error) return std::nullopt;
        reasons += (reasons.empty() ? "" : "; ") + *error;
    }
    if (reasons.empty()) return std::nullopt;
    return "No display is available for the window: " + reasons + ".";
}

std::filesystem::path base_data_folder() {
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr)
        return std::filesystem::path(local);
    // Relative values are invalid for XDG_DATA_HOME and are ignored, as the XDG rules ask.
    if (std::filesystem::path xdg = environment("XDG_DATA_HOME"); xdg.is_absolute()) return xdg;
    return home_folder() / ".local" / "share";
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto normal = [](const std::filesystem::path& path) {
        auto result = path.lexically_normal();
        if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
        return result;
    };
    return normal(a) == normal(b);
}

void tell_user(StandardStream stream, std::string_view, std::string_view text) {
    std::ostream& out = stream == StandardStream::output ? std::cout : std::cerr;
    out << text << std::flush;
}

std::optional<int> terminal_columns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return std::nullopt;
}

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

std::FILE* create_new_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail("cannot create file", path, errno);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        fail("cannot create file", path, error);
    }
    return file;
}

void flush_to_disk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open for flushing", path, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) fail("cannot flush to disk", path, error);
}

void advise_large_pages(void* data, std::size_t bytes) noexcept {
    // Only whole 2 MiB pages inside the buffer can be large ones.
    constexpr std::uintptr_t LARGE = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + LARGE - 1) & ~(LARGE - 1);
    const std::uintptr_t last = (begin + bytes) & ~(LARGE - 1);
    if (data == nullptr || last <= first) return;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a refusal changes nothing
}

void name_this_thread(const char* name) noexcept {
    pthread_setname_np(pthread_self(), name);
}

void release_free_memory() noexcept {
#ifdef __GLIBC__
    // glibc keeps freed memory of its heaps, and raises its threshold for mapping large blocks apart
    // each time one is freed, so large results end up in the heaps; trimming returns their free pages.
    malloc_trim(0);
#endif
}

}  // namespace quorvin::platform
