#include "camera/simd_form.h"

#include <atomic>

namespace vistaro {
namespace {

SimdForm Detect() {
#if defined(VISTARO_CAMERA_AVX2)
    // The AVX2 forms are built only for x86 with GCC or Clang, which provide the probe. The
    // form's entropy decoder also uses BMI2 (every AVX2 CPU of Intel and AMD has it).
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) return SimdForm::kAvx2;
#endif
#if defined(__SSE2__)
    return SimdForm::kSse2;
#else
    return SimdForm::kPortable;
#endif
}

// Read once per frame or row by the decoder and the converter; relaxed is enough, a change
// only has to be seen by the next call.
std::atomic<SimdForm>& Active() {
    static std::atomic<SimdForm> active{BestSimdForm()};
    return active;
}

}  // namespace

SimdForm BestSimdForm() {
    static const SimdForm best = Detect();
    return best;
}

SimdForm ActiveSimdForm() { return Active().load(std::memory_order_relaxed); }

SimdForm UseSimdForm(SimdForm form) {
    if (static_cast<std::uint8_t>(form) > static_cast<std::uint8_t>(BestSimdForm()))
        form = BestSimdForm();
    Active().store(form, std::memory_order_relaxed);
    return form;
}

}  // namespace vistaro
