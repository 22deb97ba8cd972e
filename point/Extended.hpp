#pragma once

#include <cmath>
#include <limits>

// Arithmetic on doubles in this system is rounded twice: first to a 64-bit
// significand, then to a double, both to nearest with ties to even. On x86-64
// `long double` is the x87 extended format with exactly that significand, so
// one extended operation followed by a conversion to double gives both
// roundings. The result differs from plain double arithmetic only when the
// first rounding lands exactly half-way between two doubles; the tests pin
// such cases (the root of 10809, a tour sum near 3e6, the quotient for 11881).
static_assert(std::numeric_limits<long double>::digits == 64,
              "needs a long double with a 64-bit significand");

namespace extended {

inline double sqrt(double s) {
    return static_cast<double>(std::sqrt(static_cast<long double>(s)));
}

inline double add(double a, double b) {
    return static_cast<double>(static_cast<long double>(a) + static_cast<long double>(b));
}

inline double divide(double a, double b) {
    return static_cast<double>(static_cast<long double>(a) / static_cast<long double>(b));
}

}  // namespace extended
