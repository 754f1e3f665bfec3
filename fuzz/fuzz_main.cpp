// One libFuzzer program: VISTARO_FUZZ_ENTRY names the entry function it runs.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vistaro::fuzz::VISTARO_FUZZ_ENTRY(data, size);
}
