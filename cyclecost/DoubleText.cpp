#include "cyclecost/DoubleText.hpp"

#include <bit>
#include <cstdint>
#include <string>

#include <gmpxx.h>

namespace {

// Digits d1...dn of a positive value with its decimal exponent k: the value
// 0.d1...dn x 10^k.
struct Digits {
    std::string digits;
    int exponent;
};

unsigned digitValue(std::uint64_t digit) { return static_cast<unsigned>(digit); }
unsigned digitValue(const mpz_class& digit) { return static_cast<unsigned>(digit.get_ui()); }

// Shortest-digit generation in exact integers (Steele and White, Burger and
// Dybvig) for v = f x 2^e, 2^52 <= f < 2^53, v >= 1. The value and both
// half-gaps are scaled by 4 x 2^-e (by 4 when e >= 0) so that they are whole,
// and the remainder and half-gaps are scaled by 10 at each digit in place of
// dividing the digit's unit, so that they stay whole. Int is std::uint64_t
// where that is shown wide enough (below 10^17), mpz_class beyond.
template <class Int>
Digits shortestDigits(std::uint64_t f, int e) {
    const unsigned up = e > 0 ? static_cast<unsigned>(e) : 0;
    const unsigned down = e < 0 ? static_cast<unsigned>(-e) : 0;
    Int r = Int(f) << (up + 2);
    Int s = Int(1) << (down + 2);
    Int mPlus = Int(2) << up;
    // Below a power of two the next smaller double lies half as far away.
    Int mMinus = mPlus;
    if (f == std::uint64_t{1} << 52) mMinus = Int(1) << up;

    // The smallest k with v + upper half-gap <= 10^k; s comes to stand for 10^k.
    Digits result{{}, 0};
    while (r + mPlus > s) {
        s *= 10u;
        ++result.exponent;
    }

    // Neither end of the interval counts as inside, whatever the parity of f.
    for (;;) {
        r *= 10u;
        mPlus *= 10u;
        mMinus *= 10u;
        const Int quotient = r / s;
        r -= quotient * s;
        unsigned digit = digitValue(quotient);
        const bool truncatedInside = r < mMinus;
        const bool raisedInside = r + mPlus > s;
        if (truncatedInside || raisedInside) {
            // Both inside: the nearer, and the raised one when v lies half-way.
            if (raisedInside && (!truncatedInside || 2u * r >= s)) ++digit;
            result.digits += static_cast<char>('0' + digit);
            return result;
        }
        result.digits += static_cast<char>('0' + digit);
    }
}

Digits shortestDigits(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const std::uint64_t f = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>(bits >> 52) - 1075;
    // From 1 to below 10^17 the scale s stays below 4 x 10^17 and the largest
    // sum formed, r + mPlus after a digit, below 11 s < 2^64. A value outside
    // the domain takes the wide path, where its text means nothing but every
    // shift stays defined.
    const bool narrow = v >= 1 && v < 1e17;
    return narrow ? shortestDigits<std::uint64_t>(f, e) : shortestDigits<mpz_class>(f, e);
}

std::string layout(const Digits& d) {
    const std::size_t n = d.digits.size();
    if (d.exponent <= 7) {
        const auto whole = static_cast<std::size_t>(d.exponent);
        if (n <= whole) return d.digits + std::string(whole - n, '0') + ".0";
        return d.digits.substr(0, whole) + '.' + d.digits.substr(whole);
    }
    return d.digits.substr(0, 1) + '.' + (n == 1 ? std::string("0") : d.digits.substr(1)) + 'e' +
           std::to_string(d.exponent - 1);
}

}  // namespace

std::string doubleText(double v) {
    if (v == 0) return "0.0";
    return layout(shortestDigits(v));
}
