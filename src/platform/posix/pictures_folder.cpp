#include "platform/posix/pictures_folder.h"

#include <fstream>
#include <string>

#include "platform/posix/environment.h"
#include "settings/settings_store.h"

namespace vistaro {
namespace {

// Far larger than the dozen lines xdg-user-dirs writes; a bigger file is not that one.
constexpr std::streamsize kMaxUserDirsBytes = 64 << 10;

// The desktop's own list of its folders, $XDG_CONFIG_HOME/user-dirs.dirs; empty when absent.
std::string UserDirsText(const std::string& home) {
    const std::string_view configHome = EnvironmentValue("XDG_CONFIG_HOME");
    std::string path;
    // XDG rules: a relative XDG_CONFIG_HOME is to be ignored.
    if (!configHome.empty() && configHome.front() == '/')
        path = std::string(configHome) + "/user-dirs.dirs";
    else if (!home.empty())
        path = home + "/.config/user-dirs.dirs";
    else
        return {};
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(kMaxUserDirsBytes), '\0');
    in.read(text.data(), kMaxUserDirsBytes);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

std::string PicturesFolder() {
    const std::string home = HomeFolder();
    // The environment's value wins where it is set, as with the desktop's own toolkits; else the
    // folder the desktop named in user-dirs.dirs, else ~/Pictures.
    std::string folder(EnvironmentValue("XDG_PICTURES_DIR"));
    if (folder.empty() || folder.front() != '/')
        folder = PicturesDirFromUserDirs(UserDirsText(home), home);
    return PicturesFolderFrom(folder, home);
}

}  // namespace vistaro
