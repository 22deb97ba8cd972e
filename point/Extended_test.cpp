#include "point/Extended.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// The sum both ways round, both orders and both signs, against the value
// worked out by exact arithmetic.
void expectAdd(double a, double b, double expected) {
    EXPECT_EQ(extended::add(a, b), expected) << std::hexfloat << a << " + " << b;
    EXPECT_EQ(extended::add(b, a), expected) << std::hexfloat << b << " + " << a;
    EXPECT_EQ(extended::add(-a, -b), -expected) << std::hexfloat << -a << " + " << -b;
}

TEST(ExtendedAdd, RoundsTwiceWhereRoundingOnceDiffers) {
    // The first rounding lands on the midpoint between two doubles and its
    // tie goes to the even one, where one rounding goes to the nearer one.
    // s + m: 2^-53 is half the gap above 1.5, 2^-64 half a 64-bit step there.
    expectAdd(0x1.8p0, 0x1p-53 + 0x1p-70, 0x1.8p0);
    expectAdd(0x1.8p0, 0x1p-53 + 0x1p-64, 0x1.8p0);                      // a 64-bit tie, to the midpoint
    expectAdd(0x1.8000000000001p0, 0x1p-53 - 0x1p-70, 0x1.8000000000002p0);  // below the midpoint, s odd
    expectAdd(0x1.8000000000001p0, 0x1p-53 - 0x1p-64, 0x1.8000000000002p0);
    expectAdd(0x1.8000000000002p0, -(0x1p-53 + 0x1p-70), 0x1.8000000000002p0);  // toward zero
    expectAdd(0x1.8000000000001p0, -(0x1p-53 - 0x1p-70), 0x1.8p0);
    expectAdd(0x1.fffffffffffffp0, 0x1p-53 - 0x1p-70, 0x1p1);           // up into the next binade
    expectAdd(0x1.8p-1000, 0x1p-1053 + 0x1p-1070, 0x1.8p-1000);           // the error subnormal
    expectAdd(0x1.8p1000, 0x1p947 + 0x1p930, 0x1.8p1000);
    // Just past the first rounding's reach on either side: one rounding.
    expectAdd(0x1.8p0, 0x1p-53 + 0x1p-64 + 0x1p-100, 0x1.8000000000001p0);
    expectAdd(0x1.8000000000001p0, 0x1p-53 - 0x1p-64 - 0x1p-90, 0x1.8000000000001p0);
    expectAdd(0x1.8p0, 0x1p-53 - 0x1p-70, 0x1.8p0);
    expectAdd(0x1.fffffffffffffp0, 0x1p-53 + 0x1p-70, 0x1p1);
    // The exact midpoint itself: both ways tie to even.
    expectAdd(0x1.8p0, 0x1p-53, 0x1.8p0);
    expectAdd(0x1.8000000000001p0, 0x1p-53, 0x1.8000000000002p0);
}

TEST(ExtendedAdd, MindsTheHalfGapBelowAPowerOfTwo) {
    // Above 1 the gap is 2^-52, below it 2^-53, and the 64-bit steps halve too.
    expectAdd(1.0, 0x1p-53 + 0x1p-70, 1.0);
    expectAdd(1.0, -(0x1p-54 + 0x1p-72), 1.0);
    expectAdd(1.0, -(0x1p-54 + 0x1p-65), 1.0);                          // a 64-bit tie below 1
    expectAdd(1.0, -(0x1p-54 + 0x1p-65 + 0x1p-90), 0x1.fffffffffffffp-1);  // just past it
    expectAdd(1.0, -(0x1p-54 - 0x1p-72), 1.0);
    expectAdd(1.0, -0x1p-54, 1.0);
    expectAdd(0x1p40, -(0x1p-14 + 0x1p-32), 0x1p40);
    expectAdd(0x1p-900, 0x1p-953 + 0x1p-970, 0x1p-900);
}

TEST(ExtendedAdd, KeepsZerosAndEqualMagnitudes) {
    EXPECT_FALSE(std::signbit(extended::add(0.0, 0.0)));
    EXPECT_TRUE(std::signbit(extended::add(-0.0, -0.0)));
    EXPECT_FALSE(std::signbit(extended::add(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(extended::add(-0.0, 0.0)));
    for (const double x : {1.0, 0x1.8000000000001p0, 3.0e9, 0x1p-1000, 0x1.fffffffffffffp1023, 0x1p-1074}) {
        expectAdd(x, 0.0, x);
        expectAdd(x, -0.0, x);
        EXPECT_FALSE(std::signbit(extended::add(x, -x))) << x;
        EXPECT_FALSE(std::signbit(extended::add(-x, x))) << x;
        expectAdd(x, x, extended::addTwice(x, x));
    }
    expectAdd(0x1.fffffffffffffp1023, 0x1.fffffffffffffp1023, std::numeric_limits<double>::infinity());
    expectAdd(0x1.fffffffffffffp1023, 0x1p970, std::numeric_limits<double>::infinity());  // a tie, to even
    expectAdd(0x1.fffffffffffffp1023, 0x1p970 - 0x1p917, std::numeric_limits<double>::infinity());  // twice
    expectAdd(0x1.fffffffffffffp1023, 0x1p970 - 0x1p960, 0x1.fffffffffffffp1023);
    expectAdd(0x1.fffffffffffffp1023, -0x1.fffffffffffffp1023, 0.0);
    expectAdd(std::numeric_limits<double>::infinity(), 1.0, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(extended::add(std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity())));
}

// A double from its parts: sign, binade 2^exponent, 52 fraction bits.
double fromParts(bool negative, int exponent, std::uint64_t fraction) {
    const auto bits = (std::uint64_t{negative} << 63) | (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                      (fraction & ((std::uint64_t{1} << 52) - 1));
    return std::bit_cast<double>(bits);
}

TEST(ExtendedAdd, AgreesWithTheX87StepOnRandomAndNearMidpointSums) {
    // Three kinds of sums: operands of any bits; a running sum and a distance,
    // as in a tour; and s plus an error within a few 64-bit steps of half the
    // gap on either side of s, powers of two among the s.
    std::mt19937_64 random(20261230);
    const auto any = [&random] {
        return fromParts(random() % 2 == 0, static_cast<int>(random() % 2046) - 1022, random());
    };
    std::uint64_t rounderTwice = 0;
    for (int i = 0; i < 3'000'000; ++i) {
        double a = 0.0;
        double b = 0.0;
        switch (i % 3) {
            case 0:
                a = any();
                b = random() % 4 == 0 ? a * std::ldexp(1.0, static_cast<int>(random() % 130) - 65) : any();
                break;
            case 1:
                a = std::sqrt(static_cast<double>(random() % (std::uint64_t{1} << 42)));
                b = static_cast<double>(random() % (std::uint64_t{1} << 50)) + std::ldexp(static_cast<double>(random()), -64);
                break;
            default: {
                const int exponent = static_cast<int>(random() % 400) - 200;
                a = fromParts(random() % 2 == 0, exponent, random() % 8 == 0 ? 0 : random());
                const int half = exponent - (random() % 2 == 0 ? 53 : 54);
                const auto steps = static_cast<double>(static_cast<std::int64_t>(random() % 9) - 4);
                const int below = half - 11 - static_cast<int>(random() % 4);
                b = (std::ldexp(1.0, half) + std::ldexp(steps, below)) * (random() % 2 == 0 ? 1.0 : -1.0);
            }
        }
        const double expected = extended::addTwice(a, b);
        rounderTwice += expected != a + b;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(extended::add(a, b)), std::bit_cast<std::uint64_t>(expected))
            << std::hexfloat << a << " + " << b << ", sum " << i;
    }
    // The sums of the third kind must really have met the midpoints.
    EXPECT_GT(rounderTwice, 10000u);
}

}  // namespace
