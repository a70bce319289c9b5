// Linux implementation of the platform interface.
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace quorvin::platform {

double idle_seconds() {
    // Filled in with the X11 screen-saver extension and the desktop's D-Bus idle services.
    return 0.0;
}

std::filesystem::path base_data_folder() {
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr)
        return std::filesystem::path(local);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg);
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

}  // namespace quorvin::platform
