/*
 * Pins down, with GoogleTest, the exact numbers and text the point functions must give. Extreme
 * coordinates, rounding ties and the integer cap have worked values, and fixed-seed random data
 * covers the ranges between. The reading tests put a temporary file in place of descriptor 0 while
 * the reader runs, so they change state that the whole process shares.
 */
#include "point/Point.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>

#include <unistd.h>

namespace {

constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();

TEST(Sqrdist, DoubleFormWrapsDifferencesAndRoundsEachSquare) {
    struct Case {
        Point p, q;
        double expected;
    };
    // In the {hi, 16} row, hi squared is 2^62 - 2^32 + 1 and rounds to ...608, as doubles here lie
    // 512 apart. Adding 256 gives ...864, a tie that goes to the even ...608; a fused sum of
    // ...865 would round up.
    const Case cases[] = {
        {{0, 0}, {3, 4}, 25},
        {{7, -3}, {7, -3}, 0},
        {{0, 0}, {hi, 0}, 4611686014132420608.0},       // the exact square ...609 is rounded
        {{0, 0}, {hi, 16}, 4611686014132420608.0},      // a fused multiply-add gives ...1120
        {{0, 0}, {94906265, 10896}, 9007199254973040.0},  // the exact sum ...041 is rounded
        {{hi, 0}, {lo, 0}, 1},                            // the difference wraps to -1
        {{0, 0}, {lo, 0}, 4611686018427387904.0},         // 2^31 wraps to -2^31
        {{lo, lo}, {0, 0}, 9223372036854775808.0},        // 2^63, the largest value
        {{0, 0}, {lo, lo}, 9223372036854775808.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sqrdist(c.p, c.q), c.expected) << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y;
        EXPECT_EQ(sqrdist(c.q, c.p), c.expected);
    }
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of a zero needs its own check.
    EXPECT_FALSE(std::signbit(sqrdist(Point{7, -3}, Point{7, -3})));
}

TEST(Sqrdist, IntegerFormIsExactUpTo2To31AndSaturatesBeyond) {
    struct Case {
        std::int32_t x1, y1, x2, y2;
        std::int32_t expected;
    };
    // 46340 is the largest whole number whose square fits. It leaves 2147483647 - 2147395600 =
    // 88047 for the other square: 296 squared is 87616 and fits, 297 squared is 88209 and
    // saturates.
    const Case cases[] = {
        {0, 0, 3, 4, 25},
        {5, 5, 5, 5, 0},
        {0, 0, 46340, 0, 2147395600},
        {0, 0, 32767, 32767, 2147352578},
        {-16384, -16384, 16383, 16383, 2147352578},
        {0, 0, 46340, 294, 2147395600 + 294 * 294},  // 2147482036, just inside
        {0, 0, 46340, 296, 2147483216},              // the largest value below the cap on this line
        {0, 0, 46340, 297, hi},                      // 2147483809: just past the cap
        {0, 0, 46341, 0, hi},
        {0, 0, 46340, 46340, hi},
        {0, 0, 32768, 32768, hi},  // 2^31 exactly: one past the cap
        {hi, 0, lo, 0, hi},        // the true difference counts, not the wrapped one
        {lo, lo, hi, hi, hi},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sqrdist(c.x1, c.y1, c.x2, c.y2), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(sqrdist(c.x2, c.y2, c.x1, c.y1), c.expected);
    }
}

TEST(Sqrdist, IntegerFormAgreesWithTheTrueValueOnRandomPairs) {
    // Differences below reach about 3 * 2^30, so two squares can sum to about 18 * 2^60, more than
    // 64 bits hold.
    __extension__ using Wide = __int128;
    std::mt19937_64 random(20261221);
    std::uniform_int_distribution<std::int32_t> any(lo, hi);
    for (int i = 0; i < 100000; ++i) {
        SCOPED_TRACE(i);
        // Half the pairs lie close together, where the exact range ends.
        const std::int32_t x1 = any(random) / 2, y1 = any(random) / 2;
        // Halving keeps x1 within -2^30 to 2^30 - 1, so adding an offset of -32768 to 32767 cannot
        // overflow. Even rounds thus give sums up to 2^31, one past the cap.
        const std::int32_t x2 = i % 2 ? any(random) : x1 + (any(random) >> 16);
        const std::int32_t y2 = i % 2 ? any(random) : y1 + (any(random) >> 16);
        const Wide dx = Wide{x1} - x2, dy = Wide{y1} - y2;
        const Wide exact = dx * dx + dy * dy;
        ASSERT_EQ(sqrdist(x1, y1, x2, y2), exact > hi ? hi : static_cast<std::int32_t>(exact));
    }
}

TEST(Dist, RootIsRoundedToSixtyFourBitsAndThenToADouble) {
    struct Case {
        Point q;
        double twice;   // the required result
        double direct;  // the root rounded once, which is not it
    };
    // Each exact root lies just off a midpoint between two doubles: rounding to
    // 64 bits first lands on the midpoint, which then ties to even.
    const Case cases[] = {
        {{75, 72}, 103.96634070698073, 103.96634070698074},
        {{123, 94}, 154.80633061990716, 154.80633061990713},
        {{149, 42}, 154.80633061990716, 154.80633061990713},
        {{150, 144}, 207.93268141396146, 207.93268141396149},
        {{193, 182}, 265.27909830968588, 265.27909830968593},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dist({0, 0}, c.q), c.twice) << c.q.x << "," << c.q.y;
        // Proves that the rows tell the two roundings apart: for {75, 72} the sum 10809 is exact,
        // yet its root rounded once differs from dist in the last digit.
        EXPECT_EQ(std::sqrt(sqrdist({0, 0}, c.q)), c.direct);
        EXPECT_EQ(dist(c.q, {0, 0}), c.twice);
    }
    EXPECT_EQ(dist({0, 0}, {3, 4}), 5.0);
    EXPECT_EQ(dist({7, -3}, {7, -3}), 0.0);
    EXPECT_EQ(dist({lo, lo}, {0, 0}), 3037000499.97605);
}

// Runs the reader with the given bytes on standard input.
PointList readFromStandardInput(std::string_view bytes, const std::vector<std::string>& already = {}) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // The reader uses the descriptor, not this stream, so the bytes must leave the stream's buffer
    // first. The rewind then moves the offset that the duplicated descriptor shares; otherwise
    // reading would start at the end.
    std::fflush(file);
    std::rewind(file);
    // dup2 closes what descriptor 0 referred to, so this copy keeps the original standard input
    // open for putting back.
    const int saved = dup(STDIN_FILENO);
    dup2(fileno(file), STDIN_FILENO);
    PointList points = readIntPts(already);
    dup2(saved, STDIN_FILENO);
    close(saved);
    std::fclose(file);
    return points;
}

TEST(ReadIntPts, ReadsStandardInputToItsEndWithoutParsing) {
    EXPECT_TRUE(readFromStandardInput("").empty());
    EXPECT_EQ(readAll(readFromStandardInput("(1,2)\n(3,4)")), (std::vector<Point>{{1, 2}, {3, 4}}));
    EXPECT_EQ(readAll(readFromStandardInput("(1,2)\r\n(3,4)\r\n")), (std::vector<Point>{{1, 2}, {3, 4}}));
    // Two line feeds make two lines, the second empty: it counts in size() and throws when it is
    // taken, not during reading.
    const PointList broken = readFromStandardInput("(1,2)\n\n");
    EXPECT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0], (Point{1, 2}));
    EXPECT_THROW((void)broken[1], std::exception);
}

TEST(ReadIntPts, PutsTheLinesAlreadyReadFirstInReverse) {
    // The given lines go in last to first, each ended by a line feed, so the input's (1,1) starts
    // a line of its own.
    EXPECT_EQ(readAll(readFromStandardInput("(1,1)\n", {"(9,9)", "(8,8)"})),
              (std::vector<Point>{{8, 8}, {9, 9}, {1, 1}}));
    EXPECT_EQ(readAll(readFromStandardInput("", {"(9,9)"})), (std::vector<Point>{{9, 9}}));
}

TEST(ShowPoints, WritesPointTextThatReadsBack) {
    EXPECT_EQ(showPoints({{3, 4}, {-1, 0}}), "(3,4)\n(-1,0)\n");
    EXPECT_EQ(showPoints({}), "");
    EXPECT_EQ(showPoints({{lo, hi}}), "(-2147483648,2147483647)\n");
    std::mt19937 random(7);
    std::vector<Point> points;
    // Casting the raw 32-bit outputs wraps the upper half to negatives, so the round trip covers
    // the full coordinate range.
    for (int i = 0; i < 1000; ++i) points.push_back({static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random())});
    EXPECT_EQ(readAll(PointList(showPoints(points))), points);
    const PointList list("(3,4)\n(-1,0)\n");
    EXPECT_EQ(showPoints(list), "(3,4)\n(-1,0)\n");
    EXPECT_THROW((void)showPoints(PointList("(3,4)\nbroken\n")), std::exception);
}

}  // namespace
