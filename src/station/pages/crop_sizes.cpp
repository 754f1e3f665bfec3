#include "station/pages/crop_sizes.h"

#include <charconv>
#include <cstdint>

namespace vistaro {

int TypedCropSize(std::string_view text, int min, int max) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Wide enough that any run of digits an edit holds either fits or is known to be too big.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size()) return min;
    if (error == std::errc::result_out_of_range) return text.front() == '-' ? min : max;
    if (error != std::errc{}) return min;
    if (value < min) return min;
    if (value > max) return max;
    return static_cast<int>(value);
}

}  // namespace vistaro
