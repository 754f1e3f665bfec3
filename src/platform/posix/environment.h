// This process's environment, and the user's own folders, as the POSIX adapters use them.
#pragma once

#include <string>
#include <string_view>

namespace vistaro {

// The variable's value; empty when unset.
std::string_view EnvironmentValue(const char* name);
// $HOME, falling back to the password database; empty when neither knows it.
std::string HomeFolder();

// mkdir -p with mode 0700 (XDG's rule for the folders it names) for the folders of `folder`
// that are missing. Answers the errno of the first failure, and the folder it concerned.
int MakePrivateFolders(const std::string& folder, std::string& failed);

// The station's log file of a station whose command line names none, from the environment's
// values (empty means unset): `xdgStateHome`/vistaro/vistaro.log when that is an absolute
// path, else `home`/.local/state/vistaro/vistaro.log. Empty when neither applies.
std::string StateLogPathFrom(std::string_view xdgStateHome, std::string_view home);

}  // namespace vistaro
