#include "platform/posix/environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vistaro {

std::string_view EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view(value);
}

std::string HomeFolder() {
    std::string home(EnvironmentValue("HOME"));
    if (home.empty()) {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        // getpwuid_r also returns 0 when the user has no entry, so found has to be checked as
        // well.
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            home = found->pw_dir;
        }
    }
    return home;
}

int MakePrivateFolders(const std::string& folder, std::string& failed) {
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        if (end != folder.size() && folder[end] != '/') continue;
        const std::string prefix = folder.substr(0, end);
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        int error = errno;
        if (error == EEXIST) {
            struct stat st;
            if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            error = ENOTDIR;  // something else sits where the folder should be
        }
        failed = prefix;
        return error;
    }
    return 0;
}

std::string StateLogPathFrom(std::string_view xdgStateHome, std::string_view home) {
    const auto withoutTrailingSlashes = [](std::string_view path) {
        while (!path.empty() && path.back() == '/') path.remove_suffix(1);
        return std::string(path);
    };
    constexpr std::string_view kTail = "/vistaro/vistaro.log";
    // XDG rules: a relative XDG_STATE_HOME is to be ignored.
    if (!xdgStateHome.empty() && xdgStateHome.front() == '/')
        return withoutTrailingSlashes(xdgStateHome) + std::string(kTail);
    if (!home.empty()) return withoutTrailingSlashes(home) + "/.local/state" + std::string(kTail);
    return {};
}

}  // namespace vistaro
