// Starts a program under the X server of DISPLAY and tells when it shows its first window: the time from
// the start until the server maps a top-level window of that process (its _NET_WM_PID), the processor
// time that the process (all its threads) had used by then, and, after a pause, its resident memory now
// and at its peak. The program is ended afterwards. On a machine shared with other work the processor
// time varies far less than the wall time, which mostly measures the waiting for a processor.
//
// Usage: window_watch [--settle SECONDS] [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]
// Prints: "{ms to the window} {resident MB} {peak resident MB} {CPU ms to the window}"; exit status 1
// when no window came.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

long window_pid(Display* display, Window window, Atom pid_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

// The processor time of every thread of the process so far (the first field of each schedstat).
double cpu_ms(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
            double ns = 0;
            if (stat >> ns) total += ns / 1e6;
        }
        closedir(dir);
    }
    return total;
}

double status_mb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double settle_s = 3;
    double timeout_s = 60;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--settle") == 0 && first + 1 < argc) {
            settle_s = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc) {
            timeout_s = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(
            stderr, "usage: window_watch [--settle SECONDS] [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_watch: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror("window_watch: exec");
        _exit(127);
    }
    double shown = -1;
    double shown_cpu = 0;
    const int fd = ConnectionNumber(display);
    while (shown < 0 && now_ms() - start < timeout_s * 1000) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify) continue;
            // The property is set before a window is mapped; without a window manager the mapped
            // window is the program's own top-level window.
            if (window_pid(display, event.xmap.window, pid_atom) == child) {
                shown = now_ms() - start;
                shown_cpu = cpu_ms(child);
                break;
            }
        }
        if (shown >= 0) break;
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "window_watch: the program ended without a window\n");
            return 1;
        }
        fd_set read_set;
        FD_ZERO(&read_set);
        FD_SET(fd, &read_set);
        timeval wait{0, 20000};
        select(fd + 1, &read_set, nullptr, nullptr, &wait);
    }
    if (shown < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::fprintf(stderr, "window_watch: no window within %.0f s\n", timeout_s);
        return 1;
    }
    usleep(static_cast<useconds_t>(settle_s * 1e6));
    const double resident = status_mb(child, "VmRSS");
    const double peak = status_mb(child, "VmHWM");
    kill(child, SIGTERM);
    const double ended = now_ms();
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (now_ms() - ended > 5000) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            break;
        }
        usleep(10000);
    }
    std::printf("%.0f %.1f %.1f %.0f\n", shown, resident, peak, shown_cpu);
    XCloseDisplay(display);
    return 0;
}
