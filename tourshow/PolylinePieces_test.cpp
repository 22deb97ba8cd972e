/*
 * Checks the splitting against small cases worked by hand, then walks a split of realistic size
 * and counts its lines.
 */
#include "tourshow/PolylinePieces.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Pieces = std::vector<PolylinePiece>;

TEST(PolylinePieces, ConsecutivePiecesShareOnePoint) {
    EXPECT_EQ(polylinePieces(0, 4), Pieces{});
    EXPECT_EQ(polylinePieces(1, 4), Pieces{});
    EXPECT_EQ(polylinePieces(2, 4), (Pieces{{0, 2}}));
    EXPECT_EQ(polylinePieces(4, 4), (Pieces{{0, 4}}));
    EXPECT_EQ(polylinePieces(5, 4), (Pieces{{0, 4}, {3, 2}}));
    // The second piece ends exactly on the last point, 6, so no piece of a single point follows.
    EXPECT_EQ(polylinePieces(7, 4), (Pieces{{0, 4}, {3, 4}}));
    EXPECT_EQ(polylinePieces(8, 4), (Pieces{{0, 4}, {3, 4}, {6, 2}}));
    EXPECT_EQ(polylinePieces(5, 2), (Pieces{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
}

TEST(PolylinePieces, FiveMillionPointsDrawEveryLineOnce) {
    // Two pieces result: 4194299 points from 0, then 805703 from 4194298, drawing 4194298 + 805702
    // = 5000000 lines.
    const std::size_t points = 5'000'001, limit = 4'194'299;
    const Pieces pieces = polylinePieces(points, limit);
    std::size_t lines = 0, next = 0;
    for (const PolylinePiece piece : pieces) {
        EXPECT_EQ(piece.first, next);
        EXPECT_LE(piece.count, limit);
        lines += piece.count - 1;
        next = piece.first + piece.count - 1;
    }
    EXPECT_EQ(lines, points - 1);
    EXPECT_EQ(next, points - 1);
}

}  // namespace
