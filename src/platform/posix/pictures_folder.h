// The user's pictures folder, which stands in for the original platform's "C:\" in the
// settings' default picture file and save folder.
#pragma once

#include <string>

namespace vistaro {

// XDG_PICTURES_DIR when it is an absolute path, else the folder that the desktop's
// user-dirs.dirs ($XDG_CONFIG_HOME/user-dirs.dirs) names, else $HOME/Pictures (HOME falling
// back to the password database); always ending with "/". Empty when no home is known either.
std::string PicturesFolder();

}  // namespace vistaro
