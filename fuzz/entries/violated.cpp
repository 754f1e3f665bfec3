/*
 * Prints the broken property on standard error and aborts, which libFuzzer records as a crash.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_entries.h"

namespace vistaro::fuzz {

void Violated(std::string_view what) {
    std::fprintf(stderr, "fuzz property violated: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::abort();
}

}  // namespace vistaro::fuzz
