// Rounding to a whole number: the one rule for stored numbers and for pixel
// positions alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace zem {

// Pure: the nearest 32-bit integer, a value exactly halfway going to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Nothing when the value is not
// finite or the result does not fit. Plain arithmetic: the floating-point
// environment's rounding mode plays no part.
inline std::optional<std::int32_t> RoundHalfEven(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double floor = std::floor(value);
    const double diff = value - floor;
    double r = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0)) r = floor + 1;
    if (r < double(std::numeric_limits<std::int32_t>::min()) ||
        r > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(r);
}

}  // namespace zem
