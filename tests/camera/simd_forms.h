// Running a test under each vector form of the decoder and the converter.
#pragma once

#include <string>
#include <vector>

#include "camera/simd_form.h"

namespace vistaro::testing_forms {

// Uses `form` until the end of the scope, then the form that was in use before.
class FormScope {
public:
    explicit FormScope(SimdForm form) : previous_(ActiveSimdForm()) { UseSimdForm(form); }
    ~FormScope() { UseSimdForm(previous_); }
    FormScope(const FormScope&) = delete;
    FormScope& operator=(const FormScope&) = delete;

private:
    SimdForm previous_;
};

inline std::string FormName(SimdForm form) {
    switch (form) {
        case SimdForm::kPortable: return "Portable";
        case SimdForm::kSse2: return "Sse2";
        case SimdForm::kAvx2: return "Avx2";
    }
    return "Unknown";
}

// The vector forms this build and CPU can run, narrowest first.
inline std::vector<SimdForm> VectorForms() {
    std::vector<SimdForm> forms;
    for (const SimdForm f : {SimdForm::kSse2, SimdForm::kAvx2})
        if (static_cast<int>(f) <= static_cast<int>(BestSimdForm())) forms.push_back(f);
    return forms;
}

}  // namespace vistaro::testing_forms
