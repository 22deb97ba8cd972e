#include <gtest/gtest.h>

#include <vector>

#include "grow/Insertion_test.hpp"

using namespace Insertion;

namespace {

const std::vector<Point> line{{0, 0}, {10, 0}, {1, 0}, {5, 0}, {9, 0}};

TEST(TourNeighbor, RecordsTheNearerStartPointAndTheFirstOnATie) {
    EXPECT_EQ(tourNeighbor({10, 0}, {0, 0}, {5, 0}), (QueueEntry{25, {10, 0}, {5, 0}}));
    EXPECT_EQ(tourNeighbor({10, 0}, {0, 0}, {1, 0}), (QueueEntry{1, {0, 0}, {1, 0}}));
    EXPECT_EQ(tourNeighbor({10, 0}, {0, 0}, {9, 0}), (QueueEntry{1, {10, 0}, {9, 0}}));
    // Both saturate: the first start point is kept.
    EXPECT_EQ(tourNeighbor({-100000, 0}, {100000, 0}, {0, 0}), (QueueEntry{2147483647, {-100000, 0}, {0, 0}}));
}

TEST(QueueEntryOrder, FieldByFieldWithSignedCoordinates) {
    const std::vector<QueueEntry> ascending{
        {4, {7, 7}, {7, 8}}, {5, {-3, 0}, {9, 9}}, {5, {0, 0}, {1, 2}}, {5, {0, 0}, {2, 1}}, {5, {0, 0}, {2, 3}}};
    for (std::size_t i = 1; i < ascending.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(ascending[i - 1], ascending[i]);
        EXPECT_GT(ascending[i], ascending[i - 1]);
    }
    EXPECT_EQ((QueueEntry{5, {0, 0}, {1, 2}}), (QueueEntry{5, {0, 0}, {1, 2}}));
}

TEST(NonTour, SortedEntriesOfEveryPointEqualToNeitherStartPoint) {
    const auto expectQueue = [](const std::vector<Point>& points, const Tour& start, const NonTourQueue& queue) {
        EXPECT_EQ(nonTour(points, start), queue);
    };
    expectQueue(line, {{10, 0}, {0, 0}},
                {{1, {0, 0}, {1, 0}}, {1, {10, 0}, {9, 0}}, {25, {10, 0}, {5, 0}}});
    expectQueue({{4, 4}, {0, 0}, {1, 3}, {2, 2}, {4, 0}}, {{0, 0}, {4, 4}},
                {{8, {0, 0}, {2, 2}}, {10, {0, 0}, {1, 3}}, {16, {0, 0}, {4, 0}}});
    // Copies of a start point stay out; copies of another point each get an entry.
    expectQueue({{0, 0}, {3, 0}, {0, 0}, {3, 0}, {10, 0}, {10, 0}}, {{10, 0}, {0, 0}},
                {{9, {0, 0}, {3, 0}}, {9, {0, 0}, {3, 0}}});
    expectQueue({}, {{1, 1}, {2, 2}}, {});
    expectQueue({{2, 2}, {1, 1}, {2, 2}}, {{1, 1}, {2, 2}}, {});
}

TEST(NonTour, FailsUnlessTheStartHasTwoPoints) {
    const auto expectFailure = [](const std::vector<Point>& points, const Tour& start) {
        EXPECT_EQ(failureText([&] { nonTour(points, start); }), message::nonTourStart);
    };
    expectFailure({}, {{0, 0}});
    expectFailure(line, {{0, 0}});
    expectFailure({}, {{0, 0}, {1, 0}, {2, 0}});
    expectFailure({}, {});
}

TEST(NonTourpqUpdate, PassesOverOnlyStrictlyFartherEntries) {
    const auto expectUpdate = [](Point tourPoint, Point outside, const NonTourQueue& queue,
                                 const NonTourQueue& updated) {
        EXPECT_EQ(nonTourpqUpdate({tourPoint, outside}, queue), updated);
    };
    expectUpdate({1, 0}, {5, 0}, {}, {{16, {1, 0}, {5, 0}}});
    // Equal to the front: goes to the front.
    expectUpdate({4, 4}, {4, 0}, {{16, {0, 0}, {9, 9}}, {20, {0, 0}, {8, 8}}},
                 {{16, {4, 4}, {4, 0}}, {16, {0, 0}, {9, 9}}, {20, {0, 0}, {8, 8}}});
    // Nearer than every entry of a sorted queue: goes last.
    expectUpdate({4, 4}, {2, 2}, {{10, {0, 0}, {1, 3}}, {16, {0, 0}, {4, 0}}},
                 {{10, {0, 0}, {1, 3}}, {16, {0, 0}, {4, 0}}, {8, {4, 4}, {2, 2}}});
    // Stops at the first entry that is not farther, in the middle.
    expectUpdate({4, 4}, {1, 3}, {{16, {0, 0}, {4, 0}}, {8, {4, 4}, {2, 2}}},
                 {{16, {0, 0}, {4, 0}}, {10, {4, 4}, {1, 3}}, {8, {4, 4}, {2, 2}}});
    // Only distances count: a far entry after a near one is never reached.
    expectUpdate({0, 0}, {3, 0}, {{16, {0, 0}, {4, 0}}, {1, {0, 0}, {1, 0}}, {50, {0, 0}, {5, 5}}},
                 {{16, {0, 0}, {4, 0}}, {9, {0, 0}, {3, 0}}, {1, {0, 0}, {1, 0}}, {50, {0, 0}, {5, 5}}});
}

}  // namespace
