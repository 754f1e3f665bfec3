/*
 * Looks up environment variables and the user's home folder, treating an unset variable like an
 * empty one.
 */
#include "platform/posix/environment.h"

#include <pwd.h>
#include <unistd.h>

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

}  // namespace vistaro
