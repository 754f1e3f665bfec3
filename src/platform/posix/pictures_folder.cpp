#include "platform/posix/pictures_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "settings/settings_store.h"

namespace vistaro {

std::string PicturesFolder() {
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value == nullptr ? "" : value);
    };
    std::string home(env("HOME"));
    if (home.empty()) {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            home = found->pw_dir;
        }
    }
    return PicturesFolderFrom(env("XDG_PICTURES_DIR"), home);
}

}  // namespace vistaro
