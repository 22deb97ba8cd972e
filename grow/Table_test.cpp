/*
 * Checks the path from a point list to the two points a tour starts from: allnnEval gives every
 * point a list of the others by ascending distance, and startTour picks a farthest pair from the
 * ends of those lists. Most StartTour cases feed it allnnEval's own output, so a change in how
 * that table orders ties shifts their expected pairs too. Hand-written tables cover shapes that
 * allnnEval would not produce. Failures are compared by their text through failureText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grow/Insertion_test.hpp"

using namespace Insertion;

namespace {

// Deliberately not in order along the axis, so that a tie kept in input order can be told from one
// sorted by coordinate. Three tests share it, and reordering it changes their expected values.
const std::vector<Point> line{{0, 0}, {10, 0}, {1, 0}, {5, 0}, {9, 0}};

void expectTable(const std::vector<Point>& points, const NeighbourTable& expected) {
    const NeighbourTable table = allnnEval(points);
    // The loop indexes both tables by the same i, so a size mismatch has to stop here. ASSERT_EQ
    // leaves only this helper; the calling test goes on with its next table.
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(table[i].point, expected[i].point);
        EXPECT_EQ(table[i].neighbours, expected[i].neighbours);
    }
}

TEST(AllnnEval, ListsAscendByDistanceWithTiesInInputOrder) {
    expectTable({}, {});
    expectTable({{3, 4}}, {{{3, 4}, {}}});
    expectTable({{1, 2}, {4, 6}}, {{{1, 2}, {{4, 6}}}, {{4, 6}, {{1, 2}}}});
    // From (5,0) the squared distances are 25, 25, 16 and 16 in input order, so (1,0) and (9,0)
    // come first, then (0,0) and (10,0), each pair in input order.
    expectTable(line, {{{0, 0}, {{1, 0}, {5, 0}, {9, 0}, {10, 0}}},
                       {{10, 0}, {{9, 0}, {5, 0}, {1, 0}, {0, 0}}},
                       {{1, 0}, {{0, 0}, {5, 0}, {9, 0}, {10, 0}}},
                       {{5, 0}, {{1, 0}, {9, 0}, {0, 0}, {10, 0}}},
                       {{9, 0}, {{10, 0}, {5, 0}, {1, 0}, {0, 0}}}});
    // Each copy lists the other copy first; both copies get the same list.
    expectTable({{1, 1}, {2, 2}, {1, 1}}, {{{1, 1}, {{1, 1}, {2, 2}}},
                                           {{2, 2}, {{1, 1}, {1, 1}}},
                                           {{1, 1}, {{1, 1}, {2, 2}}}});
}

TEST(AllnnEval, SaturatedDistancesKeepInputOrder) {
    // Both far points saturate at 2^31 - 1, so they tie and stay in input order.
    expectTable({{0, 0}, {2147483647, 0}, {0, -2147483647 - 1}},
                {{{0, 0}, {{2147483647, 0}, {0, -2147483647 - 1}}},
                 {{2147483647, 0}, {{0, 0}, {0, -2147483647 - 1}}},
                 {{0, -2147483647 - 1}, {{0, 0}, {2147483647, 0}}}});
}

TEST(Distsrc, ComparesSquaredDistancesFromTheSource) {
    const auto expectOrder = [](Point p, Point q, std::strong_ordering order) {
        EXPECT_EQ(distsrc({0, 0}, p, q), order) << p.x << ',' << p.y << " vs " << q.x << ',' << q.y;
    };
    // 3*3 + 4*4 and 5*5 are both 25, so different points compare equal: the order is one of
    // distances, not of points.
    expectOrder({3, 4}, {5, 0}, std::strong_ordering::equal);
    expectOrder({1, 0}, {0, 2}, std::strong_ordering::less);
    expectOrder({0, 2}, {1, 0}, std::strong_ordering::greater);
    // Beyond the exact range both saturate and compare equal.
    expectOrder({2147483647, 0}, {0, 100000}, std::strong_ordering::equal);
}

TEST(AllnnOK, ComparesListLengthsOnly) {
    const Point a{1, 1};
    const Point b{2, 2};
    const Point wrong{9, 9};
    const auto expectOK = [](const NeighbourTable& table, bool ok) { EXPECT_EQ(allnnOK(table), ok); };
    expectOK({}, true);
    expectOK({{a, {}}}, true);
    expectOK({{a, {b}}, {b, {}}}, false);
    // Lengths 2 and 1 differ. The next case passes although its neighbours occur nowhere as
    // entries, because their values are not looked at.
    expectOK({{a, {b, a}}, {b, {a}}}, false);
    expectOK({{a, {wrong}}, {b, {wrong}}}, true);
    expectOK(allnnEval(line), true);
}

TEST(StartTour, FarthestPairAndTheLatestCandidateWinsATie) {
    const auto expectStart = [](const std::vector<Point>& points, const Tour& start) {
        EXPECT_EQ(startTour(allnnEval(points)), start);
    };
    expectStart(line, {{10, 0}, {0, 0}});
    // Both diagonals of this rectangle measure 25, so all four entries offer a pair of equal
    // weight. The last entry, (0,3), wins and stands first in the tour, with the end of its list,
    // (4,0), second.
    expectStart({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {{0, 3}, {4, 0}});
    expectStart({{1, 2}, {4, 6}}, {{4, 6}, {1, 2}});
    expectStart({{7, 7}, {7, 7}, {7, 7}}, {{7, 7}, {7, 7}});
    expectStart({{1, 1}, {2, 2}, {1, 1}}, {{1, 1}, {2, 2}});
    // A pair farther than the exact range ties with the other saturated ones.
    expectStart({{0, 0}, {100000, 0}, {1, 0}}, {{1, 0}, {100000, 0}});
}

TEST(StartTour, OneEntryTakesTheLastOfItsListWithoutWeighing) {
    EXPECT_EQ(startTour({{{3, 4}, {{0, 0}, {8, 8}}}}), (Tour{{3, 4}, {8, 8}}));
}

TEST(StartTour, FailsWithoutACandidate) {
    const auto expectFailure = [](const NeighbourTable& table, const std::string& text) {
        EXPECT_EQ(failureText([&] { startTour(table); }), text);
    };
    expectFailure({}, message::emptyMaximum);
    // A single point has an entry but no neighbours, so the failure comes from its empty list and
    // not from an empty table. One such list is enough, as the next case shows: the first entry's
    // usable candidate does not save the call.
    expectFailure(allnnEval({{3, 4}}), message::emptyLast);
    expectFailure({{{1, 1}, {{2, 2}}}, {{2, 2}, {}}}, message::emptyLast);
}

TEST(Distcmp, ComparesTheSquaredDistanceWithinEachPair) {
    EXPECT_EQ(distcmp({{0, 0}, {3, 4}}, {{1, 1}, {6, 1}}), std::strong_ordering::equal);
    EXPECT_EQ(distcmp({{0, 0}, {1, 0}}, {{0, 0}, {0, 2}}), std::strong_ordering::less);
    EXPECT_EQ(distcmp({{0, 0}, {0, 2}}, {{0, 0}, {1, 0}}), std::strong_ordering::greater);
}

// The start points are 100 apart squared. (5,5) is 50 from each and passes; (11,0) is 121 from
// (0,0) and (-1,0) is 121 from (10,0), so being too far from either one is enough to fail.
TEST(StartTourOK, NoPointFartherFromEitherStartPoint) {
    const Tour start{{0, 0}, {10, 0}};
    const auto expectOK = [&](const std::vector<Point>& points, bool ok) {
        EXPECT_EQ(startTourOK(start, points), ok);
    };
    expectOK({{5, 5}, {10, 0}, {0, 0}}, true);
    expectOK({{5, 5}, {11, 0}}, false);
    expectOK({{-1, 0}}, false);
    expectOK({}, true);
}

TEST(StartTourOK, FailsUnlessTheStartHasTwoPoints) {
    const auto expectFailure = [](const Tour& start, const std::vector<Point>& points) {
        EXPECT_EQ(failureText([&] { startTourOK(start, points); }), message::startTourOKStart);
    };
    // With no points there is nothing to measure, yet the call still fails: the size of the start
    // is checked regardless of the points.
    expectFailure({{0, 0}}, {});
    expectFailure({{0, 0}}, {{1, 1}});
    expectFailure({{0, 0}, {1, 0}, {2, 0}}, {});
    expectFailure({}, {});
}

}  // namespace
