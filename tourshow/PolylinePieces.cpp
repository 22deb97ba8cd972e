/*
 * Cuts a polyline into overlapping runs: 5 points with limit 4 give {0, 4} and {3, 2}, sharing
 * point 3.
 */
#include "tourshow/PolylinePieces.hpp"

#include <algorithm>

std::vector<PolylinePiece> polylinePieces(std::size_t points, std::size_t limit) {
    std::vector<PolylinePiece> pieces;
    // With limit 1 the step would be 0 and the loop endless.
    for (std::size_t first = 0; first + 1 < points; first += limit - 1) {
        pieces.push_back({first, std::min(limit, points - first)});
    }
    return pieces;
}
