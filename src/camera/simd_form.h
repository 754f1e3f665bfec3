// Which vector form the frame decoder and the pixel converter run. Every form gives the same
// bytes: the portable C++ is the reference, SSE2 the baseline of every x86-64 CPU, AVX2 taken
// when the CPU has it (found at run time, so the program still runs on an SSE2-only CPU).
#pragma once

#include <cstdint>

namespace vistaro {

enum class SimdForm : std::uint8_t { kPortable = 0, kSse2 = 1, kAvx2 = 2 };

// The widest form this build and this CPU can run.
SimdForm BestSimdForm();
// The form in use: BestSimdForm() unless UseSimdForm chose another.
SimdForm ActiveSimdForm();
// Tests and benchmarks hold each form against the portable one: use `form` from now on for
// the whole process. A form beyond BestSimdForm() is not taken; answers the form now in use.
SimdForm UseSimdForm(SimdForm form);

}  // namespace vistaro
