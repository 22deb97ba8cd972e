/*
 * Computes distances from coordinate differences that wrap in 32 bits, passes line reading on to
 * readPointText, and writes points as text.
 */
#include "point/Point.hpp"

#include <charconv>

#include "point/Extended.hpp"

namespace {

// The difference of two coordinates in 32-bit two's complement, wrapping.
std::int32_t wrappedDifference(std::int32_t a, std::int32_t b) {
    // Unsigned subtraction wraps where signed overflow would be undefined: 2147483647 minus -1
    // gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

double sqrdist(Point p, Point q) {
    const double dx = wrappedDifference(p.x, q.x);
    const double dy = wrappedDifference(p.y, q.y);
    // A square past 2^53 may round, as that of 2^31 - 1 does.
    const double sx = dx * dx;
    const double sy = dy * dy;
    return sx + sy;
}

double dist(Point p, Point q) {
    return extended::sqrt(sqrdist(p, q));
}

PointList readPoints(const std::vector<std::string>& linesAlreadyRead) {
    return readPointText(linesAlreadyRead);
}

PointList readIntPts(const std::vector<std::string>& linesAlreadyRead) {
    return readPoints(linesAlreadyRead);
}

void appendPointText(std::string& text, Point point) {
    char buffer[32];
    text += '(';
    // to_chars writes no terminating null, so its end pointer bounds the append; the longest
    // value, -2147483648, takes 11 bytes.
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, point.x).ptr);
    text += ',';
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, point.y).ptr);
    text += ")\n";
}
