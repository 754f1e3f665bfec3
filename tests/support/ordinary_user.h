// Runs a check as an ordinary user, for tests of what file permissions refuse: permissions do
// not bind the superuser, so under root the check runs in a child process that has dropped to
// the unprivileged user "nobody" first. Anything the check changes in memory stays in the child.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <functional>

// The tests of an unwritable folder make it so with POSIX modes. Windows keeps access rights
// in ACLs, which std::filesystem::permissions does not touch, so there they skip.
#ifdef _WIN32
#define VISTARO_NEEDS_POSIX_PERMISSIONS() \
    GTEST_SKIP() << "an unwritable folder is made with POSIX modes; Windows has ACLs"
#else
#define VISTARO_NEEDS_POSIX_PERMISSIONS() static_cast<void>(0)
#endif

namespace vistaro::test {

// True when `check` answered true. Under root the child ends with the answer as its status.
inline bool AsOrdinaryUser(const std::function<bool()>& check) {
#ifdef _WIN32
    return check();
#else
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

}  // namespace vistaro::test
