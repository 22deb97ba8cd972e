#include "cyclecost/DoubleText.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gmpxx.h>

namespace {

void expectText(double v, const std::string& text) { EXPECT_EQ(doubleText(v), text) << std::hexfloat << v; }

TEST(DoubleText, WritesTheTableCases) {
    expectText(0.0, "0.0");
    expectText(1.0, "1.0");
    expectText(12.0, "12.0");
    expectText(1000000.0, "1000000.0");
    expectText(9999999.0, "9999999.0");
    expectText(std::nextafter(1e7, 0.0), "9999999.999999998");
    expectText(1e7, "1.0e7");
    expectText(10000001.0, "1.0000001e7");
    expectText(12345678.0, "1.2345678e7");
    expectText(4294967296.0, "4.294967296e9");
    expectText(2 * std::sqrt(2.0), "2.8284271247461903");
    expectText(6.0740009999521e9, "6.0740009999521e9");
}

// Where the usual shortest printers (std::to_chars among them) differ: they
// accept an end of the interval when f is even and give ties to the even digit.
TEST(DoubleText, ExcludesTheEndsAndGivesTiesToTheLarger) {
    expectText(823901.04345703125, "823901.0434570313");
    expectText(123456789012345.125, "1.2345678901234513e14");
    expectText(1e23, "9.999999999999999e22");
    expectText(51916102164248576.0, "5.1916102164248576e16");
}

TEST(DoubleText, HalvesTheLowerGapBelowAPowerOfTwo) {
    expectText(18446744073709551616.0, "1.8446744073709552e19");
    expectText(9007199254740992.0, "9.007199254740992e15");  // 2^53
    expectText(std::ldexp(1.0, 1023), "8.98846567431158e307");
}

// Tour sums pass 2^53 on long tours of far-apart points; the fixed-width
// digits stop at 10^17 and the rest are worked in arbitrary precision.
TEST(DoubleText, WritesLargeValuesExactly) {
    expectText(9007199254740994.0, "9.007199254740994e15");
    expectText(9007199254740996.0, "9.007199254740996e15");
    expectText(std::nextafter(1e17, 0.0), "9.999999999999998e16");
    expectText(1e17, "1.0e17");
    expectText(std::nextafter(1e17, 1e18), "1.0000000000000002e17");
    expectText(9223372036854775808.0, "9.223372036854776e18");
    expectText(std::numeric_limits<double>::max(), "1.7976931348623157e308");
}

// The exact rounding interval of v >= 1 as rationals, and the value of a
// decimal text, for a check that shares nothing with the conversion.
struct Interval {
    mpq_class low, high;
};

Interval roundingInterval(double v) {
    int e = 0;
    const double fraction = std::frexp(v, &e);  // v = fraction * 2^e, 1/2 <= fraction < 1
    mpq_class halfGap(1);
    if (e - 54 >= 0) halfGap = mpz_class(1) << static_cast<unsigned>(e - 54);
    else halfGap = mpq_class(1, mpz_class(1) << static_cast<unsigned>(54 - e));
    const mpq_class exact(v);
    const mpq_class lowerGap = fraction == 0.5 ? mpq_class(halfGap / 2) : halfGap;
    return {exact - lowerGap, exact + halfGap};
}

mpq_class power10(long p) {
    const mpz_class n = [p] {
        mpz_class r;
        mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(p)));
        return r;
    }();
    return p >= 0 ? mpq_class(n) : mpq_class(1, n);
}

struct Decimal {
    std::string digits;  // significant digits, no leading or trailing zero
    long unitPower;      // the value is digits x 10^unitPower
    mpq_class value() const { return mpq_class(mpz_class(digits)) * power10(unitPower); }
};

Decimal parseDecimal(const std::string& text) {
    const auto ePos = text.find('e');
    const long exponent = ePos == std::string::npos ? 0 : std::stol(text.substr(ePos + 1));
    const std::string mantissa = text.substr(0, ePos);
    const auto point = mantissa.find('.');
    std::string digits = mantissa.substr(0, point) + mantissa.substr(point + 1);
    long unitPower = exponent - static_cast<long>(mantissa.size() - point - 1);
    while (digits.size() > 1 && digits.front() == '0') digits.erase(0, 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++unitPower;
    }
    return {digits, unitPower};
}

// True when some decimal with at most m significant digits lies strictly
// inside (low, high), for low > 1/10: the smallest multiple of 10^p above low
// is the candidate, with p the least power such that 10^(m + p) > low.
bool someDecimalInside(const Interval& interval, long m) {
    if (m < 1) return false;
    const mpz_class floorLow = mpz_class(interval.low.get_num() / interval.low.get_den());
    const long wholeDigits = floorLow == 0 ? 0 : static_cast<long>(floorLow.get_str().size());
    const mpq_class unit = power10(wholeDigits - m);
    const mpq_class steps = interval.low / unit;
    const mpz_class above = mpz_class(steps.get_num() / steps.get_den()) + 1;
    return mpq_class(above) * unit < interval.high;
}

bool laidOut(double v, const std::string& text) {
    const auto point = text.find('.');
    if (point == std::string::npos || point == 0 || text[0] == '0') return false;
    const auto ePos = text.find('e');
    const std::string fraction = text.substr(point + 1, ePos == std::string::npos ? ePos : ePos - point - 1);
    if (fraction.empty() || (fraction.size() > 1 && fraction.back() == '0')) return false;
    if (v < 1e7) return ePos == std::string::npos;
    return point == 1 && ePos != std::string::npos && text[ePos + 1] != '0' && std::stol(text.substr(ePos + 1)) >= 7;
}

// Reads back as v; lies strictly inside the interval; no shorter decimal does;
// neither neighbour at the last digit is nearer, nor as near and larger.
void expectShortestNearest(double v) {
    const std::string text = doubleText(v);
    SCOPED_TRACE(text);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)), std::bit_cast<std::uint64_t>(v));
    EXPECT_TRUE(laidOut(v, text));
    const Interval interval = roundingInterval(v);
    const Decimal decimal = parseDecimal(text);
    const mpq_class value = decimal.value();
    const mpq_class exact(v);
    EXPECT_TRUE(interval.low < value && value < interval.high);
    EXPECT_FALSE(someDecimalInside(interval, static_cast<long>(decimal.digits.size()) - 1));
    const mpq_class distance = abs(value - exact);
    const mpq_class unit = power10(decimal.unitPower);
    for (const mpq_class& other : {mpq_class(value - unit), mpq_class(value + unit)}) {
        if (!(interval.low < other && other < interval.high)) continue;
        const mpq_class otherDistance = abs(other - exact);
        EXPECT_FALSE(otherDistance < distance || (otherDistance == distance && other > value));
    }
}

TEST(DoubleText, TableCasesPassTheReferenceCheck) {
    for (const double v : {1.0, 12.0, 1e7, 823901.04345703125, 123456789012345.125, 1e23, 51916102164248576.0,
                           18446744073709551616.0, std::nextafter(1e7, 0.0), std::numeric_limits<double>::max()}) {
        expectShortestNearest(v);
    }
}

TEST(DoubleText, IsShortestAndNearestOverSeededRandomDoubles) {
    constexpr std::uint64_t seed = 20261221;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    const auto one = std::bit_cast<std::uint64_t>(1.0);
    const auto largest = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::max());
    const auto limitOf = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    // Every finite double from 1 up, by uniform exponent; then the range of
    // tour sums, by uniform bit pattern, where most values fall.
    std::uniform_int_distribution<std::uint64_t> exponent(1023, 2046), fraction(0, (std::uint64_t{1} << 52) - 1);
    std::uniform_int_distribution<std::uint64_t> sumBits(one, limitOf(1e20));
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = (exponent(random) << 52) | fraction(random);
        ASSERT_LE(bits, largest);
        expectShortestNearest(std::bit_cast<double>(bits));
        expectShortestNearest(std::bit_cast<double>(sumBits(random)));
        if (HasFatalFailure() || HasFailure()) return;
    }
}

// Powers of two and of ten and their neighbours sit on the edge cases: the
// halved lower gap, the decimal exponent's step, and the fast path's limit.
TEST(DoubleText, IsShortestAndNearestAroundPowers) {
    for (int p = 0; p <= 1023; ++p) {
        const double power = std::ldexp(1.0, p);
        for (const double v : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL)}) {
            if (v >= 1 && std::isfinite(v)) expectShortestNearest(v);
        }
    }
    for (int p = 0; p <= 308; ++p) {
        const double power = std::strtod(("1e" + std::to_string(p)).c_str(), nullptr);
        for (const double v : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL)}) {
            if (v >= 1 && std::isfinite(v)) expectShortestNearest(v);
        }
    }
}

}  // namespace
