/*
 * Checks how a point is put into a closed tour next to an anchor. tourInsertBefore and
 * tourInsertAfter give the two candidate tours, tourWeight measures a tour, and tourInsert returns
 * the lighter candidate. The last tests run the same placement on lists of int with a caller's own
 * EqualityTest, which exposes details that plain point equality hides.
 */
#include <gtest/gtest.h>

#include <vector>

#include "grow/Insertion_test.hpp"

using namespace Insertion;

namespace {

const Tour twoPoints{{0, 0}, {2, 0}};
const Tour square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

void expectPlacements(Point point, Point anchor, const Tour& tour, const Tour& before, const Tour& after) {
    EXPECT_EQ(tourInsertBefore(point, anchor, tour), before);
    EXPECT_EQ(tourInsertAfter(point, anchor, tour), after);
}

TEST(TourInsertBeforeAfter, PlaceBesideTheFirstOccurrenceOfTheAnchor) {
    expectPlacements({5, 5}, {0, 0}, twoPoints, {{5, 5}, {0, 0}, {2, 0}}, {{0, 0}, {5, 5}, {2, 0}});
    // After the last point means at the end of the list, although the tour is closed and the next
    // point round is the first.
    expectPlacements({5, 5}, {2, 0}, twoPoints, {{0, 0}, {5, 5}, {2, 0}}, {{0, 0}, {2, 0}, {5, 5}});
    expectPlacements({7, 7}, {1, 1}, {{0, 0}, {1, 1}, {2, 2}, {1, 1}},
                     {{0, 0}, {7, 7}, {1, 1}, {2, 2}, {1, 1}}, {{0, 0}, {1, 1}, {7, 7}, {2, 2}, {1, 1}});
}

TEST(TourInsertBeforeAfter, AbsentAnchor) {
    // With no anchor found, the before form appends the point, while the after form fails for want
    // of an element to step past. tourInsert fails as well, since it needs the after candidate.
    EXPECT_EQ(tourInsertBefore({5, 5}, {9, 9}, twoPoints), (Tour{{0, 0}, {2, 0}, {5, 5}}));
    EXPECT_EQ(tourInsertBefore({5, 5}, {9, 9}, {}), (Tour{{5, 5}}));
    EXPECT_EQ(failureText([] { tourInsertAfter({5, 5}, {9, 9}, twoPoints); }), message::emptyFirst);
    EXPECT_EQ(failureText([] { tourInsertAfter({5, 5}, {9, 9}, {}); }), message::emptyFirst);
    EXPECT_EQ(failureText([] { tourInsert({5, 5}, {9, 9}, twoPoints); }), message::emptyFirst);
}

TEST(TourWeight, ClosedSumWrappedToSigned32Bits) {
    const auto expectWeight = [](const Tour& tour, std::int32_t weight) { EXPECT_EQ(tourWeight(tour), weight); };
    expectWeight({}, 0);
    expectWeight({{3, 4}}, 0);
    // The edge back to the start counts too, so two points give the same edge twice: 25 + 25.
    expectWeight({{0, 0}, {3, 4}}, 50);
    expectWeight(square, 400);
    // Each edge is 1800000000, within range; their sum 3600000000 less 2^32 gives -694967296.
    expectWeight({{0, 0}, {30000, 30000}}, -694967296);
    // Each edge saturates at 2^31 - 1; the two wrap to -2.
    expectWeight({{0, 0}, {2147483647, 0}}, -2);
}

TEST(TourInsert, LighterSideAndBeforeOnATie) {
    const auto expectInsert = [](Point point, Point anchor, const Tour& tour, const Tour& result) {
        EXPECT_EQ(tourInsert(point, anchor, tour), result);
    };
    // In a tour of two points both places give the same cycle, of weight 81 + 1 + 100 = 182, so
    // this is a tie and the point goes before the anchor.
    expectInsert({1, 0}, {0, 0}, {{10, 0}, {0, 0}}, {{10, 0}, {1, 0}, {0, 0}});
    expectInsert({7, 7}, {3, 4}, {{3, 4}}, {{7, 7}, {3, 4}});
    // Before (10,0) the new edges are 26 and 26, for a total of 352; after it they are 26 and 146,
    // for 472. The next case mirrors these numbers and goes after.
    expectInsert({5, -1}, {10, 0}, square, {{0, 0}, {5, -1}, {10, 0}, {10, 10}, {0, 10}});
    expectInsert({11, 5}, {10, 0}, square, {{0, 0}, {10, 0}, {11, 5}, {10, 10}, {0, 10}});
    // Before the first point means on the closing edge from (0,10), which costs 146 + 26, so the
    // after side wins.
    expectInsert({5, -1}, {0, 0}, square, {{0, 0}, {5, -1}, {10, 0}, {10, 10}, {0, 10}});
    // The after-candidate's sum passes 2^31 and wraps below the before-candidate's.
    expectInsert({-12000, 0}, {0, 0}, {{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}},
                 {{0, 0}, {-12000, 0}, {20000, 0}, {20000, 20000}, {0, 20000}});
}

TEST(PointEquality, BothCoordinates) {
    EXPECT_TRUE(pointEq({1, 2}, {1, 2}));
    EXPECT_FALSE(pointEq({1, 2}, {2, 1}));
    EXPECT_FALSE(pointEq({1, 2}, {1, 3}));
    EXPECT_TRUE(pointNe({1, 2}, {2, 2}));
    EXPECT_FALSE(pointNe({-5, 7}, {-5, 7}));
}

// Elements equal when they share their tens: the list's own element must
// stay in the anchor's place.
const EqualityTest sameTens{[](int a, int b) { return a / 10 == b / 10; },
                            [](int a, int b) { return a / 10 != b / 10; }};

// 15 matches 12 first, as both have tens digit 1. The result must still hold 12: putting the
// anchor argument back in its place would leave 15 there.
TEST(GenericPlacement, KeepsTheListsOwnElement) {
    const std::vector<int> list{3, 12, 17};
    EXPECT_EQ(tourInsertBefore(sameTens, 99, 15, list), (std::vector<int>{3, 99, 12, 17}));
    EXPECT_EQ(tourInsertAfter(sameTens, 99, 15, list), (std::vector<int>{3, 12, 99, 17}));
    EXPECT_EQ(tourInsertBefore(sameTens, 99, 55, list), (std::vector<int>{3, 12, 17, 99}));
    EXPECT_EQ(failureText([&] { tourInsertAfter(sameTens, 99, 55, list); }), message::emptyFirst);
}

TEST(GenericPlacement, CallsTheInequalityWithTheListElementFirst) {
    // "Unequal" while the element is below the anchor: with the operands
    // swapped the anchor position would be 0.
    const EqualityTest ordered{[](int a, int b) { return a >= b; }, [](int a, int b) { return a < b; }};
    // 1 < 4 passes over the 1 and 5 < 4 is false, so the 5 holds the anchor position and the 0
    // goes on either side of it.
    EXPECT_EQ(tourInsertBefore(ordered, 0, 4, std::vector<int>{1, 5, 9}), (std::vector<int>{1, 0, 5, 9}));
    EXPECT_EQ(tourInsertAfter(ordered, 0, 4, std::vector<int>{1, 5, 9}), (std::vector<int>{1, 5, 0, 9}));
}

}  // namespace
