#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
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

// a + b with both roundings, the x87 way: exact for every pair, but a trip
// through the x87 unit and memory for each sum.
inline double addTwice(double a, double b) {
    return static_cast<double>(static_cast<long double>(a) + static_cast<long double>(b));
}

// a + b with both roundings, as addTwice, at the cost of a plain sum nearly
// always. Why that is exact:
//
// 1. s = a + b in double, and e = (a - (s - (s - a))) + (b - (s - a))
//    (TwoSum): exact whenever none of its steps overflows, underflow or
//    not, so the exact sum is x = s + e, and |e| is at most half the gap
//    between s and its neighbour on e's side. e = 0 means x = s, which both
//    roundings keep. A step that overflows leaves e infinite or not a number.
// 2. The doubles' midpoints are points of the 64-bit grid. So the rounding
//    of x to 64 bits, y, and x have no midpoint strictly between them (it
//    would be a 64-bit point nearer to x than y), and rounding y to a double
//    gives what rounding x once gives, s, unless y is a midpoint m and x is
//    not: then y's tie may go the other way.
// 3. Let 2^E <= |s| < 2^(E+1), the binade of s. Its neighbour away from
//    zero lies u = 2^(E-52) away, and so does the one toward zero unless
//    |s| = 2^E.
//    a. The midpoint on e's side is then m = s +- u/2. It lies in the binade
//       of s, where the 64-bit grid has steps of 2^(E-63), and it is even on
//       that grid (s is a multiple of 2^11 steps and m lies 2^10 steps from
//       it), so y = m exactly when |x - m| <= 2^(E-64), ties included. With
//       |x - m| = u/2 - |e|, that needs |e| >= 2^(E-53) (1 - 2^-11). Below
//       that bound the result is s.
//    b. Toward zero from |s| = 2^E, the gap is u/2 and m = s -+ u/4. A tie
//       at m goes to the double of even significand, which is s itself, so
//       the result is s whatever e is; the bound of a. keeps it.
// 4. The bound is formed on the bits of s. From 2^-968 up it is the bound
//    of 3a, exactly. Below, it is negative or smaller, and s infinite or not
//    a number gives a bound below e's, which is then not finite either: all
//    these sums go on to addTwice, but for those where e = 0.
inline double add(double a, double b) {
    const double s = a + b;
    const double bPart = s - a;
    const double aPart = s - bPart;
    const double e = (a - aPart) + (b - bPart);
    // 2^(E-53) (1 - 2^-11) = 2^(E-54) times 1.1111111111 in binary, formed on
    // the bits of 2^E; for doubles of one sign the order of their bits, taken
    // as signed integers, is the order of their values.
    constexpr std::int64_t exponentOne = std::int64_t{1} << 52;
    const std::int64_t binade = std::bit_cast<std::int64_t>(s) & (std::int64_t{0x7FF} * exponentOne);
    const std::int64_t bound = (binade - 54 * exponentOne) | (std::int64_t{0x3FF} << 42);
    const std::int64_t magnitude = std::bit_cast<std::int64_t>(e) & std::numeric_limits<std::int64_t>::max();
    if (magnitude < bound) return s;
    if (e == 0.0) return s;
    return addTwice(a, b);
}

inline double divide(double a, double b) {
    return static_cast<double>(static_cast<long double>(a) / static_cast<long double>(b));
}

}  // namespace extended
