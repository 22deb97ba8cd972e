#include "tourshow/MapToWindow.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr Extent drawingArea{980, 680};

std::vector<WindowPoint> mapped(std::vector<Point> points) {
    return mapToWindow(drawingArea, points);
}

// The window x of the point at the largest x, when it is the only x.
std::int32_t largestX(std::int32_t x) {
    return mapped({{x, 0}, {x, 0}}).front().x;
}

std::int32_t largestY(std::int32_t y) {
    return mapped({{0, y}, {0, y}}).front().y;
}

TEST(MapToWindow, LargestCoordinateLandsOnTheExtentOrOnePixelShort) {
    // The scale and the quotient are each rounded twice; these pin the ones
    // whose quotient comes out just below the extent.
    for (const std::int32_t x : {1, 2, 4, 8, 9}) EXPECT_EQ(largestX(x), 979) << "largest x " << x;
    for (const std::int32_t x : {3, 5, 6, 7, 10, 980, 11881}) EXPECT_EQ(largestX(x), 980) << "largest x " << x;
    for (std::int32_t y = 1; y <= 10; ++y) EXPECT_EQ(largestY(y), 680) << "largest y " << y;
    EXPECT_EQ(largestY(11), 679);
    EXPECT_EQ(largestY(680), 680);
}

TEST(MapToWindow, EachAxisHasItsOwnScale) {
    const std::vector<WindowPoint> square = mapped({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {0, 0}});
    EXPECT_EQ(square, (std::vector<WindowPoint>{{0, 0}, {980, 0}, {980, 680}, {0, 680}, {490, 340}, {0, 0}}));
    EXPECT_EQ(mapped({{1, 1}, {1, 1}}), (std::vector<WindowPoint>{{979, 680}, {979, 680}}));
    // The largest coordinates equal to the extent leave the points as they are.
    EXPECT_EQ(mapped({{0, 0}, {980, 0}, {980, 680}, {0, 0}}),
              (std::vector<WindowPoint>{{0, 0}, {980, 0}, {980, 680}, {0, 0}}));
}

TEST(MapToWindow, QuotientsAreTruncatedTowardZero) {
    // Quotients -1.96, -3.92 and -0.98.
    EXPECT_EQ(mapped({{500, 0}, {-1, 0}, {-2, 0}}).at(1).x, -1);
    EXPECT_EQ(mapped({{500, 0}, {-1, 0}, {-2, 0}}).at(2).x, -3);
    EXPECT_EQ(mapped({{1000, 0}, {-1, 0}}).at(1).x, 0);
}

TEST(MapToWindow, LargestCoordinateZeroOrBelow) {
    // Scale 0: 0 / 0 and -5 / 0 are not a number and minus infinity.
    EXPECT_EQ(mapped({{0, 0}, {-5, 680}, {0, 340}}), (std::vector<WindowPoint>{{0, 0}, {0, 680}, {0, 340}}));
    // Negative scale: the largest lands on the extent, the rest beyond it.
    EXPECT_EQ(mapped({{-10, -20}, {-20, -10}}), (std::vector<WindowPoint>{{980, 1360}, {1960, 680}}));
}

TEST(MapToWindow, WrapsModulo2To32) {
    // Quotient -2,156,000,000 is below -2^31.
    EXPECT_EQ(mapped({{1, 0}, {-2200000, 0}}).at(1).x, 2138967296);
}

TEST(MapToWindow, EmptyListGivesEmptyList) {
    EXPECT_TRUE(mapped({}).empty());
}

}  // namespace
