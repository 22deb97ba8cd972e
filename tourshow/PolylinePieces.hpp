#pragma once

#include <cstddef>
#include <vector>

// A run of consecutive points of a polyline, drawn by one request.
struct PolylinePiece {
    std::size_t first;
    std::size_t count;

    friend bool operator==(PolylinePiece, PolylinePiece) = default;
};

// Splits a polyline of `points` points into runs of at most `limit` points
// (limit >= 2), each starting at the last point of the one before, so that
// together they draw every line exactly once. Fewer than two points: no run.
std::vector<PolylinePiece> polylinePieces(std::size_t points, std::size_t limit);
