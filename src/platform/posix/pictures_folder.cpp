/*
 * Hands the configured folder and the home folder to PicturesFolderFrom, which chooses.
 */
#include "platform/posix/pictures_folder.h"

#include "platform/posix/environment.h"
#include "settings/settings_store.h"

namespace vistaro {

std::string PicturesFolder() {
    return PicturesFolderFrom(EnvironmentValue("XDG_PICTURES_DIR"), HomeFolder());
}

}  // namespace vistaro
