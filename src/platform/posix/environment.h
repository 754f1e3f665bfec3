// This process's environment, as the POSIX adapters read it.
#pragma once

#include <string>
#include <string_view>

namespace vistaro {

// The variable's value; empty when unset.
std::string_view EnvironmentValue(const char* name);
// $HOME, falling back to the password database; empty when neither knows it.
std::string HomeFolder();

}  // namespace vistaro
