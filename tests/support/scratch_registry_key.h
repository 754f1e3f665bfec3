// A key of one test's own in the real registry (Windows), removed with everything below it
// when the test ends: HKEY_CURRENT_USER\Software\Vistaro Tests\<process>-<counter>. Tests in
// several processes and threads thus share one registry without seeing each other's values.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32/system_error_text.h"

namespace vistaro::test {

class ScratchRegistryKey {
public:
    ScratchRegistryKey()
        : path_(std::string(kParent) + "\\" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(counter_++)) {
        // Left over from a run that was killed: never this test's business.
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Widen(path_).c_str());
    }
    ~ScratchRegistryKey() {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Widen(path_).c_str());
        // The parent goes with the last test's key; while others hold theirs this fails.
        ::RegDeleteKeyW(HKEY_CURRENT_USER, Widen(kParent).c_str());
    }
    ScratchRegistryKey(const ScratchRegistryKey&) = delete;
    ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

    // Below HKEY_CURRENT_USER.
    const std::string& path() const { return path_; }

private:
    static constexpr const char* kParent = "Software\\Vistaro Tests";
    static inline std::atomic<unsigned> counter_{0};
    std::string path_;
};

}  // namespace vistaro::test
