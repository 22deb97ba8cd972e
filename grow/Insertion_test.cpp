#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grow/Insertion_test.hpp"
#include "point/Point.hpp"

using namespace Insertion;

namespace {

constexpr std::int32_t lo = -2147483647 - 1;
constexpr std::int32_t hi = 2147483647;

const std::vector<Point> line{{0, 0}, {10, 0}, {1, 0}, {5, 0}, {9, 0}};
const std::vector<Point> diamond{{4, 4}, {0, 0}, {1, 3}, {2, 2}, {4, 0}};

void expectTour(const std::vector<Point>& points, const Tour& tour) {
    EXPECT_EQ(insertion(points), tour);
}

TEST(Insertion, BuildsTheToursOfTheExamples) {
    // One re-queue of (5,0), whose recorded start point loses to (1,0).
    expectTour(line, {{9, 0}, {10, 0}, {5, 0}, {1, 0}, {0, 0}});
    // Re-queues last, in the middle, at the front and into an empty queue.
    expectTour(diamond, {{0, 0}, {4, 0}, {4, 4}, {2, 2}, {1, 3}});
    expectTour({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {{0, 0}, {0, 3}, {4, 3}, {4, 0}});
}

TEST(Insertion, StartPairsAndCopies) {
    expectTour({{1, 2}, {4, 6}}, {{4, 6}, {1, 2}});
    expectTour({{3, 3}, {3, 3}}, {{3, 3}, {3, 3}});
    expectTour({{7, 7}, {7, 7}, {7, 7}}, {{7, 7}, {7, 7}});
    // Copies of a start point are left out, so the tour can be shorter.
    expectTour({{0, 0}, {0, 0}, {5, 0}}, {{5, 0}, {0, 0}});
    expectTour({{0, 0}, {3, 4}, {3, 4}, {0, 0}}, {{0, 0}, {3, 4}});
    expectTour({{1, 1}, {2, 2}, {1, 1}}, {{1, 1}, {2, 2}});
    // Copies of any other point all go in, the second just before the first.
    expectTour({{0, 0}, {10, 0}, {3, 0}, {3, 0}}, {{10, 0}, {3, 0}, {3, 0}, {0, 0}});
}

TEST(Insertion, FewerThanTwoPointsAreTheirOwnTour) {
    expectTour({}, {});
    expectTour({{3, 4}}, {{3, 4}});
    expectTour({{lo, hi}}, {{lo, hi}});
    EXPECT_EQ(grow({}), Tour{});
    EXPECT_EQ(plainGrow({{3, 4}}), (Tour{{3, 4}}));
}

TEST(Insertion, CornersOfThe32BitRangeNeverFail) {
    // Every pair saturates at 2^31 - 1: all ties, decided by input order.
    expectTour({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, {{lo, hi}, {hi, lo}, {lo, lo}, {hi, hi}});
    const std::vector<Point> mixed{{lo, lo}, {0, 0}, {hi, hi}, {1, 0}, {lo, hi}, {0, 0}, {hi, lo}, {0, 1}};
    const Tour tour = insertion(mixed);
    std::vector<Point> sortedTour = tour;
    std::vector<Point> sortedInput = mixed;
    std::sort(sortedTour.begin(), sortedTour.end());
    std::sort(sortedInput.begin(), sortedInput.end());
    EXPECT_EQ(sortedTour, sortedInput);
}

TEST(NearestTourNeighbor, FirstListPointInTheTour) {
    const NeighbourTable table = allnnEval(line);
    // (10,0) and (0,0) tie at 25 from (5,0); (0,0) comes first in the input.
    EXPECT_EQ(nearestTourNeighbor({5, 0}, {{10, 0}, {0, 0}}, table), (Point{0, 0}));
    EXPECT_EQ(nearestTourNeighbor({5, 0}, {{9, 0}, {10, 0}, {1, 0}, {0, 0}}, table), (Point{1, 0}));
    // (4,4) and (0,0) tie at 8 from (2,2); (4,4) comes first in the input.
    EXPECT_EQ(nearestTourNeighbor({2, 2}, {{0, 0}, {4, 4}}, allnnEval(diamond)), (Point{4, 4}));
}

TEST(NearestTourNeighbor, Failures) {
    const NeighbourTable table = allnnEval(line);
    EXPECT_EQ(failureText([&] { nearestTourNeighbor({7, 7}, {{0, 0}}, table); }), message::tableLookup);
    EXPECT_EQ(failureText([&] { nearestTourNeighbor({5, 0}, {{99, 99}}, table); }), message::emptyFirst);
    EXPECT_EQ(failureText([&] { nearestTourNeighbor({5, 0}, {}, table); }), message::emptyFirst);
}

TEST(NearestTourNeighbor, GenericFormUsesEachEqualityAndTheFirstMatchingKey) {
    const EqualityTest sameUnits{[](int a, int b) { return a % 10 == b % 10; },
                                 [](int a, int b) { return a % 10 != b % 10; }};
    const auto fold = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    const EqualityTest anyCase{[=](char a, char b) { return fold(a) == fold(b); },
                               [=](char a, char b) { return fold(a) != fold(b); }};
    const std::vector<std::pair<int, std::vector<char>>> table{{3, {'a', 'B', 'c'}}, {13, {'x'}}};
    // The list's own 'B' comes back, found through the sequence's 'b'.
    EXPECT_EQ(nearestTourNeighbor(sameUnits, anyCase, 23, std::vector<char>{'C', 'b'}, table), 'B');
    EXPECT_EQ(failureText([&] { nearestTourNeighbor(sameUnits, anyCase, 5, std::vector<char>{'a'}, table); }),
              message::tableLookup);
    // 13 finds the entry of 3 first, whose list lacks 'x'; the later entry is never read.
    EXPECT_EQ(failureText([&] { nearestTourNeighbor(sameUnits, anyCase, 13, std::vector<char>{'x'}, table); }),
              message::emptyFirst);
}

TEST(GrowIter, AnEmptyQueueLeavesTheTourAsItIs) {
    EXPECT_EQ(growIter({{2, 2}, {1, 1}}, allnnEval(line), {}), (Tour{{2, 2}, {1, 1}}));
}

// Random points whose coordinates are drawn from values, so that copies and
// ties abound.
std::vector<Point> randomPoints(std::mt19937& random, const std::vector<std::int32_t>& values) {
    std::vector<Point> points(random() % 40);
    for (Point& p : points) p = {values[random() % values.size()], values[random() % values.size()]};
    return points;
}

// The start points, then every input point equal to neither, in sorted order.
std::vector<Point> expectedMembers(const std::vector<Point>& points, const Tour& start) {
    std::vector<Point> members = start;
    for (const Point p : points) {
        if (p != start[0] && p != start[1]) members.push_back(p);
    }
    std::sort(members.begin(), members.end());
    return members;
}

// The list of points[i] worked out apart from allnnEval: every input point by
// (squared distance, input position), the first left out.
std::vector<Point> referenceList(const std::vector<Point>& points, std::size_t i) {
    std::vector<std::pair<std::int32_t, std::size_t>> keys;
    for (std::size_t j = 0; j < points.size(); ++j) {
        keys.emplace_back(sqrdist(points[i].x, points[i].y, points[j].x, points[j].y), j);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<Point> list;
    for (std::size_t k = 1; k < keys.size(); ++k) list.push_back(points[keys[k].second]);
    return list;
}

void checkProperties(const std::vector<Point>& points) {
    const Tour tour = insertion(points);
    EXPECT_EQ(grow(points), plainGrow(points));
    if (points.size() < 2) {
        EXPECT_EQ(tour, points);
        return;
    }
    const NeighbourTable table = allnnEval(points);
    EXPECT_TRUE(allnnOK(table));
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(table[i].point, points[i]);
        EXPECT_EQ(table[i].neighbours, referenceList(points, i)) << "entry " << i;
    }
    const Tour start = startTour(table);
    ASSERT_EQ(start.size(), 2u);
    EXPECT_TRUE(startTourOK(start, points));
    std::vector<Point> sortedTour = tour;
    std::sort(sortedTour.begin(), sortedTour.end());
    EXPECT_EQ(sortedTour, expectedMembers(points, start));
}

TEST(InsertionProperty, SmallGridWithCopiesAndTies) {
    const std::vector<std::int32_t> grid{-1, 0, 1, 2};
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        checkProperties(randomPoints(random, grid));
    }
}

TEST(InsertionProperty, SaturatedDistancesNeverFail) {
    const std::vector<std::int32_t> far{lo, -1, 0, 1, 100000, hi};
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::vector<Point> points = randomPoints(random, far);
        EXPECT_EQ(failureText([&] { checkProperties(points); }), "no failure");
    }
}

}  // namespace
